// Whole-buffer sample-rate conversion: exact output length, the signal kept
// in time and level, and what lies beyond the lower Nyquist frequency removed.
#include "dsp/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vlmk {
namespace {

constexpr double two_pi = 6.283185307179586476925286766559;

juce::Array<float> sine (int count, double hz, double rate, double amplitude = 0.5)
{
    juce::Array<float> x;
    x.resize (count);
    for (int i = 0; i < count; ++i)
        x.set (i, (float) (amplitude * std::sin (two_pi * hz * i / rate)));
    return x;
}

double bessel_i0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 200; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-20)
            break;
    }
    return sum;
}

// Amplitude of the component at hz in x[first .. first + n), measured in
// double precision through a Kaiser window (beta 20: side lobes near
// -190 dB), so that the measurement floor lies far below the converter's.
double amplitude_at (const juce::Array<float>& x, int first, int n, double hz, double rate)
{
    const double beta = 20.0;
    const double norm = bessel_i0 (beta);
    double re = 0.0, im = 0.0, gain = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double r = 2.0 * i / (n - 1) - 1.0;
        const double w = bessel_i0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / norm;
        const double phase = two_pi * hz * i / rate;
        re += w * x[first + i] * std::cos (phase);
        im -= w * x[first + i] * std::sin (phase);
        gain += w;
    }
    return 2.0 * std::hypot (re, im) / gain;
}

TEST (Resampler, OutputLengthIsTheRoundedRatioComputedIn64Bits)
{
    struct Case
    {
        std::int64_t count;
        double source, target;
        std::int64_t expected;
    };
    const Case cases[] = {
        { 44100, 22050.0, 44100.0, 88200 },
        { 48000, 48000.0, 44100.0, 44100 },
        { 3, 48000.0, 44100.0, 3 },            // 2.75625 rounds up
        { 44100, 44100.0, 48000.0, 48000 },
        { 1000, 44100.0, 48000.0, 1088 },      // 1088.435...
        { 0, 44100.0, 48000.0, 0 },
        { 3000000000LL, 44100.0, 48000.0, 3265306122LL },   // beyond 32 bits
        { 10, 0.0, 48000.0, -1 },
        { 10, 44100.0, -1.0, -1 },
        { 10, std::nan (""), 48000.0, -1 },
        { -1, 44100.0, 48000.0, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (resampled_length (c.count, c.source, c.target), c.expected)
            << c.count << " " << c.source << " -> " << c.target;
}

TEST (Resampler, ConvertsToTheExactLengthAndRefusesWhatItCannotConvert)
{
    struct Case
    {
        int count;
        double source, target;
    };
    const Case cases[] = {
        { 44100, 44100.0, 48000.0 }, { 44100, 22050.0, 44100.0 }, { 48000, 48000.0, 44100.0 },
        { 3, 48000.0, 44100.0 },     { 1, 96000.0, 44100.0 },     { 12345, 32000.0, 44100.0 },
    };
    for (const auto& c : cases)
    {
        const auto in = sine (c.count, 440.0, c.source);
        juce::Array<float> out;
        ASSERT_TRUE (resample_whole (in.getRawDataPointer(), in.size(), c.source, c.target, out));
        EXPECT_EQ (out.size(), (int) resampled_length (c.count, c.source, c.target)) << c.source << " -> " << c.target;
    }

    juce::Array<float> out { 1.0f };
    const auto in = sine (100, 440.0, 44100.0);
    EXPECT_FALSE (resample_whole (in.getRawDataPointer(), in.size(), 44100.0, 0.0, out));
    EXPECT_TRUE (out.isEmpty());
    EXPECT_FALSE (resample_whole (nullptr, 10, 44100.0, 48000.0, out));
    // An output beyond an array's reach is refused before anything is allocated.
    EXPECT_FALSE (resample_whole (in.getRawDataPointer(), in.size(), 1.0, 1.0e9, out));
}

TEST (Resampler, EqualRatesLeaveTheSamplesBitIdentical)
{
    auto in = sine (1001, 1234.5, 44100.0);
    in.set (7, 1.0e-30f);
    juce::Array<float> out;
    ASSERT_TRUE (resample_whole (in.getRawDataPointer(), in.size(), 44100.0, 44100.0, out));
    ASSERT_EQ (out.size(), in.size());
    EXPECT_EQ (std::memcmp (out.getRawDataPointer(), in.getRawDataPointer(), sizeof (float) * (size_t) in.size()), 0);
}

TEST (Resampler, PassBandToneKeepsItsPhaseAndLevelFromTheFirstSample)
{
    struct Case
    {
        double source, target, hz;
    };
    const Case cases[] = {
        { 44100.0, 48000.0, 1000.0 },
        { 48000.0, 44100.0, 1000.0 },
        { 44100.0, 48000.0, 15000.0 },
        { 22050.0, 44100.0, 3000.0 },
    };
    for (const auto& c : cases)
    {
        const int count = (int) c.source;   // one second
        const auto in = sine (count, c.hz, c.source);
        juce::Array<float> out;
        ASSERT_TRUE (resample_whole (in.getRawDataPointer(), in.size(), c.source, c.target, out));
        const auto expected = sine (out.size(), c.hz, c.target);
        // Away from the two ends (where the tone starts and stops abruptly)
        // the output is the same tone at the new rate, sample for sample.
        double worst = 0.0;
        for (int i = 2000; i < out.size() - 2000; ++i)
            worst = std::max (worst, (double) std::abs (out[i] - expected[i]));
        EXPECT_LT (worst, 1.0e-5) << c.source << " -> " << c.target << " at " << c.hz;
    }
}

TEST (Resampler, StopBandIsAttenuatedByMoreThan160Decibels)
{
    // Up: a 19 kHz tone at 44.1 kHz has its image at 25.1 kHz, which lands
    // at 22.9 kHz in a 48 kHz output. Down: a 23 kHz tone at 48 kHz lies
    // above the new Nyquist frequency; left in, it would alias to 21.1 kHz.
    struct Case
    {
        double source, target, tone, unwanted;
    };
    const Case cases[] = {
        { 44100.0, 48000.0, 19000.0, 22900.0 },
        { 48000.0, 44100.0, 23000.0, 21100.0 },
    };
    for (const auto& c : cases)
    {
        const double amplitude = 0.5;
        const auto in = sine ((int) c.source * 2, c.tone, c.source, amplitude);
        juce::Array<float> out;
        ASSERT_TRUE (resample_whole (in.getRawDataPointer(), in.size(), c.source, c.target, out));
        const int n = 32768;
        const int first = (out.size() - n) / 2;
        const double unwanted = amplitude_at (out, first, n, c.unwanted, c.target);
        const double attenuation_db = 20.0 * std::log10 (amplitude / std::max (unwanted, 1.0e-300));
        EXPECT_GT (attenuation_db, 160.0) << c.source << " -> " << c.target;
        RecordProperty ("attenuation_db_" + std::to_string ((int) c.source), std::to_string (attenuation_db));
        if (c.tone < c.target / 2)
        {
            EXPECT_NEAR (amplitude_at (out, first, n, c.tone, c.target), amplitude, amplitude * 1.0e-3);
        }
    }
}

} // namespace
} // namespace vlmk
