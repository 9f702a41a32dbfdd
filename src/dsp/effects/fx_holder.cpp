#include "dsp/effects/fx_holder.h"

#include "core/simd.h"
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

namespace {

// Zero bytes that bypass the cache where the processor allows it: a clear of
// megabytes then neither waits to read the lines it overwrites nor pushes
// the rest of the process's working memory out of the cache.
void zero_bytes (char* p, std::size_t bytes) noexcept
{
#if VLMK_SIMD_SSE
    const auto misalign = (std::size_t) (reinterpret_cast<std::uintptr_t> (p) & 15u);
    const std::size_t head = misalign == 0 ? 0 : std::min (bytes, 16 - misalign);
    std::memset (p, 0, head);
    p += head;
    bytes -= head;
    const __m128i zero = _mm_setzero_si128();
    const std::size_t body = bytes & ~(std::size_t) 63;
    for (std::size_t k = 0; k < body; k += 64)
    {
        _mm_stream_si128 (reinterpret_cast<__m128i*> (p + k), zero);
        _mm_stream_si128 (reinterpret_cast<__m128i*> (p + k + 16), zero);
        _mm_stream_si128 (reinterpret_cast<__m128i*> (p + k + 32), zero);
        _mm_stream_si128 (reinterpret_cast<__m128i*> (p + k + 48), zero);
    }
    std::memset (p + body, 0, bytes - body);
#else
    std::memset (p, 0, bytes);
#endif
}

} // namespace

bool LineEraser::step (std::size_t budget) noexcept
{
    budget = std::max<std::size_t> (budget, 1);
    while (index < spans.size() && budget > 0)
    {
        const auto& span = spans[index];
        const std::size_t piece = std::min (budget, span.bytes - offset);
        if (piece > 0)
            zero_bytes (static_cast<char*> (span.data) + offset, piece);
        budget -= piece;
        offset += piece;
        if (offset >= span.bytes)
        {
            ++index;
            offset = 0;
        }
    }
#if VLMK_SIMD_SSE
    // The streamed zeros reach memory before anything reads the lines.
    _mm_sfence();
#endif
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
    warm_up_pending = false;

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
    warm_up_pending = false;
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

    // The sub-block that starts a clear resets the engine's small state
    // only; each one after it clears a budget of the lines; the one after
    // the last loads the engine's working memory back. The engine runs
    // after that.
    bool clear_starts_here = false;
    if (reset_requested.exchange (false))
    {
        start_clear (true);
        clear_starts_here = eraser.busy();
        p.on_ramp.setCurrentAndTargetValue (on_target (p.on));
        p.input_silent_samples = 0;
    }

    connections->run_all();

    if (n <= 0)
        return;

    const bool clearing = is_clearing();
    bool cleared_now = false;
    if (warm_up_pending)
    {
        // The clear has left the engine's working memory out of the cache.
        engine->warm_up();
        warm_up_pending = false;
        cleared_now = true;
    }
    else if (clearing && ! clear_starts_here && eraser.step (clear_budget (n, sample_rate)))
    {
        engine_idle = true;
        warm_up_pending = true;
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
        if (! is_clearing())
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
        if (! is_clearing())
            start_clear (true);
    }
}

void FxHolder::process_in_place (StereoBuffer& buffer, int n) noexcept
{
    process (buffer, *wet_buffer, buffer, n);
}

} // namespace vlmk
