/*
 * Ring and bell modulation at the base rate: process works in pieces of up to 32 samples, and
 * modulate turns one cosine and one depth ramp into a gain shared by both channels. The
 * oscillator, ramp and last input samples persist between pieces and calls.
 */
#include "dsp/oscillators/ring_modulator.h"

#include "dsp/primitives/block_ops.h"

namespace vlmk {

void RingModulator::set (float d, float ratio, float base_hz, float added_hz) noexcept
{
    depth.assign (d);
    oscillator.set (modulator_hz (ratio, base_hz, added_hz));
}

template <bool is_bell>
void RingModulator::modulate (float* left, float* right, int n) noexcept
{
    // The cosine's recursion and the depth ramp first, then one loop over arrays.
    float cosine[max_block], depth_values[max_block], sum_l[max_block], sum_r[max_block];
    for (int i = 0; i < n; ++i)
        cosine[i] = oscillator.rotate();
    render_ramp (depth, depth_values, n);
    two_tap_sum (left, sum_l, previous_left, n);
    two_tap_sum (right, sum_r, previous_right, n);
    for (int i = 0; i < n; ++i)
    {
        const float d = depth_values[i];
        // Depth 0 gives a gain of 1 in both forms. At depth 0.5 and cosine -1, ring gives -0.5 +
        // 0.5 = 0 and bell gives e^-15.
        const float g = is_bell ? bell_gain (d, cosine[i]) : ring_gain (d, cosine[i]);
        left[i] = g * sum_l[i] * output_scale;
        right[i] = g * sum_r[i] * output_scale;
    }
}

void RingModulator::process (float* left, float* right, int n) noexcept
{
    for (; n > max_block; n -= max_block, left += max_block, right += max_block)
        process (left, right, max_block);
    if (n <= 0)
        return;
    frame.begin (left, right, n);
    // Both forms use the same oscillator, ramp and previous samples, so flipping bell between
    // calls continues from the current state.
    if (bell)
        modulate<true> (left, right, n);
    else
        modulate<false> (left, right, n);
    frame.end (left, right, n);
}

void RingModulator::prepare (double rate) noexcept
{
    frame.prepare (rate);
    oscillator.set_sample_rate (rate);
    depth.size_for (rate);
}

void RingModulator::reset() noexcept
{
    previous_left = previous_right = 0.0f;
    depth.arm();
    frame.reset();
    oscillator.reset();
}

} // namespace vlmk
