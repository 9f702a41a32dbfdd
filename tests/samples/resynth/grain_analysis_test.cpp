// Grain analysis: the layer signals of a sample, its pitch from the cycle
// length of its pitch marks, its length rules, and cancelling.
#include "samples/resynth/grain_analysis.h"

#include "resynth_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vlmk {
namespace {

constexpr double two_pi = 6.283185307179586476925286766559;

// Exactly periodic: one cycle of `period` samples of a bright wave.
AnalysisSample periodic (double period, int count, double rate = 44100.0)
{
    AnalysisSample s;
    s.name = "periodic";
    s.sample_rate = rate;
    // The phase comes from i / period directly, so a fractional period such as 100.5 works without
    // rounding to whole samples.
    s.samples = test::make_signal (count, [=] (int i) {
        const double phase = two_pi * i / period;
        return 0.5 * std::sin (phase) + 0.25 * std::sin (2.0 * phase + 0.3) + 0.125 * std::sin (3.0 * phase + 1.1);
    });
    return s;
}

TEST (GrainPitch, SemitoneGridOfTheSpectralEstimate)
{
    // The grid is counted in semitones from 440 Hz. 452 lies 0.47 semitones above it and rounds
    // back down, while 460 lies 0.77 above and goes up to 466.16.
    const std::pair<double, double> cases[] = {
        { 261.63, 440.0 * std::pow (2.0, -9.0 / 12.0) },
        { 440.0, 440.0 },
        { 452.0, 440.0 },
        { 460.0, 440.0 * std::pow (2.0, 1.0 / 12.0) },
        { 226.0, 220.0 },
    };
    for (auto [in, out] : cases)
        EXPECT_NEAR (snap_to_semitone (in), out, out * 1e-6) << in;
}

TEST (GrainPitch, CycleWithinAMedianThatIsAMultipleOfIt)
{
    struct Case
    {
        const char* name;
        double period;
        float median;
        float expected;
    };
    // The median may span several cycles, and the cycle is the median divided by a whole number:
    // 1100 / 11 = 100 and 1105.5 / 11 = 100.5.
    const Case cases[] = {
        { "eleven cycles in the median", 100.0, 1100.0f, 100.0f },
        { "the median is the cycle", 100.0, 100.0f, 100.0f },
        { "a fractional cycle", 100.5, 1105.5f, 100.5f },
        { "one long cycle", 2048.0, 2048.0f, 2048.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto s = periodic (c.period, 20000);
        EXPECT_NEAR (fundamental_period (s.samples, c.median), c.expected, 0.01f);
    }

    // Noise repeats by no lag: the median stays.
    std::uint32_t state = 99;
    // The fixed seed and the wrapping 32-bit arithmetic give the same noise on every run. The top
    // 24 bits are scaled to -1 .. 1, with 1 itself excluded.
    const auto noise = test::make_signal (20000, [&] (int) { state = state * 1664525u + 1013904223u; return (double) (state >> 8) / 8388608.0 - 1.0; });
    EXPECT_EQ (fundamental_period (noise, 1100.0f), 1100.0f);
}

TEST (GrainAnalysis, LayersAddUpToTheSampleAndThePitchIsItsCycle)
{
    // Cycles of 100 samples at 44.1 kHz: 441 Hz, folded to 220.5 Hz. The
    // period search puts its marks 1100 samples apart (its longest candidate
    // first, equal costs keep the first); the pitch comes from the cycle.
    test::CapturedLog log;
    Decomposer job (nullptr);
    job.max_iterations = 200;
    const auto sample = periodic (100.0, 20000);
    auto set = job.analyse_grains (sample, "periodic.wav");
    ASSERT_TRUE (set->is_valid());
    ASSERT_NE (set->grains, nullptr);
    EXPECT_TRUE (set->grains->is_valid());
    // 441 Hz is above 364 and is halved once. The same value must appear in the set and in its
    // grains.
    EXPECT_NEAR (set->base_pitch, 220.5, 1e-3);
    EXPECT_EQ (set->grains->base_pitch, set->base_pitch);
    EXPECT_TRUE (log.has_start ("Median-tau:"));
    EXPECT_TRUE (log.has_start ("Estimated pitch based on detected median cycle length and with octave adjustment:220.5"));

    ASSERT_EQ (set->grains->layers.size(), 4);
    double error = 0.0, energy = 0.0;
    // The first and last 2048 samples are left out, so the comparison covers only the interior of
    // the sample.
    for (int i = 2048; i < sample.samples.size() - 2048; ++i)
    {
        double sum = 0.0;
        for (auto& layer : set->grains->layers)
            sum += layer[i];
        error += (sum - sample.samples[i]) * (sum - sample.samples[i]);
        energy += (double) sample.samples[i] * sample.samples[i];
    }
    // Relative RMS error: the four layers together may miss the sample by less than 1 %.
    EXPECT_LT (std::sqrt (error / energy), 1e-2);

    EXPECT_EQ (set->sample_rate, 44100.0);
    EXPECT_DOUBLE_EQ (set->duration, 20000.0 / 44100.0);
    EXPECT_DOUBLE_EQ (set->grains->duration, 20000.0 / 44100.0);
    for (auto& envelope : set->envelopes)
        EXPECT_EQ (envelope->values.size(), 512);
    for (auto& spectrum : set->spectra)
        EXPECT_EQ (spectrum->size, 1024);
}

TEST (GrainAnalysis, OneLongCycleIsAWavetableAndIsNotFolded)
{
    test::CapturedLog log;
    Decomposer job (nullptr);
    job.max_iterations = 50;
    auto set = job.analyse_grains (periodic (2048.0, 16384), "wavetable.wav");
    ASSERT_TRUE (set->is_valid());
    // 44100 / 2048 = 21.53 Hz stays as it is, although folding into 182 .. 364 would have doubled
    // it four times to 344.5 Hz.
    EXPECT_NEAR (set->base_pitch, 44100.0 / 2048.0, 1e-6);
    EXPECT_TRUE (log.has_start ("Detected wavetable - skipped octave adjustment, pitch estimate:21.53"));
}

TEST (GrainAnalysis, LengthsAndRatesOfTheAnalysedSample)
{
    struct Case
    {
        const char* name;
        double rate;
        int count;
        int expected_length;
    };
    // 20 s are 20 × 44100 = 882000 samples. The 48 kHz second becomes 44100 samples, which is
    // neither short enough to pad nor long enough to cut.
    const Case cases[] = {
        { "short: padded to 8192", 44100.0, 3000, 8192 },
        { "30 s: cut to 20 s", 44100.0, 30 * 44100, 882000 },
        { "48 kHz converted first", 48000.0, 48000, 44100 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Decomposer job (nullptr);
        // Three iterations will do, since the lengths do not depend on how well the factorisation
        // fits.
        job.max_iterations = 3;
        auto set = job.analyse_grains (periodic (150.0, c.count, c.rate), "x");
        ASSERT_NE (set->grains, nullptr);
        for (auto& layer : set->grains->layers)
            EXPECT_EQ (layer.size(), c.expected_length);
        // The duration follows the analysed length, so it includes padding and excludes what was
        // cut off.
        EXPECT_DOUBLE_EQ (set->duration, c.expected_length / 44100.0);
        EXPECT_EQ (set->sample_rate, 44100.0);
    }
}

TEST (GrainAnalysis, CancelAtASecondComponentLeavesNoGrainsAndNoSpectra)
{
    Decomposer job (nullptr);
    job.max_iterations = 20;
    double last_progress = 0.0;
    job.progress_hook = [&] (double p) { last_progress = p; };
    // Progress counts 20 iterations plus 15 further steps, so 22 / 35 is reached two steps after
    // the factorisation. The small margin absorbs rounding in the division.
    job.aborted_hook = [&] { return last_progress >= (20.0 + 2.0) / (20.0 + 15.0) - 1e-12; };
    auto set = job.analyse_grains (periodic (100.0, 10000), "x");
    // Layers finished before the abort are not handed out: the grains are null as a whole, while
    // the sample rate stays set.
    EXPECT_EQ (set->grains, nullptr);
    for (auto& s : set->spectra)
        EXPECT_EQ (s, nullptr);
    EXPECT_EQ (set->sample_rate, 44100.0);
    EXPECT_FALSE (set->is_valid());
    // Progress stops at the value that triggered the abort, so no later step has reported.
    EXPECT_DOUBLE_EQ (last_progress, 22.0 / 35.0);
}

} // namespace
} // namespace vlmk
