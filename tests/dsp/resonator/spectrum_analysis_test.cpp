#include "dsp/resonator/spectrum_analysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vlmk {
namespace {

juce::Array<float> tone (double rate, double seconds, std::initializer_list<std::pair<double, double>> partials)
{
    juce::Array<float> s;
    const int n = (int) (rate * seconds);
    for (int i = 0; i < n; ++i)
    {
        double v = 0.0;
        for (auto [hz, amp] : partials)
            v += amp * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);
        s.add ((float) v);
    }
    return s;
}

TEST (SpectrumAnalysis, HannWindowAndPeakPicking)
{
    const auto w = make_hann_window (8);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (w[i], std::pow (std::sin (juce::MathConstants<double>::pi * i / 8.0), 2.0), 1e-6);

    struct Case { juce::Array<float> values; juce::Array<int> peaks; };
    const Case cases[] = {
        { {}, {} },
        { { 3, 1, 2 }, {} },                        // the ends are never peaks
        { { 0, 2, 1, 5, 0 }, { 1, 3 } },
        { { 0, 4, 4, 4, 0 }, { 2 } },               // a flat top counts once, at its middle
        { { 0, 4, 4, 4, 4, 0 }, { 2 } },
        { { 0, 4, 4, 9 }, {} },                     // a shelf on the way up is no peak
        { { 1, 1, 1 }, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (find_peak_indices (c.values), c.peaks);
    EXPECT_FLOAT_EQ (sum_floats ({ 1.5f, 2.0f, -0.5f }), 3.0f);
}

TEST (SpectrumAnalysis, PitchOfTonesOnTheBinGrid)
{
    // The grid step at 44.1 kHz and order 13 is 22050 / 4097 Hz.
    const double step = 22050.0 / 4097.0;
    struct Case { const char* what; double rate; juce::Array<float> signal; double expected, tolerance; };
    const Case cases[] = {
        { "440 Hz sine", 44100.0, tone (44100.0, 1.0, { { 440.0, 0.5 } }), 441.32, 0.01 },
        { "empty", 44100.0, {}, 261.63, 0.0 },
        { "silence", 44100.0, juce::Array<float> (std::vector<float> (20000, 0.0f).data(), 20000), 261.63, 0.0 },
        // Harmonics 1..4 all strong: the A class (1, 2, 4) wins and the lowest A peak is reported.
        { "110 Hz harmonics", 44100.0, tone (44100.0, 1.0, { { 110.0, 1.0 }, { 220.0, 1.0 }, { 330.0, 1.0 }, { 440.0, 1.0 } }), 110.0, step },
        // The octave is loudest but the fundamental passes the threshold: the fundamental wins.
        { "loud octave", 44100.0, tone (44100.0, 1.0, { { 196.0, 0.85 }, { 392.0, 1.0 } }), 196.0, step },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (estimate_sample_pitch (c.signal, c.rate), c.expected, c.tolerance) << c.what;
}

TEST (SpectrumAnalysis, FramesAreSummedWithoutDividing)
{
    PitchEstimatorSettings settings;
    settings.fft_order = 6;
    const int n = 64;
    juce::Array<float> s;
    for (int i = 0; i < n; ++i)
        s.add ((float) (i % 7) - 3.0f);
    // Exactly N samples: four frames, hop N / 4, zeros past the end.
    const auto w = make_hann_window (n);
    const auto frame = average_windowed_frames (settings, s);
    ASSERT_EQ (frame.size(), 2 * n);
    for (int j = 0; j < n; ++j)
    {
        double expected = 0.0;
        for (int f = 0; f < 4; ++f)
            expected += (f * 16 + j < n ? s[f * 16 + j] : 0.0) * w[j];
        EXPECT_NEAR (frame[j], expected, 1e-5) << j;
        EXPECT_EQ (frame[n + j], 0.0f);
    }
}

} // namespace
} // namespace vlmk
