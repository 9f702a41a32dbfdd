#pragma once
// The level of one frequency in a signal whose phase may wander (a pitch
// shifter's grains restart at random offsets): the Hann-windowed DFT at
// `hz` over consecutive frames of 2048 samples, as the RMS over the frames
// of each frame's amplitude estimate. A steady sine of amplitude A gives A.

#include <cmath>
#include <complex>
#include <vector>

namespace vlmk::test {

inline double tone_level (const std::vector<float>& x, int start, int count, double hz, double rate)
{
    constexpr int frame = 2048;
    double window_sum = 0.0;
    for (int k = 0; k < frame; ++k)
        window_sum += 0.5 - 0.5 * std::cos (2.0 * M_PI * k / frame);
    double power = 0.0;
    int frames = 0;
    for (int f = start; f + frame <= start + count; f += frame, ++frames)
    {
        std::complex<double> sum;
        for (int k = 0; k < frame; ++k)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * M_PI * k / frame);
            sum += w * (double) x[(size_t) (f + k)] * std::polar (1.0, -2.0 * M_PI * hz * (f + k) / rate);
        }
        const double amplitude = 2.0 * std::abs (sum) / window_sum;
        power += amplitude * amplitude;
    }
    return frames > 0 ? std::sqrt (power / frames) : 0.0;
}

} // namespace vlmk::test
