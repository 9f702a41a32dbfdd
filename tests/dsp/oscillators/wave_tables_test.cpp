#include "../../state/log_capture.h"
#include "harmonic_energy.h"

#include "dsp/oscillators/wave_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace vlmk {
namespace {

using Tables = BandlimitedWaveLookupTables;

// The sine amplitude of harmonic k of the rising saw (2/π) Σ (-1)^(k+1) sin (2πkx) / k
// and of the triangle (8/π²) Σ odd k (-1)^((k-1)/2) sin (2πkx) / k².
double reference_saw_level (int k) { return (k % 2 == 1 ? 2.0 : -2.0) / (M_PI * k); }
double reference_triangle_level (int k)
{
    return k % 2 == 0 ? 0.0 : (((k - 1) / 2) % 2 == 0 ? 8.0 : -8.0) / (M_PI * M_PI * k * k);
}

// The harmonics each band holds: those below Nyquist at its fundamental.
struct Reference
{
    double rate;

    int harmonics (int band) const
    {
        const double f = 440.0 * std::pow (2.0, (3.5 + 3.0 * band - 69.0) / 12.0);
        return f >= rate / 2.0 ? 0 : (int) std::ceil (rate / 2.0 / f) - 1;
    }
};

TEST (WaveTables, EveryTableReadsAsItsTruncatedSeries)
{
    // A table read at 2^16 phases over the cycle, analysed in double
    // precision: each harmonic at its level, and anything else (the read's
    // images, folded into the analysis) at least 100 dB under the saw's
    // fundamental. In every kind of band: the lowest (whose harmonics reach
    // far beyond what 1024 entries could hold), the middle, the top, the
    // band of one harmonic; the sine too.
    constexpr int order = 16, size = 1 << order;
    const auto check = [] (const WaveTable& table, const auto& level, int harmonics, const std::string& what)
    {
        std::vector<std::complex<double>> bins (size);
        for (int j = 0; j < size; ++j)
            bins[(size_t) j] = read_wave_table (table, (float) j / (float) size);
        test::fft_double (bins);
        double worst_harmonic = 0.0, worst_other = 0.0;
        for (int k = 1; k < size / 2; ++k)
        {
            // A sine of amplitude a gives -i · a · size / 2.
            const auto measured = bins[(size_t) k] * std::complex<double> (0.0, 2.0 / size);
            if (k <= harmonics)
                worst_harmonic = std::max (worst_harmonic, std::abs (measured - level (k)));
            else
                worst_other = std::max (worst_other, std::abs (measured));
        }
        EXPECT_LT (worst_harmonic, 1e-6) << what;
        EXPECT_LT (worst_other, 1e-5) << what;
    };
    for (const double rate : { 44100.0, 96000.0 })
    {
        WaveTablesRef tables;
        tables.acquire (rate);
        ASSERT_TRUE (tables);
        const Reference reference { rate };
        for (const int band : { 0, 7, 22, 35, 41 })
        {
            const int harmonics = reference.harmonics (band);
            ASSERT_EQ (tables->harmonic_count (band), harmonics) << rate << " band " << band;
            const std::string where = std::to_string (rate) + " band " + std::to_string (band);
            check (tables->rising_saw (band), [] (int k) { return reference_saw_level (k); }, harmonics, "saw " + where);
            check (tables->triangle (band), [] (int k) { return reference_triangle_level (k); }, harmonics, "triangle " + where);
        }
        check (tables->sine(), [] (int) { return 1.0; }, 1, "sine");
    }
}

TEST (WaveTables, TablesCloseTheirCycleAndHoldTheirHarmonics)
{
    WaveTablesRef tables;
    tables.acquire (96000.0);
    const auto& sine = tables->sine();
    for (int band = 0; band < Tables::num_bands; ++band)
    {
        for (const auto* t : { &sine, &tables->triangle (band), &tables->rising_saw (band) })
        {
            const int points = (int) t->points;
            // A power of two of at least 1024 entries, more than twice its top harmonic.
            ASSERT_GE (points, 1024) << band;
            ASSERT_EQ (points & (points - 1), 0) << band;
            ASSERT_GT (points, 2 * (t == &sine ? 1 : tables->harmonic_count (band))) << band;
            // The entries behind the cycle repeat its start: the phases 0 and 1 read alike.
            EXPECT_EQ (t->cycle[points], t->cycle[0]) << band;
            EXPECT_EQ (t->cycle[points + 1], t->cycle[1]) << band;
            EXPECT_EQ (read_wave_table (*t, 0.0f), read_wave_table (*t, 1.0f)) << band;
        }
        // The lowest bands, with the most harmonics, have the longest tables.
        if (band > 0)
        {
            EXPECT_LE (tables->rising_saw (band).points, tables->rising_saw (band - 1).points);
            EXPECT_LE (tables->triangle (band).points, tables->triangle (band - 1).points);
        }
    }
}

TEST (WaveTables, ShapesAndReadsAtTheEnds)
{
    WaveTablesRef tables;
    tables.acquire (48000.0);
    const auto& tri = tables->triangle (0);
    EXPECT_NEAR (read_wave_table (tri, 0.25f), 1.0f, 2e-3f);
    EXPECT_NEAR (read_wave_table (tri, 0.75f), -1.0f, 2e-3f);
    // The saw rises from 0 toward +1 before the middle, then from -1 back to 0.
    const auto& saw = tables->rising_saw (0);
    EXPECT_NEAR (read_wave_table (saw, 0.25f), 0.5f, 1e-3f);
    EXPECT_NEAR (read_wave_table (saw, 0.75f), -0.5f, 1e-3f);
    EXPECT_NEAR (read_wave_table (tables->sine(), 0.5f), 0.0f, 1e-6f);

    // At 22050 Hz the top band's fundamental lies above Nyquist: silent tables.
    WaveTablesRef low;
    low.acquire (22050.0);
    EXPECT_EQ (low->harmonic_count (41), 0);
    for (const auto* t : { &low->rising_saw (41), &low->triangle (41) })
        for (int i = 0; i < (int) t->points + 2; ++i)
            ASSERT_EQ (t->cycle[i], 0.0f) << i;
    EXPECT_NE (read_wave_table (low->rising_saw (40), 0.1f), 0.0f);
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
