/*
 * Tests the CLOUDS effect block: its parameters, the lifetime of its engine and the sound it
 * renders. The block itself stays in the chain's catalogue, while its engine is made on insertion
 * and given up on removal. FxStripRig supplies the strip, the input signal and the guarded runs
 * that count allocations.
 */
#include "fx_strip_rig.h"

#include "blocks/clouds_block.h"
#include "dsp/effects/random_tables.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

using test::FxStripRig;

TEST (CloudsBlock, ParametersAndCatalogueEntry)
{
    test::expect_generic_fx_block ("CloudsFx",
                                   {
                                       { "Size", "SIZE", 0.7f, "The size of the CLOUDS effect. High values lead to long tails." },
                                       { "Space", "SPACE", 0.3f, "The spaciness of the CLOUDS." },
                                       { "Early", "EARLY", 0.5f, "The amount of early reflections of the CLOUDS effect." },
                                       { "Lush", "LUSH", 0.5f, "The lushness of the CLOUDS effect." },
                                       { "Wet", "WET", 0.5f, "The dry/wet of the CLOUDS effect." },
                                   },
                                   1e-6f);
}

// The engine (tens of MB) exists only while the block is in the sequence;
// a released one waits in the release pool.
TEST (CloudsBlock, EngineLivesOnlyWhileInserted)
{
    FxStripRig strip ("fx1");
    // find_block returns the block before it is inserted, so its state without an engine can be
    // checked first.
    auto block = std::dynamic_pointer_cast<FxCloudsBlock> (strip.chain->find_block ("CloudsFx_1"));
    ASSERT_NE (block, nullptr);
    test::expect_no_engine_before_insertion (*block);

    strip.insert ("CloudsFx_1");
    ASSERT_NE (block->get_holder(), nullptr);
    EXPECT_EQ (block->get_holder()->get_sample_rate(), 48000.0);
    auto* engine = block->get_engine();
    ASSERT_NE (engine, nullptr);
    // The defaults reach the engine: 7.54 s, 258 ms, 6 stages, early 0.0909.
    const auto& left = engine->get_controller().left();
    EXPECT_NEAR (left.get_param (9), 7.54, 0.01);
    EXPECT_EQ (left.get_param (8), 258.0);
    EXPECT_EQ (left.get_active_stages(), 6);
    EXPECT_NEAR (left.get_param (26), 0.0909, 0.0005);

    test::expect_engine_released_on_removal (strip, *block);

    // The same block object must get a holder again after its first one was released.
    strip.insert ("CloudsFx_1");
    EXPECT_NE (block->get_holder(), nullptr);
}

TEST (CloudsBlock, RendersAtEveryRateWithoutAllocatingAndPassesTheInputAtWetZero)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        FxStripRig strip ("fx1", rate);
        ASSERT_NE (strip.insert ("CloudsFx_1"), nullptr);
        // Size and Lush go to the top of their range and Space to the bottom, so the engine runs
        // at extreme settings.
        strip.set ("CloudsFx_1", "Size", 1.0f);
        strip.set ("CloudsFx_1", "Space", 0.0f);
        strip.set ("CloudsFx_1", "Lush", 1.0f);
        std::vector<float> left, right;
        strip.guarded_run (300, left, right);
        // Switching off and on again happens between guarded runs, and the count below must still
        // be zero after all three.
        strip.set ("CloudsFx_1", "IsOn", 0.0f);
        strip.guarded_run (50, left, right);
        strip.set ("CloudsFx_1", "IsOn", 1.0f);
        strip.guarded_run (50, left, right);
        EXPECT_EQ (strip.allocations, 0u) << rate;
        double difference = 0.0;
        for (std::size_t k = 0; k < left.size(); ++k)
        {
            ASSERT_TRUE (std::isfinite (left[k]) && std::isfinite (right[k])) << rate << " " << k;
            // The summed distance from the input must exceed 1, which a block that merely passed
            // its input through would not reach.
            difference += std::abs (left[k] - strip.input_left ((int) k + FxStripRig::sub));
        }
        EXPECT_GT (difference, 1.0) << rate;

        strip.expect_dry_when_wet_off ("CloudsFx_1");
    }
}

} // namespace
} // namespace vlmk
