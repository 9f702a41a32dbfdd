/*
 * Checks a modulation source that turns a voice's note number into note / 127, shaped by a linear
 * curve. Each test adds a source through the test synth, starts notes on chosen voices and reads
 * values back per voice, for the whole synth or for display. The value is fixed when a note
 * starts, so later curve edits reach new notes only, and in mono mode the mono voice answers for
 * the others.
 */
#include "modulation/mod_src_keytrack.h"

#include "allocation_guard.h"
#include "mod_src_test_synth.h"
#include "modulation/linear_curve.h"
#include "core/ids.h"

#include <gtest/gtest.h>

namespace {

using namespace vlmk;

const juce::Identifier LINEAR_CURVE ("LINEAR_CURVE");

class ModSrcKeytrackTest : public ::testing::Test
{
protected:
    std::shared_ptr<ModSrcKeytrack> make (juce::ValueTree tree)
    {
        auto src = std::dynamic_pointer_cast<ModSrcKeytrack> (t.add (tree));
        EXPECT_NE (src, nullptr);
        return src;
    }

    void start (IModSrc& src, int voice, int note)
    {
        // The voice must carry its note before note_started runs, because the value is worked out
        // there and not at read time.
        t.play (voice, note);
        src.note_started (&t.voice (voice));
    }

    test::ModSrcTestSynth t;
    // Declared after t, whose registry builds it, since members are initialised in declaration
    // order.
    juce::ValueTree tree = t.registry.create_default_tree ("KEYTRACK");
};

TEST_F (ModSrcKeytrackTest, DefaultCurveIsNoteOver127)
{
    auto src = make (tree);
    EXPECT_EQ (src->get_type_name(), "KEYTRACK");
    EXPECT_FALSE (src->is_bipolar());
    EXPECT_EQ (src->get_src_index(), 1);
    EXPECT_EQ (static_cast<int> (tree.getProperty (MOD_SRC_INDEX)), 1);
    EXPECT_EQ (src->get_name(), get_object_id (tree));

    EXPECT_EQ (src->get_value (&t.voice (0)), 0.0f);   // no note yet

    struct Case { int note; float expected; };
    for (const auto& c : { Case { 0, 0.0f }, Case { 60, 60.0f / 127.0f }, Case { 127, 1.0f }, Case { 1, 1.0f / 127.0f } })
    {
        start (*src, 2, c.note);
        EXPECT_NEAR (src->get_value (&t.voice (2)), c.expected, 1e-6f) << c.note;
    }
    EXPECT_NEAR (60.0f / 127.0f, 0.4724f, 1e-4f);
}

TEST_F (ModSrcKeytrackTest, FallingCurveInvertsTheKeyboard)
{
    // The line runs from (0, 1) to (1, 0), so note 127 gives 0 and note 0 gives 1.
    tree.setProperty (LINEAR_CURVE, test::curve_var ({ 0.0f, 1.0f, 1.0f, 0.0f }), nullptr);
    auto src = make (tree);
    start (*src, 0, 127);
    start (*src, 1, 0);
    EXPECT_NEAR (src->get_value (&t.voice (0)), 0.0f, 1e-6f);
    EXPECT_NEAR (src->get_value (&t.voice (1)), 1.0f, 1e-6f);
}

TEST_F (ModSrcKeytrackTest, HeldNotesKeepTheirValueWhenTheCurveChanges)
{
    auto src = make (tree);
    start (*src, 0, 100);
    tree.setProperty (LINEAR_CURVE, test::curve_var ({ 0.0f, 1.0f, 1.0f, 0.0f }), nullptr);
    EXPECT_NEAR (src->get_value (&t.voice (0)), 100.0f / 127.0f, 1e-6f);
    src->voice_ended (&t.voice (0));   // leaves the value
    EXPECT_NEAR (src->get_stored_value (0), 100.0f / 127.0f, 1e-6f);
    // Only a new start sees the falling curve: 1 - 100/127 = 27/127.
    start (*src, 1, 100);
    EXPECT_NEAR (src->get_value (&t.voice (1)), 27.0f / 127.0f, 1e-6f);
}

TEST_F (ModSrcKeytrackTest, MonoValueIsTheLargestOrTheMonoVoice)
{
    auto src = make (tree);
    EXPECT_EQ (src->get_mono_value(), 0.0f);
    start (*src, 0, 36);
    start (*src, 3, 84);
    EXPECT_NEAR (src->get_mono_value(), 84.0f / 127.0f, 1e-6f);
    EXPECT_NEAR (src->get_display_value(), 84.0f / 127.0f, 1e-6f);
    EXPECT_NEAR (src->get_value (nullptr), 84.0f / 127.0f, 1e-6f);

    t.synth.mono = true;
    t.synth.mono_voice = 0;
    // Voice 3 holds 84/127, yet the read gives voice 0's 36/127.
    EXPECT_NEAR (src->get_value (&t.voice (3)), 36.0f / 127.0f, 1e-6f);
    EXPECT_NEAR (src->get_mono_value(), 36.0f / 127.0f, 1e-6f);
    // Mono mode with no mono voice gives 84/127 again, not 0.
    t.synth.mono_voice = -1;
    EXPECT_NEAR (src->get_value (&t.voice (3)), 84.0f / 127.0f, 1e-6f);
    t.synth.mono = false;
    t.synth.mono_voice = 0;   // ignored outside mono mode
    EXPECT_NEAR (src->get_value (&t.voice (3)), 84.0f / 127.0f, 1e-6f);
}

TEST_F (ModSrcKeytrackTest, NoteStartAllocatesNothing)
{
    auto src = make (tree);
    t.play (4, 64);
    src->note_started (&t.voice (4));   // first refresh of the curve

    // Armed after the first start, which refreshes the curve; a repeated start and the reads must
    // then leave the heap alone.
    test::AllocationGuard guard;
    src->note_started (&t.voice (4));
    const float v = src->get_value (&t.voice (4)) + src->get_mono_value();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
    EXPECT_NEAR (v, 2.0f * 64.0f / 127.0f, 1e-6f);
}

} // namespace
