/*
 * Tests a stage that bends an oscillator phase, together with its phase accumulator and its filter
 * section. Controls are set once per block through update_block, the oscillator's set_frequency,
 * set_shape and set_warp; the smoothed values then move towards their targets as samples are
 * processed. A stage can advance by tick, tick_block or skip_ticks, and the tests hold the last
 * two to the exact results of the first. Most expected values come from closed formulas, checked
 * once the ramps have settled.
 */
#include <gtest/gtest.h>

#include "samples/syntify5.h"

#include <cmath>

namespace vlmk {
namespace {

constexpr double rate = 48000.0;

// A stage at rest: no dispersion, shape or warp, and an oscillator that stands still, so that the
// output depends on the arguments of tick alone. Tests change one control at a time from here.
Syntify5 settled_stage()
{
    Syntify5 stage;
    stage.set_sample_rate (rate);
    stage.reset();
    stage.update_block (0.0f, 440.0f, 32);
    stage.oscillator.set_frequency (0.0f, 32);
    stage.set_shape (0.0f);
    stage.set_warp (0.0f);
    return stage;
}

TEST (Syntify5, NeutralStagePassesThePhase)
{
    auto stage = settled_stage();
    // The input is wrapped into 0 to 1 first, negative values upwards: -0.25 gives 0.75 and 7.5
    // gives 0.5.
    for (float p : { 0.0f, 0.3f, 0.999f, 1.25f, -0.25f, 7.5f })
        EXPECT_NEAR (stage.tick (p, 0.0f), p - std::floor (p), 1e-6f) << p;
    // What is added comes after the shaping.
    EXPECT_NEAR (stage.tick (0.3f, 2.0f), 2.3f, 1e-6f);
}

TEST (Syntify5, ShapeMovesTheMidpointOfTheCycle)
{
    auto stage = settled_stage();
    stage.set_shape (1.0f);
    // Each side of the knee covers half of the output, so the slopes are 0.5 / 0.01 = 50 below it
    // and 0.5 / 0.99 above it. Targets are read here because the current values have yet to ramp.
    EXPECT_NEAR (stage.get_shaper().knee, 0.01f, 1e-6f);
    EXPECT_NEAR (stage.get_shaper().slope_low.getTargetValue(), 50.0f, 1e-3f);
    EXPECT_FLOAT_EQ (stage.get_shaper().slope_high.getTargetValue(), 0.5f / 0.99f);

    // Settled: the knee maps onto 0.5, the ends stay put.
    for (int i = 0; i < 2000; ++i)
        stage.tick (0.0f, 0.0f);
    EXPECT_NEAR (stage.tick (0.01f, 0.0f), 0.5f, 1e-5f);
    EXPECT_NEAR (stage.tick (0.005f, 0.0f), 0.25f, 1e-5f);
    const float high = 0.5f / 0.99f;
    // The upper line passes through (1, 1) and meets the lower one at the knee: 0.505 * 0.01 +
    // 0.495 = 0.5, so the curve has no jump.
    EXPECT_NEAR (stage.tick (0.999f, 0.0f), high * 0.999f + 1.0f - high, 1e-5f);

    // Amounts are clamped.
    stage.set_shape (5.0f);
    EXPECT_FLOAT_EQ (stage.get_shaper().shape, 1.0f);
}

TEST (Syntify5, ZeroFrequencyLetsTheOscillatorPhaseRunDown)
{
    PhaseAccumulator osc;
    osc.set_rate (rate);
    osc.phase = 0.3f;
    float previous = osc.phase;
    // At zero frequency each call takes 32 / 48000 off the phase by itself, without any ticks.
    // From 0.3 that needs 450 blocks, so 600 leave room. Once the phase is within one sample's
    // step of 0, only its bounds are checked.
    for (int block = 0; block < 600; ++block)
    {
        osc.set_frequency (0.0f, 32);
        if (previous > 1.0f / rate)
        {
            EXPECT_NEAR (osc.phase, std::max (0.0, previous - 32.0 / rate), 1e-6);
        }
        EXPECT_GE (osc.phase, 0.0f);
        previous = osc.phase;
    }
    EXPECT_LT (osc.phase, 1.0f / rate);

    osc.set_frequency (60000.0f, 32);   // above the rate: only the fraction moves
    EXPECT_NEAR (osc.increment, 0.25f, 1e-6f);
}

TEST (Syntify5, PitchFactorFallsByOctaveAbove320Hz)
{
    struct Case { float hz; float factor; };
    // The factor is 1 - 0.3 * log2 (hz / 320), held between 0.2 and 1. At 640 Hz that is 0.7; at
    // 2100 Hz it would be 0.186, so the floor applies; 0 Hz must give 1 in spite of the logarithm.
    const Case cases[] = { { 100.0f, 1.0f }, { 320.0f, 1.0f }, { 640.0f, 0.7f }, { 1280.0f, 0.4f },
                           { 2100.0f, 0.2f }, { 20000.0f, 0.2f }, { 0.0f, 1.0f } };
    for (const auto& c : cases)
    {
        auto stage = settled_stage();
        stage.update_block (0.0f, c.hz, 32);
        EXPECT_NEAR (stage.get_pitch_factor(), c.factor, 1e-5f) << c.hz;
    }
}

TEST (Syntify5, WarpAndDispersionBendThePhase)
{
    auto stage = settled_stage();
    stage.set_warp (0.5f);
    EXPECT_FLOAT_EQ (stage.get_warp().getTargetValue(), 10.0f);
    for (int i = 0; i < 2000; ++i)
        stage.tick (0.0f, 0.0f);
    // a + (1 - cos 2 pi e a) / 2 (1 - a), within the polynomial's error.
    const float a = 0.33f;
    const double expected = a + 0.5 * (1.0 - std::cos (6.283185307179586 * 10.0 * a)) * (1.0 - a);
    EXPECT_NEAR (stage.tick (a, 0.0f), expected, 5e-3);

    // Dispersion mixes in the all-pass path: a constant phase settles to
    // (1 - h) b + 8 (b / 8) h = b, since the all-passes pass DC at unit gain.
    auto dispersed = settled_stage();
    dispersed.update_block (0.5f, 200.0f, 32);
    EXPECT_GT (dispersed.get_dispersion_mix().getTargetValue(), 0.0f);
    float out = 0.0f;
    // One second of constant input lets both the mix ramp and the all-passes settle. The result is
    // 0.4 whatever the mix, so this checks that the two paths add up, not how strong the
    // dispersion is.
    for (int i = 0; i < 48000; ++i)
        out = dispersed.tick (0.4f, 0.0f);
    EXPECT_NEAR (out, 0.4f, 1e-3f);
}

TEST (Syntify5, SkippedTicksLeaveTheStateAsTicksDo)
{
    // Blocks of 32 with the controls moving; dispersion goes on and then off
    // again, so that its mix ramps both ways.
    struct Case { const char* name; float shape; float warp; float dispersion_on; float dispersion_off; };
    const Case cases[] = { { "settled", 0.0f, 0.0f, 0.0f, 0.0f },
                           { "shape and warp", 0.8f, 0.6f, 0.0f, 0.0f },
                           { "dispersion", 0.3f, 0.0f, 0.7f, 0.0f },
                           { "all", 1.0f, 1.0f, 0.4f, 0.1f } };
    for (const auto& c : cases)
    {
        auto ticking = settled_stage();
        auto skipping = settled_stage();
        for (int block = 0; block < 80; ++block)
        {
            // The controls change at different blocks, shape at 10, dispersion at 20 and 50, warp
            // at 30 and the oscillator at 40, so that ramps start while others are moving or at
            // rest.
            const float d = block < 20 ? 0.0f : block < 50 ? c.dispersion_on : c.dispersion_off;
            for (auto* stage : { &ticking, &skipping })
            {
                stage->update_block (d, 330.0f, 32);
                stage->oscillator.set_frequency (block < 40 ? 97.0f : 0.0f, 32);
                stage->set_shape (block < 10 ? 0.0f : c.shape);
                stage->set_warp (block < 30 ? 0.0f : c.warp);
            }
            for (int i = 0; i < 32; ++i)
                ticking.tick (0.1f, 0.0f);
            skipping.skip_ticks (32);
            // Equality is exact: a skip has to round as 32 single steps do, or a stage that was
            // skipped would drift from one that was ticked.
            ASSERT_EQ (ticking.oscillator.phase, skipping.oscillator.phase) << c.name << " block " << block;
            ASSERT_EQ (ticking.get_warp().getCurrentValue(), skipping.get_warp().getCurrentValue()) << c.name;
            ASSERT_EQ (ticking.get_shaper().slope_low.getCurrentValue(),
                       skipping.get_shaper().slope_low.getCurrentValue()) << c.name;
            ASSERT_EQ (ticking.get_shaper().slope_high.getCurrentValue(),
                       skipping.get_shaper().slope_high.getCurrentValue()) << c.name;
            ASSERT_EQ (ticking.get_dispersion_mix().getCurrentValue(),
                       skipping.get_dispersion_mix().getCurrentValue()) << c.name << " block " << block;
        }
    }
}

TEST (Syntify5, BlocksGiveTheValuesOfTicks)
{
    // The oscillator's phase still or moving, the shaper's slopes and the
    // warp at rest or ramping, lengths with and without a tail of fewer
    // than four.
    struct Case { const char* name; float hz; float shape; float warp; int length; };
    // Lengths 30, 13 and 29 leave tails of 2, 1 and 1 samples after the groups of four. Dispersion
    // stays at 0 in this test.
    const Case cases[] = { { "settled", 0.0f, 0.0f, 0.0f, 32 },    { "moving phase", 97.0f, 0.0f, 0.0f, 32 },
                           { "shape", 0.0f, 0.7f, 0.0f, 30 },      { "shape and phase", 61.0f, 0.4f, 0.0f, 13 },
                           { "warp", 0.0f, 0.0f, 0.6f, 32 },       { "all", 97.0f, 0.9f, 0.8f, 29 } };
    for (const auto& c : cases)
    {
        auto ticking = settled_stage();
        auto blocking = settled_stage();
        for (int block = 0; block < 120; ++block)
        {
            for (auto* stage : { &ticking, &blocking })
            {
                stage->update_block (0.0f, 330.0f, c.length);
                stage->oscillator.set_frequency (block < 60 ? c.hz : 0.0f, c.length);
                stage->set_shape (block < 10 ? 0.0f : c.shape);
                stage->set_warp (block < 30 ? 0.0f : c.warp);
            }
            float in[Syntify5::max_block], add[Syntify5::max_block], out[Syntify5::max_block];
            for (int i = 0; i < c.length; ++i)
            {
                // The input starts at -0.4 and climbs through many cycles, so both negative phases
                // and phases above 1 have to wrap the same way in either path.
                in[i] = 0.013f * (float) (block * c.length + i) - 0.4f;
                add[i] = 0.1f * (float) (i % 3);
            }
            blocking.tick_block (in, add, out, c.length);
            for (int i = 0; i < c.length; ++i)
                ASSERT_EQ (out[i], ticking.tick (in[i], add[i])) << c.name << " block " << block << " at " << i;
            ASSERT_EQ (ticking.oscillator.phase, blocking.oscillator.phase) << c.name << " block " << block;
        }
    }
}

TEST (IirSection, ButterworthDesignsHaveUnitPassbandAndHalfPowerAtCutoff)
{
    struct Case { int kind; double cutoff, probe, gain; };
    // kind 0 low-pass, 1 high-pass, 2 all-pass.
    const Case cases[] = { { 0, 3000.0, 50.0, 1.0 },   { 0, 3000.0, 3000.0, std::sqrt (0.5) },
                           { 1, 5000.0, 20000.0, 1.0 }, { 1, 5000.0, 5000.0, std::sqrt (0.5) },
                           { 2, 400.0, 1000.0, 1.0 },   { 2, 400.0, 100.0, 1.0 } };
    for (const auto& c : cases)
    {
        IirSection s;
        if (c.kind == 0)
            s.set_low_pass (rate, c.cutoff, std::sqrt (0.5));
        else if (c.kind == 1)
            s.set_high_pass (rate, c.cutoff, std::sqrt (0.5));
        else
            s.set_all_pass (rate, c.cutoff, 0.2);
        double energy_in = 0.0, energy_out = 0.0;
        for (int i = 0; i < 96000; ++i)
        {
            const double x = std::sin (6.283185307179586 * c.probe * i / rate);
            const double y = s.process ((float) x);
            // The first second lets the filter's transient die away. The next one holds whole
            // cycles of each probe frequency, so the root of the energy ratio is the steady gain.
            if (i >= 48000)
            {
                energy_in += x * x;
                energy_out += y * y;
            }
        }
        EXPECT_NEAR (std::sqrt (energy_out / energy_in), c.gain, 5e-3) << c.kind << " at " << c.probe;
    }
}

} // namespace
} // namespace vlmk
