#include "dsp/effects/fx_holder.h"

#include "params/plugin_param.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

bool all_finite (const float* x, int n) noexcept
{
    // x - x is +0 for every finite x and NaN otherwise.
    std::uint32_t bits = 0;
    for (int i = 0; i < n; ++i)
    {
        const float d = x[i] - x[i];
        std::uint32_t b;
        std::memcpy (&b, &d, sizeof (b));
        bits |= b;
    }
    return bits == 0;
}

bool LineEraser::step (std::size_t budget) noexcept
{
    budget = std::max<std::size_t> (budget, 1);
    while (index < spans.size() && budget > 0)
    {
        const auto& span = spans[index];
        const std::size_t piece = std::min (budget, span.bytes - offset);
        if (piece > 0)
            std::memset (static_cast<char*> (span.data) + offset, 0, piece);
        budget -= piece;
        offset += piece;
        if (offset >= span.bytes)
        {
            ++index;
            offset = 0;
        }
    }
    return ! busy();
}

void LineEraser::clear_all() noexcept
{
    start();
    step (total + 1);
}

//==============================================================================
std::size_t FxHolder::clear_budget (int n, double rate) noexcept
{
    const double r = rate > 0.0 ? rate : 48000.0;
    return (std::size_t) std::max (4096.0, (double) std::max (n, 1) * clear_bytes_per_second / r);
}

FxHolder::FxHolder (std::shared_ptr<IFx> engine_)
    : engine (std::move (engine_)),
      connections (std::make_shared<ConnectionGroup>()),
      wet_buffer (std::make_shared<StereoBuffer> (max_block)),
      params (std::make_shared<HolderParams>())
{
    jassert (engine != nullptr);
    eraser.collect (*engine);
    params->resume_ramp.setCurrentAndTargetValue (1.0f);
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
    const bool was_clearing = eraser.busy();
    engine->prepare (rate);
    // The lines may have moved; a clear cut short is finished here, where no
    // audio runs.
    eraser.collect (*engine);
    if (was_clearing)
    {
        engine->reset();
        engine_idle = true;
    }

    auto& p = *params;
    p.on_ramp.reset (ramp_steps (1.0f, rate));
    p.on_ramp.setCurrentAndTargetValue (p.on);
    p.gain_ramp.reset (ramp_steps (0.01f, rate));
    p.mix_ramp.reset (ramp_steps (0.01f, rate));
    p.resume_ramp.reset (ramp_steps (0.01f, rate));
    p.resume_ramp.setCurrentAndTargetValue (1.0f);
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

void FxHolder::start_clear (bool dry_meanwhile) noexcept
{
    if (engine_idle)
        return;
    engine->reset_except_lines();
    eraser.start();
    if (! eraser.busy())
    {
        engine_idle = true;
        return;
    }
    if (dry_meanwhile)
        params->resume_ramp.setCurrentAndTargetValue (0.0f);
}

void FxHolder::process (StereoBuffer& in, StereoBuffer& wet, StereoBuffer& out, int n) noexcept
{
    jassert (n <= wet.get_size());
    n = std::min (n, wet.get_size());
    auto& p = *params;

    if (reset_requested.exchange (false))
    {
        start_clear (true);
        p.on_ramp.setCurrentAndTargetValue (on_target (p.on));
        p.input_silent_samples = 0;
    }

    connections->run_all();

    if (n <= 0)
        return;

    // A clear in progress keeps the engine from running for this sub-block.
    const bool clearing = eraser.busy();
    const bool cleared_now = clearing && eraser.step (clear_budget (n, sample_rate));
    if (cleared_now)
    {
        engine_idle = true;
        // The clear has pushed the engine's working memory out of the cache.
        engine->warm_up();
    }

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
        if (! silent_past_tail && ! clearing)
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
        if (! eraser.busy())
            start_clear (false);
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

    if (! p.mix_ramp.isSmoothing() && ! p.gain_ramp.isSmoothing() && ! p.resume_ramp.isSmoothing())
    {
        const float m = p.mix_ramp.getTargetValue() * on_gain * p.resume_ramp.getTargetValue();
        const float g = p.gain_ramp.getTargetValue();
        for (int i = 0; i < n; ++i)
        {
            const float l = in_l[i];
            const float r = in_r[i];
            out_l[i] = g * (m * wet_l[i] + (1.0f - m) * l);
            out_r[i] = g * (m * wet_r[i] + (1.0f - m) * r);
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            const float m = p.mix_ramp.getNextValue() * on_gain * p.resume_ramp.getNextValue();
            const float g = p.gain_ramp.getNextValue();
            const float l = in_l[i];
            const float r = in_r[i];
            out_l[i] = g * (m * wet_l[i] + (1.0f - m) * l);
            out_r[i] = g * (m * wet_r[i] + (1.0f - m) * r);
        }
    }

    // The wet part fades in from the next sub-block, when the engine runs.
    if (cleared_now)
        p.resume_ramp.setTargetValue (1.0f);

    // One non-finite sample would stay in the engine's lines for good: the
    // sub-block goes out silent and the engine starts again from clear.
    if (! all_finite (out_l, n) || ! all_finite (out_r, n))
    {
        out.clear (n);
        if (! eraser.busy())
            start_clear (true);
    }
}

void FxHolder::process_in_place (StereoBuffer& buffer, int n) noexcept
{
    process (buffer, *wet_buffer, buffer, n);
}

} // namespace vlmk
