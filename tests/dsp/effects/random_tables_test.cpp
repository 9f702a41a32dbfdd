/*
 * Checks the seeded random tables against the hash they are built from, and the curve and sine
 * lookups against their formulas. The expected words are rebuilt here from the digests, with a few
 * stored values as a second witness. Blending is then tested between a seed's table and that of
 * its bitwise complement. The lookup test fills the shared tables before it reads them.
 */
#include "dsp/effects/random_tables.h"

#include "core/sha256.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace vlmk {
namespace {

// The first byte is the lowest: 78 56 34 12 in hex reads as 0x12345678. Widening before the shift
// keeps a high top byte out of the sign bit of an int.
std::uint32_t word_le (const std::uint8_t* b)
{
    return (std::uint32_t) b[0] | (std::uint32_t) b[1] << 8 | (std::uint32_t) b[2] << 16 | (std::uint32_t) b[3] << 24;
}

// The table is the hash chain's little-endian words: checked against the
// hash directly, and against values an independent implementation gave.
TEST (RandomTables, FollowTheHashChainOfTheSeed)
{
    const std::uint64_t seed = 1150000000;
    std::uint8_t message[8];
    for (int i = 0; i < 8; ++i)
        message[i] = (std::uint8_t) (seed >> (8 * i));
    // Only the first eight bytes of a digest feed the next hash, the same length as the seed
    // message.
    const auto first = sha256 (message, 8);
    const auto second = sha256 (first.data(), 8);

    const auto table = deterministic_random_table (seed, 12);
    ASSERT_EQ (table.size(), 12u);
    // One 32-byte digest fills eight entries, so entry 8 starts the second digest. Dividing by
    // 2^32 - 1 lets a word of all ones reach exactly 1.0.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (table[(std::size_t) i], word_le (first.data() + 4 * i) / 4294967295.0) << i;
    for (int i = 8; i < 12; ++i)
        EXPECT_EQ (table[(std::size_t) i], word_le (second.data() + 4 * (i - 8)) / 4294967295.0) << i;

    struct Case { std::uint64_t seed; int index; double value; };
    const Case cases[] {
        { 1150000000, 0, 0.8490018711539455 }, { 1150000000, 1, 0.034214204418057156 },
        { 1150000000, 8, 0.3313326771211188 }, { 1150000000, 11, 0.5433627202975011 },
        { widen_seed (-1), 0, 0.26828974910739106 }, { widen_seed (-1), 9, 0.5625449138606304 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (deterministic_random_table (c.seed, 12)[(std::size_t) c.index], c.value, 1e-15) << c.seed << " " << c.index;

    EXPECT_TRUE (deterministic_random_table (seed, 0).empty());
    // The requested length must not affect the values: a shorter table is the start of a longer
    // one.
    const auto longer = deterministic_random_table (seed, 100);
    const auto shorter = deterministic_random_table (seed, 24);
    for (std::size_t i = 0; i < shorter.size(); ++i)
        EXPECT_EQ (shorter[i], longer[i]);
    for (double v : longer)
        EXPECT_TRUE (v >= 0.0 && v <= 1.0);
}

TEST (RandomTables, BlendMovesFromTheSeedToItsComplement)
{
    // Widening extends the sign, so the upper 32 bits of a negative seed are all ones.
    EXPECT_EQ (widen_seed (-1), ~std::uint64_t { 0 });
    EXPECT_EQ (widen_seed (-1789967296), 0xffffffff954f4440ull);
    const std::uint64_t seed = widen_seed (-1);
    const auto a = deterministic_random_table (seed, 36);
    const auto b = deterministic_random_table (0, 36);
    EXPECT_EQ (blended_random_table (seed, 36, 0.0), a);
    EXPECT_EQ (blended_random_table (seed, 36, 1.0), b);
    // At 0.25, a quarter comes from the complement's table and three quarters from the seed's own.
    const auto half = blended_random_table (seed, 36, 0.25);
    for (std::size_t i = 0; i < half.size(); ++i)
        EXPECT_NEAR (half[i], 0.25 * b[i] + 0.75 * a[i], 1e-15);
}

TEST (RandomTables, CurvesAndSineReadTheirClosedForms)
{
    ensure_lookup_tables();
    struct Case { double x; const double* table; double expected; };
    // Each curve is (B^x - 1) / (B - 1) with B = 100 or 1000, so x = 0.5 on the first gives 9 /
    // 99. A null table returns x itself.
    const Case cases[] {
        { 0.0, curve_exp100, 0.0 },
        { 0.0, curve_exp1000, 0.0 },
        { 1.0, curve_exp100, 1.0 },
        { 1.0, curve_exp1000, 1.0 },
        { 0.5, curve_exp100, (10.0 - 1.0) / 99.0 },
        { 0.5, curve_exp1000, (std::sqrt (1000.0) - 1.0) / 999.0 },
        { 0.15, curve_exp100, (std::pow (100.0, 0.15) - 1.0) / 99.0 },
        { 0.7, curve_exp1000, (std::pow (1000.0, 0.7) - 1.0) / 999.0 },
        { 0.37, nullptr, 0.37 },
        // Out of range reads the ends instead of beyond the table.
        { 1.5, curve_exp100, 1.0 },
        { -0.2, curve_exp1000, 0.0 },
        { std::nan (""), curve_exp100, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (curve_lookup (c.x, c.table), c.expected, 1e-12) << c.x;
    EXPECT_EQ (curve_lookup (1.0, curve_exp100), 1.0);

    // A quarter turn reads one step short of the peak, at 8191 / 32768 of a turn, which is why it
    // stays below 1.
    EXPECT_EQ (lfo_sine (0.25), std::sin (8191 * 2.0 * 3.14159265358979323846 / 32768.0));
    EXPECT_LT (lfo_sine (0.25), 1.0);
    EXPECT_EQ (lfo_sine (0.999999), lfo_sine_table[32767]);
    EXPECT_EQ (lfo_sine (0.0), 0.0);
}

} // namespace
} // namespace vlmk
