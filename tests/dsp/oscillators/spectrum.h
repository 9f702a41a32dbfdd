#pragma once
// Spectrum measurements for oscillator tests: windowed magnitude spectra
// through juce::dsp::FFT, partial frequencies, the strongest component that
// is not a harmonic of a fundamental, and amplitudes at a known frequency.

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace vlmk::test {

struct Stereo
{
    std::vector<float> left, right;
};

struct Spectrum
{
    double bin_hz = 0.0;
    std::vector<double> magnitude;   // a sine of amplitude A peaks near A

    double db (int bin, double reference) const { return 20.0 * std::log10 (std::max (magnitude[(size_t) bin], 1e-30) / reference); }
    int bin_of (double hz) const { return (int) std::lround (hz / bin_hz); }
    double peak_near (double hz, int width) const
    {
        double best = 0.0;
        for (int b = std::max (0, bin_of (hz) - width); b <= std::min ((int) magnitude.size() - 1, bin_of (hz) + width); ++b)
            best = std::max (best, magnitude[(size_t) b]);
        return best;
    }
};

// Four-term Blackman-Harris window (side lobes below -92 dB), 2^order points
// from the start of x.
inline Spectrum measure_spectrum (const std::vector<float>& x, int order, double rate)
{
    const int size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data ((size_t) size * 2, 0.0f);
    double window_sum = 0.0;
    for (int i = 0; i < size; ++i)
    {
        const double t = 2.0 * juce::MathConstants<double>::pi * i / size;
        const double w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
        window_sum += w;
        data[(size_t) i] = (float) (w * x[(size_t) i]);
    }
    fft.performFrequencyOnlyForwardTransform (data.data(), true);
    Spectrum s;
    s.bin_hz = rate / size;
    s.magnitude.resize ((size_t) size / 2);
    for (int b = 0; b < size / 2; ++b)
        s.magnitude[(size_t) b] = 2.0 * data[(size_t) b] / window_sum;
    return s;
}

// The strongest bin (dB relative to the fundamental's peak) farther than
// `guard` bins from every harmonic k·f0 below Nyquist (DC included).
inline double worst_inharmonic_db (const Spectrum& s, double f0, int guard)
{
    std::vector<bool> masked (s.magnitude.size(), false);
    const double nyquist = s.bin_hz * (double) s.magnitude.size();
    for (double h = 0.0; h < nyquist + guard * s.bin_hz; h += f0)
        for (int b = s.bin_of (h) - guard; b <= s.bin_of (h) + guard; ++b)
            if (b >= 0 && b < (int) masked.size())
                masked[(size_t) b] = true;
    const double reference = s.peak_near (f0, guard);
    double worst = -400.0;
    for (size_t b = 0; b < masked.size(); ++b)
        if (! masked[b])
            worst = std::max (worst, s.db ((int) b, reference));
    return worst;
}

// Local maxima within `range_db` of the strongest bin, their frequencies
// refined by a parabola through the log magnitudes.
inline std::vector<double> find_partials (const Spectrum& s, double range_db)
{
    const double top = *std::max_element (s.magnitude.begin(), s.magnitude.end());
    std::vector<double> found;
    for (size_t b = 1; b + 1 < s.magnitude.size(); ++b)
    {
        const double m = s.magnitude[b];
        if (m <= s.magnitude[b - 1] || m < s.magnitude[b + 1] || 20.0 * std::log10 (m / top) < -range_db)
            continue;
        const double a = std::log (s.magnitude[b - 1]), c = std::log (m), d = std::log (s.magnitude[b + 1]);
        const double offset = 0.5 * (a - d) / (a - 2.0 * c + d);
        found.push_back (((double) b + offset) * s.bin_hz);
    }
    return found;
}

// Amplitude of the component at exactly `hz`, by a Hann-windowed correlation
// in double precision over the whole signal.
inline double amplitude_at (const std::vector<float>& x, double rate, double hz)
{
    std::complex<double> sum = 0.0;
    double window_sum = 0.0;
    const size_t n = x.size();
    for (size_t i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double) i / (double) n);
        window_sum += w;
        sum += w * (double) x[i] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz * (double) i / rate);
    }
    return 2.0 * std::abs (sum) / window_sum;
}

} // namespace vlmk::test
