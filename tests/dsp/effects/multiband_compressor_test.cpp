#include "dsp/effects/multiband_compressor.h"

#include "allocation_guard.h"
#include "effect_test_signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vlmk;

constexpr double rate = 48000.0;

// The static curve of the text, in double: gain change in dB for a level of
// v dB (before make-up) with the knee of width w.
double knee (double d, double w, double slope)
{
    if (d < -w / 2)
        return 0.0;
    if (d <= w / 2)
        return slope * (d + w / 2) * (d + w / 2) / (2 * w);
    return slope * d;
}

// Gain in dB that a band applies to a constant level once settled.
double settled_gain_db (BandCompressor& band, double level_db, double seconds)
{
    const float x = (float) std::pow (10.0, level_db / 20.0);
    float left[32], right[32];
    for (int done = 0; done < (int) (seconds * rate); done += 32)
    {
        for (int i = 0; i < 32; ++i)
        {
            left[i] = x;
            right[i] = -0.5f * x;   // stereo-linked: the louder channel leads
        }
        band.process (left, right, 32);
    }
    return test::to_db ((double) left[31] / (double) x);
}

BandCompressor prepared_band (float amount)
{
    BandCompressor band;
    band.sample_rate = rate;
    band.amount = amount;
    return band;
}

TEST (SoftClipSine, HoldsFromTwoThirdsAndFollowsTheSineBelow)
{
    struct Case { float x; double y; };
    const double k = 3.0 * M_PI / 4.0;
    for (const auto c : { Case { 0.0f, 0.0 }, Case { 0.1f, std::sin (0.1 * k) }, Case { -0.5f, std::sin (-0.5 * k) },
                          Case { 0.66f, std::sin (0.66 * k) }, Case { 2.0f / 3.0f, 1.0 }, Case { 5.0f, 1.0 },
                          Case { -0.7f, -1.0 }, Case { -100.0f, -1.0 } })
        EXPECT_NEAR (soft_clip_sine (c.x), c.y, 1e-6) << c.x;
}

// Downward: 2:1 above T = -60 amount dB with a 10 dB knee, made up by
// max(0, -T/2 - 2) dB: +28 dB for amount 1.
TEST (BandCompressor, DownwardStaticCurveWithMakeUp)
{
    struct Case { float amount; double level_db; };
    for (const auto c : { Case { 1.0f, -80.0 }, Case { 1.0f, -63.0 }, Case { 1.0f, -60.0 }, Case { 1.0f, -40.0 },
                          Case { 1.0f, -6.0 }, Case { 0.5f, -50.0 }, Case { 0.5f, -20.0 }, Case { 0.0f, -20.0 },
                          Case { 0.0f, -3.0 } })
    {
        auto band = prepared_band (c.amount);
        const double t = -60.0 * c.amount;
        const double makeup = std::max (0.0, -t / 2.0 - 2.0);
        const double expected = knee (c.level_db - t, 10.0, 0.5 - 1.0) + makeup;
        EXPECT_NEAR (settled_gain_db (band, c.level_db, 1.0), expected, 0.01) << c.amount << " " << c.level_db;
    }
    EXPECT_FLOAT_EQ (prepared_band (1.0f).makeup_db(), 28.0f);
}

// Upward: the level mirrored at -120 dB and boosted with slope 0.95 above
// e = 120 amount: a -40 dBFS signal gains 38 dB at amount -1. With the slow
// upward time constants the float envelope stalls within 0.07 dB of its goal.
TEST (BandCompressor, UpwardStaticCurve)
{
    struct Case { float amount; double level_db; };
    for (const auto c : { Case { -1.0f, -40.0 }, Case { -1.0f, -60.0 }, Case { -1.0f, -3.0 }, Case { -1.0f, -1.0 },
                          Case { -0.5f, -40.0 }, Case { -0.5f, -70.0 } })
    {
        auto band = prepared_band (c.amount);
        const double expected = knee ((-120.0 - c.level_db) - 120.0 * c.amount, 10.0, 0.95);
        EXPECT_NEAR (settled_gain_db (band, c.level_db, 6.0), expected, 0.1) << c.amount << " " << c.level_db;
    }
}

// More than 500 samples at the detector floor restart the boost from 0 when
// sound returns; 500 do not.
TEST (BandCompressor, UpwardBoostRestartsAfterMoreThan500SilentSamples)
{
    struct Case { int silent; bool restarts; };
    for (const auto c : { Case { 500, false }, Case { 501, true }, Case { 2000, true } })
    {
        auto band = prepared_band (-1.0f);
        ASSERT_NEAR (settled_gain_db (band, -40.0, 6.0), 38.0, 0.1);
        std::vector<float> left ((size_t) c.silent + 1, 0.0f), right = left;
        left.back() = right.back() = 0.01f;
        band.process (left.data(), right.data(), (int) left.size());
        const double gain_db = test::to_db (left.back() / 0.01);
        if (c.restarts)
            EXPECT_LT (gain_db, 0.5) << c.silent;
        else
            EXPECT_GT (gain_db, 38.0) << c.silent;
    }
}

struct EngineRig
{
    EngineRig()
    {
        engine.prepare (rate);
        engine.reset();
    }
    double gain_at (double hz, double amplitude)
    {
        return test::sine_gain ([this] (float* l, float* r, int n) { engine.process (l, r, n); }, rate, hz, amplitude);
    }
    MultiBandCompressor engine;
};

// Neutral dials: signals below -5 dBFS pass the compressors unchanged, so
// the output is exactly the sine clip of the input.
TEST (MultiBandCompressor, NeutralDialsLeaveOnlyTheSineClip)
{
    EngineRig rig;
    juce::Random random (1);
    for (int b = 0; b < 200; ++b)
    {
        float left[32], right[32], in_left[32], in_right[32];
        for (int i = 0; i < 32; ++i)
        {
            in_left[i] = left[i] = (random.nextFloat() - 0.5f) * 0.8f;
            in_right[i] = right[i] = (random.nextFloat() - 0.5f) * 0.1f;
        }
        rig.engine.process (left, right, 32);
        for (int i = 0; i < 32; ++i)
        {
            ASSERT_EQ (left[i], soft_clip_sine (in_left[i]));
            ASSERT_EQ (right[i], soft_clip_sine (in_right[i]));
        }
    }
}

// The split bands sum back to an allpass: with neutral dials a quiet sine
// keeps its amplitude at every frequency (then the sine clip scales it).
TEST (MultiBandCompressor, SplitBandsSumToTheFullSignal)
{
    const double amplitude = 0.05;
    const double clipped = std::sin (amplitude * 3.0 * M_PI / 4.0) / amplitude;
    struct Case { bool low, high; double hz; };
    for (const auto c : { Case { true, false, 60.0 }, Case { true, false, 400.0 }, Case { true, false, 3000.0 },
                          Case { false, true, 1000.0 }, Case { false, true, 4000.0 }, Case { false, true, 12000.0 } })
    {
        EngineRig rig;
        rig.engine.use_low = c.low;
        rig.engine.use_high = c.high;
        EXPECT_NEAR (rig.gain_at (c.hz, amplitude), clipped, 0.01 * clipped) << c.low << c.high << " " << c.hz;
    }
}

// A band dial acts on its own range only: the low band made up by 28 dB
// (2:1 above -60 dB: a -40 dBFS tone gains at least 18 dB, more between its
// peaks) leaves a high tone alone, and does nothing without its switch.
TEST (MultiBandCompressor, LowDialActsOnTheLowBandOnly)
{
    const double amplitude = 0.01;
    struct Case { bool use_low; double hz; bool boosted; };
    for (const auto c : { Case { true, 60.0, true }, Case { true, 200.0, true }, Case { true, 6000.0, false },
                          Case { false, 60.0, false } })
    {
        EngineRig rig;
        rig.engine.soft_clip_output = false;
        rig.engine.use_low = c.use_low;
        rig.engine.low_amount = 1.0f;
        const double db = test::to_db (rig.gain_at (c.hz, amplitude));
        if (c.boosted)
            EXPECT_GT (db, 17.5) << c.hz;
        else
            EXPECT_NEAR (db, 0.0, 0.05) << c.use_low << " " << c.hz;
    }
}

TEST (MultiBandCompressor, ResetClearsEnvelopesAndProcessingAllocatesNothing)
{
    EngineRig rig;
    rig.engine.use_low = rig.engine.use_high = true;
    rig.engine.low_amount = -1.0f;
    rig.engine.mid_amount = 0.7f;
    rig.engine.high_amount = -0.3f;
    test::AllocationGuard guard;
    rig.gain_at (500.0, 0.02);
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_NE (rig.engine.low_band.envelope, 0.0f);
    rig.engine.reset();
    for (const auto* band : { &rig.engine.low_band, &rig.engine.mid_band, &rig.engine.high_band })
        EXPECT_EQ (band->envelope, 0.0f);
}

} // namespace
