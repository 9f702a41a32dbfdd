/*
 * Turns a seed into repeatable numbers by chained hashing and fills the shared curve and sine
 * arrays. The blended table runs the plain generator twice and keeps nothing between calls. The
 * arrays are plain globals read without a lock, so ensure_lookup_tables has to return before they
 * are indexed.
 */
#include "dsp/effects/random_tables.h"

#include "core/sha256.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace vlmk {

double curve_exp100[curve_points];
double curve_exp1000[curve_points];
double lfo_sine_table[lfo_sine_points];

std::vector<double> deterministic_random_table (std::uint64_t seed, int n)
{
    const int count = n > 0 ? n : 0;
    // A digest yields eight 4-byte words, so 8 values take 8 / 8 + 1 = 2 digests, the second left
    // over; a count of 0 still hashes once.
    const int iterations = count / 8 + 1;
    std::vector<std::uint8_t> stream ((std::size_t) iterations * 32);
    std::uint8_t message[8];
    for (int i = 0; i < 8; ++i)
        message[i] = (std::uint8_t) (seed >> (8 * i));
    for (int it = 0; it < iterations; ++it)
    {
        const auto digest = sha256 (message, sizeof (message));
        std::memcpy (stream.data() + 32 * it, digest.data(), 32);
        std::memcpy (message, digest.data(), 8);
    }
    std::vector<double> table ((std::size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const auto* b = stream.data() + 4 * i;
        const std::uint32_t word = (std::uint32_t) b[0] | (std::uint32_t) b[1] << 8
                                 | (std::uint32_t) b[2] << 16 | (std::uint32_t) b[3] << 24;
        table[(std::size_t) i] = (double) word / 4294967295.0;
    }
    return table;
}

std::vector<double> blended_random_table (std::uint64_t seed, int n, double x)
{
    auto a = deterministic_random_table (seed, n);
    const auto b = deterministic_random_table (~seed, n);
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = x * b[i] + (1.0 - x) * a[i];
    return a;
}

void build_curve_tables()
{
    for (int i = 0; i < curve_points; ++i)
    {
        const double x = (double) i / 4000.0;
        curve_exp100[i] = std::pow (100.0, x) / 100.0;
        curve_exp1000[i] = std::pow (1000.0, x) / 1000.0;
    }
    for (double* t : { curve_exp100, curve_exp1000 })
    {
        // The raw curve starts at 1 / 100 or 1 / 1000 and is stretched to start at 0 with its end
        // still 1: entry 2000 of curve_exp100 goes from 0.1 to 0.09 / 0.99, about 0.0909.
        const double start = t[0];
        for (int i = 1; i < curve_points; ++i)
            t[i] = (t[i] - start) / (1.0 - start);
        t[0] = 0.0;
    }
}

void ensure_lookup_tables()
{
    static std::once_flag once;
    // A thread that arrives during the fill waits here until it is done.
    std::call_once (once, [] {
        build_curve_tables();
        for (int i = 0; i < lfo_sine_points; ++i)
            lfo_sine_table[i] = std::sin ((double) i * 2.0 * 3.14159265358979323846 / (double) lfo_sine_points);
    });
}

} // namespace vlmk
