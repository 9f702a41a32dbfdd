/*
 * Checks what a Wt4Sample makes of an NMFSet: an envelope, levels of band-limited tables and, for
 * valid grains, a grain source. The tests put known partials or envelope values into a set,
 * construct the sample from it and measure the result with a direct DFT or against interpolation
 * worked out by hand. Sets that can't be used must give a silent default sample instead of an
 * error.
 */
#include <gtest/gtest.h>

#include "samples/grain4_src.h"
#include "samples/nmf_set.h"
#include "samples/wt4_sample.h"

#include <cmath>
#include <complex>

namespace vlmk {
namespace {

constexpr double two_pi = 6.283185307179586;

// A set whose four layers hold the same partials (bin, magnitude).
std::shared_ptr<NMFSet> set_with_partials (std::initializer_list<std::pair<int, float>> partials, int size = 1024)
{
    // Each layer gets its own WtSpec with equal content, so a test can look at a single layer.
    auto set = std::make_shared<NMFSet> (true);
    for (size_t k = 0; k < 4; ++k)
    {
        set->spectra[k] = std::make_shared<WtSpec> (size);
        for (const auto& [bin, magnitude] : partials)
            set->spectra[k]->add_partial (bin, magnitude, 0.0f);
    }
    return set;
}

// The DFT of one layer of a table at bin k, in double precision.
std::complex<double> dft_bin (const Wt4& table, int layer, int k)
{
    // Sums count groups and leaves out the guard group after them, which would count the first
    // sample twice. The sum isn't divided by the length, because the tables already carry that
    // factor: a partial of magnitude 0.5 reads back as 0.5.
    std::complex<double> sum;
    for (int i = 0; i < table.count; ++i)
        sum += (double) table.groups[(size_t) i].layer[layer] * std::polar (1.0, -two_pi * k * i / table.count);
    return sum;
}

TEST (Wt4Sample, MissingOrUnusableSetsPlayTheDefaultSet)
{
    // Each of these sets spoils one thing: the size of one layer's spectrum, the presence of one
    // envelope, or the sample rate. The loop adds the null pointer.
    auto unequal = std::make_shared<NMFSet> (true);
    unequal->spectra[2] = std::make_shared<WtSpec> (512);
    auto missing = std::make_shared<NMFSet> (true);
    missing->envelopes[1].reset();
    auto no_rate = std::make_shared<NMFSet> (true);
    no_rate->sample_rate = 0.0;

    for (const auto& set : { std::shared_ptr<NMFSet>(), unequal, missing, no_rate })
    {
        const Wt4Sample sample (set);
        EXPECT_EQ (sample.base_pitch, 110.0);
        EXPECT_EQ (sample.sample_rate, 44100.0);
        EXPECT_EQ (sample.name, "empty");
        EXPECT_EQ (sample.grain_source, nullptr);
        ASSERT_EQ (sample.envelope->count, 0);
        EXPECT_EQ (sample.envelope->read (0.5f), (Wt4Gains { 0, 0, 0, 0 }));
        ASSERT_EQ (sample.levels->mips.size(), 8u);
        for (const auto& mip : sample.levels->mips)
        {
            EXPECT_EQ (mip->bins, 1024);
            EXPECT_EQ (mip->table_length, 2048);
            EXPECT_EQ (mip->order, 11);
            // The sizes are asserted, not just expected, because the loop below indexes both lists
            // up to 9.
            ASSERT_EQ (mip->tables.size(), 9u);
            ASSERT_EQ (mip->table_ptrs.size(), 9u);
            for (size_t t = 0; t < 9; ++t)
            {
                EXPECT_EQ (mip->table_ptrs[t], mip->tables[t].get());
                // 2048 samples, twice the 1024 bins and 2 to the power of 11, plus one guard
                // group.
                ASSERT_EQ (mip->tables[t]->groups.size(), 2049u);
                for (const auto& g : mip->tables[t]->groups)
                    for (float v : g.layer)
                        ASSERT_EQ (v, 0.0f);
            }
        }
    }

    // A zero pitch becomes 220, not the 110 of the default set, so it is handled apart from the
    // cases above.
    auto zero_pitch = std::make_shared<NMFSet> (true);
    zero_pitch->base_pitch = 0.0;
    EXPECT_EQ (Wt4Sample (zero_pitch).base_pitch, 220.0);
}

TEST (Wt4Sample, OneDefaultSamplePerProcessWhileHeld)
{
    auto first = shared_default_wt4_sample();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->name, "empty");
    EXPECT_EQ (first->levels->mips.size(), 8u);
    EXPECT_EQ (shared_default_wt4_sample(), first);

    // Once nobody holds it, it is freed and the next caller gets a new one.
    std::weak_ptr<const Wt4Sample> gone = first;
    // This is the last strong reference held here, so expiry shows that the function keeps no
    // owning one of its own.
    first.reset();
    EXPECT_TRUE (gone.expired());
    EXPECT_NE (shared_default_wt4_sample(), nullptr);
}

TEST (Wt4Sample, EnvelopeReadsSmoothedOrRaw)
{
    auto set = std::make_shared<NMFSet> (true);
    for (size_t k = 0; k < 4; ++k)
        for (int i = 0; i < 64; ++i)
            set->envelopes[k]->values.add ((float) (i * i) * (float) (k + 1));
    const Wt4Sample sample (set);
    const auto& env = *sample.envelope;
    ASSERT_EQ (env.count, 64);
    EXPECT_EQ (env.blend, 1.0f);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (env.groups[64].layer[k], 63.0f * 63.0f * (float) (k + 1));   // the guard: the last value

    auto value = [] (double i, int k) { return i * i * (k + 1); };
    // Raw reading. The positions noted below fit p = 0.5 + 62.5 * x, so x = 0.5 gives 31.75. In
    // layer 0 the middle is then 0.25 * 961 + 0.75 * 1024 = 1008.25.
    env.blend = 0.0f;
    const auto start = env.read (0.0f);   // p = 0.5: between values 0 and 1
    const auto end = env.read (1.0f);     // p = 63
    const auto middle = env.read (0.5f);  // p = 31.75
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ (start[(size_t) k], (float) (0.5 * (value (0, k) + value (1, k))));
        EXPECT_FLOAT_EQ (end[(size_t) k], (float) value (63, k));
        EXPECT_NEAR (middle[(size_t) k], 0.25 * value (31, k) + 0.75 * value (32, k), 1e-3);
    }

    // Smoothed: linear between knots 0 and 32 at p = 31.75.
    env.blend = 1.0f;
    // Layer 0 gives 1024 * 31.75 / 32 = 1016 against 1008.25 raw, so the tolerance tells the two
    // modes apart. Envelope values on a straight line would read the same both ways, which is why
    // the input is made of squares.
    const auto smooth = env.read (0.5f);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR (smooth[(size_t) k], value (32, k) * (31.75 / 32.0), 1e-2);
    env.blend = 1.0f;
}

TEST (Wt4Sample, TablesHoldTheSpectrumBandLimited)
{
    const auto set = set_with_partials ({ { 3, 0.5f }, { 50, 0.25f }, { 300, 0.125f } });
    const Wt4Sample sample (set);
    const auto& mip = *sample.levels->mips[0];   // every partial
    ASSERT_EQ (mip.tables.size(), 9u);
    for (size_t t = 0; t < mip.tables.size(); ++t)
    {
        // Table t holds the bins below d. Bin 300 is gone from table 2 on (d = 256) and bin 50
        // from table 5 on (d = 32), while bin 3 is still there in table 8 (d = 4).
        const int d = 1024 >> t;
        const auto& table = *mip.tables[t];
        for (int layer = 0; layer < 4; ++layer)
        {
            EXPECT_EQ (table.groups[2048].layer[layer], table.groups[0].layer[layer]);   // the cycle wraps
            for (const auto& [bin, magnitude] : { std::pair { 3, 0.5 }, { 50, 0.25 }, { 300, 0.125 } })
                EXPECT_NEAR (std::abs (dft_bin (table, layer, bin)), bin < d ? magnitude : 0.0, 1e-4)
                    << "table " << t << " bin " << bin;
        }
    }

    // The strongest-partial levels: level 4 keeps four partials, level 7 one.
    const auto& only_one = *sample.levels->mips[7]->tables[0];
    // Bin 3 at 0.5 is stronger than bins 50 and 300, so it is the one that level 7 keeps.
    EXPECT_NEAR (std::abs (dft_bin (only_one, 0, 3)), 0.5, 1e-4);
    EXPECT_NEAR (std::abs (dft_bin (only_one, 0, 50)), 0.0, 1e-4);
}

TEST (Wt4Sample, SingleStrongBinGivesOneSineCycle)
{
    const auto set = set_with_partials ({ { 1, 1.0f } });
    const Wt4Sample sample (set);
    // A lone partial in bin 1 survives the strongest-partial choice of each level and the band
    // limit of each table, so they must all hold the same sine.
    for (const auto& mip : sample.levels->mips)
    {
        for (const auto& table : mip->tables)
        {
            // The amplitude 2 / n fits the magnitude: the DFT of such a sine at bin 1 is (2 / n) *
            // (n / 2) = 1.
            const int n = table->count;
            // Magnitude 1 at phase pi / 2 in bin 1, scaled by 1 / L: -(2 / L) sin.
            for (int i = 0; i < n; i += 7)
                ASSERT_NEAR (table->groups[(size_t) i].layer[2], -2.0 / n * std::sin (two_pi * i / n), 1e-6);
        }
    }
}

TEST (Wt4Sample, TablesAreTheSameForTheSameSet)
{
    // Weak bins get random phases from a generator that restarts per table.
    const auto set = set_with_partials ({ { 2, 1.0f }, { 5, 0.01f }, { 9, 0.02f }, { 17, 0.015f } });
    const Wt4Sample a (set), b (set);
    const auto& ta = *a.levels->mips[0]->tables[0];
    const auto& tb = *b.levels->mips[0]->tables[0];
    // Compared exactly, without a tolerance: one different random phase would change the samples.
    for (int i = 0; i < ta.count; ++i)
        ASSERT_EQ (ta.groups[(size_t) i].layer[0], tb.groups[(size_t) i].layer[0]);
    // The weak bins keep their magnitudes whatever their phases.
    EXPECT_NEAR (std::abs (dft_bin (ta, 0, 9)), 0.02, 1e-5);
}

TEST (Wt4Sample, GrainSourceOnlyForAValidGrainSet)
{
    // Having a Grain4Set isn't enough: an empty one leaves the source null, and the length is then
    // 0.2.
    auto set = std::make_shared<NMFSet> (true);
    set->grains = std::make_shared<Grain4Set>();   // no layers, no marks
    EXPECT_EQ (Wt4Sample (set).grain_source, nullptr);
    EXPECT_DOUBLE_EQ (Wt4Sample (set).get_length(), 0.2);
}

} // namespace
} // namespace vlmk
