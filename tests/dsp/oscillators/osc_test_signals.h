#pragma once
// Signals and measurements shared by the modulator tests.
#include "dsp/primitives/biquad.h"

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace vlmk::test {

constexpr double pi = 3.141592653589793;

inline std::vector<float> sine (double f, double rate, int samples, double amplitude = 1.0)
{
    std::vector<float> x ((size_t) samples);
    for (int k = 0; k < samples; ++k)
        x[(size_t) k] = (float) (amplitude * std::sin (2 * pi * f * k / rate));
    return x;
}

// Amplitude of the component at f in x[from..] by least squares; the
// measured span should hold whole periods of every component present.
inline double amplitude_at (const std::vector<float>& x, double f, double rate, int from = 0)
{
    double s = 0.0, c = 0.0;
    for (size_t k = (size_t) from; k < x.size(); ++k)
    {
        s += x[k] * std::sin (2 * pi * f * (double) k / rate);
        c += x[k] * std::cos (2 * pi * f * (double) k / rate);
    }
    return 2.0 * std::hypot (s, c) / (double) (x.size() - (size_t) from);
}

// Runs a stereo in-place processor over both channels in sub-blocks of 32;
// `before` runs ahead of every sub-block.
inline void run_stereo (std::vector<float>& left, std::vector<float>& right,
                        const std::function<void (float*, float*, int)>& process,
                        const std::function<void()>& before = {})
{
    for (size_t start = 0; start < left.size(); start += 32)
    {
        const int n = (int) std::min<size_t> (32, left.size() - start);
        if (before)
            before();
        process (left.data() + start, right.data() + start, n);
    }
}

// |H (e^jw)| of a biquad's stored (float) coefficients, in double.
inline double biquad_response (const Biquad& q, double f, double rate)
{
    const std::complex<double> z1 = std::polar (1.0, -2 * pi * f / rate);
    return std::abs (((double) q.b0 + (double) q.b1 * z1 + (double) q.b2 * z1 * z1)
                     / (1.0 + (double) q.a1 * z1 + (double) q.a2 * z1 * z1));
}

// Double-precision references of the shared stages.
struct DcBlockerRef
{
    // r = 0.995 at 44.1 kHz, the same corner at every rate.
    explicit DcBlockerRef (double rate) : r (1.0 - 0.005 * 44100.0 / rate) {}
    double operator() (double x) { y1 = r * y1 + x - x1; x1 = x; return y1; }
    double r, x1 = 0.0, y1 = 0.0;
};

// The Butterworth high-pass, run in double; with rounded_to_float its
// coefficients are rounded as a float design stores them.
struct HighpassRef
{
    HighpassRef (double cutoff, double rate, bool rounded_to_float = false)
    {
        const double k = std::tan (pi * cutoff / rate), norm = 1.0 / (1.0 + std::sqrt (2.0) * k + k * k);
        auto f = [rounded_to_float] (double v) { return rounded_to_float ? (double) (float) v : v; };
        b0 = f (norm); b1 = f (-2.0 * norm); b2 = f (norm);
        a1 = f (2.0 * (k * k - 1.0) * norm); a2 = f ((1.0 - std::sqrt (2.0) * k + k * k) * norm);
    }
    double operator() (double x)
    {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
    double b0, b1, b2, a1, a2, s1 = 0.0, s2 = 0.0;
};

} // namespace vlmk::test
