/*
 * Gain modulation at the raised rate: process cuts the buffer into short pieces, upsamples both
 * channels, applies one shared gain curve and downsamples back into the caller's buffers. Phase,
 * depth ramp and last samples live in members, so consecutive pieces continue one stream. prepare
 * must come before process.
 */
#include "dsp/oscillators/amplitude_modulator.h"

#include "dsp/primitives/block_ops.h"

namespace vlmk {

AmplitudeModulator::AmplitudeModulator()
{
    os_left.set_factor (oversampling_exponent);
    os_right.set_factor (oversampling_exponent);
}

void AmplitudeModulator::set (float d, float ratio, float fine, float base_hz, float added_hz) noexcept
{
    depth.assign (d);
    phasor.set (ratio, fine, base_hz, added_hz);
}

void AmplitudeModulator::process (float* left, float* right, int n) noexcept
{
    // The oversamplers take at most 32 samples at a time.
    for (; n > Oversampler::max_block; n -= Oversampler::max_block, left += Oversampler::max_block, right += Oversampler::max_block)
        process (left, right, Oversampler::max_block);
    // With n = 70 the loop takes 32 and 32 and leaves 6 for the code below; n = 0 returns with no
    // state touched.
    if (n <= 0)
        return;
    frame.begin (left, right, n);

    auto up_left = os_left.up (left, n);
    auto up_right = os_right.up (right, n);
    const int m = up_left.size;
    float* xl = up_left.data;
    float* xr = up_right.data;

    // Modulator and depth first, then one loop over arrays.
    float sine[max_oversampled], depth_values[max_oversampled], sum_l[max_oversampled], sum_r[max_oversampled];
    phasor.render (sine, m);
    render_ramp (depth, depth_values, m);
    two_tap_sum (xl, sum_l, previous_left, m);
    two_tap_sum (xr, sum_r, previous_right, m);
    for (int i = 0; i < m; ++i)
    {
        const float l = depth_values[i];
        // At l = 0.5 this runs from 0 (sine at 1) to -1 (sine at -1).
        const float g = l * sine[i] + (l - 1.0f);
        xl[i] = g * sum_l[i] * output_scale;
        xr[i] = g * sum_r[i] * output_scale;
    }
    os_left.down (left, n);
    os_right.down (right, n);

    frame.end (left, right, n);
}

void AmplitudeModulator::prepare (double rate)
{
    os_left.set_sample_rate (rate);
    os_right.set_sample_rate (rate);
    // Read only once the oversamplers know the rate: phasor and depth step once per oversampled
    // sample, so their timing depends on this value rather than on the base rate.
    oversampled_rate = os_left.get_oversampled_rate();
    frame.prepare (rate, oversampled_rate);
    phasor.prepare (oversampled_rate);
    depth.size_for (oversampled_rate);
}

void AmplitudeModulator::reset() noexcept
{
    previous_left = previous_right = 0.0f;
    phasor.reset();
    depth.arm();
    frame.reset();
    os_left.reset();
    os_right.reset();
}

} // namespace vlmk
