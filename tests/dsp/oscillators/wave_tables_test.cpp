#include "../../state/log_capture.h"

#include "dsp/oscillators/wave_tables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace vlmk {
namespace {

using Tables = BandlimitedWaveLookupTables;

// The shape of band `band` at x, summed directly in double precision.
struct Reference
{
    double rate;

    int harmonics (int band) const
    {
        const double f = 440.0 * std::pow (2.0, (3.5 + 3.0 * band - 69.0) / 12.0);
        return f >= rate / 2.0 ? 0 : (int) std::ceil (rate / 2.0 / f) - 1;
    }
    double saw (int band, double x) const
    {
        double sum = 0.0;
        for (int k = 1; k <= harmonics (band); ++k)
            sum += (k % 2 == 1 ? 1.0 : -1.0) * std::sin (2.0 * M_PI * k * x) / k;
        return 2.0 / M_PI * sum;
    }
    double triangle (int band, double x) const
    {
        double sum = 0.0;
        for (int k = 1; k <= harmonics (band); k += 2)
            sum += (((k - 1) / 2) % 2 == 0 ? 1.0 : -1.0) * std::sin (2.0 * M_PI * k * x) / ((double) k * k);
        return 8.0 / (M_PI * M_PI) * sum;
    }
};

TEST (WaveTables, EveryTableIsItsTruncatedSeries)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        WaveTablesRef tables;
        tables.acquire (rate);
        ASSERT_TRUE (tables);
        const Reference reference { rate };
        for (const int band : { 0, 7, 22, 35, 41 })
        {
            for (const int i : { 0, 1, 100, 255, 256, 511, 512, 700, 1022, 1023 })
            {
                const double x = (double) ((float) i / 1023.0f);
                const double saw = reference.saw (band, x);
                EXPECT_NEAR (tables->rising_saw (band)[i], saw, 2e-6) << rate << " band " << band << " point " << i;
                EXPECT_NEAR (tables->falling_saw (band)[i], -saw, 2e-6) << rate << " band " << band << " point " << i;
                EXPECT_NEAR (tables->triangle (band)[i], reference.triangle (band, x), 2e-6) << rate << " " << band << " " << i;
            }
        }
        for (const int i : { 0, 200, 511, 512, 1023 })
            EXPECT_NEAR (tables->sine()[i], std::sin (2.0 * M_PI * (double) ((float) i / 1023.0f)), 1e-7) << i;
    }
}

TEST (WaveTables, ShapesAndReadsAtTheEnds)
{
    WaveTablesRef tables;
    tables.acquire (48000.0);
    const float* tri = tables->triangle (0);
    EXPECT_NEAR (read_wave_table (tri, 0.25f), 1.0f, 2e-3f);
    EXPECT_NEAR (read_wave_table (tri, 0.75f), -1.0f, 2e-3f);
    // The saw rises from 0 toward +1 before the middle, then from -1 back to 0.
    const float* saw = tables->rising_saw (0);
    EXPECT_NEAR (read_wave_table (saw, 0.25f), 0.5f, 1e-3f);
    EXPECT_NEAR (read_wave_table (saw, 0.75f), -0.5f, 1e-3f);
    for (const float* t : { tables->sine(), saw, tri, tables->falling_saw (41) })
    {
        EXPECT_EQ (read_wave_table (t, 0.0f), t[0]);
        EXPECT_EQ (read_wave_table (t, 1.0f), t[1023]);
        EXPECT_EQ (t[1024], t[1023]);   // the guard entry
    }
    EXPECT_NEAR (read_wave_table (tables->sine(), 0.5f), 0.0f, 1e-6f);

    // At 22050 Hz the top band's fundamental lies above Nyquist: silent tables.
    WaveTablesRef low;
    low.acquire (22050.0);
    for (int i = 0; i < Tables::table_size; ++i)
    {
        ASSERT_EQ (low->rising_saw (41)[i], 0.0f) << i;
        ASSERT_EQ (low->triangle (41)[i], 0.0f) << i;
    }
    EXPECT_NE (low->rising_saw (40)[100], 0.0f);
}

TEST (WaveTables, BandOfAFrequency)
{
    struct Case { float hz; int band; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { 440.0f, 22 }, { 8.0f, 0 }, { 20000.0f, 41 },
        // Integer notes 3j+1 .. 3j+3 read band j.
        { 440.0f * std::pow (2.0f, (22.0f - 69.0f) / 12.0f) * 1.0001f, 7 },
        { 440.0f * std::pow (2.0f, (24.0f - 69.0f) / 12.0f) * 1.0001f, 7 },
        { 440.0f * std::pow (2.0f, (25.0f - 69.0f) / 12.0f) * 1.0001f, 8 },
        // What the text leaves open: mirrored, empty and broken frequencies.
        { -440.0f, 22 }, { 0.0f, 0 }, { -0.0f, 0 }, { 1e-30f, 0 }, { 1e30f, 41 }, { nan, 0 }, { inf, 41 }, { -inf, 41 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (band_index (c.hz), c.band) << c.hz;

    // No stored harmonic of a note reaches Nyquist in the band it reads: for
    // integer notes (also when the float frequency rounds a little flat) and
    // for notes bent anywhere between them.
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const Reference reference { rate };
        for (int step = 0; step <= 127 * 20; ++step)
        {
            const double note = step / 20.0;
            const float hz = (float) (440.0 * std::pow (2.0, (note - 69.0) / 12.0));
            const int band = band_index (hz);
            ASSERT_LT (reference.harmonics (band) * (double) hz, rate / 2.0) << rate << " note " << note;
        }
    }
}

TEST (WaveTables, BandRangesLieInsideTheirBandsUpToTheirEdges)
{
    for (int band = 0; band < Tables::num_bands; ++band)
    {
        const auto range = band_range (band);
        ASSERT_LT (range.low, range.high) << band;
        // Every float strictly inside reads the band: both ends and points between.
        const float first = std::nextafter (range.low, range.high);
        const float last = std::nextafter (range.high, range.low);
        const float top = band == Tables::num_bands - 1 ? 1.0e30f : last;
        const double bottom = band == 0 ? 1.0e-3 : (double) first;
        EXPECT_EQ (band_index (first), band) << band;
        EXPECT_EQ (band_index (-last), band) << band;
        for (int k = 0; k <= 64; ++k)
        {
            const float hz = (float) (bottom * std::pow ((double) top / bottom, k / 64.0));
            if (hz > range.low && hz < range.high)
            {
                ASSERT_EQ (band_index (hz), band) << band << " at " << hz;
            }
        }
        // The margin is small: just past the range's ends lie the neighbours.
        if (band > 0)
        {
            EXPECT_EQ (band_index ((float) (Tables::band_frequency (band - 1) * (1.0 - 1.0e-5))), band - 1) << band;
        }
        if (band < Tables::num_bands - 1)
        {
            EXPECT_GT ((double) range.high, Tables::band_frequency (band) * (1.0 - 2.0e-6)) << band;
            EXPECT_EQ (band_index ((float) (Tables::band_frequency (band) * (1.0 + 1.0e-5))), band + 1) << band;
        }
    }
}

TEST (WaveTables, SetsAreSharedPerRateAndGoWithTheirLastHolder)
{
    // A rate no other test uses, so the set is new here.
    const double rate = 47999.0;
    test::LogCapture log;
    const int before = Tables::count_live_sets();
    {
        WaveTablesRef a, b;
        a.acquire (rate);
        b.acquire (rate);
        EXPECT_EQ (a.get(), b.get());
        EXPECT_EQ (Tables::count_live_sets(), before + 1);
        int lines = 0;
        for (const auto& line : log.lines())
            if (line.startsWith ("STATIC: Generated synth waves: ") && line.endsWith (" ms"))
                ++lines;
        EXPECT_EQ (lines, 1);

        // Moving one holder to another rate keeps the shared set for the other.
        a.acquire (rate + 1.0);
        EXPECT_EQ (Tables::count_live_sets(), before + 2);
        b.acquire (rate + 1.0);
        EXPECT_EQ (a.get(), b.get());
        EXPECT_EQ (Tables::count_live_sets(), before + 1);
    }
    EXPECT_EQ (Tables::count_live_sets(), before);

    // Rates that are no rate hold nothing and build nothing.
    WaveTablesRef none;
    for (const double bad : { 0.0, -48000.0, std::nan (""), std::numeric_limits<double>::infinity(), 1e12 })
    {
        none.acquire (bad);
        EXPECT_FALSE (none) << bad;
    }
    EXPECT_EQ (Tables::count_live_sets(), before);
}

TEST (WaveTables, InstancesPreparingOnSeveralThreadsKeepTheListWhole)
{
    // Hosts may prepare instances on different threads at once.
    const int before = Tables::count_live_sets();
    std::atomic<int> mismatches { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back ([t, &mismatches]
        {
            WaveTablesRef mine;
            for (int i = 0; i < 25; ++i)
            {
                const double rate = (i + t) % 2 == 0 ? 8000.0 : 11025.0;
                mine.acquire (rate);
                if (! mine || mine->get_sample_rate() != rate)
                    ++mismatches;
                if (i % 3 == 0)
                    mine.release();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ (mismatches.load(), 0);
    EXPECT_EQ (Tables::count_live_sets(), before);
}

} // namespace
} // namespace vlmk
