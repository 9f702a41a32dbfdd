#pragma once
// OctavePhasor: a sine whose pitch is given in octaves above a base
// frequency and glides through octaves without a click. The integer part of
// the pitch picks a frequency f, the fraction crossfades between sines at f
// and 2f; two phase accumulators swap the roles of slow and fast sine at each
// octave boundary, so neither phase jumps (a Shepard-like glide).
//
//     OctavePhasor phasor (0.02f);
//     phasor.prepare (rate);                            // message thread
//     phasor.set (ratio, fine, note_hz, added_hz);      // once per sub-block
//     for (...) out[i] = phasor.next();                 // per sample
//
// The pitch is ramped over the ramp time (the first value after reset jumps).
// Phases are wrapped into 0..1 once per set(), which leaves the output as it
// is and keeps its precision over long notes.

#include "dsp/param_ramp.h"
#include "dsp/primitives/block_ops.h"
#include "dsp/primitives/shapers.h"

#include <cmath>

namespace vlmk {

// 1, 2, 3 ...: OctavePhasor::render's sample counts, read as doubles rather
// than converted from the loop index.
struct OctavePhasorCounts
{
    double k[128] {};
    constexpr OctavePhasorCounts() noexcept
    {
        for (int i = 0; i < 128; ++i)
            k[i] = (double) (i + 1);
    }
};
inline constexpr OctavePhasorCounts octave_phasor_counts {};

class OctavePhasor
{
public:
    explicit OctavePhasor (float ramp_seconds = 0.02f) noexcept : pitch_ramp (ramp_seconds) {}

    void prepare (double rate) noexcept
    {
        sample_rate = rate;
        pitch_ramp.size_for (rate);
    }

    void reset() noexcept
    {
        pitch_ramp.arm();
        phase_a = phase_b = 0.0;
    }

    // Pitch and fine in octaves, base and added in Hz. Returns the double
    // increment (cycles per sample of the fast sine).
    double set (float pitch, float fine, float base_hz, float added_hz) noexcept
    {
        // A value that is not finite would stick in the phases for good.
        base_over_rate = std::isfinite (base_hz) ? (double) base_hz / sample_rate : 0.0;
        pitch_ramp.assign (std::isfinite (pitch) ? pitch : 0.0f);
        added = std::isfinite (added_hz) ? added_hz : 0.0f;
        fine_offset = std::isfinite (fine) ? fine : 0.0f;
        phase_a -= std::floor (phase_a);
        phase_b -= std::floor (phase_b);
        return update_increment();
    }

    // From the ramp's current value: the octave, its parity and both increments.
    double update_increment() noexcept { return set_octave (pitch_ramp.getCurrentValue()); }

    float next() noexcept { return step (pitch_ramp.getNextValue()); }

    // n values of next() at once. While the octave stays the
    // same over the block (always, unless the pitch glides across an octave
    // boundary) the phases are formed as start + k increment in one loop the
    // compiler vectorises, equal to next() within float precision.
    static constexpr int max_render = 128;
    void render (float* out, int n) noexcept
    {
        for (; n > max_render; n -= max_render, out += max_render)
            render (out, max_render);
        if (n <= 0)
            return;
        // A pitch at rest gives one crossfade for the block and needs no row.
        float pitch[max_render];
        const bool gliding = pitch_ramp.isSmoothing();
        if (gliding)
            render_ramp (pitch_ramp, pitch, n);
        const float first = gliding ? pitch[0] : pitch_ramp.getTargetValue();
        const float last = gliding ? pitch[n - 1] : first;
        if (! (std::floor (first) == (float) octave && std::floor (last) == (float) octave))
        {
            if (! gliding)
                render_ramp (pitch_ramp, pitch, n);
            for (int i = 0; i < n; ++i)
                out[i] = step (pitch[i]);
            return;
        }
        // With an odd octave A is the fast phase, else B.
        const double a0 = phase_a, b0 = phase_b;
        const double fast0 = odd ? a0 : b0, slow0 = odd ? b0 : a0;
        const double fast_inc = double_increment, slow_inc = increment;
        const float base = (float) octave;
        static_assert (max_render <= 128);
        const double* const k = octave_phasor_counts.k;
        if (gliding)
        {
            for (int i = 0; i < n; ++i)
            {
                const float fast = parabolic_sine ((float) (fast0 + k[i] * fast_inc));
                const float slow = parabolic_sine ((float) (slow0 + k[i] * slow_inc));
                const float c = pitch[i] - base;
                out[i] = c * fast + (1.0f - c) * slow;
            }
        }
        else
        {
            const float c = first - base;
            // On the octave itself c is a zero, and so is c * fast while the
            // fast phase stays where the sine is exact (so finite): adding it
            // leaves slow as it is, unless slow is a zero too. Then the block
            // is formed again with both sines.
            bool on_slow = c == 0.0f && std::abs (fast0) + (double) n * std::abs (fast_inc) < 4194304.0;
            if (on_slow)
            {
                unsigned zeros = 0;
                for (int i = 0; i < n; ++i)
                {
                    const float slow = parabolic_sine ((float) (slow0 + k[i] * slow_inc));
                    out[i] = slow;
                    zeros |= slow == 0.0f ? 1u : 0u;
                }
                on_slow = zeros == 0;
            }
            if (! on_slow)
            {
                for (int i = 0; i < n; ++i)
                {
                    const float fast = parabolic_sine ((float) (fast0 + k[i] * fast_inc));
                    const float slow = parabolic_sine ((float) (slow0 + k[i] * slow_inc));
                    out[i] = c * fast + (1.0f - c) * slow;
                }
            }
        }
        phase_a = a0 + (double) n * (odd ? double_increment : increment);
        phase_b = b0 + (double) n * (odd ? increment : double_increment);
    }

    double get_sample_rate() const noexcept { return sample_rate; }
    const ParamRamp& get_pitch_ramp() const noexcept { return pitch_ramp; }
    double get_increment() const noexcept { return increment; }

private:
    double set_octave (float p) noexcept
    {
        octave = (int) std::floor (p);
        odd = (octave & 1) != 0;
        increment = std::exp2 ((double) ((float) octave + fine_offset)) * base_over_rate + (double) added / sample_rate;
        double_increment = 2.0 * increment;
        return double_increment;
    }

    // One output sample at pitch p.
    float step (float p) noexcept
    {
        float c = p - (float) octave;
        if (c < 0.0f || c >= 1.0f)
        {
            // The pitch crossed an octave boundary.
            set_octave (p);
            c = p - (float) octave;
        }
        double fast, slow;
        if (odd)
        {
            phase_a += double_increment;
            phase_b += increment;
            fast = phase_a;
            slow = phase_b;
        }
        else
        {
            phase_a += increment;
            phase_b += double_increment;
            fast = phase_b;
            slow = phase_a;
        }
        return c * parabolic_sine ((float) fast) + (1.0f - c) * parabolic_sine ((float) slow);
    }

    ParamRamp pitch_ramp;
    float fine_offset = 0.0f;
    double sample_rate = -1.0;
    int octave = 0;
    bool odd = false;
    double base_over_rate = -1.0;
    double increment = -1.0;
    double double_increment = -1.0;
    double phase_b = 0.0;
    double phase_a = 0.0;
    float added = 0.0f;
};

} // namespace vlmk
