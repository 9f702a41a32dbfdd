/*
 * Checks the edges of parameter smoothing and oversampling: step counts, exact landing, the
 * first-value jump, factor limits and filter state. A length in float seconds and a rate give a
 * step count, and the ramps are then advanced by single values or by skip until they reach the
 * target. In the oversampler tests up comes before down on each block, because down receives only
 * the base-rate block and has to take the high-rate samples from the object itself. Exact float
 * comparison is used where a ramp has landed or a block must pass unchanged.
 */
#include "dsp/param_ramp.h"
#include "dsp/oversampler.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace vlmk {
namespace {

TEST (ParamRamp, StepCountsComeFromTheFloatSeconds)
{
    struct Case { float seconds; double rate; int steps; };
    // 0.02f lies just below 0.02, so at 48 kHz the product is about 959.99998 and is cut to 959,
    // not rounded to 960. 0.05f lies just above 0.05 and gives the full 2400.
    const Case cases[] = {
        { 0.02f, 48000.0, 959 }, { 0.02f, 44100.0, 881 },
        { 0.05f, 48000.0, 2400 }, { 0.05f, 44100.0, 2205 },
        { 0.005f, 48000.0, 239 }, { 0.005f, 44100.0, 220 },
        { 0.1f, 48000.0, (int) std::floor ((double) 0.1f * 48000.0) },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (ramp_steps (c.seconds, c.rate), c.steps) << c.seconds << " s at " << c.rate;
        ParamRamp ramp (c.seconds);
        ramp.size_for (c.rate);
        EXPECT_EQ (ramp.get_steps_to_target(), c.steps);
        LinearRamp linear;
        linear.reset (c.rate, c.seconds);
        EXPECT_EQ (linear.get_steps_to_target(), c.steps);
    }
}

TEST (ParamRamp, LinearRampLandsExactlyOnItsTarget)
{
    LinearRamp ramp;
    ramp.reset (48000.0, 0.02f);
    ramp.setTargetValue (1.0f);
    // These 958 calls stop one short of the end, so the 959th must return 1.0f itself and not a
    // sum of rounded increments.
    for (int i = 1; i < 959; ++i)
    {
        const float v = ramp.getNextValue();
        ASSERT_NEAR (v, (double) i / 959.0, 1e-4) << i;
    }
    EXPECT_TRUE (ramp.isSmoothing());
    EXPECT_EQ (ramp.getNextValue(), 1.0f);
    EXPECT_FALSE (ramp.isSmoothing());
    EXPECT_EQ (ramp.getNextValue(), 1.0f);

    // skip past the end lands on the target.
    ramp.setTargetValue (0.0f);
    ramp.getNextValue();
    EXPECT_EQ (ramp.skip (1000), 0.0f);
    EXPECT_FALSE (ramp.isSmoothing());
}

TEST (ParamRamp, ApproximatelyEqualTargetDoesNotRestart)
{
    LinearRamp ramp;
    ramp.reset (959);
    ramp.setTargetValue (1.0f);
    ramp.skip (100);
    const int left = ramp.get_countdown();
    ramp.setTargetValue (1.0f);
    ramp.setTargetValue (1.0f + FLT_EPSILON * 0.5f);
    EXPECT_EQ (ramp.get_countdown(), left);
    // Eight epsilons is far enough to count as a new target, so the countdown starts again from
    // the full length.
    ramp.setTargetValue (1.0f + 8.0f * FLT_EPSILON);
    EXPECT_EQ (ramp.get_countdown(), 959);

    // A ramp never sized jumps.
    LinearRamp unsized;
    unsized.setTargetValue (0.5f);
    EXPECT_EQ (unsized.getCurrentValue(), 0.5f);
    EXPECT_FALSE (unsized.isSmoothing());
}

TEST (ParamRamp, JumpRuleTakesTheFirstValueAtOnce)
{
    ParamRamp ramp;   // 0.02 s, armed
    ramp.size_for (48000.0);
    EXPECT_TRUE (ramp.is_armed());
    ramp.assign (0.7f);
    EXPECT_EQ (ramp.getCurrentValue(), 0.7f);
    EXPECT_FALSE (ramp.isSmoothing());
    // The first assign used up the armed flag, so this one ramps.
    ramp.assign (0.2f);
    EXPECT_EQ (ramp.get_countdown(), 959);

    // Sizing keeps the flag; set_seconds arms it once a rate is known.
    ramp.size_for (44100.0);
    EXPECT_FALSE (ramp.is_armed());
    // Sizing in mid-ramp drops the remaining steps and leaves the value on the target, 0.2.
    EXPECT_EQ (ramp.getCurrentValue(), 0.2f);
    ramp.set_seconds (0.005f);
    EXPECT_TRUE (ramp.is_armed());
    EXPECT_EQ (ramp.get_steps_to_target(), 220);

    ParamRamp unsized;
    unsized.set_seconds (0.1f);
    EXPECT_TRUE (unsized.is_armed());
    EXPECT_EQ (unsized.get_sample_rate(), -1.0);
}

TEST (Oversampler, FactorClampsAndPassesThroughAtZero)
{
    Oversampler os;
    EXPECT_LT (os.get_oversampled_rate(), 0.0);
    os.set_factor (-3);
    EXPECT_EQ (os.get_exponent(), 0);

    float samples[32];
    for (int i = 0; i < 32; ++i)
        samples[i] = (float) i;
    auto view = os.up (samples, 32);
    // At exponent 0 the view is the caller's own buffer, with no copy made.
    EXPECT_EQ (view.data, samples);
    EXPECT_EQ (view.size, 32);
    os.down (samples, 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (samples[i], (float) i);

    os.set_sample_rate (48000.0);
    os.set_factor (7);
    // The exponent is held within 0 to 4, so 7 gives 2^4 = 16 times the rate.
    EXPECT_EQ (os.get_exponent(), 4);
    EXPECT_EQ (os.get_oversampled_rate(), 16.0 * 48000.0);
    EXPECT_EQ (os.up (samples, 32).size, 32 * 16);
}

TEST (Oversampler, SameFactorKeepsTheFilterState)
{
    // A DC input through x4: after settling, the down-sampled output
    // approaches the input; re-setting the factor must not restart it.
    Oversampler os;
    os.set_sample_rate (48000.0);
    os.set_factor (2);
    float block[32];
    for (int round = 0; round < 20; ++round)
    {
        for (auto& s : block)
            s = 1.0f;
        os.up (block, 32);
        os.down (block, 32);
    }
    os.set_factor (2);
    for (auto& s : block)
        s = 1.0f;
    os.up (block, 32);
    os.down (block, 32);
    // Restarted filters would give a first sample below 0.5, as the reset further down shows.
    EXPECT_NEAR (block[0], 1.0f, 1e-3);

    os.reset();
    for (auto& s : block)
        s = 1.0f;
    os.up (block, 32);
    os.down (block, 32);
    EXPECT_LT (std::abs (block[0]), 0.5f);   // cleared filters start from silence
}

} // namespace
} // namespace vlmk
