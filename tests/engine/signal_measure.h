#pragma once
// Measurements of rendered audio, computed in double precision.

#include <cmath>
#include <vector>

namespace vlmk::test {

// The frequency in [lo, hi] where the Hann-windowed spectrum of
// signal[from, from + count) peaks, searched on a grid of `steps` points
// and refined by a parabola through the best three.
inline double dominant_frequency (const std::vector<float>& signal, int from, int count, double rate, double lo,
                                  double hi, int steps = 1200)
{
    const double pi = 3.14159265358979323846;
    std::vector<double> windowed ((size_t) count);
    for (int i = 0; i < count; ++i)
        windowed[(size_t) i] = signal[(size_t) (from + i)] * (0.5 - 0.5 * std::cos (2.0 * pi * i / (count - 1)));
    auto magnitude = [&] (double f)
    {
        // Goertzel-style recurrence of one DTFT bin.
        const double w = 2.0 * pi * f / rate;
        const double c = 2.0 * std::cos (w);
        double s1 = 0.0, s2 = 0.0;
        for (double x : windowed)
        {
            const double s0 = x + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        return std::sqrt (s1 * s1 + s2 * s2 - c * s1 * s2);
    };
    const double step = (hi - lo) / steps;
    int best = 0;
    double best_value = -1.0;
    std::vector<double> values ((size_t) steps + 1);
    for (int k = 0; k <= steps; ++k)
    {
        values[(size_t) k] = magnitude (lo + k * step);
        if (values[(size_t) k] > best_value)
        {
            best_value = values[(size_t) k];
            best = k;
        }
    }
    double offset = 0.0;
    if (best > 0 && best < steps)
    {
        const double a = values[(size_t) best - 1], b = values[(size_t) best], c = values[(size_t) best + 1];
        const double denominator = a - 2.0 * b + c;
        if (denominator != 0.0)
            offset = 0.5 * (a - c) / denominator;
    }
    return lo + (best + offset) * step;
}

inline double rms (const std::vector<float>& signal, int from, int count)
{
    double sum = 0.0;
    for (int i = from; i < from + count; ++i)
        sum += (double) signal[(size_t) i] * signal[(size_t) i];
    return count > 0 ? std::sqrt (sum / count) : 0.0;
}

inline float peak (const std::vector<float>& signal, int from, int count)
{
    float p = 0.0f;
    for (int i = from; i < from + count; ++i)
        p = std::max (p, std::abs (signal[(size_t) i]));
    return p;
}

// Semitones from 440 Hz tuning.
inline double note_hz (double note, double a4 = 440.0)
{
    return a4 * std::pow (2.0, (note - 69.0) / 12.0);
}

} // namespace vlmk::test
