#pragma once
// The frequency of a steady tone from its rising zero crossings (linearly
// interpolated), and helpers to make test tones.

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace vlmk::test {

// Hz of x[from .. to) at rate; 0 when fewer than two crossings.
inline double tone_frequency (const float* x, int from, int to, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (int i = from + 1; i < to; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (i - 1) + (double) x[i - 1] / ((double) x[i - 1] - (double) x[i]);
            if (crossings == 0)
                first = t;
            last = t;
            ++crossings;
        }
    return crossings >= 2 ? (crossings - 1) * rate / (last - first) : 0.0;
}

inline juce::Array<float> sine_signal (double hz, double rate, int n, float amplitude = 0.5f)
{
    juce::Array<float> x;
    x.resize (n);
    for (int i = 0; i < n; ++i)
        x.set (i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    return x;
}

} // namespace vlmk::test
