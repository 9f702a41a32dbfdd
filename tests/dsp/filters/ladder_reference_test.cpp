// LADDER against a plain double-precision loop of the same model: the DC
// blocker, the oversampler, and per oversampled sample the four trapezoidal
// stages with the rational tanh taken on the float nearest its argument.

#include "dsp/filters/analog_filters.h"
#include "dsp/primitives/shapers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace vlmk {
namespace {

// Computes each sample from its index and channel alone, so both sides of the comparison can be
// fed equal input without shared state. Sixteen sine harmonics at 1/h sit on a fundamental that
// swings around 98 Hz; channel 1 runs 1% higher with shifted phases. The fractional part of a
// large sine adds repeatable noise of at most 0.025 either way.
float rich_input (int i, int channel, double rate)
{
    const double t = (double) i / rate;
    const double f = 98.0 * (1.0 + 0.3 * std::sin (2.0 * M_PI * 0.5 * t)) * (channel == 0 ? 1.0 : 1.01);
    double y = 0.0;
    for (int h = 1; h <= 16; ++h)
        y += std::sin (2.0 * M_PI * f * h * t + h * channel) / h;
    const double noise = std::sin (i * 12.9898 + channel * 78.233) * 43758.5453;
    return (float) (0.4 * y + 0.05 * (noise - std::floor (noise) - 0.5));
}

struct ReferenceLadder
{
    DcBlocker dc;
    Oversampler os;
    double v[4] {}, dv[4] {}, tv[4] {};
    double g = 0.0, k = 0.0, h = 0.0, gain = 1.0;

    explicit ReferenceLadder (double rate)
    {
        dc.r = (float) std::pow (0.995, 48000.0 / rate);
        os.set_sample_rate (rate);
        os.set_factor (rate < 96000.0 ? 2 : 0);   // 4x at 48 kHz, none at 192 kHz: the kernel at 192 kHz
    }

    static double t (double x) { return (double) fast_tanh ((float) (x * 1.6025641025641026)); }

    void set (float cutoff, float reso)
    {
        const double rate = os.get_oversampled_rate();
        const double fc = std::clamp ((double) cutoff, 10.0, 22000.0);
        const double x = M_PI * fc / rate;
        // This factor times the one inside t() is 2 pi, so for small signals g, t and h together
        // move a stage by x (1 - x) / (1 + x) of its input difference.
        g = (1.0 - x) * fc * 3.9207076316800618 / (1.0 + x);
        h = 1.0 / (2.0 * rate);
        // Resonance weakens as the cutoff rises: 15000 Hz at 0.3 gives 4 * 0.3 * 0.5 = 0.6.
        k = 4.0 * reso * std::clamp (1.0 - fc / 30000.0, 0.0, 1.0);
        gain = 1.0 + reso;
    }

    void process (float* data, int n)
    {
        dc.process (data, n);
        auto up = os.up (data, n);
        for (int s = 0; s < up.size; ++s)
        {
            // v[3] is still the previous oversampled sample's value, which puts one sample of
            // delay in the loop. This stage inverts, so k * v[3] opposes the input: at k = 1 a
            // small constant input settles at minus half its value.
            const double d0 = -g * (t ((double) up.data[s] + k * v[3]) + tv[0]);
            v[0] += (d0 + dv[0]) * h;
            dv[0] = d0;
            // Refreshed before the inner loop because stage 1 reads it as this sample's input,
            // while each stage's own tv is still the previous one. Another order would change the
            // loop's phase.
            tv[0] = t (v[0]);
            for (int i = 1; i < 4; ++i)
            {
                const double d = g * (tv[i - 1] - tv[i]);
                v[i] += (d + dv[i]) * h;
                dv[i] = d;
                tv[i] = t (v[i]);
            }
            // The gain is applied outside the feedback path, so v[3] stays unscaled.
            up.data[s] = (float) (gain * v[3]);
        }
        os.down (data, n);
    }
};

TEST (LadderReference, FollowsTheDoublePrecisionLoopWithin1e5)
{
    struct Case
    {
        double rate;
        float cutoff, reso;
        bool moving;
    };
    const Case cases[] = { { 48000.0, 800.0f, 0.6f, false },  { 48000.0, 3000.0f, 0.9f, true },
                           { 48000.0, 200.0f, 0.0f, true },   { 192000.0, 800.0f, 0.6f, false },
                           { 192000.0, 5000.0f, 0.9f, true }, { 192000.0, 15000.0f, 0.3f, false }, { 48000.0, 1000.0f, 1.0f, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, cutoff " << c.cutoff << ", resonance " << c.reso);
        ValimakiLadder l, r;
        l.prepare (c.rate);
        r.prepare (c.rate);
        ReferenceLadder ref_l (c.rate), ref_r (c.rate);
        ASSERT_EQ (l.get_rate(), ref_l.os.get_oversampled_rate());
        double worst = 0.0, peak = 0.0;
        // Three seconds divide evenly into blocks of 32 at both rates (4500 and 18000), so the
        // fixed arrays are always full.
        const int total = (int) (3.0 * c.rate);
        int block = 0;
        for (int base = 0; base < total; base += 32, ++block)
        {
            // A moving cutoff swings by half either way, 1500 to 4500 Hz for the 3000 Hz case,
            // over about 628 blocks.
            const float cutoff = c.moving ? c.cutoff * (1.0f + 0.5f * (float) std::sin (0.01 * block)) : c.cutoff;
            l.set_params (cutoff, c.reso);
            r.set_params (cutoff, c.reso);
            ref_l.set (cutoff, c.reso);
            ref_r.set (cutoff, c.reso);
            float left[32], right[32], expect_l[32], expect_r[32];
            for (int i = 0; i < 32; ++i)
            {
                left[i] = expect_l[i] = rich_input (base + i, 0, c.rate);
                right[i] = expect_r[i] = rich_input (base + i, 1, c.rate);
            }
            ValimakiLadder::process_pair (l, r, left, right, 32);
            ref_l.process (expect_l, 32);
            ref_r.process (expect_r, 32);
            for (int i = 0; i < 32; ++i)
            {
                worst = std::max ({ worst, (double) std::abs (left[i] - expect_l[i]), (double) std::abs (right[i] - expect_r[i]) });
                peak = std::max (peak, (double) std::abs (expect_l[i]));
            }
        }
        EXPECT_LT (worst, 1e-5);
        // Two silent outputs would agree perfectly, so the reference must also be audible.
        EXPECT_GT (peak, 0.05);
        // Rate and starting cutoff together differ for every case, which keeps the property names
        // distinct.
        RecordProperty ("largest_difference_" + std::to_string ((int) c.rate) + "_" + std::to_string ((int) c.cutoff),
                        std::to_string (worst));
    }
}

} // namespace
} // namespace vlmk
