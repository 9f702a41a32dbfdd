#include "dsp/oscillators/amplitude_modulator.h"

#include "dsp/primitives/ramp_block.h"

namespace vlmk {

AmplitudeModulator::AmplitudeModulator()
{
    hp_left.cutoff = hp_right.cutoff = 10.0f;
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
    if (n <= 0)
        return;
    process_stereo (dc_left, dc_right, left, right, n);

    auto up_left = os_left.up (left, n);
    auto up_right = os_right.up (right, n);
    const int m = up_left.size;
    float* xl = up_left.data;
    float* xr = up_right.data;

    // Modulator and depth first, then one loop over arrays.
    float sine[max_oversampled], depth_values[max_oversampled], sum_l[max_oversampled], sum_r[max_oversampled];
    phasor.render (sine, m);
    render_ramp (depth, depth_values, m);
    sum_l[0] = xl[0] + previous_left;
    sum_r[0] = xr[0] + previous_right;
    for (int i = 1; i < m; ++i)
    {
        sum_l[i] = xl[i] + xl[i - 1];
        sum_r[i] = xr[i] + xr[i - 1];
    }
    previous_left = xl[m - 1];
    previous_right = xr[m - 1];
    for (int i = 0; i < m; ++i)
    {
        const float l = depth_values[i];
        const float g = l * sine[i] + (l - 1.0f);
        xl[i] = g * sum_l[i] * output_scale;
        xr[i] = g * sum_r[i] * output_scale;
    }
    os_left.down (left, n);
    os_right.down (right, n);

    process_stereo (hp_left, hp_right, left, right, n);
}

void AmplitudeModulator::prepare (double rate)
{
    os_left.set_sample_rate (rate);
    os_right.set_sample_rate (rate);
    oversampled_rate = os_left.get_oversampled_rate();
    hp_left.set_butterworth_highpass (oversampled_rate);
    hp_right.set_butterworth_highpass (oversampled_rate);
    phasor.prepare (oversampled_rate);
    depth.size_for (oversampled_rate);
}

void AmplitudeModulator::reset() noexcept
{
    phasor.reset();
    depth.arm();
    dc_left.reset();
    dc_right.reset();
    hp_left.reset();
    hp_right.reset();
    os_left.reset();
    os_right.reset();
}

} // namespace vlmk
