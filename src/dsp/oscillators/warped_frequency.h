#pragma once
// WarpedFrequency: an exact sine/cosine pair turned once per sample by the
// angle 2 pi f / R, as three shears in double precision (the pair keeps unit
// length). The shared quadrature oscillator of the orbit and ring modulators.
//
//     WarpedFrequency osc;
//     osc.set_sample_rate (rate);   // prepare
//     osc.set (hz);                 // per sub-block; unchanged values cost nothing
//     float c = osc.rotate();       // per sample; osc.s is the sine

#include <cmath>

namespace vlmk {

struct WarpedFrequency
{
    void set (float frequency) noexcept
    {
        if (frequency == f)
            return;
        f = frequency;
        update_coefficients();
    }

    void update_coefficients() noexcept
    {
        t = std::tan ((double) f * 2.0 * 3.14159265358979323846 / rate * 0.5);
        k = 2.0 * t / (t * t + 1.0);
    }

    void set_sample_rate (double r) noexcept
    {
        rate = r;
        update_coefficients();
    }

    void reset() noexcept
    {
        c = 1.0;
        s = 0.0;
    }

    float rotate() noexcept
    {
        const double x = c - s * t;
        s = s + x * k;
        c = x - s * t;
        return (float) c;
    }

    double c = 1.0;
    double s = 0.0;
    double t = 0.0;
    double k = 0.0;
    double rate = -1.0;
    float f = 0.0f;
};

// Keeps a modulator frequency within lo..hi; a NaN gives lo.
inline float clamp_frequency (float hz, float lo, float hi) noexcept
{
    return hz >= lo ? (hz <= hi ? hz : hi) : lo;
}

} // namespace vlmk
