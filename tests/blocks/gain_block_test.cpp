/*
 * Runs a gain block inside a real effects chain and compares its output with closed formulas, then
 * checks how parameter values are saved and restored. The fixture owns the rig, strip, chain and
 * one stereo buffer; a test sets parameters by leaf name, calls run and reads the result from that
 * same buffer. Later tests use no fixture: one reads static parameter tables, the other follows a
 * phase offset block as it joins a chain and is attached to modulation sources.
 */
#include "block_rig.h"
#include "../state/log_capture.h"
#include "../modulation/mod_src_test_rig.h"

#include "blocks/gain_block.h"
#include "blocks/phaser_offset_block.h"
#include "blocks/transpose_block.h"
#include "core/audio_thread.h"
#include "modulation/mod_src.h"
#include "modulation/mod_src_cfo.h"
#include "core/ids.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vlmk {
namespace {

constexpr int sub = 32;

class GainBlockTest : public ::testing::Test
{
protected:
    GainBlockTest()
    {
        // The strip is switched on and the rate set before the block goes in. Resetting the four
        // leaves gives each test the same start whatever the rig holds.
        rig.set01 ("fx1_on", 1.0f);
        chain->set_sample_rate (48000.0);
        chain->insert_block ("GainBlock_1", 0);
        for (const char* leaf : { "Gain", "Pan", "Wide", "IsOn" })
            rig.param (juce::String ("fx1_GainBlock_1_") + leaf)->reset_to_default();
    }

    // Takes the value in the parameter's own unit, so -6 for Gain means -6 dB, not a 0 to 1
    // position.
    void set (const char* leaf, float plain) { rig.param (juce::String ("fx1_GainBlock_1_") + leaf)->set_value (plain); }

    // Feeds a constant level, so any change from sample to sample in the output comes from the
    // block. The scope object lives until the method returns and covers both the note start and
    // the processing.
    void run (float l, float r, bool note_start)
    {
        const AudioThread::Scope audio;
        if (note_start)
            chain->note_started (440.0f);
        for (int i = 0; i < sub; ++i)
        {
            buffer.left[i] = l;
            buffer.right[i] = r;
        }
        chain->process (buffer, sub, 1.0f);
    }

    // Declaration order matters: the strip is built from the rig's lock and undo, and the chain
    // from the strip and the rig. Members are destroyed in reverse, so the chain member goes
    // first.
    test::BlockRig rig;
    BlockStripState strip { "fx1", rig.lock, &rig.undo, nullptr };
    std::shared_ptr<BlockChain> chain = test::block_defs().get_fx_def()->make_chain (&strip, &rig.voices[1], &rig);
    StereoBuffer buffer { sub };
};

TEST_F (GainBlockTest, GainPanAndWidthAgainstClosedForms)
{
    const double l = 0.3, r = -0.2;
    const double g6 = std::pow (10.0, 6.0 / 20.0);
    struct Case { float db, pan, wide; double left, right; };
    // Worked with l = 0.3 and r = -0.2: width 0 gives 0.1 on both sides, and width 2 gives 1.1 / 3
    // = 0.367 left and -0.9 / 3 = -0.3 right. Pan only lowers the side it moves away from: 0.5
    // halves the left and leaves the right as it was.
    const Case cases[] = {
        { 0.0f, 0.0f, 1.0f, l, r },                                     // defaults pass the signal
        { 0.0f, 0.0f, 0.0f, l + r, l + r },                             // the sum, not halved
        { 0.0f, 0.0f, 2.0f, (3 * l - r) / 3, (3 * r - l) / 3 },
        { 0.0f, 1.0f, 1.0f, 0.0, r },                                   // never above unity
        { 0.0f, -1.0f, 1.0f, l, 0.0 },
        { 0.0f, 0.5f, 1.0f, 0.5 * l, r },
        { 6.0f, 0.0f, 1.0f, g6 * l, g6 * r },
        { -100.0f, 0.0f, 1.0f, 0.0, 0.0 },
        { -120.0f, 0.0f, 1.0f, 0.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        set ("Gain", c.db);
        set ("Pan", c.pan);
        set ("Wide", c.wide);
        // The cases share one chain and are checked from sample 0 on, so no glide from the
        // previous case's settings may remain in the output.
        chain->find_block ("GainBlock_1")->arm_all_param_ramps();
        run ((float) l, (float) r, true);
        for (int i = 0; i < sub; i += 7)
        {
            EXPECT_NEAR (buffer.left[i], c.left, 2e-6) << c.db << " " << c.pan << " " << c.wide;
            EXPECT_NEAR (buffer.right[i], c.right, 2e-6) << c.db << " " << c.pan << " " << c.wide;
        }
        // Converting -100 dB by formula gives a gain of 0.00001 and a left sample of 0.000003. The
        // exact comparison demands true zero instead, so the bottom of the range is a mute.
        if (c.db <= -100.0f)
        {
            EXPECT_EQ (buffer.left[0], 0.0f);
        }
    }
}

TEST_F (GainBlockTest, GainRampsOverFiveMilliseconds)
{
    // Settles the block at unity first, so that the ramp below has a known starting gain of 1.
    run (0.5f, 0.5f, true);
    ASSERT_FLOAT_EQ (buffer.left[0], 0.5f);
    set ("Gain", -6.0f);
    const double target = std::pow (10.0, -6.0 / 20.0);
    // 0.005f is stored slightly below 0.005, so its product with 48000 falls just short of 240 and
    // the expected count is 239.
    const int steps = ramp_steps (0.005f, 48000.0);   // 239
    ASSERT_EQ (steps, 239);
    std::vector<float> out;
    // Eight sub-blocks give 256 samples, enough to see the whole ramp of 239 steps and some of the
    // settled level after it. No note is started here, so the change of Gain alone drives the ramp
    // across sub-block borders.
    for (int b = 0; b < 8; ++b)
    {
        run (0.5f, 0.5f, false);
        for (int i = 0; i < sub; ++i)
            out.push_back (buffer.left[i]);
    }
    // k counts from 1 because the first sample has already moved by one step: its gain is 1 -
    // 0.4988 / 239 = 0.9979, so 0.5 comes out as about 0.49896.
    for (int k = 1; k <= (int) out.size(); ++k)
    {
        const double g = k >= steps ? target : 1.0 + (target - 1.0) * k / steps;
        ASSERT_NEAR (out[(size_t) k - 1], 0.5 * g, 1e-5) << k;
    }
}

TEST_F (GainBlockTest, NamedParamsRoundTrip)
{
    auto block = chain->find_block ("GainBlock_1");
    set ("Gain", -12.0f);
    set ("Wide", 1.5f);
    const auto values = block->get_named_params();
    // Three values come back though the fixture addresses four leaves, so the set is not simply
    // everything with this block's prefix.
    ASSERT_EQ (values.size(), 3);
    EXPECT_NEAR ((double) values["Gain"], -12.0, 1e-3);
    EXPECT_NEAR ((double) values["Wide"], 1.5, 1e-3);
    EXPECT_TRUE (block->get_module_props().isEmpty());

    // Moves both parameters away from the saved values; otherwise the checks after applying would
    // pass even if nothing had been applied.
    set ("Gain", 0.0f);
    set ("Wide", 1.0f);
    auto applied = values;
    // An unknown name must be logged and skipped without stopping the known ones from being
    // applied. It is added to a copy, and the log capture is opened before the call that writes
    // the line.
    applied.set ("Bogus", 3.0);
    test::LogCapture log;
    block->apply_named_params (applied);
    EXPECT_NEAR (rig.param ("fx1_GainBlock_1_Gain")->get_value(), -12.0f, 1e-3);
    EXPECT_NEAR (rig.param ("fx1_GainBlock_1_Wide")->get_value(), 1.5f, 1e-3);
    EXPECT_TRUE (log.lines().joinIntoString ("\n").contains (
        "ignore non existing param generic_param_id=Bogus specific_param_id=fx1_GainBlock_1_Bogus"));
}

TEST_F (GainBlockTest, BlockPresetAppliesAsOneNamedTransaction)
{
    auto block = chain->find_block ("GainBlock_1");
    set ("Gain", -6.0f);
    set ("Pan", 0.25f);
    const auto preset = block->create_block_preset ("Left and quiet");
    EXPECT_TRUE (preset.is_valid());
    EXPECT_FALSE (BlockPreset().is_valid());
    EXPECT_EQ (preset.magic, 11278379);
    // Compared before the parameters are changed below, while the block still holds the values the
    // preset was made from.
    EXPECT_EQ (preset.parameters, block->get_named_params());

    set ("Gain", 0.0f);
    set ("Pan", 0.0f);
    Receiver recorder;
    juce::StringArray transactions;
    // Connected after the parameters were moved, so the names recorded come from applying the
    // preset. Joining them with a bar makes a second transaction visible as a longer string.
    rig.undo._on_new_transaction.connect (&recorder, [&] (juce::String name) { transactions.add (name); });
    block->apply_block_preset (preset);
    EXPECT_EQ (transactions.joinIntoString ("|"), "Set module-props for Module fx1_GainBlock_1");
    EXPECT_NEAR (rig.param ("fx1_GainBlock_1_Gain")->get_value(), -6.0f, 1e-3);
    EXPECT_NEAR (rig.param ("fx1_GainBlock_1_Pan")->get_value(), 0.25f, 1e-3);
}

TEST (BlockTables, TransposeAndOffsetTables)
{
    const auto transpose = TransposeBlock::make_param_defs();
    // Entries are looked up by position, so adding or moving a parameter in the table breaks these
    // checks. default01 is a normalised position, while min and centre are in the parameter's own
    // unit.
    ASSERT_EQ (transpose.size(), 6);
    EXPECT_EQ (transpose[3].id, "is_fixed");
    EXPECT_FALSE (transpose[3].is_continuous);
    EXPECT_FALSE (transpose[3].is_automatable);
    EXPECT_EQ (transpose[3].default01, 0.0f);
    EXPECT_EQ (transpose[4].default01, 1.0f);
    EXPECT_EQ (transpose[5].min, -59.0f);

    const auto gain = GainBlock::make_param_defs();
    EXPECT_EQ (gain[0].unit, "dB");
    EXPECT_EQ (gain[0].decimals, 1);
    EXPECT_EQ (gain[0].centre, 0.0f);
    EXPECT_EQ (gain[2].centre, 1.0f);
    EXPECT_TRUE (gain[2].is_bipolar);

    const auto offset = PhaserOffsetBlock::make_param_defs();
    ASSERT_EQ (offset.size(), 2);
    EXPECT_EQ (offset[0].min, -1.0f);
    EXPECT_EQ (offset[1].choices, (juce::StringArray { "ROTATE", "CLAMP" }));
}

// Not an LFO source.
class OtherSource : public IModSrc
{
public:
    float get_value (Voice*) override { return 0.0f; }
    float get_mono_value() override { return 0.0f; }
    float get_display_value() override { return 0.0f; }
};

TEST (PhaserOffsetBlock, HandsItsParametersOnlyToAnLfoSource)
{
    test::BlockRig rig;
    BlockStripState strip ("cfo1", rig.lock, &rig.undo, nullptr);
    const auto& def = *test::block_defs().get_lfo_defs()[0];

    // Before it joins a chain an attach does nothing.
    auto made = def.factories[0] (nullptr, &rig);
    auto loose = std::dynamic_pointer_cast<PhaserOffsetBlock> (made);
    ASSERT_NE (loose, nullptr);
    EXPECT_EQ (loose->prefix, "z03_03");
    EXPECT_EQ (loose->instance_id, "PhiOffsetAmt");
    EXPECT_EQ (loose->short_label(), "POS");

    auto chain = def.make_chain (&strip, nullptr, &rig);
    auto block = std::dynamic_pointer_cast<PhaserOffsetBlock> (chain->find_block ("PhiOffsetAmt"));
    ASSERT_NE (block, nullptr);
    OtherSource other;
    block->attach_mod_src (&other);
    EXPECT_EQ (block->get_lfo(), nullptr);
    // The id is built from prefix, strip, instance and leaf, in that order. After the refused
    // attach the block must still answer with its own parameters.
    EXPECT_EQ (block->make_specific_param_id ("Offset"), "z03_03_cfo1_PhiOffsetAmt_Offset");
    EXPECT_EQ (block->get_param (0), rig.param ("z03_03_cfo1_PhiOffsetAmt_Offset").get());
    EXPECT_EQ (block->get_specific_param_ptr (0), rig.param ("z03_03_cfo1_PhiOffsetAmt_Mode"));
    // Mode is the sole specific parameter, at index 0; indices on either side of the range yield
    // null.
    EXPECT_EQ (block->get_specific_param_ptr (1), nullptr);
    EXPECT_EQ (block->get_specific_param_ptr (-1), nullptr);

    // What the source reads: in the strip, switched on; values pass unchanged.
    EXPECT_FALSE (block->is_in_use());
    // Being found in the chain is not enough to be in use: the block was already found above and
    // counts only once inserted.
    chain->insert_block ("PhiOffsetAmt", 0);
    EXPECT_TRUE (block->is_in_use());
    // Exactly 0.5 still reads as off, so the switch needs a value above the middle.
    rig.set01 ("z03_03_cfo1_PhiOffsetAmt_IsOn", 0.5f);
    EXPECT_FALSE (block->is_switched_on());
    rig.set01 ("z03_03_cfo1_PhiOffsetAmt_IsOn", 1.0f);
    EXPECT_TRUE (block->is_switched_on());
    EXPECT_EQ (block->process_mod_value (nullptr, 0.37f), 0.37f);

    // An LFO source takes the block's parameters.
    test::SourceRig sources;
    auto tree = ModSrcCFO::make_mseg_tree();
    ModSrcCFO lfo (tree, get_object_id (tree), sources.synth);
    block->attach_mod_src (&lfo);
    EXPECT_EQ (block->get_lfo(), &lfo);
    // The same source is refused by the block that never joined a chain, which shows that
    // membership decides and not just the source's type.
    loose->attach_mod_src (&lfo);
    EXPECT_EQ (loose->get_lfo(), nullptr);

    // A restored choice beyond its range is clamped before it indexes anything.
    rig.param ("z03_03_cfo1_PhiOffsetAmt_Mode")->set_value01 (1.0f);
    // With two choices the last valid index is 1, and the top of the normalised range must land
    // there.
    EXPECT_EQ (block->get_specific_param (0), 1);
}

} // namespace
} // namespace vlmk
