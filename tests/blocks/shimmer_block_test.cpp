/*
 * Tests the shimmer effect block inside an effects strip: its parameter table, the path from the
 * Dark knob to the engine's filter, the life of the engine, and the sound that comes out. Each
 * test builds its own strip rig, so no state passes from one to the next. Where the engine is
 * looked at, the block is first cast to FxShimmerBlock, through which it is reached. The engine
 * comes with insertion and goes with removal, so a test must insert the block before it reads the
 * cutoff or the response.
 */
#include "fx_strip_rig.h"

#include "../dsp/effects/tone_level.h"
#include "blocks/shimmer_block.h"

#include <gtest/gtest.h>


namespace vlmk {
namespace {

using test::FxStripRig;

TEST (ShimmerBlock, ParametersAndCatalogueEntry)
{
    struct Range { float min, max, centre, default01; };
    // Rows stand in the order of the parameter list below, because the callback picks them by
    // index. The centre sets the skew: for Drunk, 0.08 / 0.97 must land on 0.5, so the default
    // position 0.25 gives 0.02 + 0.97 * 0.25^3.6, about 0.0266, the plain default in that list.
    const Range ranges[] {
        { 0.0f, 1.0f, 0.5f, 0.5f },
        { -12.0f, 12.0f, 0.0f, 0.5f },
        { 0.0f, 19900.0f, 19000.0f, 0.0f },
        { 0.02f, 0.99f, 0.1f, 0.25f },
        { 0.0f, 1.0f, 0.5f, 0.5f },
    };
    test::expect_generic_fx_block (
        "ShimmerFx",
        {
            { "Size", "SIZE", 0.5f, "The size of the SHIMMER effect." },
            { "Shift", "SHIFT", 0.0f, "The amount of pitch-shifting applied in the feedback loop." },
            { "Dark", "DARK", 0.0f, "Darkens the SHIMMER effect by muting higher frequencies in the internal feedback loop." },
            { "Drunk", "DRUNK", 0.0266f, "Higher values lead to detuned sound." },
            { "Wet", "WET", 0.5f, "The dry/wet of the SHIMMER effect." },
        },
        1e-4f,
        [&] (const ParamDef& def, int i)
        {
            const auto& r = ranges[i];
            EXPECT_EQ (def.name, def.id);
            EXPECT_EQ (def.min, r.min) << def.id;
            EXPECT_EQ (def.max, r.max) << def.id;
            EXPECT_EQ (def.centre, r.centre) << def.id;
            EXPECT_EQ (def.default01, r.default01) << def.id;
            EXPECT_EQ (def.is_bipolar, i == 1) << def.id;
            // Shift, at index 1, is the one parameter that runs both ways around zero and shows a
            // fixed decimal.
            EXPECT_EQ (def.decimals, i == 1 ? 1 : -1) << def.id;
        });
    FxStripRig strip ("fx1");
    // The catalogue entry.
    auto shimmer = strip.chain->find_block ("ShimmerFx_1");
    EXPECT_EQ (shimmer->type_id, "ShimmerFx");
    EXPECT_EQ (shimmer->display_name, "SHIMMER");
    EXPECT_EQ (shimmer->short_name, "Shimmer");
    EXPECT_EQ (shimmer->description, "A galactic shimmer effect.");
}

// The Dark knob's mapping onto the loop cutoff (20000 - Dark), through the
// range's skew.
TEST (ShimmerBlock, DarkSetsTheLoopCutoff)
{
    struct Case { float dark01; float cutoff; };
    // The centre of 19000 in a range up to 19900 gives an exponent of about 0.0668. Position 0.01
    // is then 19900 * 0.01^0.0668, about 14632, and the cutoff 20000 - 14632 = 5368. The top
    // position leaves 100 Hz, so the filter never closes fully.
    const Case cases[] { { 0.0f, 20000.0f }, { 0.01f, 5368.0f }, { 0.1f, 2936.0f }, { 0.25f, 1859.0f },
                         { 0.5f, 1000.0f }, { 0.75f, 479.0f }, { 1.0f, 100.0f } };
    FxStripRig strip ("fx1");
    auto block = std::dynamic_pointer_cast<FxShimmerBlock> (strip.insert ("ShimmerFx_1"));
    ASSERT_NE (block, nullptr);
    for (const auto& c : cases)
    {
        strip.param ("ShimmerFx_1", "Dark")->set_value01 (c.dark01);
        std::vector<float> l, r;
        // One sub-block carries the new knob value to the engine before the cutoff is read.
        strip.run (1, l, r);
        EXPECT_NEAR (block->get_engine()->cutoff, c.cutoff, 1.0f) << c.dark01;
        EXPECT_EQ (block->get_engine()->get_lowpass_cutoff(), block->get_engine()->cutoff);
    }
}

// The engine exists only while the block is in the sequence; a released
// one waits in the release pool. Its response is in place before audio runs.
TEST (ShimmerBlock, EngineLivesOnlyWhileInserted)
{
    FxStripRig strip ("fx1");
    auto block = std::dynamic_pointer_cast<FxShimmerBlock> (strip.chain->find_block ("ShimmerFx_1"));
    ASSERT_NE (block, nullptr);
    test::expect_no_engine_before_insertion (*block);

    // Inserted straight through the chain, with no run before the checks, so what they find was
    // set up by the insertion itself.
    strip.chain->insert_block ("ShimmerFx_1", 0);
    ASSERT_NE (block->get_holder(), nullptr);
    EXPECT_EQ (block->get_holder()->get_sample_rate(), 48000.0);
    ASSERT_NE (block->get_engine(), nullptr);
    EXPECT_EQ (&block->get_holder()->get_engine(), block->get_engine());
    // The response is 41531 samples long at 44100 Hz and is stretched to the strip's rate: about
    // 45203.8 at 48000 Hz. The tolerance of 1 leaves the rounding open.
    EXPECT_NEAR ((double) block->get_engine()->get_conv().get_response().size(), 41531.0 * 48000.0 / 44100.0, 1.0);

    test::expect_engine_released_on_removal (strip, *block);
    EXPECT_EQ (block->get_engine(), nullptr);

    // A block that has lost its engine must get one again when it returns to the strip.
    strip.insert ("ShimmerFx_1");
    EXPECT_NE (block->get_engine(), nullptr);
}

TEST (ShimmerBlock, RendersAtEveryRateWithoutAllocatingAndPassesTheInputAtWetZero)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        FxStripRig strip ("fx1", rate);
        auto block = strip.insert ("ShimmerFx_1");
        ASSERT_NE (block, nullptr);
        strip.set ("ShimmerFx_1", "Size", 1.0f);
        strip.set ("ShimmerFx_1", "Shift", 12.0f);
        strip.set ("ShimmerFx_1", "Wet", 1.0f);
        std::vector<float> left, right;
        const int blocks = (int) (0.5 * rate) / FxStripRig::sub;
        strip.guarded_run (blocks, left, right);
        // Switching off and on again is run under the guard too, so the fades and any state change
        // at the switch are held to the same rule of no allocation.
        strip.set ("ShimmerFx_1", "IsOn", 0.0f);
        strip.guarded_run (50, left, right);
        strip.set ("ShimmerFx_1", "IsOn", 1.0f);
        strip.guarded_run (50, left, right);
        EXPECT_EQ (strip.allocations, 0u) << rate;
        EXPECT_EQ (strip.frees, 0u) << rate;
        double difference = 0.0;
        for (std::size_t k = 0; k < left.size(); ++k)
        {
            ASSERT_TRUE (std::isfinite (left[k]) && std::isfinite (right[k])) << rate << " " << k;
            ASSERT_LE (std::abs (left[k]), 40.0f) << rate << " " << k;
            // The recording starts one sub-block into the input signal, hence the offset that
            // lines up sample k with its own input. The sum only has to show that the fully wet
            // output is not the input passed through.
            difference += std::abs (left[k] - strip.input_left ((int) k + FxStripRig::sub));
        }
        EXPECT_GT (difference, 1.0) << rate;

        // 0.125 in, 8 out: exact in binary floating point.
        strip.expect_dry_when_wet_off ("ShimmerFx_1");
    }
}

// Shift 12 through the whole block: the wet tail of a sine sits an octave up.
TEST (ShimmerBlock, ShiftTwelveRaisesTheTailAnOctave)
{
    FxStripRig strip ("fx1");
    strip.input_left = strip.input_right = [] (int k) { return (float) (0.3 * std::sin (2.0 * M_PI * 440.0 * k / 48000.0)); };
    ASSERT_NE (strip.insert ("ShimmerFx_1"), nullptr);
    strip.set ("ShimmerFx_1", "Shift", 12.0f);
    strip.set ("ShimmerFx_1", "Size", 0.0f);
    strip.set ("ShimmerFx_1", "Wet", 1.0f);
    std::vector<float> left, right;
    strip.run (3000, left, right);   // 2 s
    const double octave = test::tone_level (left, 48000, 48000, 880.0, 48000.0);
    EXPECT_GT (octave, 0.01);
    // The input keeps sounding at 440 Hz throughout, so a level at 880 Hz alone would not prove
    // the shift; the octave must also outweigh the original pitch by four to one.
    EXPECT_GT (octave, 4.0 * test::tone_level (left, 48000, 48000, 440.0, 48000.0));
}

} // namespace
} // namespace vlmk
