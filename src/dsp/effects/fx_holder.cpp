#include "dsp/effects/fx_holder.h"

#include "params/plugin_param.h"

#include <algorithm>
#include <cmath>

namespace vlmk {

float gain_from_db (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
}

void ConnectionGroup::add_connection (float* address, std::shared_ptr<PluginParam> param)
{
    if (address == nullptr || param == nullptr)
        return;
    connections.push_back ({ address, std::move (param) });
}

void ConnectionGroup::run_all() const noexcept
{
    for (const auto& c : connections)
        *c.address = c.param->get_modulated_value();
}

FxHolder::FxHolder (std::shared_ptr<IFx> engine_)
    : engine (std::move (engine_)),
      connections (std::make_shared<ConnectionGroup>()),
      wet_buffer (std::make_shared<StereoBuffer> (max_block)),
      params (std::make_shared<HolderParams>())
{
    jassert (engine != nullptr);
}

void FxHolder::set_tail_seconds (double seconds)
{
    params->tail_seconds = seconds;
    params->skip_when_silent = true;
    update_tail_samples();
}

void FxHolder::update_tail_samples()
{
    params->tail_samples = (int) (params->tail_seconds * sample_rate);
}

void FxHolder::set_silence_gate (float threshold)
{
    params->gate_on = true;
    params->gate_threshold = threshold;
}

void FxHolder::prepare (double rate)
{
    if (rate == sample_rate)
        return;
    sample_rate = rate;
    engine->prepare (rate);

    auto& p = *params;
    p.on_ramp.reset (ramp_steps (1.0f, rate));
    p.on_ramp.setCurrentAndTargetValue (p.on);
    p.gain_ramp.reset (ramp_steps (0.01f, rate));
    p.mix_ramp.reset (ramp_steps (0.01f, rate));
    update_tail_samples();
}

namespace {

void gate_channel (FloatBuffer& channel, float threshold, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        if (std::abs (channel.data[i]) < threshold)
            channel.data[i] = 0.0f;
}

} // namespace

void FxHolder::process (StereoBuffer& in, StereoBuffer& wet, StereoBuffer& out, int n) noexcept
{
    jassert (n <= wet.get_size());
    n = std::min (n, wet.get_size());
    auto& p = *params;

    if (reset_requested.exchange (false))
    {
        engine->reset();
        engine_idle = true;
        p.on_ramp.setCurrentAndTargetValue (on_target (p.on));
        p.input_silent_samples = 0;
    }

    connections->run_all();

    if (n <= 0)
        return;

    bool engine_ran = false;
    const float target = on_target (p.on);
    p.on_ramp.setTargetValue (target);
    const bool faded_out = target == 0.0f && ! p.on_ramp.isSmoothing();

    if (! faded_out)
    {
        if (p.skip_when_silent)
        {
            if (StereoBuffer::has_signal (in, n))
                p.input_silent_samples = 0;
            else
                p.input_silent_samples += n;
        }

        const bool silent_past_tail = p.skip_when_silent
                                      && p.input_silent_samples >= p.tail_samples
                                      && p.wet_silent_samples >= p.tail_samples;
        if (! silent_past_tail)
        {
            engine->process (in, wet, n);
            engine_idle = false;
            engine_ran = true;
        }

        if (p.gate_on)
        {
            gate_channel (wet.left, p.gate_threshold, n);
            gate_channel (wet.right, p.gate_threshold, n);
        }

        if (p.skip_when_silent)
        {
            if (StereoBuffer::has_signal (wet, n))
                p.wet_silent_samples = 0;
            else
                p.wet_silent_samples += n;
        }
    }

    if (! engine_ran)
    {
        // The mix multiplies the wet part by 0 here at most, which would keep
        // a stale NaN or infinity: the wet samples of a stopped engine are 0.
        wet.clear (n);
        if (! engine_idle)
        {
            engine->reset();
            engine_idle = true;
        }
    }

    p.mix_ramp.setTargetValue (p.mix);
    const float on_gain = p.on_ramp.getNextValue();
    p.on_ramp.skip (n);
    p.gain_ramp.setTargetValue (gain_from_db (p.gain_db));

    float* out_l = out.left.data;
    float* out_r = out.right.data;
    const float* in_l = in.left.data;
    const float* in_r = in.right.data;
    const float* wet_l = wet.left.data;
    const float* wet_r = wet.right.data;

    if (! p.mix_ramp.isSmoothing() && ! p.gain_ramp.isSmoothing())
    {
        const float m = p.mix_ramp.getTargetValue() * on_gain;
        const float g = p.gain_ramp.getTargetValue();
        for (int i = 0; i < n; ++i)
        {
            const float l = in_l[i];
            const float r = in_r[i];
            out_l[i] = g * (m * wet_l[i] + (1.0f - m) * l);
            out_r[i] = g * (m * wet_r[i] + (1.0f - m) * r);
        }
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const float m = p.mix_ramp.getNextValue() * on_gain;
        const float g = p.gain_ramp.getNextValue();
        const float l = in_l[i];
        const float r = in_r[i];
        out_l[i] = g * (m * wet_l[i] + (1.0f - m) * l);
        out_r[i] = g * (m * wet_r[i] + (1.0f - m) * r);
    }
}

void FxHolder::process_in_place (StereoBuffer& buffer, int n) noexcept
{
    process (buffer, *wet_buffer, buffer, n);
}

} // namespace vlmk
