#pragma once
// Reproducible random numbers and lookup curves for the cloud reverb.
//
// A random table is the prefix of one endless sequence per 64-bit seed: the
// little-endian 32-bit words of a SHA-256 hash chain (the first message is
// the seed's 8 little-endian bytes, each next message the first 8 bytes of
// the previous digest), each divided by 2^32 - 1, so every value lies in
// [0, 1] and is the same on every machine.
//
// The curves and the sine table are process-wide and filled once, on the
// message thread, before any engine that reads them runs
// (ensure_lookup_tables); the audio thread only reads them.

#include <cstdint>
#include <vector>

namespace vlmk {

// Callers hold seeds as 32-bit ints: widen them with sign extension.
inline std::uint64_t widen_seed (std::int32_t seed) noexcept { return (std::uint64_t) (std::int64_t) seed; }

std::vector<double> deterministic_random_table (std::uint64_t seed, int n);
// x * table(~seed) + (1 - x) * table(seed), element by element.
std::vector<double> blended_random_table (std::uint64_t seed, int n, double x);

constexpr int curve_points = 4001;
constexpr int lfo_sine_points = 32768;

// (100^x - 1) / 99 and (1000^x - 1) / 999 at x = i / 4000.
extern double curve_exp100[curve_points];
extern double curve_exp1000[curve_points];
// sin (2 pi i / 32768): one cycle, no guard entry.
extern double lfo_sine_table[lfo_sine_points];

void build_curve_tables();
// Fills the curves and the sine table the first time it runs.
void ensure_lookup_tables();

// table[trunc (x * 4000.999)], or x itself without a table. x outside
// [0, 1] (or NaN) reads the nearer end instead of beyond the table.
inline double curve_lookup (double x, const double* table) noexcept
{
    if (table == nullptr)
        return x;
    const double clamped = x > 0.0 ? (x < 1.0 ? x : 1.0) : 0.0;
    return table[(int) (clamped * 4000.999)];
}

// phase in [0, 1); read without interpolation.
inline double lfo_sine (double phase) noexcept { return lfo_sine_table[(int) (phase * 32767.99999)]; }

} // namespace vlmk
