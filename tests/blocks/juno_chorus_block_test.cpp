/*
 * Plays a chorus block through the oscillator, filter and effects strips and checks its
 * parameters, its sound and its memory behaviour. Each test builds a strip rig, inserts the block,
 * starts a note and runs sub-blocks whose output is gathered in vectors. Guarded runs feed the
 * allocation and free counters that the tests read afterwards. The rig's running sample position
 * lets the output be compared with the input function at the same index.
 */
#include "fx_strip_rig.h"

#include "blocks/juno_chorus_block.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

using test::FxStripRig;

TEST (Juno60ChorusBlock, ParametersAndCatalogueEntries)
{
    for (const char* strip_id : { "osc1", "fil", "fx1" })
    {
        FxStripRig strip (strip_id);
        for (const char* iid : { "J60Chorus_1", "J60Chorus_2" })
        {
            // The block is looked up without being inserted, so both instances must already exist
            // in each strip's catalogue.
            auto block = std::dynamic_pointer_cast<Juno60ChorusBlock> (strip.chain->find_block (iid));
            ASSERT_NE (block, nullptr) << strip_id << " " << iid;
            EXPECT_EQ (block->get_widget_type(), "Juno60ChorusWidget");
            EXPECT_EQ (block->get_fx_seconds(), 0.0);
        }
        auto wet = strip.param ("J60Chorus_1", "Wet");
        auto mode = strip.param ("J60Chorus_1", "Mode");
        ASSERT_NE (wet, nullptr);
        ASSERT_NE (mode, nullptr);
        EXPECT_FLOAT_EQ (wet->get_value(), 0.44f) << strip_id;
        EXPECT_EQ (mode->get_int_value(), 0);
        // Both ends of the normalised range must reach exactly 0 and 1, whatever curve lies
        // between them and the 0.44 default.
        wet->set_value01 (0.0f);
        EXPECT_FLOAT_EQ (wet->get_value(), 0.0f);
        wet->set_value01 (1.0f);
        EXPECT_FLOAT_EQ (wet->get_value(), 1.0f);
    }
    const auto defs = Juno60ChorusBlock::make_param_defs();
    ASSERT_EQ (defs.size(), 2);
    EXPECT_EQ (defs[0].help, "Set the amount of the effect. The center position corresponds to the original Juno-60 chorus.");
    EXPECT_EQ (defs[1].choices, (juce::StringArray { "MODE I", "MODE II", "MODE I+II" }));
    EXPECT_FALSE (defs[1].is_automatable);
    EXPECT_TRUE (defs[1].help.isEmpty());
}

// In every strip it can sit in the block renders, follows Mode, passes the
// input bit-exact at Wet 0 and neither allocates nor frees on the audio
// thread, note starts included.
TEST (Juno60ChorusBlock, RendersInEveryStripWithoutAllocating)
{
    for (const char* strip_id : { "osc1", "fil", "fx1" })
    {
        FxStripRig strip (strip_id);
        auto block = std::dynamic_pointer_cast<Juno60ChorusBlock> (strip.insert ("J60Chorus_1"));
        ASSERT_NE (block, nullptr);
        strip.start();
        std::vector<float> left, right;
        strip.guarded_run (40, left, right);   // fades in
        // Mode starts at 0, so beginning with 1 makes each of the three settings a real change
        // that the engine has to pick up.
        for (int mode : { 1, 2, 0 })
        {
            strip.set ("J60Chorus_1", "Mode", (float) mode);
            strip.guarded_run (20, left, right);
            EXPECT_EQ (block->get_engine().get_mode(), mode) << strip_id;
        }
        strip.start();
        strip.guarded_run (20, left, right);
        // Read after the second note start, so the totals cover fading in, the mode changes and
        // restarting a note that is already running.
        EXPECT_EQ (strip.allocations, 0u) << strip_id;
        EXPECT_EQ (strip.frees, 0u) << strip_id;
        for (std::size_t k = 0; k < left.size(); ++k)
            ASSERT_TRUE (std::isfinite (left[k]) && std::isfinite (right[k])) << k;
        // Taken before the run, because running moves the position on. Output sample k then
        // belongs to input sample start + k.
        const int start = strip.samples;
        std::vector<float> wet_left, wet_right;
        strip.run (4, wet_left, wet_right);
        // A block that merely passed its input would sum to zero here. Wet is still at its
        // default, so the sum must show an audible share of the effect.
        double difference = 0.0;
        for (int k = 0; k < 4 * FxStripRig::sub; ++k)
            difference += std::abs (wet_left[(size_t) k] - strip.input_left (start + k));
        EXPECT_GT (difference, 1e-3) << strip_id;

        strip.set ("J60Chorus_1", "Wet", 0.0f);
        std::vector<float> l, r;
        strip.run (80, l, r);   // the 20 ms ramp down
        // Minus one means no sample differed from the input; the ramp has to be over before this
        // exact comparison can hold.
        EXPECT_EQ (strip.first_change_of_input (10), -1) << strip_id;
    }
}

// Every note starts with empty delay lines: the wet path stays silent for
// the shortest tap delay.
TEST (Juno60ChorusBlock, NoteStartEmptiesTheDelayLines)
{
    FxStripRig strip ("osc1");
    auto block = strip.insert ("J60Chorus_1");
    strip.set ("J60Chorus_1", "Wet", 1.0f);
    strip.start();
    std::vector<float> l, r;
    // Fills the delay lines with signal, so there is something left over for the next note start
    // to clear.
    strip.run (100, l, r);
    // With both inputs silent from here on, anything heard after the second start could only be
    // left over from the first note. The zeros are compared exactly, so even a faint remainder
    // fails.
    strip.input_left = strip.input_right = [] (int) { return 0.0f; };
    strip.start();
    std::vector<float> after_left, after_right;
    strip.run (2, after_left, after_right);
    for (std::size_t k = 0; k < after_left.size(); ++k)
        ASSERT_TRUE (after_left[k] == 0.0f && after_right[k] == 0.0f) << k;
}

// The lines are sized when the chain's rate is set (message thread); the
// audio thread's reset and note start only clear them.
TEST (Juno60ChorusBlock, LinesAreSizedWhenTheRateIsSetNotOnTheAudioThread)
{
    for (double rate : { 44100.0, 96000.0, 192000.0 })
    {
        FxStripRig strip ("fil", rate);
        auto block = std::dynamic_pointer_cast<Juno60ChorusBlock> (strip.chain->find_block ("J60Chorus_2"));
        ASSERT_NE (block, nullptr);
        EXPECT_EQ (block->get_engine().get_sample_rate(), rate);
        // The line must hold at least 6 ms plus ten samples: at 44100 that is 264 + 10 = 274. The
        // size is read before the block is inserted, so setting the rate alone must have made the
        // line.
        EXPECT_GE (block->get_engine().get_line_size(), (int) (0.006 * rate) + 10);
        const int size = block->get_engine().get_line_size();
        strip.insert ("J60Chorus_2");
        strip.start();
        std::vector<float> l, r;
        strip.guarded_run (30, l, r);
        EXPECT_EQ (strip.allocations, 0u);
        EXPECT_EQ (strip.frees, 0u);
        // The same size after insertion, note start and rendering shows that none of them resized
        // the line.
        EXPECT_EQ (block->get_engine().get_line_size(), size);
    }
}

} // namespace
} // namespace vlmk
