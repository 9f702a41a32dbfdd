#include "dsp/effects/shimmer.h"
#include "tone_level.h"

#include "allocation_guard.h"
#include "BinaryData.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <memory>
#include <vector>

namespace vlmk {
namespace {

using test::tone_level;

constexpr int sub = 32;

bool is_stable (const StereoDelay2::Section& s) { return std::abs (s.a2) < 1.0 && std::abs (s.a1) < 1.0 + s.a2; }

struct Stereo
{
    std::vector<float> left, right;
    std::size_t allocations = 0, frees = 0;
};

// `input (k, left)` through the engine in 32-sample blocks, the processing
// under the allocation guard.
template <typename Input>
Stereo render (Shimmer2& engine, int total, Input&& input)
{
    StereoBuffer buffer (sub);
    Stereo out;
    out.left.reserve ((size_t) total + sub);
    out.right.reserve ((size_t) total + sub);
    test::AllocationGuard guard;
    for (int start = 0; start < total; start += sub)
    {
        for (int i = 0; i < sub; ++i)
        {
            buffer.left[i] = input (start + i, true);
            buffer.right[i] = input (start + i, false);
        }
        engine.process (buffer, buffer, sub);
        out.left.insert (out.left.end(), buffer.left.data, buffer.left.data + sub);
        out.right.insert (out.right.end(), buffer.right.data, buffer.right.data + sub);
    }
    guard.disarm();
    out.allocations = guard.allocations();
    out.frees = guard.frees();
    return out;
}

// The embedded noise burst: its format, and a flat envelope and spectrum.
TEST (ShimmerImpulse, EmbeddedResponseIsAFlatStereoNoiseBurst)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (
        new juce::MemoryInputStream (BinaryData::wn_short_wav, (size_t) BinaryData::wn_short_wavSize, false), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_FALSE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, 41531);

    const auto impulse = load_shimmer_impulse();
    ASSERT_EQ (impulse.buffer.getNumChannels(), 2);
    ASSERT_EQ (impulse.buffer.getNumSamples(), 41531);
    EXPECT_EQ (impulse.sample_rate, 44100.0);
    const float* left = impulse.buffer.getReadPointer (0);
    const float* right = impulse.buffer.getReadPointer (1);
    for (int k = 0; k < 41531; ++k)
        ASSERT_EQ (left[k], right[k]) << k;
    EXPECT_NE (left[0], 0.0f);
    EXPECT_NE (left[41530], 0.0f);
    for (int start = 0; start + 2205 <= 41531; start += 2205)   // 50 ms windows
    {
        double sum = 0.0;
        for (int k = start; k < start + 2205; ++k)
            sum += (double) left[k] * left[k];
        EXPECT_NEAR (std::sqrt (sum / 2205), 0.21, 0.02) << start;
    }
    EXPECT_LE (impulse.buffer.getMagnitude (0, 0, 41531), 0.85f);

    // Octave bands from 62.5 Hz to 16 kHz hold power in proportion to their
    // width (white noise) within 3 dB.
    const int order = 15;
    juce::dsp::FFT fft (order);
    std::vector<float> data ((size_t) 2 << order, 0.0f);
    std::copy (left, left + 32768, data.begin());
    fft.performFrequencyOnlyForwardTransform (data.data());
    const double bin_hz = 44100.0 / (1 << order);
    double total = 0.0;
    for (int b = 1; b < (1 << (order - 1)); ++b)
        total += (double) data[(size_t) b] * data[(size_t) b];
    const double density = total / ((1 << (order - 1)) * bin_hz);
    for (double low = 62.5; low < 16000.0; low *= 2.0)
    {
        double band = 0.0;
        for (int b = (int) (low / bin_hz); b < (int) (2.0 * low / bin_hz); ++b)
            band += (double) data[(size_t) b] * data[(size_t) b];
        EXPECT_NEAR (10.0 * std::log10 (band / (density * low)), 0.0, 3.0) << low;
    }
}

// Prepared, the stage holds the response at the processing rate with the
// energy 1/64; the left output is six times the convolved input, the right
// one the left 20 ms and one sample later.
TEST (ShimmerConv, ResponseAtTheRateAndDecorrelatedRight)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        Conv conv;
        EXPECT_TRUE (conv.has_impulse());
        conv.prepare (rate);
        conv.wet = 1.0f;
        conv.width = 1.0f;
        const auto& response = conv.get_response();
        EXPECT_NEAR ((double) response.size(), 41531.0 * rate / 44100.0, 1.0) << rate;
        double response_energy = 0.0;
        for (float v : response)
            response_energy += (double) v * v;
        EXPECT_NEAR (response_energy, 1.0 / 64.0, 1e-5) << rate;
        const int delay = (int) (0.02 * rate);
        EXPECT_EQ (conv.get_decorrelation().whole, delay) << rate;

        StereoBuffer buffer (sub);
        std::vector<float> left, right;
        for (int start = 0; start < delay + 4096; start += sub)
        {
            for (int i = 0; i < sub; ++i)
                buffer.left[i] = start + i == 0 ? 1.0f : 0.0f;
            conv.process (buffer.left.data, buffer, sub);
            left.insert (left.end(), buffer.left.data, buffer.left.data + sub);
            right.insert (right.end(), buffer.right.data, buffer.right.data + sub);
        }
        for (std::size_t k = 0; k < left.size(); ++k)
        {
            if (k < 4096)
            {
                ASSERT_NEAR (left[k], 6.0f * response[k], 1e-5f) << rate << " " << k;
            }
            const float expected = k >= (std::size_t) delay + 1 ? left[k - (std::size_t) delay - 1] : 0.0f;
            ASSERT_EQ (right[k], expected) << rate << " " << k;
        }
    }
}

// +12 semitones: a sine comes back an octave higher (the first pass is
// shifted already); -12 an octave lower; 0 unshifted.
TEST (Shimmer2, PitchShiftOfTheTailBySpectrum)
{
    const double rate = 48000.0, hz = 440.0;
    struct Case { float pitch; double factor; };
    for (const auto& c : { Case { 12.0f, 2.0 }, Case { -12.0f, 0.5 }, Case { 0.0f, 1.0 } })
    {
        Shimmer2 engine;
        engine.prepare (rate);
        engine.size = 0.0f;
        engine.cutoff = Shimmer2::open_cutoff;
        engine.pitch = c.pitch;
        const auto out = render (engine, (int) (2.0 * rate),
                                 [&] (int k, bool) { return (float) (0.1 * std::sin (2.0 * M_PI * hz * k / rate)); });
        const int start = (int) rate, count = (int) rate;
        const double shifted = tone_level (out.left, start, count, hz * c.factor, rate);
        const double other = tone_level (out.left, start, count, c.factor == 1.0 ? 2.0 * hz : hz, rate);
        EXPECT_GT (shifted, 0.01) << c.pitch;
        EXPECT_GT (shifted, 4.0 * other) << c.pitch;
    }
}

// Finite and bounded at every rate, also below 44.1 kHz where the loop's
// 20 kHz corners lie above Nyquist; every filter stable; no allocation,
// free or waiting lock while processing.
TEST (Shimmer2, RendersBoundedAtEveryRateWithStableFiltersAndWithoutAllocating)
{
    for (double rate : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        Shimmer2 engine;
        engine.prepare (rate);
        engine.size = 1.0f;
        engine.cutoff = 19900.0f;
        engine.pitch = -12.0f;
        engine.drunk = 0.99f;
        const auto out = render (engine, (int) (1.0 * rate), [&] (int k, bool left) {
            return k < (int) (0.3 * rate) ? (float) ((left ? 0.9 : 0.7) * std::sin (0.03 * k)) : 0.0f;
        });
        engine.pitch = 12.0f;
        engine.cutoff = 300.0f;
        test::AllocationGuard guard;
        engine.reset();   // the holder resets on the audio thread
        guard.disarm();
        const auto after = render (engine, 4096, [] (int k, bool) { return k == 0 ? 1.0f : 0.0f; });
        EXPECT_EQ (out.allocations + guard.allocations() + after.allocations, 0u) << rate;
        EXPECT_EQ (out.frees + guard.frees() + after.frees, 0u) << rate;
        ASSERT_TRUE (is_stable (engine.get_lowpass())) << rate;
        ASSERT_TRUE (is_stable (engine.get_rumble())) << rate;
        ASSERT_TRUE (is_stable (engine.get_shifter().get_lowpass())) << rate;
        ASSERT_TRUE (is_stable (engine.get_shifter().get_highpass())) << rate;
        double energy = 0.0;
        for (std::size_t k = 0; k < out.left.size(); ++k)
        {
            ASSERT_TRUE (std::isfinite (out.left[k]) && std::isfinite (out.right[k])) << rate << " " << k;
            ASSERT_LE (std::abs (out.left[k]), 4.0f) << rate << " " << k;
            ASSERT_LE (std::abs (out.right[k]), 4.0f) << rate << " " << k;
            energy += (double) out.left[k] * out.left[k];
        }
        EXPECT_GT (energy, 1.0) << rate;
    }
}

// A left-only burst reaches both outputs and keeps ringing through the
// return paths after the input stops.
TEST (Shimmer2, LeftOnlyBurstRingsOnBothChannels)
{
    const double rate = 48000.0;
    Shimmer2 engine;
    engine.prepare (rate);
    const auto out = render (engine, (int) (3.0 * rate),
                             [&] (int k, bool left) { return left && k < 2400 ? (float) std::sin (0.05 * k) : 0.0f; });
    const auto rms = [] (const std::vector<float>& x, int from, int to) {
        double sum = 0.0;
        for (int k = from; k < to; ++k)
            sum += (double) x[(size_t) k] * x[(size_t) k];
        return std::sqrt (sum / (to - from));
    };
    for (const auto* channel : { &out.left, &out.right })
    {
        EXPECT_GT (rms (*channel, 0, (int) rate), 1e-3);
        // Two seconds after the burst: beyond the 1 s convolution and the
        // delay's longest tap, only the loop keeps it alive.
        EXPECT_GT (rms (*channel, (int) (2.0 * rate), (int) (3.0 * rate)), 1e-6);
    }
}

// The loop low-pass starts open: a first cutoff of exactly 20 kHz leaves it
// out, any other value designs it.
TEST (Shimmer2, LoopLowpassStartsOpen)
{
    struct Case { float cutoff; bool active; };
    for (const auto& c : { Case { 20000.0f, false }, Case { 10000.0f, true }, Case { 1000.0f, true } })
    {
        Shimmer2 engine;
        engine.prepare (48000.0);
        engine.cutoff = c.cutoff;
        render (engine, 32, [] (int, bool) { return 0.0f; });
        EXPECT_EQ (engine.is_lowpass_active(), c.active) << c.cutoff;
        EXPECT_EQ (engine.get_lowpass_cutoff(), c.cutoff);
    }
}

// Each engine owns its random generators and state: a second engine run in
// between leaves the first one's output bit for bit unchanged.
TEST (Shimmer2, EnginesShareNoState)
{
    const double rate = 48000.0;
    const auto make = [rate] {
        auto e = std::make_unique<Shimmer2>();
        e->prepare (rate);
        e->pitch = 7.0f;
        e->drunk = 0.5f;
        return e;
    };
    auto alone = make();
    auto first = make();
    auto other = make();
    StereoBuffer a (sub), b (sub), c (sub);
    for (int block = 0; block < 3000; ++block)
    {
        for (int i = 0; i < sub; ++i)
        {
            const float x = block < 300 ? (float) std::sin (0.02 * (block * sub + i)) : 0.0f;
            a.left[i] = b.left[i] = a.right[i] = b.right[i] = x;
            c.left[i] = c.right[i] = 0.5f * x;
        }
        alone->process (a, a, sub);
        other->process (c, c, sub);
        first->process (b, b, sub);
        for (int i = 0; i < sub; ++i)
        {
            ASSERT_EQ (a.left[i], b.left[i]) << block << " " << i;
            ASSERT_EQ (a.right[i], b.right[i]) << block << " " << i;
        }
    }
}

// A reset in two parts (the lines a share at a time, then the rest) leaves
// the engine as reset() does: two engines that rang differently then give
// the same output bit for bit.
TEST (Shimmer2, ResetInPartsEqualsAWholeReset)
{
    for (double rate : { 48000.0, 192000.0 })
    {
        Shimmer2 whole, parts;
        for (auto* e : { &whole, &parts })
        {
            e->prepare (rate);
            e->pitch = 12.0f;
            e->size = 0.9f;
            e->drunk = 0.4f;
        }
        StereoBuffer a (sub), b (sub);
        const int ring_blocks = (int) (1.5 * rate) / sub;
        for (int block = 0; block < ring_blocks; ++block)
        {
            for (int i = 0; i < sub; ++i)
            {
                a.left[i] = a.right[i] = (float) std::sin (0.03 * (block * sub + i));
                b.left[i] = b.right[i] = (float) std::sin (0.011 * (block * sub + i));
            }
            whole.process (a, a, sub);
            parts.process (b, b, sub);
        }
        whole.reset();
        std::vector<ClearSpan> spans;
        parts.collect_lines (spans);
        ASSERT_GE (spans.size(), 4u);
        for (const auto& span : spans)
            std::memset (span.data, 0, span.bytes);
        parts.reset_except_lines();
        for (int block = 0; block < ring_blocks; ++block)
        {
            for (int i = 0; i < sub; ++i)
                a.left[i] = a.right[i] = b.left[i] = b.right[i] = block < 100 ? (float) std::sin (0.02 * (block * sub + i)) : 0.0f;
            whole.process (a, a, sub);
            parts.process (b, b, sub);
            for (int i = 0; i < sub; ++i)
            {
                ASSERT_EQ (a.left[i], b.left[i]) << rate << " " << block << " " << i;
                ASSERT_EQ (a.right[i], b.right[i]) << rate << " " << block << " " << i;
            }
        }
    }
}

} // namespace
} // namespace vlmk
