/*
 * Drives a Juno60Chorus at 48 kHz and checks it through its getters and its output. Outside the
 * unprepared case, the tests call prepare first, then choose mode and mix before any audio runs.
 * The table mode_cases holds the LFO rate and the delay range of both taps for modes 0 to 2, and
 * several tests loop over it with a fresh engine per mode. Where LFO or tap movement matters,
 * blocks of one sample let the test read the state after every step.
 */
#include "dsp/effects/juno_chorus.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vlmk {
namespace {

constexpr double rate = 48000.0;

// Expected values for one mode: delay limits of taps a and b in milliseconds, and whether the taps
// move against each other.
struct ModeCase
{
    int mode;
    double lfo_hz, a_min_ms, a_max_ms, b_min_ms, b_max_ms;
    bool opposite;
};
const ModeCase mode_cases[] = {
    { 0, 0.513, 1.54, 5.15, 1.51, 5.40, true },
    { 1, 0.863, 1.54, 5.15, 1.51, 5.40, true },
    { 2, 8.75, 3.22, 3.56, 3.38, 3.75, false },
};

// The values lie in -0.8 to 0.8, and the same seed gives the same sequence, so a failure repeats
// exactly.
std::vector<float> noise (int n, int seed)
{
    juce::Random random (seed);
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
        v = random.nextFloat() * 1.6f - 0.8f;
    return x;
}

// Over a full LFO period the taps reach both ends of their mode's ranges
// and, outside MODE I+II, move against each other.
TEST (Juno60Chorus, ModeTapsCoverTheirRangesAndMoveInOppositeDirectionsOutsideModeOneTwo)
{
    for (const auto& c : mode_cases)
    {
        Juno60Chorus chorus;
        chorus.prepare (rate);
        chorus.set_mode (c.mode);
        chorus.set_mix (0.5f);
        float left[1] = { 0.0f }, right[1] = { 0.0f };
        double a_lo = 1e9, a_hi = -1e9, b_lo = 1e9, b_hi = -1e9;
        int same = 0, opposite = 0;
        float prev_a = -1.0f, prev_b = -1.0f;
        // One LFO period plus eight samples, so rounding down cannot leave an end of the range
        // unvisited: mode 2 gives 5485 + 8 = 5493.
        const int period = (int) (rate / c.lfo_hz) + 8;
        for (int k = 0; k < period; ++k)
        {
            chorus.process (left, right, 1);
            const float a = chorus.get_tap_a().delay, b = chorus.get_tap_b().delay;
            a_lo = std::min (a_lo, (double) a);
            a_hi = std::max (a_hi, (double) a);
            b_lo = std::min (b_lo, (double) b);
            b_hi = std::max (b_hi, (double) b);
            // A turning point holds the delay for a sample, which has no direction, so equal
            // neighbours count for neither side.
            if (k > 0 && a != prev_a && b != prev_b)
                ((a > prev_a) == (b > prev_b) ? same : opposite) += 1;
            prev_a = a;
            prev_b = b;
        }
        // The LFO travels four units per period, 0 to -1 to 1 to 0. Multiplied by tap a's full
        // range in samples this is twice its real move per sample, about 0.0074 samples in mode 0,
        // because the LFO itself spans two units.
        const double step = 4.0 * c.lfo_hz / rate * (c.a_max_ms - c.a_min_ms) * rate / 1000.0;
        const double tolerance = step + 1e-3;
        EXPECT_NEAR (a_lo, c.a_min_ms * rate / 1000.0, tolerance) << c.mode;
        EXPECT_NEAR (a_hi, c.a_max_ms * rate / 1000.0, tolerance) << c.mode;
        EXPECT_NEAR (b_lo, c.b_min_ms * rate / 1000.0, tolerance) << c.mode;
        EXPECT_NEAR (b_hi, c.b_max_ms * rate / 1000.0, tolerance) << c.mode;
        if (c.opposite)
        {
            EXPECT_EQ (same, 0) << c.mode;
            EXPECT_GT (opposite, period / 2) << c.mode;
        }
        else
        {
            EXPECT_EQ (opposite, 0) << c.mode;
            EXPECT_GT (same, period / 2) << c.mode;
        }
    }
}

// A triangle of period 1 / f that starts at 0 falling and holds one sample
// at each turning point.
TEST (Juno60Chorus, LfoIsATriangleThatStartsFallingAndHoldsAtItsTurns)
{
    for (const auto& c : mode_cases)
    {
        Juno60Chorus chorus;
        chorus.prepare (rate);
        chorus.set_mode (c.mode);
        chorus.set_mix (0.0f);
        const float step = (float) (4.0 * c.lfo_hz / rate);
        EXPECT_FLOAT_EQ (chorus.get_lfo_step(), -step) << c.mode;
        float l[1] = {}, r[1] = {};
        std::vector<float> values;
        // Two and a half periods hold turns at 1/4, 3/4, 5/4, 7/4 and 9/4 of a period, so the
        // minimum of four below leaves one to spare.
        for (int k = 0; k < (int) (2.5 * rate / c.lfo_hz); ++k)
        {
            chorus.process (l, r, 1);
            values.push_back (chorus.get_lfo_value());
        }
        EXPECT_LT (values[0], 0.0f);
        std::vector<int> turns;
        for (std::size_t k = 1; k + 1 < values.size(); ++k)
            if (values[k] == values[k - 1])
                turns.push_back ((int) k);
        ASSERT_GE (turns.size(), 4u) << c.mode;
        for (std::size_t t = 0; t < turns.size(); ++t)
        {
            EXPECT_NEAR (std::abs (values[(size_t) turns[t]]), 1.0f, step) << c.mode;
            if (t > 0)
            {
                // The float LFO drifts a little over a long half period.
                const double half_period = rate / c.lfo_hz / 2.0;
                // In mode 0 a half period is about 46784 samples, which allows a drift of about
                // 49.
                EXPECT_NEAR (turns[t] - turns[t - 1], half_period, half_period * 1e-3 + 2.0) << c.mode;
            }
        }
        EXPECT_LT (values[(size_t) turns[0]], 0.0f);
    }
}

TEST (Juno60Chorus, MixZeroPassesTheInputBitExact)
{
    for (const auto& c : mode_cases)
    {
        Juno60Chorus chorus;
        chorus.prepare (rate);
        // Different seeds per channel make swapped or mixed channels show up in the comparison.
        const auto in_left = noise (9600, 1), in_right = noise (9600, 2);
        auto left = in_left, right = in_right;
        for (int start = 0; start < 9600; start += 32)
        {
            // Mode and mix are set again before each block, so repeating the same settings must
            // not disturb the dry signal either.
            chorus.set_mode (c.mode);
            chorus.set_mix (0.0f);
            chorus.process (left.data() + start, right.data() + start, 32);
        }
        EXPECT_EQ (left, in_left) << c.mode;
        EXPECT_EQ (right, in_right) << c.mode;
    }
}

TEST (Juno60Chorus, FirstMixAfterCreationOrResetJumpsLaterOnesRamp)
{
    Juno60Chorus chorus;
    chorus.prepare (rate);
    chorus.set_mode (0);
    chorus.set_mix (0.44f);
    EXPECT_FALSE (chorus.get_mix_ramp().isSmoothing());
    EXPECT_EQ (chorus.get_mix_ramp().getCurrentValue(), 0.44f);
    chorus.set_mix (1.0f);
    // No audio has run since the second set_mix, so the countdown still holds its full length.
    EXPECT_EQ (chorus.get_mix_ramp().get_countdown(), ramp_steps (0.02f, rate));
    // The reset arms the jump again: without it the next set_mix would ramp from the earlier mix.
    chorus.reset();
    chorus.set_mix (0.2f);
    EXPECT_FALSE (chorus.get_mix_ramp().isSmoothing());
    EXPECT_EQ (chorus.get_mix_ramp().getCurrentValue(), 0.2f);
}

TEST (Juno60Chorus, ReselectingTheModeKeepsTheLfoAndARateChangeKeepsTheMode)
{
    Juno60Chorus chorus;
    chorus.prepare (rate);
    chorus.set_mode (1);
    chorus.set_mix (1.0f);
    // 1000 samples move the LFO from 0 to about -0.072 in mode 1, so a restart on reselection
    // would be visible.
    std::vector<float> l (1000, 0.0f), r (1000, 0.0f);
    chorus.process (l.data(), r.data(), 1000);
    const float value = chorus.get_lfo_value();
    const float step = chorus.get_lfo_step();
    chorus.set_mode (1);
    EXPECT_EQ (chorus.get_lfo_value(), value);
    EXPECT_EQ (chorus.get_lfo_step(), step);

    // A new mode keeps the LFO's position and direction.
    chorus.set_mode (2);
    EXPECT_EQ (chorus.get_lfo_value(), value);
    // Only the sign can be compared, since mode 2 runs faster and its step is larger.
    EXPECT_EQ (std::signbit (chorus.get_lfo_step()), std::signbit (step));

    chorus.prepare (96000.0);
    EXPECT_EQ (chorus.get_mode(), 2);
    // At 96 samples per millisecond the centre of tap a is 3.39 ms, or 325.44 samples.
    EXPECT_NEAR (chorus.get_centre_a(), (3.22 + 3.56) / 2.0 * 96.0, 1e-3);
    EXPECT_NEAR (chorus.get_depth_b(), (3.75 - 3.38) / 2.0 * 96.0, 1e-3);
    EXPECT_NEAR (std::abs (chorus.get_lfo_step()), 4.0 * 8.75 / 96000.0, 1e-9);
    // The bound is 586 samples, above the 518.4 that the longest tap delay of 5.40 ms needs at
    // this rate.
    EXPECT_GE (chorus.get_line_size(), 0.006 * 96000.0 + 10.0);
}

// After a reset the lines are empty: the wet path is silent until the
// shortest tap delay has passed, and a silent input gives exact zeros.
TEST (Juno60Chorus, ResetEmptiesTheLinesAndFilters)
{
    Juno60Chorus chorus;
    chorus.prepare (rate);
    chorus.set_mode (0);
    chorus.set_mix (1.0f);
    auto left = noise (4800, 3), right = noise (4800, 4);
    chorus.process (left.data(), right.data(), 4800);
    chorus.reset();
    // As the first mix after a reset this jumps to fully wet, so no dry signal can reach the
    // output during the checks.
    chorus.set_mix (1.0f);
    // 2000 samples far exceed the longest delay of about 259, so anything left in the lines would
    // have come out by then.
    std::vector<float> l (2000, 0.0f), r (2000, 0.0f);
    chorus.process (l.data(), r.data(), 2000);
    for (std::size_t k = 0; k < l.size(); ++k)
        ASSERT_TRUE (l[k] == 0.0f && r[k] == 0.0f) << k;

    // A step enters the wet path no earlier than 1.5 ms later.
    chorus.reset();
    chorus.set_mix (1.0f);
    std::vector<float> step_l (480, 0.5f), step_r (480, 0.5f);
    chorus.process (step_l.data(), step_r.data(), 480);
    // 1.51 ms is 72.48 samples, so indices 0 to 71 must be silent. The block of 480 outlasts the
    // longest delay, so its last sample must carry the step.
    const int shortest = (int) (1.51e-3 * rate);
    for (int k = 0; k < shortest; ++k)
        ASSERT_TRUE (step_l[(size_t) k] == 0.0f && step_r[(size_t) k] == 0.0f) << k;
    EXPECT_NE (step_l.back(), 0.0f);
}

TEST (Juno60Chorus, UnpreparedEngineLeavesTheSignalUntouched)
{
    Juno60Chorus chorus;
    EXPECT_EQ (chorus.get_line_size(), 4);
    EXPECT_EQ (chorus.get_mode(), -1);
    chorus.set_mode (0);
    // A fully wet mix would change the noise if the engine processed it, so equality shows that
    // the call left the buffers alone.
    chorus.set_mix (1.0f);
    const auto in = noise (64, 5);
    auto l = in, r = in;
    chorus.process (l.data(), r.data(), 64);
    EXPECT_EQ (l, in);
    EXPECT_EQ (r, in);
}

} // namespace
} // namespace vlmk
