// Classic re-synthesis: preparing the sample, framing, the spectrum
// sharpening and pitch rules, and the whole mode on a harmonic tone.
#include "samples/resynth/decomposer.h"

#include "resynth_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace vlmk {
namespace {

constexpr double two_pi = 6.283185307179586476925286766559;

TEST (ClassicPreparation, PitchGridIsTheSmallestPowerOfTwoMultipleNotBelowTheRate)
{
    struct Case
    {
        double pitch, rate;
        int multiplier;
    };
    // For 440 Hz, 128 × 440 = 56320 reaches 48000 while 64 × 440 = 28160 does not. For 20 Hz, 2048
    // × 20 = 40960 just misses 44100, hence 4096.
    const Case cases[] = {
        { 261.63, 44100.0, 256 },   // 256 × 261.63 = 66977 >= 44100 > 128 × 261.63
        { 440.0, 48000.0, 128 },
        { 20.0, 44100.0, 4096 },
        { 44100.0, 44100.0, 2 },    // k starts at 1
        { 19.99, 44100.0, 0 },      // below 20 Hz: left unchanged
        { std::nan (""), 44100.0, 0 },
    };
    for (const auto& c : cases)
    {
        const auto grid = AnalysisSample::pitch_grid (c.pitch, c.rate);
        EXPECT_EQ (grid.multiplier, c.multiplier) << c.pitch;
        if (c.multiplier > 0)
        {
            EXPECT_DOUBLE_EQ (grid.rate, c.pitch * c.multiplier);
            EXPECT_GE (grid.rate, c.rate);
            // Half the grid rate must fall short of the source rate, or a smaller multiplier would
            // have done. The multiplier 2 is exempt as the lowest one allowed.
            EXPECT_TRUE (grid.multiplier == 2 || grid.rate / 2.0 < c.rate);
        }
    }

    // One period of the pitch then spans exactly 2^k samples.
    AnalysisSample s;
    s.sample_rate = 44100.0;
    s.samples = test::make_signal (4410, [] (int i) { return std::sin (two_pi * 261.63 * i / 44100.0); });
    ASSERT_TRUE (s.resample_to_pitch_grid (261.63));
    EXPECT_DOUBLE_EQ (s.sample_rate, 256 * 261.63);
    // Conversion replaces both the samples and sample_rate. Here 4410 samples become 4410 ×
    // 66977.28 / 44100 = 6697.7, rounded up to 6698.
    EXPECT_EQ (s.samples.size(), (int) std::ceil (4410.0 * 256 * 261.63 / 44100.0));
    // The compared range stays clear of both ends, where the interpolation runs out of
    // neighbouring samples.
    for (int i = 300; i < 2000; ++i)
        EXPECT_NEAR (s.samples[i + 256], s.samples[i], 2e-3f) << i;
}

TEST (ClassicPreparation, ConvertingOnlyWhatIsKeptGivesTheSameSamples)
{
    // A long sample is cut to what the kept output needs before it is
    // converted: the kept samples equal those of converting everything.
    const auto tone = test::make_signal (30000, [] (int i) { return std::sin (i * 0.05) * std::cos (i * 0.0013); });
    struct Case
    {
        const char* name;
        std::function<bool (AnalysisSample&, int)> convert;
    };
    // The second argument is the number of output samples to keep; -1 keeps them all.
    const Case cases[] = {
        { "pitch grid", [] (AnalysisSample& s, int keep) { return s.resample_to_pitch_grid (300.0, keep); } },
        { "fixed rate", [] (AnalysisSample& s, int keep) { return s.resample_to_rate (44100.0, keep); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AnalysisSample whole, kept;
        // 32000 Hz is neither target rate (128 × 300 = 38400 and 44100), so both cases really
        // convert. The full results have 36000 and about 41344 samples, so keeping 5000 does cut.
        whole.sample_rate = kept.sample_rate = 32000.0;
        whole.samples = kept.samples = tone;
        ASSERT_TRUE (c.convert (whole, -1));
        ASSERT_TRUE (c.convert (kept, 5000));
        ASSERT_EQ (kept.samples.size(), 5000);
        EXPECT_EQ (kept.sample_rate, whole.sample_rate);
        // The last kept samples matter most: interpolating them needs source samples from beyond
        // their own position, so a cut made too early would show up here.
        for (int i = 0; i < 5000; ++i)
            ASSERT_NEAR (kept.samples[i], whole.samples[i], 1e-6f) << i;
    }
}

TEST (ClassicPreparation, FadeEndsAtTheLastLoudSampleAndLeavesTheQuietTail)
{
    AnalysisSample s;
    s.samples = test::make_signal (1000, [] (int i) { return i < 700 ? 0.5 : 5e-5; });
    s.fade_before_silence (128, 1e-4f);
    // The last sample above the threshold is 699. The gain follows a quarter cosine from 1 at
    // index 571 (k = 0) to 0 at index 699 (k = 128), so index 570 is the last untouched sample
    // before the fade.
    for (int k = 0; k <= 128; ++k)
        EXPECT_NEAR (s.samples[699 - 128 + k], 0.5f * std::cos (k / 128.0 * two_pi / 4.0), 1e-6f) << k;
    EXPECT_EQ (s.samples[699], 0.0f);
    EXPECT_EQ (s.samples[699 - 129], 0.5f);
    EXPECT_EQ (s.samples[700], 5e-5f);

    // Positions before the start are skipped.
    AnalysisSample short_one;
    short_one.samples = test::make_signal (10, [] (int) { return 1.0; });
    short_one.fade_before_silence (128, 1e-4f);
    EXPECT_EQ (short_one.samples[9], 0.0f);
    // The last loud sample is 9, so k = 0 would fall on index -119. Index 0 therefore gets the
    // gain of k = 119, about 0.11, and the fade starts abruptly.
    EXPECT_NEAR (short_one.samples[0], std::cos (119 / 128.0 * two_pi / 4.0), 1e-6f);
}

TEST (ClassicPreparation, FramesSpreadEvenlyOverTheAudibleSpan)
{
    struct Case
    {
        const char* name;
        int count, first, last;   // audible span; first > last: silent
        int frame_count, min_step;
    };
    // The last start is the last audible sample minus the frame length. In the one-step case that
    // is 2149 - 2048 = 101 after a first start of 100, so the two starts lie closer together than
    // min_step.
    const Case cases[] = {
        { "audible middle", 100000, 5000, 90000, 512, 2 },
        { "whole sample", 44100, 0, 44099, 512, 2 },
        { "silent: from 0 to count - frame", 20000, 1, 0, 512, 2 },
        { "span shorter than the frame count", 4096, 1000, 3200, 512, 2 },
        { "span of one step", 4096, 100, 2149, 512, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AnalysisSample s;
        s.samples = test::make_signal (c.count, [&] (int i) { return i >= c.first && i <= c.last ? 0.3 : 0.0; });
        const auto positions = s.frame_starts (2048, c.frame_count, 1.0f, c.min_step);
        const bool audible = c.first < c.last;
        const int start = audible ? c.first : 0;
        const int end = audible ? c.last - 2048 : c.count - 2048;
        ASSERT_FALSE (positions.isEmpty());
        EXPECT_EQ (positions.getFirst(), start);
        EXPECT_EQ (positions.getLast(), end);
        // The end is appended however close it lies.
        for (int i = 1; i < positions.size() - 1; ++i)
            EXPECT_GE (positions[i] - positions[i - 1], c.min_step) << i;
        // Starts must strictly increase up to the appended end. With a single start the comparison
        // is with itself, and the subtracted 1 lets it pass.
        EXPECT_GT (positions.getLast(), positions[juce::jmax (0, positions.size() - 2)] - (positions.size() < 2 ? 1 : 0));
        // Only spans well above the frame count are spread evenly; in shorter ones min_step
        // decides the spacing.
        if (end - start > 4 * c.frame_count)
        {
            EXPECT_EQ (positions[1] - positions[0], c.min_step);
            EXPECT_NEAR (positions.size(), c.frame_count, c.frame_count * 0.03);
            // The first gap is just min_step, so size - 2 gaps share the span. For the first case
            // that is 82952 samples, or roughly 162 per gap.
            const double gap = (double) (end - start) / (positions.size() - 2);
            for (int i = 3; i < positions.size() - 1; ++i)
                EXPECT_NEAR (positions[i] - positions[i - 1], gap, 1.5) << i;
        }
    }

    // A step of 0 samples never ends; it is taken as 1.
    AnalysisSample s;
    s.samples = test::make_signal (3000, [] (int) { return 0.3; });
    const auto positions = s.frame_starts (2048, 512, 1.0f, 0);
    EXPECT_EQ (positions.getFirst(), 0);
    // The last audible index is 2999, which puts the last start at 951.
    EXPECT_EQ (positions.getLast(), 3000 - 1 - 2048);
}

TEST (ClassicPreparation, FrameRunsItsEndIntoItsBeginning)
{
    AnalysisSample s;
    // Each sample equals its own index, so a value in the frame tells which position it was read
    // from.
    s.samples = test::make_signal (3000, [] (int i) { return i; });
    const auto f = s.frame (100);
    ASSERT_EQ (f.size(), 2048);
    EXPECT_EQ (f[0], 100.0f);
    EXPECT_EQ (f[2015], 2115.0f);
    // The last 32 values fade linearly from the frame's end to its first 32 samples. At i = 0 the
    // value is still 2116, and at i = 31 it is entirely sample 131.
    for (int i = 0; i < 32; ++i)
        EXPECT_NEAR (f[2016 + i], (2116.0f + i) * (1.0f - i / 31.0f) + (100.0f + i) * (i / 31.0f), 1e-2f) << i;
    EXPECT_NEAR (f[2047], 131.0f, 1e-3f);

    const auto past_end = s.frame (2990);
    // Only samples 2990 .. 2999 exist, so they fill the first ten places and the rest reads as 0.
    EXPECT_EQ (past_end[9], 2999.0f);
    EXPECT_EQ (past_end[10], 0.0f);
}

TEST (ClassicSpectra, SharpeningKeepsPeaksAndMergesNeighbouringBins)
{
    Decomposer job (nullptr);
    struct Case
    {
        const char* name;
        std::vector<float> column;     // layer 0; the others are zero
        std::vector<float> expected;
    };
    // Removal comes first and needs a strictly larger value within two bins, which is why equal
    // neighbours both survive. Merging then adds adjacent survivors into the stronger one. In the
    // last case the end bin 2 cannot be removed, yet it still merges into 9 to give 11, while 1 is
    // removed by 3 before it could be merged.
    const Case cases[] = {
        { "equal neighbours both survive, then merge into the first", { 0, 5, 5, 0, 0, 0 }, { 0, 10, 0, 0, 0, 0 } },
        { "a smaller neighbour goes", { 0, 4, 5, 0, 0, 0 }, { 0, 0, 5, 0, 0, 0 } },
        { "a bin two away that is larger removes it", { 0, 3, 0, 4, 0, 0 }, { 0, 0, 0, 4, 0, 0 } },
        { "the end bins are never examined", { 2, 9, 0, 0, 1, 3 }, { 0, 11, 0, 0, 0, 3 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int rows = (int) c.column.size();
        NmfMatrix W = NmfMatrix::Zero (rows, 4);
        for (int r = 0; r < rows; ++r)
            W (r, 0) = c.column[(size_t) r];
        job.sharpen_spectra (W);
        for (int r = 0; r < rows; ++r)
            EXPECT_EQ (W (r, 0), c.expected[(size_t) r]) << r;
        EXPECT_TRUE (W.rightCols (3).isZero());
    }

    // A pair is won by its strongest value in any layer; every layer moves there.
    NmfMatrix W = NmfMatrix::Zero (5, 4);
    // Both values are peaks within their own layer, so neither is removed. Rows 1 and 2 are then
    // adjacent survivors, and the 7 in layer 3 decides for row 2, so the 2 in layer 0 moves there
    // as well.
    W (1, 0) = 2.0f;
    W (2, 3) = 7.0f;
    W (1, 3) = 0.0f;
    job.sharpen_spectra (W);
    EXPECT_EQ (W (2, 0), 2.0f);
    EXPECT_EQ (W (1, 0), 0.0f);
    EXPECT_EQ (W (2, 3), 7.0f);
}

TEST (ClassicSpectra, PitchFromTheStrongestBinFoldedIntoOneOctave)
{
    struct Case
    {
        const char* name;
        int bin;             // -1: nothing positive
        double expected;     // -1: the pitch stays
    };
    // A bin stands for bin × rate / 2048. Bin 8 gives 261.63 Hz and needs no folding. Bin 100
    // gives about 3270 Hz and is halved four times to 204.4, since three halvings leave 408.8,
    // still above 364.
    const Case cases[] = {
        { "bin 8 of 2048 at 66977 Hz", 8, 8.0 / 2048.0 * 66977.28 },
        { "a high bin is halved", 100, 100.0 / 2048.0 * 66977.28 / 16.0 },
        { "bin 0 alone leaves the pitch", 0, -1.0 },
        { "no positive value leaves the pitch", -1, -1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Decomposer job (nullptr);
        NMFSet set (false);
        set.sample_rate = 66977.28;
        // The fallback pitch already lies inside 182 .. 364, so the range checks at the end hold
        // for the cases that leave it alone too.
        set.base_pitch = 250.0;
        NmfMatrix W = NmfMatrix::Zero (1024, 4);
        if (c.bin >= 0)
            W (c.bin, 2) = 1.0f;
        // For bin 0 the maximum sits in another layer than the 1 set above, so every layer holds
        // nothing but the constant part and no pitch can be read.
        W (0, 1) = c.bin == 0 ? 2.0f : 0.0f;
        job.estimate_pitch_from_spectra (set, W);
        EXPECT_NEAR (set.base_pitch, c.expected < 0 ? 250.0 : c.expected, 1e-3);
        EXPECT_GE (set.base_pitch, 182.0);
        EXPECT_LE (set.base_pitch, 364.0);
    }
}

TEST (ClassicSpectra, OctaveFoldingTable)
{
    // Both limits are inclusive: 364 and 182 stay as they are, while 181.9 is doubled to 363.8.
    // 800 takes two halvings.
    const std::pair<double, double> cases[] = { { 100.0, 200.0 }, { 800.0, 200.0 }, { 364.0, 364.0 }, { 181.9, 363.8 }, { 182.0, 182.0 }, { 261.63, 261.63 } };
    for (auto [in, out] : cases)
        EXPECT_NEAR (fold_into_octave (in), out, 1e-9) << in;
}

// A harmonic tone: partials 1 .. 4 at f0 with amplitudes 1, 1/2, 1/3, 1/4,
// silent for the first and last tenth.
AnalysisSample harmonic_tone (double f0, double rate, int count)
{
    AnalysisSample s;
    s.name = "tone";
    s.sample_rate = rate;
    s.samples = test::make_signal (count, [=] (int i) {
        if (i < count / 10 || i > count - count / 10)
            return 0.0;
        double v = 0.0;
        for (int h = 1; h <= 4; ++h)
            v += std::sin (two_pi * f0 * h * i / rate) / h;
        // The amplitudes add up to at most 2.083, so the factor 0.4 keeps the peak below 0.84.
        return 0.4 * v;
    });
    return s;
}

TEST (ClassicResynthesis, HarmonicToneGivesLayersWhosePartialsAreItsHarmonics)
{
    // The log capture has to exist before the analysis runs, since the messages are checked at the
    // end.
    test::CapturedLog log;
    Decomposer job (nullptr);
    job.max_iterations = 300;
    const double f0 = 300.0;
    auto set = job.resynthesize_classic (harmonic_tone (f0, 44100.0, 44100), "tone.wav");
    ASSERT_TRUE (set->is_valid());
    SCOPED_TRACE (log.texts().joinIntoString ("\n"));

    // The rate was moved onto the pitch grid: a whole power-of-two number of
    // samples per estimated period.
    const double periods = set->sample_rate / f0;
    // The grid is built on the estimated pitch, not on f0, so the ratio is only nearly a power of
    // two. A deviation of 0.02 octaves is about 1.4 %.
    EXPECT_NEAR (std::log2 (periods), std::round (std::log2 (periods)), 0.02);
    EXPECT_NEAR (set->base_pitch, f0, f0 * 0.01);
    EXPECT_NEAR (set->duration, 1.0, 1e-3);

    // Every strong partial of every layer lies at a harmonic, and every
    // harmonic is somewhere among the layers' partials.
    const double bin_of_f0 = f0 * 2048.0 / set->sample_rate;
    std::set<int> harmonics_found;
    // The maximum is taken over all layers before any partial is judged, so a layer that is weak
    // as a whole is measured against the strongest one.
    float strongest = 0.0f;
    for (auto& spectrum : set->spectra)
        for (auto& p : spectrum->partials)
            strongest = std::max (strongest, p.magnitude());
    for (auto& spectrum : set->spectra)
    {
        EXPECT_EQ (spectrum->size, 1024);
        for (auto& p : spectrum->partials)
        {
            if (p.magnitude() < strongest * 0.05f)
                continue;
            const double harmonic = p.bin / bin_of_f0;
            // On a grid of 256 × 300 = 76800 Hz, f0 falls on bin 8. The tolerance of 1.5 bins is
            // then 0.19 of a harmonic, small enough to tell neighbouring harmonics apart.
            EXPECT_NEAR (harmonic, std::round (harmonic), 1.5 / bin_of_f0) << "bin " << p.bin;
            harmonics_found.insert ((int) std::round (harmonic));
        }
    }
    for (int h = 1; h <= 4; ++h)
        EXPECT_TRUE (harmonics_found.count (h)) << "harmonic " << h;

    // Envelopes: 512 points, silent head and tail, sounding in the middle.
    float middle = 0.0f;
    for (auto& envelope : set->envelopes)
    {
        // Point 10 of 512 lies about 2 % into the sound and point 505 about 99 %, both inside the
        // silent tenths. The middle is judged by the loudest layer, because a single layer may
        // rest there.
        ASSERT_EQ (envelope->values.size(), 512);
        EXPECT_EQ (envelope->values[10], 0.0f);
        EXPECT_EQ (envelope->values[505], 0.0f);
        middle = std::max (middle, envelope->values[256]);
    }
    EXPECT_GT (middle, 0.1f);

    EXPECT_TRUE (log.has_start ("Resampling to adjust to framesize: freq_mul="));
    EXPECT_TRUE (log.has_start ("Re-synthesizer: estimated pitch: "));
    EXPECT_TRUE (log.has ("Nullified 0 freq slots (thresh= 0 )"));
    EXPECT_TRUE (log.has_start ("De-raspyfier adjusted "));
    EXPECT_TRUE (log.has_start ("Decomposer: frames= "));
}

TEST (ClassicResynthesis, ShortAndSilentSamples)
{
    // Below 4096 samples after resampling: padded, the duration counts the padding.
    Decomposer job (nullptr);
    job.max_iterations = 50;
    auto short_set = job.resynthesize_classic (harmonic_tone (250.0, 44100.0, 1000), "short");
    ASSERT_TRUE (short_set->is_valid());
    // The grid rate is less than twice the source rate, so 1000 samples become fewer than 2000 and
    // padding is certain.
    EXPECT_DOUBLE_EQ (short_set->duration, 4096.0 / short_set->sample_rate);

    // All silent: framed from 0, no partials, envelopes all zero.
    AnalysisSample silent;
    silent.sample_rate = 44100.0;
    silent.samples.insertMultiple (0, 0.0f, 10000);
    // The same job takes a second sample. Silence still yields spectrum and envelope objects, only
    // empty or zero ones, unlike a cancelled run, which leaves null spectra.
    auto set = job.resynthesize_classic (silent, "silent");
    for (auto& spectrum : set->spectra)
    {
        ASSERT_NE (spectrum, nullptr);
        EXPECT_TRUE (spectrum->partials.isEmpty());
    }
    for (auto& envelope : set->envelopes)
    {
        ASSERT_NE (envelope, nullptr);
        for (float v : envelope->values)
            EXPECT_EQ (v, 0.0f);
    }
}

TEST (ClassicResynthesis, CancelledFactorisationLeavesNumbersButNoLayers)
{
    Decomposer job (nullptr);
    // Aborts at the first query. Name, rate and pitch are filled in regardless, so a caller has to
    // test is_valid before it touches the spectra.
    job.aborted_hook = [] { return true; };
    auto set = job.resynthesize_classic (harmonic_tone (250.0, 44100.0, 20000), "tone");
    EXPECT_GT (set->sample_rate, 0.0);
    EXPECT_GT (set->base_pitch, 0.0);
    EXPECT_EQ (set->name, "tone");
    for (auto& s : set->spectra)
        EXPECT_EQ (s, nullptr);
    EXPECT_FALSE (set->is_valid());
}

} // namespace
} // namespace vlmk
