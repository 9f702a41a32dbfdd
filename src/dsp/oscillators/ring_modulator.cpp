#include "dsp/oscillators/ring_modulator.h"

#include "dsp/primitives/ramp_block.h"

namespace vlmk {

RingModulator::RingModulator() noexcept
{
    hp_left.cutoff = hp_right.cutoff = 10.0f;
}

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
    sum_l[0] = left[0] + previous_left;
    sum_r[0] = right[0] + previous_right;
    for (int i = 1; i < n; ++i)
    {
        sum_l[i] = left[i] + left[i - 1];
        sum_r[i] = right[i] + right[i - 1];
    }
    previous_left = left[n - 1];
    previous_right = right[n - 1];
    for (int i = 0; i < n; ++i)
    {
        const float d = depth_values[i];
        const float g = is_bell ? bell_gain (d, cosine[i]) : ring_gain (d, cosine[i]);
        left[i] = g * sum_l[i] * output_scale;
        right[i] = g * sum_r[i] * output_scale;
    }
}

void RingModulator::process (float* left, float* right, int n) noexcept
{
    if (n <= 0)
        return;
    process_stereo (dc_left, dc_right, left, right, n);
    if (bell)
        modulate<true> (left, right, n);
    else
        modulate<false> (left, right, n);
    process_stereo (hp_left, hp_right, left, right, n);
}

void RingModulator::prepare (double rate) noexcept
{
    hp_left.set_butterworth_highpass (rate);
    hp_right.set_butterworth_highpass (rate);
    oscillator.set_sample_rate (rate);
    depth.size_for (rate);
}

void RingModulator::reset() noexcept
{
    depth.arm();
    dc_left.reset();
    dc_right.reset();
    hp_left.reset();
    hp_right.reset();
    oscillator.reset();
}

} // namespace vlmk
