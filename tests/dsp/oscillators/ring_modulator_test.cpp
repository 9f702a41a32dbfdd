#include "osc_test_signals.h"

#include "dsp/oscillators/ring_modulator.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

using namespace test;
constexpr double rate = 48000.0;

// The whole engine in double: DC blocker, two-tap sum, the law's gain from an
// exact cosine that turns before its first use, 5/12, 10 Hz high-pass.
std::vector<double> reference (const std::vector<float>& x, double depth, double hz, bool bell)
{
    DcBlockerRef dc (rate);
    HighpassRef hp (10.0, rate);
    std::vector<double> y (x.size());
    double previous = 0.0;
    for (size_t k = 0; k < x.size(); ++k)
    {
        const double v = dc (x[k]);
        const double e = v + previous;
        previous = v;
        const double c = std::cos (2 * pi * hz * (double) (k + 1) / rate);
        const double g = bell ? std::exp (15.0 * depth * (c - 1.0)) : depth * c + std::clamp (1.0 - depth, 0.0, 1.0);
        y[k] = hp (g * e * 5.0 / 12.0);
    }
    return y;
}

TEST (RingModulator, BothLawsAgainstADoublePrecisionReference)
{
    struct Case { bool bell; float depth, ratio, base, added; double hz; };
    const Case cases[] = {
        { false, 0.0f, 0.0f, 440.0f, 0.0f, 440.0 },
        { false, 0.5f, 0.0f, 440.0f, 0.0f, 440.0 },
        { false, 1.0f, 0.0f, 440.0f, 0.0f, 440.0 },
        { false, 1.0f, 1.0f, 300.0f, 12.5f, 612.5 },
        { false, 1.0f, -4.0f, 100.0f, 0.0f, 20.0 },     // 6.25 Hz asked
        { false, 1.0f, 0.0f, 30000.0f, 0.0f, 20000.0 },
        { true, 0.0f, 0.0f, 440.0f, 0.0f, 440.0 },
        { true, 0.6f, 0.0f, 440.0f, 0.0f, 440.0 },
        { true, 1.0f, 0.5f, 440.0f, -20.0f, 602.25397 },
    };
    for (const auto& c : cases)
    {
        auto left = sine (1000.0, rate, 4800, 0.5);
        auto right = sine (170.0, rate, 4800, 0.8);
        const auto ref_left = reference (left, c.depth, c.hz, c.bell);
        const auto ref_right = reference (right, c.depth, c.hz, c.bell);
        RingModulator rm;
        rm.prepare (rate);
        rm.bell = c.bell;
        run_stereo (left, right, [&] (float* l, float* r, int n) { rm.process (l, r, n); },
                    [&] { rm.set (c.depth, c.ratio, c.base, c.added); });
        EXPECT_NEAR (rm.get_oscillator().f, c.hz, 1e-3) << c.ratio;
        double worst = 0.0;
        for (size_t k = 0; k < left.size(); ++k)
            worst = std::fmax (worst, std::fmax (std::abs (left[k] - ref_left[k]), std::abs (right[k] - ref_right[k])));
        EXPECT_LT (worst, 1.5e-3) << c.bell << " " << c.depth << " " << c.hz;
    }
}

TEST (RingModulator, FullRingGivesSumAndDifferenceTones)
{
    // 1 kHz times a 440 Hz cosine: 560 Hz and 1440 Hz at half the input's
    // level each (times 5/12 and the two-tap sum's gain), nothing at 1 kHz.
    auto left = sine (1000.0, rate, 48000);
    auto right = left;
    RingModulator rm;
    rm.prepare (rate);
    run_stereo (left, right, [&] (float* l, float* r, int n) { rm.process (l, r, n); },
                [&] { rm.set (1.0f, 0.0f, 440.0f, 0.0f); });
    const double two_tap = 2.0 * std::cos (pi * 1000.0 / rate);
    const double sideband = 0.5 * two_tap * 5.0 / 12.0;
    EXPECT_NEAR (amplitude_at (left, 560.0, rate, 4800), sideband, 2e-3);
    EXPECT_NEAR (amplitude_at (left, 1440.0, rate, 4800), sideband, 2e-3);
    EXPECT_LT (amplitude_at (left, 1000.0, rate, 4800), 1e-3);
}

TEST (RingModulator, BellGateAtTheTroughIsBelowMinus260Decibels)
{
    EXPECT_LT (RingModulator::bell_gain (1.0f, -1.0f), 1e-13f);   // e^-30
    EXPECT_EQ (RingModulator::bell_gain (1.0f, 1.0f), 1.0f);
    EXPECT_EQ (RingModulator::bell_gain (0.0f, -1.0f), 1.0f);
    EXPECT_EQ (RingModulator::ring_gain (1.0f, -1.0f), -1.0f);
    EXPECT_EQ (RingModulator::ring_gain (0.0f, -1.0f), 1.0f);

    // The gate as the engine computes it: the cosine at 1 kHz, 48 samples per
    // cycle, reaches -1 at sample 24 of each cycle.
    WarpedFrequency osc;
    osc.set_sample_rate (rate);
    osc.set (1000.0f);
    for (int k = 1; k <= 480; ++k)
    {
        const float c = osc.rotate();
        if (k % 48 == 24)
        {
            EXPECT_LT (20.0 * std::log10 (RingModulator::bell_gain (1.0f, c)), -260.0) << k;
        }
    }
}

TEST (RingModulator, ResetRestartsTheCosineAndLetsTheDepthJump)
{
    RingModulator rm;
    rm.prepare (rate);
    std::vector<float> l (32, 0.0f), r (32, 0.0f);
    rm.set (0.0f, 0.0f, 440.0f, 0.0f);
    rm.process (l.data(), r.data(), 32);
    rm.set (1.0f, 0.0f, 440.0f, 0.0f);   // ramps from 0 over 959 samples
    rm.reset();
    EXPECT_EQ (rm.get_oscillator().c, 1.0);
    EXPECT_EQ (rm.get_oscillator().s, 0.0);

    // After reset the next depth is taken at once: a constant 1 gives
    // g = c, so a DC-free input comes out ring-modulated from the first sample.
    auto left = sine (1000.0, rate, 960);
    auto right = left;
    const auto ref = reference (left, 1.0, 440.0, false);
    run_stereo (left, right, [&] (float* a, float* b, int n) { rm.process (a, b, n); },
                [&] { rm.set (1.0f, 0.0f, 440.0f, 0.0f); });
    for (size_t k = 0; k < left.size(); ++k)
        ASSERT_NEAR (left[k], ref[k], 1.5e-3) << k;
}

} // namespace
} // namespace vlmk
