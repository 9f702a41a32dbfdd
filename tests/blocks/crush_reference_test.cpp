// The crusher's stereo block path against a plain per-sample loop of the
// same model: per channel oversampler, per-sample analytic pair, the
// quantiser with std::trunc, down, high-pass.

#include "blocks/distortion_blocks.h"
#include "dsp/primitives/shapers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vlmk {
namespace {

// A saw-like tone with a drifting pitch and a little noise, different per channel.
float rich_input (int i, int channel, double rate)
{
    // The phase below is f times t, not a running sum of f, so a sample depends on its index alone
    // and both paths can be fed the same signal block by block. The sounding pitch therefore
    // swings wider than f as t grows.
    const double t = (double) i / rate;
    const double f = 110.0 * (1.0 + 0.5 * std::sin (2.0 * M_PI * 0.3 * t)) * (channel == 0 ? 1.0 : 1.007);
    double y = 0.0;
    for (int h = 1; h <= 12; ++h)
        y += std::sin (2.0 * M_PI * f * h * t + h * channel) / h;
    // The fractional part of a large sine product serves as repeatable noise: minus 0.5 and times
    // 0.02 it stays within +-0.01.
    const double noise = std::sin (i * 12.9898 + channel * 78.233) * 43758.5453;
    return (float) (0.3 * y + 0.02 * (noise - std::floor (noise) - 0.5));
}

// Filter, Hilbert and oversampler state carries over between blocks, so each channel needs its own
// instance.
struct ReferenceCrush
{
    Oversampler os;
    HilbertTransformer hilbert;
    Biquad hp = ten_hz_highpass();

    explicit ReferenceCrush (double rate)
    {
        os.set_sample_rate (rate);
        os.set_factor (1);
        // The design reads the oversampled rate, so rate and factor must be set first, although
        // process runs this filter after down.
        hp.set_butterworth_highpass (os.get_oversampled_rate());
    }

    void process (float* data, int n, float amplitude, float phase)
    {
        // Amplitude 0 gives 502 steps per unit, 0.5 gives 252 and 1 gives 2; phase sets b in the
        // same way.
        const float a = 502.0f - 500.0f * amplitude;
        const float b = 502.0f - 500.0f * phase;
        auto up = os.up (data, n);
        for (int i = 0; i < up.size; ++i)
        {
            const auto [re, im] = hilbert.process (up.data[i]);
            const float phi = fast_atan2_turns (re, im);
            // Truncation goes toward zero: phi = 0.3 with b = 252 gives 75 / 252 = 0.2976. The
            // absolute value folds negative phases onto positive ones.
            const float snapped = std::abs (std::trunc (phi * b) / b);
            const float m = std::sqrt (re * re + im * im);
            const float t = snapped - std::trunc (snapped) - 0.5f;
            const float u = t * t;
            // A polynomial cosine of the snapped turn: snapped 0 gives u = 0.25 and c = 0.9975, a
            // half turn gives u = 0 and c = -0.9975.
            const float c = -(((59.87f - 55.9f * u) * u - 19.45375f) * u + 0.9975f);
            up.data[i] = std::trunc (m * c * a) / a;
        }
        os.down (data, n);
        hp.process (data, n);
    }
};

// Equality is exact, so the order of float operations in the reference matters as much as its
// formulas.
TEST (CrushReference, StereoBlockPathMatchesPerSampleLoopBitForBit)
{
    struct Case
    {
        double rate;
        float amplitude, phase;
    };
    const Case cases[] = { { 48000.0, 0.5f, 0.5f }, { 48000.0, 0.9f, 0.6f }, { 192000.0, 0.5f, 0.5f },
                           { 192000.0, 0.0f, 1.0f }, { 44100.0, 1.0f, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, amplitude " << c.amplitude << ", phase " << c.phase);
        CrushState l, r;
        for (auto* s : { &l, &r })
        {
            s->prepare (c.rate);
            s->reset();
            s->amplitude = c.amplitude;
            s->phase = c.phase;
            // The reference has no dry path, so only a fully wet block can match it.
            s->set_wet (1.0f);
        }
        ReferenceCrush ref_l (c.rate), ref_r (c.rate);
        const int total = (int) (3.0 * c.rate);
        int mismatches = 0;
        float peak = 0.0f;
        for (int base = 0; base < total; base += 32)
        {
            float left[32], right[32], expect_l[32], expect_r[32];
            for (int i = 0; i < 32; ++i)
            {
                left[i] = expect_l[i] = rich_input (base + i, 0, c.rate);
                right[i] = expect_r[i] = rich_input (base + i, 1, c.rate);
            }
            CrushState::process_pair (l, r, left, right, 32);
            ref_l.process (expect_l, 32, c.amplitude, c.phase);
            ref_r.process (expect_r, 32, c.amplitude, c.phase);
            for (int i = 0; i < 32; ++i)
            {
                // Counts frames, not channels, and a NaN on either side counts too because it
                // compares unequal to itself.
                mismatches += left[i] != expect_l[i] || right[i] != expect_r[i];
                peak = std::max (peak, std::abs (left[i]));
            }
        }
        EXPECT_EQ (mismatches, 0);
        // Two silent outputs would also match, so the signal must be audible.
        EXPECT_GT (peak, 0.05f);
    }
}

TEST (CrushReference, MonoPathMatchesThePair)
{
    CrushState pair_l, pair_r, mono;
    for (auto* s : { &pair_l, &pair_r, &mono })
    {
        s->prepare (48000.0);
        s->reset();
        s->amplitude = 0.7f;
        s->phase = 0.4f;
        s->set_wet (0.6f);
    }
    int mismatches = 0;
    for (int base = 0; base < 48000; base += 32)
    {
        float left[32], right[32], alone[32];
        for (int i = 0; i < 32; ++i)
        {
            left[i] = alone[i] = rich_input (base + i, 0, 48000.0);
            // The right input differs from the left, so any leak between the pair's channels would
            // show against the mono run.
            right[i] = rich_input (base + i, 1, 48000.0);
        }
        CrushState::process_pair (pair_l, pair_r, left, right, 32);
        mono.process (alone, 32);
        for (int i = 0; i < 32; ++i)
            mismatches += left[i] != alone[i];
    }
    EXPECT_EQ (mismatches, 0);
}

} // namespace
} // namespace vlmk
