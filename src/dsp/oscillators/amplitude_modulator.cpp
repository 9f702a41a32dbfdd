#include "dsp/oscillators/amplitude_modulator.h"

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
    dc_left.process (left, n);
    dc_right.process (right, n);

    auto up_left = os_left.up (left, n);
    auto up_right = os_right.up (right, n);
    float* xl = up_left.data;
    float* xr = up_right.data;
    float prev_l = previous_left, prev_r = previous_right;
    for (int i = 0; i < up_left.size; ++i)
    {
        const float el = xl[i] + prev_l;
        const float er = xr[i] + prev_r;
        prev_l = xl[i];
        prev_r = xr[i];
        const float s = phasor.next();
        const float l = depth.getNextValue();
        const float m = l * s + (l - 1.0f);
        xl[i] = m * el * output_scale;
        xr[i] = m * er * output_scale;
    }
    previous_left = prev_l;
    previous_right = prev_r;
    os_left.down (left, n);
    os_right.down (right, n);

    hp_left.process (left, n);
    hp_right.process (right, n);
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
