/*
 * Checks the chain of tables that MultiMonoSample derives from one signal: which level a frequency
 * selects, how the tables are padded and guarded, what the halving filter lets through, and who
 * keeps the tables alive. The inputs are synthetic, so the expected values follow from arithmetic
 * on the 48 kHz rate and the base pitch. The last test works on the shared ReleasePool and
 * therefore measures against its own starting count.
 */
#include "samples/mono_sample.h"

#include "core/release_pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vlmk {
namespace {

// The phase starts at zero and the default amplitude is 0.5, which the gain measured in the
// decimation test relies on.
std::vector<float> sine (double hz, double rate, int n, float amplitude = 0.5f)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);
    return x;
}

double rms (const float* x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (to - from));
}

TEST (MultiMonoSample, LevelsHaveTheirPitchRateAndReadSpeed)
{
    const std::vector<float> zeros (48000, 0.0f);
    MultiMonoSample set (zeros.data(), (int) zeros.size(), 48000.0, 440.0, 5, false);
    ASSERT_EQ (set.num_levels(), 5);
    EXPECT_DOUBLE_EQ (set.duration, 1.0);

    struct Case
    {
        double hz;
        int level;
    };
    // 616 Hz is exactly 1.4 times the base pitch and still reads level 0, while 617 Hz reads level
    // 1. 50000 Hz would need more than the five levels and stays at the last, 4; zero and negative
    // frequencies fall to level 0.
    const Case cases[] = { { 440, 0 }, { 500, 0 }, { 5, 0 }, { 40, 0 }, { 616, 0 }, { 617, 1 },
                           { 800, 1 }, { 880, 1 }, { 2000, 2 }, { 50000, 4 }, { 0, 0 }, { -3, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        EXPECT_EQ (set.level_for_frequency (c.hz), c.level);
        const auto& table = set.table_for_frequency (c.hz);
        ASSERT_NE (table, nullptr);
        EXPECT_DOUBLE_EQ (table->pitch, 440.0 * (1 << c.level));
        EXPECT_DOUBLE_EQ (table->sample_rate, 48000.0 / (1 << c.level));
        EXPECT_DOUBLE_EQ (table->speed_rate, 48000.0);
    }

    // Each level holds half the samples of the one before, without guards.
    for (int k = 1; k < 5; ++k)
    {
        EXPECT_EQ (set.tables[(size_t) k]->guard, 0);
        EXPECT_EQ (set.tables[(size_t) k]->end_index + 1, juce::jmax (1024, 48000 >> k));
    }
    EXPECT_EQ (set.tables[0]->end_index, 48000 - 3);
}

TEST (MultiMonoSample, ShortInputsArePaddedAndGuarded)
{
    struct Case
    {
        int count;
        int table_length;
    };
    const Case cases[] = { { 0, 1024 }, { 10, 1024 }, { 1024, 1024 }, { 1500, 1500 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.count);
        std::vector<float> x ((size_t) c.count);
        for (int i = 0; i < c.count; ++i)
            x[(size_t) i] = 1.0f + (float) i;
        // Ten samples become a table of 1024: 1014 zeros follow them, three guards bring the
        // storage to 1027, and the end index is 1021.
        MonoSample table (x.data(), c.count, 48000.0, 220.0, 48000.0, 1);
        ASSERT_EQ ((int) table.samples.size(), c.table_length + 3);
        EXPECT_EQ (table.end_index, c.table_length - 3);
        EXPECT_EQ (table.data, table.samples.data());
        for (int i = 0; i < c.table_length; ++i)
            ASSERT_EQ (table.data[i], i < c.count ? 1.0f + (float) i : 0.0f) << i;
        // The guard samples repeat the last table sample.
        const float last = table.data[c.table_length - 1];
        for (int i = c.table_length; i < c.table_length + 3; ++i)
            EXPECT_EQ (table.data[i], last);
    }

    MultiMonoSample one (std::vector<float> (10, 0.5f).data(), 10, 48000.0, 440.0, 1, false);
    ASSERT_EQ (one.num_levels(), 1);
    for (double hz : { 1.0, 440.0, 1.0e6 })
        EXPECT_EQ (one.level_for_frequency (hz), 0);
}

TEST (MultiMonoSample, DecimationKeepsLowTonesAndRemovesWhatWouldAlias)
{
    const double rate = 48000.0;
    const int n = 48000;
    struct Case
    {
        double hz;
        // Level-1 RMS relative to the input's.
        double min_ratio, max_ratio;
    };
    // Level 1 runs at 24 kHz: 2 kHz passes, 20 kHz would fold to 4 kHz.
    const Case cases[] = { { 2000.0, 0.95, 1.05 }, { 20000.0, 0.0, 0.08 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        const auto x = sine (c.hz, rate, n);
        MultiMonoSample set (x.data(), n, rate, 440.0, 2, false);
        const auto& level1 = *set.tables[1];
        // 500 level samples are left out at either end so that the filter's start and finish don't
        // count.
        const double ratio = rms (level1.data, 500, n / 2 - 500) / rms (x.data(), 0, n);
        EXPECT_GE (ratio, c.min_ratio);
        EXPECT_LE (ratio, c.max_ratio);
    }

    // The kept tone is still at its frequency: compare with a reference sine
    // at the level's rate (the filter delays it; search the best lag).
    const auto x = sine (1000.0, rate, n);
    MultiMonoSample set (x.data(), n, rate, 440.0, 2, false);
    const auto& level1 = *set.tables[1];
    double best = 0.0;
    // 24 lags at 24 kHz span one whole period of 1 kHz, so some lag matches the phase to within
    // half a sample.
    for (int lag = 0; lag < 24; ++lag)
    {
        double dot = 0.0, norm = 0.0;
        for (int i = 1000; i < 20000; ++i)
        {
            const double ref = std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (i - lag) / 24000.0);
            dot += level1.data[i] * ref;
            norm += ref * ref;
        }
        // dot / norm is the least-squares gain of the reference, close to the input's amplitude of
        // 0.5 when pitch and phase agree; a tone at another frequency would average towards zero.
        best = std::max (best, dot / norm);
    }
    EXPECT_GT (best, 0.45);
}

TEST (MultiMonoSample, ParkedTablesAreHeldByTheReleasePool)
{
    juce::SharedResourcePointer<ReleasePool> pool;
    // Entries that earlier users have let go of are cleared first, so that the sweep at the end
    // counts only this set's tables.
    pool->sweep();
    const int before = pool->get_num_entries();
    {
        MultiMonoSample set (std::vector<float> (4096, 0.1f).data(), 4096, 48000.0, 220.0, 4, true);
        EXPECT_EQ (pool->get_num_entries(), before + 3);
        for (int k = 1; k < 4; ++k)
            EXPECT_GE (set.tables[(size_t) k].use_count(), 2);
    }
    // Once the set is gone, the pool's sweep does the last release.
    EXPECT_EQ (pool->sweep(), 3);
    EXPECT_EQ (pool->get_num_entries(), before);
}

} // namespace
} // namespace vlmk
