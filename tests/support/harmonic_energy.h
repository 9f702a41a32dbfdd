#pragma once
// How much of a steady tone lies between its harmonics (aliases, noise),
// computed in double precision: a seven-term Blackman-Harris window, a
// radix-2 FFT, and the power of the bins farther than `guard` bins from every
// harmonic k·f0 against the power of the bins near them, below `top_hz`.
//
// The window's side lobes lie near -180 dB: the common four-term window
// leaks about -90 dB of a perfect saw past a guard of a few bins, the very
// level a clean oscillator is held to.
#include <cmath>
#include <complex>
#include <utility>
#include <vector>

namespace vlmk::test {

// In place; the size is a power of two.
inline void fft_double (std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1)
    {
        const double angle = -2.0 * M_PI / (double) length;
        for (size_t k = 0; k < length / 2; ++k)
        {
            const auto w = std::polar (1.0, angle * (double) k);
            for (size_t i = k; i < n; i += length)
            {
                const auto u = a[i], v = a[i + length / 2] * w;
                a[i] = u + v;
                a[i + length / 2] = u - v;
            }
        }
    }
}

// dB of the energy between the harmonics of f0 over the energy at them, for
// the first 2^order samples of x at `rate`.
inline double inharmonic_energy_db (const std::vector<double>& x, int order, double rate, double f0,
                                    double top_hz = 16000.0, int guard = 8)
{
    static constexpr double terms[] = { 0.27105140069342, -0.43329793923448, 0.21812299954311, -0.06592544638803,
                                        0.01081174209837, -0.00077658482522, 0.00001388721735 };
    const size_t n = (size_t) 1 << order;
    std::vector<std::complex<double>> bins (n);
    for (size_t i = 0; i < n; ++i)
    {
        double w = 0.0;
        for (int k = 0; k < 7; ++k)
            w += terms[k] * std::cos (2.0 * M_PI * (double) k * (double) i / (double) n);
        bins[i] = w * x[i];
    }
    fft_double (bins);
    const double bin_hz = rate / (double) n;
    double at_harmonics = 0.0, between = 0.0;
    for (size_t b = 0; b < n / 2 && (double) b * bin_hz < top_hz; ++b)
    {
        const double hz = (double) b * bin_hz;
        const double nearest = std::round (hz / f0) * f0;
        (std::abs (hz - nearest) <= guard * bin_hz ? at_harmonics : between) += std::norm (bins[b]);
    }
    return 10.0 * std::log10 (std::max (between, 1e-300) / at_harmonics);
}

} // namespace vlmk::test
