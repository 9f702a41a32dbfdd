#include "dsp/oscillators/ring_modulator.h"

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
    float prev_l = previous_left, prev_r = previous_right;
    for (int i = 0; i < n; ++i)
    {
        const float xl = left[i], xr = right[i];
        const float el = xl + prev_l;
        const float er = xr + prev_r;
        prev_l = xl;
        prev_r = xr;
        const float c = oscillator.rotate();
        const float d = depth.getNextValue();
        const float g = is_bell ? bell_gain (d, c) : ring_gain (d, c);
        left[i] = g * el * output_scale;
        right[i] = g * er * output_scale;
    }
    previous_left = prev_l;
    previous_right = prev_r;
}

void RingModulator::process (float* left, float* right, int n) noexcept
{
    dc_left.process (left, n);
    dc_right.process (right, n);
    if (bell)
        modulate<true> (left, right, n);
    else
        modulate<false> (left, right, n);
    hp_left.process (left, n);
    hp_right.process (right, n);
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
