/*
 * Turns a mono signal into overlapping windowed spectra and back. The sine window is applied once
 * in each direction, so its square shapes the overlap-add. Both directions transform in place in
 * the one work buffer, clearing it for each frame.
 */
#include "samples/stft_analyser.h"

#include <cmath>

namespace vlmk {

namespace {

int usable_order (int order)
{
    return juce::jlimit (2, 16, order);
}

} // namespace

// The clamped order comes first because the sizes after it derive from it: (11, 2) gives 1025
// bins, hop 1024 and 4096 work floats, the double length JUCE's real-only transforms need.
StftAnalyser::StftAnalyser (int order_, int hop_factor)
    : order (usable_order (order_)),
      bins ((1 << (order - 1)) + 1),
      frame_size (1 << order),
      hop (juce::jlimit (1, 1 << order, (1 << order) / juce::jmax (1, hop_factor))),
      work ((size_t) (2 << order), 0.0f),
      fft (order),
      window ((size_t) (1 << order))
{
    // At a hop of half a frame the overlapping squares are sin² + cos² = 1; at a quarter they sum
    // to 2.
    for (int j = 0; j < frame_size; ++j)
        window[(size_t) j] = (float) std::sin (juce::MathConstants<double>::pi * j / frame_size);
}

Spectrogram StftAnalyser::forward (const float* x, int n)
{
    n = x != nullptr ? juce::jmax (0, n) : 0;
    // The extra frame length carries the frames past the signal's end: n = 1000 with 2048 and hop
    // 1024 gives 3, n = 0 gives 2.
    const int frames = (int) std::ceil ((double) (n + frame_size) / (double) hop);
    Spectrogram result (bins, frames);
    auto* bins_out = reinterpret_cast<const std::complex<float>*> (work.data());

    for (int t = 0; t < frames; ++t)
    {
        const juce::int64 s = -(juce::int64) (frame_size / 2) + (juce::int64) t * hop;
        std::fill (work.begin(), work.end(), 0.0f);
        for (int j = 0; j < frame_size; ++j)
        {
            const auto i = s + j;
            if (i >= 0 && i < n)
                work[(size_t) j] = window[(size_t) j] * x[i];
        }
        fft.performRealOnlyForwardTransform (work.data(), true);
        for (int b = 0; b < bins; ++b)
            result.at (b, t) = bins_out[b];
    }
    return result;
}

std::vector<float> StftAnalyser::inverse (const Spectrogram& spectrum)
{
    const int frames = juce::jmax (0, spectrum.cols);
    const juce::int64 total = (juce::int64) hop * frames;
    std::vector<float> out ((size_t) total, 0.0f);
    // at() does not check its indices, so the shape must match before any read.
    if (spectrum.rows != bins || spectrum.values.size() != (size_t) spectrum.rows * (size_t) spectrum.cols)
        return out;

    auto* slots = reinterpret_cast<std::complex<float>*> (work.data());
    for (int t = 0; t < frames; ++t)
    {
        std::fill (work.begin(), work.end(), 0.0f);
        for (int b = 0; b < bins; ++b)
            slots[b] = spectrum.at (b, t);
        fft.performRealOnlyInverseTransform (work.data());
        const juce::int64 s = -(juce::int64) (frame_size / 2) + (juce::int64) t * hop;
        for (int j = 0; j < frame_size; ++j)
        {
            const auto i = s + j;
            if (i >= 0 && i < total)
                out[(size_t) i] += work[(size_t) j] * window[(size_t) j];
        }
    }
    return out;
}

} // namespace vlmk
