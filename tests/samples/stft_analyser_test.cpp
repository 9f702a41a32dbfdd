/*
 * Tests the short-time Fourier transform in both directions: forward turns samples into a
 * Spectrogram of frame_size / 2 + 1 rows and one column per hop, and inverse turns that back into
 * cols * hop samples. Noise must survive the round trip, a tone must land in its own bin at the
 * right level, and empty, mismatched or out-of-range set-ups must still give output of a
 * predictable size.
 */
#include "samples/stft_analyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace vlmk {
namespace {

std::vector<float> noise (int n, unsigned seed)
{
    // A fixed seed makes a failing case repeatable.
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
        v = dist (gen);
    return x;
}

TEST (StftAnalyser, HalfOverlapReconstructsTheSignal)
{
    struct Case
    {
        int order;
        int n;
    };
    const Case cases[] = { { 11, 2048 }, { 11, 5000 }, { 8, 1000 }, { 11, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.order);
        SCOPED_TRACE (c.n);
        StftAnalyser stft (c.order, 2);
        const int size = 1 << c.order;
        const auto x = noise (c.n, (unsigned) c.n);
        const auto spectrum = stft.forward (x.data(), c.n);
        // The frame size is added to the length before dividing by the hop, so even one sample
        // gets several frames: 2049 / 1024 rounds up to 3, and 5000 samples give 7048 / 1024,
        // rounded up to 7.
        const int frames = (int) std::ceil ((c.n + size) / (double) (size / 2));
        ASSERT_EQ (spectrum.rows, size / 2 + 1);
        ASSERT_EQ (spectrum.cols, frames);

        const auto y = stft.inverse (spectrum);
        ASSERT_EQ ((int) y.size(), frames * size / 2);
        // The output lines up with the input from sample 0, with no delay to remove. It is longer
        // than the input, and what follows sample n is not compared.
        for (int i = 0; i < c.n; ++i)
            ASSERT_NEAR (y[(size_t) i], x[(size_t) i], 2e-5f) << i;
    }
}

TEST (StftAnalyser, ATonePeaksInItsBin)
{
    StftAnalyser stft (11, 2);
    const int n = 8192;
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) std::cos (2.0 * juce::MathConstants<double>::pi * 100.0 * i / 2048.0);
    const auto spectrum = stft.forward (x.data(), n);
    // Of the 10 frames, these five stay clear of both ends of the signal, where part of a frame
    // may hold no tone and the level would drop.
    for (int t = 2; t < 7; ++t)
    {
        int best = 0;
        for (int b = 0; b < spectrum.rows; ++b)
            if (std::abs (spectrum.at (b, t)) > std::abs (spectrum.at (best, t)))
                best = b;
        EXPECT_EQ (best, 100) << t;
        // The sine window's sum is 2N / pi; a cosine of amplitude 1 puts half of it in its bin.
        EXPECT_NEAR (std::abs (spectrum.at (100, t)), 2048.0 / juce::MathConstants<double>::pi, 2.0);
    }
}

TEST (StftAnalyser, EmptyAndMismatchedInputsGiveSilence)
{
    StftAnalyser stft (11, 2);
    // A null pointer is fine with a length of 0; the frame count is then 2048 / 1024 = 2.
    const auto empty = stft.forward (nullptr, 0);
    ASSERT_EQ (empty.cols, 2);
    for (const auto& v : empty.values)
        EXPECT_EQ (v, std::complex<float>());
    const auto y = stft.inverse (empty);
    ASSERT_EQ (y.size(), 2048u);
    for (float v : y)
        EXPECT_EQ (v, 0.0f);

    // A spectrogram of another analyser's size is not read.
    Spectrogram other (513, 3);
    for (auto& v : other.values)
        v = { 1.0f, 0.0f };
    const auto z = stft.inverse (other);
    ASSERT_EQ (z.size(), 3u * 1024u);
    for (float v : z)
        EXPECT_EQ (v, 0.0f);
}

TEST (StftAnalyser, DegenerateSetUpsStillGiveWorkingSizes)
{
    struct Case
    {
        int order, hop_factor;
        int frame_size, hop;
    };
    // A hop factor of 0 or less would divide by zero or never advance.
    const Case cases[] = { { 11, 0, 2048, 2048 }, { 11, -3, 2048, 2048 }, { 11, 4096, 2048, 1 },
                           { 0, 2, 4, 2 }, { -5, 2, 4, 2 }, { 3, 2, 8, 4 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.order);
        SCOPED_TRACE (c.hop_factor);
        StftAnalyser stft (c.order, c.hop_factor);
        EXPECT_EQ (stft.get_frame_size(), c.frame_size);
        EXPECT_EQ (stft.get_hop(), c.hop);
        EXPECT_EQ (stft.get_bins(), c.frame_size / 2 + 1);
        const std::vector<float> x (100, 0.5f);
        const auto spectrum = stft.forward (x.data(), 100);
        EXPECT_EQ (spectrum.cols, (int) std::ceil ((100.0 + c.frame_size) / c.hop));
        EXPECT_EQ (stft.inverse (spectrum).size(), (size_t) (spectrum.cols * c.hop));
    }
}

} // namespace
} // namespace vlmk
