// The expression and MIDI source pages on a real instance and our layout:
// the input menu writing the setup without undo (expression) or as one undo
// step (MIDI), the label following the stored input, a curve drag that
// stores the setup once, and sources or stored values out of range giving
// an empty label and no chain.
#include "ui/panels/exp_midi_pages.h"

#include <gtest/gtest.h>

#include "panel_rig.h"
#include "blocks/block_chain.h"
#include "core/ids.h"
#include "modulation/mod_src_midi.h"
#include "modulation/mod_strip_state.h"
#include "state/setup.h"
#include "state/undo.h"
#include "ui/framework/basic_widgets.h"
#include "ui/panels/block_strip_uix.h"
#include "ui/panels/setup_uix.h"
#include "ui/panels/uix_base.h"
#include "ui/widgets/block_strip.h"
#include "ui/widgets/drawing_rig.h"
#include "ui/widgets/linear_curve_widget.h"

namespace vlmk {
namespace {

// Builds a detached source tree with an object id and, unless the index is void, a source number.
// A void var leaves MOD_SRC_INDEX unset, which is how a test gets a source that has no number at
// all.
juce::ValueTree source_tree (const char* type, const juce::var& index)
{
    auto tree = make_tree_with_object_id (juce::Identifier (type));
    if (! index.isVoid())
        tree.setProperty (MOD_SRC_INDEX, index, nullptr);
    return tree;
}

// Two recorders run beside the rig: the names of new undo transactions and the keys of changed
// setup values. They let a test prove that something did not happen, such as a setup write that
// must leave no undo step. Pages made by a test are locals, so they go before the rig whose editor
// and undo manager they point to.
struct ExpPageFixture : ::testing::Test, Receiver
{
    ExpPageFixture()
    {
        // The rig must be open before undo() and setup() can reach the model. The history is
        // cleared and the recorders are connected after that, so what opening did shows up neither
        // in canUndo() nor in the lists.
        rig.open();
        undo().clearUndoHistory();
        undo()._on_new_transaction.connect (this, [this] (const juce::String& name) { transactions.add (name); });
        setup()._on_value_changed.connect (this, [this] (juce::String key, juce::var) { setup_changes.add (key); });
    }
    // The two string arrays are declared after the rig and so are destroyed before it.
    // Disconnecting here keeps a signal sent while the rig goes down from adding to arrays that no
    // longer exist.
    ~ExpPageFixture() override { disconnect_all(); }

    template <typename Page>
    std::unique_ptr<Page> make_page (const juce::ValueTree& tree)
    {
        // The page gets the model's own undo manager, so a step it makes lands in the history that
        // undo() and the transaction recorder watch.
        auto page = std::make_unique<Page> (&rig.ui(), tree, &undo(), rig.model().get_modulation_registry());
        page->setSize (800, 300);
        return page;
    }
    vlmk::Setup& setup() const { return *rig.model().get_synth_setup()->setup; }
    VlmkUndoManager& undo() const { return *rig.model().get_undo_manager(); }
    static juce::String label (const MidiSourcePage& page) { return page.kit.get_text_label ("midi_src")->getText(); }
    // Opens the input menu by a press on the label and picks the item.
    bool choose (MidiSourcePage& page, const juce::String& text, int sub_index = -1)
    {
        // The press is emitted on the label's observer, without a window or mouse event. The rig
        // records the menu this opens, and the item is then looked up by its text. A sub_index
        // counts from 0 and is not checked against the submenu's size. False means that the text
        // was not in the menu or that the pick failed.
        as_layoutable (page.kit.find ("midi_src"))->observer._on_mouse_down.emit();
        const auto* item = rig.menus.find (text);
        if (item == nullptr)
            return false;
        return rig.menus.pick (sub_index < 0 ? item->id : item->sub_items[(size_t) sub_index].id);
    }

    test::PanelRig rig;
    juce::StringArray transactions, setup_changes;
};

TEST_F (ExpPageFixture, ExpressionPageTextsChainAndLabel)
{
    auto& model = rig.model();
    const auto exp_sources = model.get_mod_strip()->children_of_type ("EXP");
    ASSERT_EQ (exp_sources.size(), 3);
    for (const auto& tree : exp_sources)
    {
        const int n = (int) tree[MOD_SRC_INDEX];
        SCOPED_TRACE (n);
        // Cleared for each source, so that a "uikit " line found below comes from building this
        // page and not from an earlier one.
        rig.logs.clear();
        auto page = make_page<ModSrcExpWidget> (tree);
        EXPECT_FALSE (rig.logs.lines().joinIntoString ("\n").contains ("uikit ")) << rig.logs.lines().joinIntoString ("\n");
        EXPECT_EQ (page->src_index, n);

        auto* curve = page->get_curve();
        ASSERT_NE (curve, nullptr);
        EXPECT_TRUE (page->isParentOf (curve));
        EXPECT_EQ (curve->property.toString(), "E" + juce::String (n) + "Curve");
        // The curve is kept off the undo history twice over: it has no undo manager and its flag
        // for writing without undo is set.
        EXPECT_EQ (curve->undo_manager, nullptr);
        EXPECT_TRUE (curve->write_without_undo);
        EXPECT_EQ (curve->line_clr.name, "acc_2");
        EXPECT_EQ (curve->get_tooltip(),
                   "Remapping curve for the modulation input. Click and drag to edit. Double click to remove a point.");
        EXPECT_EQ (page->kit.get_text_label ("exp_caption")->getText(), "CONTROLLER CURVE - STORED AS PART OF SETUP");

        auto* strip = page->kit.get<BlockStripWidget> ("blockchain");
        ASSERT_NE (strip, nullptr);
        EXPECT_TRUE (page->isParentOf (strip));
        // Source numbers start at 1 and the array at 0, so source 2 must show chains[1], which is
        // exp2_chain.
        const std::shared_ptr<BlockChain> chains[] = { model.exp1_chain, model.exp2_chain, model.exp3_chain };
        EXPECT_EQ (strip->chain, chains[n - 1]);
        EXPECT_EQ (strip->get_total_max(), 3);
        EXPECT_NE (page->strip_uix, nullptr);

        const auto mode = (int) setup().get_value ("E" + juce::String (n) + "Mode", -1);
        const auto cc = (int) setup().get_value ("E" + juce::String (n) + "CC", -1);
        EXPECT_EQ (label (*page), get_midi_kind_name (mode, cc));
        // Two empty strings would pass the comparison above, so the label must also have some
        // text.
        EXPECT_TRUE (label (*page).isNotEmpty());
    }
}

// Kind and controller go into the setup without undo; a kind without a
// controller leaves the stored controller as it was.
TEST_F (ExpPageFixture, ExpressionInputChoicesWriteTheSetupWithoutUndo)
{
    // The cases share one page and build on each other through the stored controller. VELOCITY
    // leaves the 7 set here, MODWHEEL writes 1, PITCHBEND leaves that 1, and entry 10 of the CC
    // submenu writes 11. Changing their order changes the expected cc values.
    auto page = make_page<ModSrcExpWidget> (source_tree ("EXP", 2));
    setup().set_value ("E2CC", 7);
    struct Case { const char* item; int sub_index; int kind; int cc; };
    const Case cases[] = {
        { "VELOCITY", -1, MidiSrcKind::VELOCITY, 7 },
        { "MODWHEEL", -1, MidiSrcKind::CC, 1 },
        { "PITCHBEND", -1, MidiSrcKind::PITCHBEND, 1 },
        { "CC", 10, MidiSrcKind::CC, 11 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item);
        ASSERT_TRUE (choose (*page, c.item, c.sub_index));
        EXPECT_EQ ((int) setup().get_value ("E2Mode", -1), c.kind);
        EXPECT_EQ ((int) setup().get_value ("E2CC", -1), c.cc);
        // The page is for source 2, so the mode of source 1 has to stay at 1 throughout.
        EXPECT_EQ ((int) setup().get_value ("E1Mode", -1), 1);
        // The label of this page follows the setup through the message loop, so it is polled for
        // up to three seconds and not read right after the pick.
        EXPECT_TRUE (test::pump_messages ([&] { return label (*page) == get_midi_kind_name (c.kind, c.cc); }, 3000))
            << label (*page);
    }
    EXPECT_TRUE (transactions.isEmpty()) << transactions.joinIntoString (", ");
    EXPECT_FALSE (undo().canUndo());
    EXPECT_EQ (rig.menus.placements.back().target, page->kit.find ("midi_src"));
    EXPECT_EQ (rig.menus.placements.back().item_height, rig.ui().getHeight() / 30);

    // A change made elsewhere (a setup load) reaches the label.
    setup().set_value ("E2Mode", MidiSrcKind::LIFT);
    EXPECT_TRUE (test::pump_messages ([&] { return label (*page) == "LIFT"; }, 3000)) << label (*page);
}

TEST_F (ExpPageFixture, ExpressionCurveDragStoresTheSetupOnceWithoutUndo)
{
    auto* setup_uix = rig.ui().uix_set->find_first<TheSetupUix>();
    ASSERT_NE (setup_uix, nullptr);
    auto page = make_page<ModSrcExpWidget> (source_tree ("EXP", 1));
    auto* curve = page->get_curve();
    // A fixed size makes the fractions of the inner area used below independent of the page's
    // layout.
    curve->setSize (200, 100);
    const auto before = curve->read_curve();
    // Making the page may have left work waiting. The recorder is emptied and messages run for a
    // full 50 ms, as the condition never holds, before the count of writes is taken as the
    // baseline.
    setup_changes.clear();
    test::pump_messages ([] { return false; }, 50);
    const int writes = setup_uix->most_recent_writes;

    const auto area = curve->inner_area();
    const juce::Point<float> press (area.getWidth() * 0.5f, area.getHeight() * 0.5f);
    test::Mouse mouse (*curve);
    mouse.down (press);
    for (float y : { 0.4f, 0.3f, 0.2f, 0.25f })
        mouse.drag ({ press.x, area.getHeight() * y });
    mouse.up ({ press.x, area.getHeight() * 0.25f });

    // Four drags and a release must leave a single change of a single key. A store on each drag
    // would list E1Curve several times.
    EXPECT_EQ (setup_changes, juce::StringArray ("E1Curve"));
    EXPECT_NE (curve->read_curve().num_points(), before.num_points());
    EXPECT_TRUE (transactions.isEmpty()) << transactions.joinIntoString (", ");
    EXPECT_FALSE (undo().canUndo());
    EXPECT_EQ (undo().transaction_depth, 0);
    // The write count rises later, from the message loop. This wait ends at the first write, so
    // another 100 ms follow to catch a second one before the count is compared again.
    EXPECT_TRUE (test::pump_messages ([&] { return setup_uix->most_recent_writes == writes + 1; }, 3000));
    test::pump_messages ([] { return false; }, 100);
    EXPECT_EQ (setup_uix->most_recent_writes, writes + 1);
}

// An expression source without an input of its own (number outside 1..3)
// and stored values outside their ranges: empty label, no chain, no write.
TEST_F (ExpPageFixture, OutOfRangeGivesAnEmptyLabelAndNoChain)
{
    const juce::var no_index;
    // The text "two" is a var that converts to the number 0, so it has to end up like the index 0.
    for (const auto& index : { juce::var (0), juce::var (4), juce::var (-1), juce::var ("two"), no_index })
    {
        SCOPED_TRACE (index.toString());
        auto page = make_page<ModSrcExpWidget> (source_tree ("EXP", index));
        EXPECT_EQ (label (*page), "");
        EXPECT_EQ (page->kit.get<BlockStripWidget> ("blockchain")->chain, nullptr);
        EXPECT_EQ (page->strip_uix, nullptr);
        EXPECT_FALSE (page->get_curve()->tree.isValid());
        // The menu still opens and takes a pick for such a source. What is checked is that the
        // pick changes no setup value.
        setup_changes.clear();
        ASSERT_TRUE (choose (*page, "PITCHBEND"));
        EXPECT_TRUE (setup_changes.isEmpty()) << setup_changes.joinIntoString (", ");
    }

    struct Stored { juce::var mode, cc; };
    // Kinds 8 and -1 and the text "x" must give no name. With a valid kind CC, the controllers 128
    // and -1 lie just outside MIDI's 0 to 127.
    const Stored stored[] = { { 8, 1 }, { -1, 1 }, { "x", 1 }, { MidiSrcKind::CC, 128 }, { MidiSrcKind::CC, -1 } };
    auto page = make_page<ModSrcExpWidget> (source_tree ("EXP", 3));
    for (const auto& s : stored)
    {
        SCOPED_TRACE (s.mode.toString() + " " + s.cc.toString());
        setup().init_value ("E3Mode", s.mode);
        setup().init_value ("E3CC", s.cc);
        // The label is refreshed by a direct call, so the result can be read without running
        // messages.
        page->update_midi_src_label();
        EXPECT_EQ (label (*page), "");
    }
}

TEST_F (ExpPageFixture, MidiPageChangesItsTreeAsOneUndoStep)
{
    auto tree = source_tree ("MIDI", 2);
    // The starting values go in without an undo manager, so the pick below is the first step in
    // the history.
    tree.setProperty (MIDI_SRC, MidiSrcKind::VELOCITY, nullptr);
    tree.setProperty (CC_NUM, 7, nullptr);
    auto page = make_page<ModSrcMidi2Widget> (tree);
    EXPECT_EQ (label (*page), "VELOCITY");
    EXPECT_EQ (page->get_curve()->line_clr.name, "mod_block_acc");
    EXPECT_EQ (page->get_curve()->property.toString(), "LINEAR_CURVE");
    EXPECT_EQ (page->kit.get_text_label ("midi_src")->text_clr.name, "mod_block_acc");

    ASSERT_TRUE (choose (*page, "CC", 10));
    // Kind and controller are two properties, but the list must hold a single transaction. The
    // depth of 0 below shows that it was closed again, and one undo then brings back both VELOCITY
    // and 7.
    EXPECT_EQ (transactions, juce::StringArray ("Change midi-source for Midi 2"));
    EXPECT_EQ ((int) tree[MIDI_SRC], MidiSrcKind::CC);
    EXPECT_EQ ((int) tree[CC_NUM], 11);
    EXPECT_EQ (label (*page), get_midi_kind_name (MidiSrcKind::CC, 11));   // at once
    EXPECT_EQ (undo().transaction_depth, 0);
    undo().undo();
    EXPECT_EQ ((int) tree[MIDI_SRC], MidiSrcKind::VELOCITY);
    EXPECT_EQ ((int) tree[CC_NUM], 7);
    EXPECT_EQ (label (*page), "VELOCITY");
    EXPECT_TRUE (setup_changes.isEmpty());

    struct Stored { juce::var kind, cc; };
    for (const auto& s : { Stored { 8, 1 }, Stored { -1, 1 }, Stored { "x", 1 }, Stored { MidiSrcKind::CC, 128 } })
    {
        SCOPED_TRACE (s.kind.toString() + " " + s.cc.toString());
        // The tree is written directly, past the page's menu. The label is read right after both
        // properties are set, with no messages run in between.
        tree.setProperty (MIDI_SRC, s.kind, nullptr);
        tree.setProperty (CC_NUM, s.cc, nullptr);
        EXPECT_EQ (label (*page), "");
    }
}

} // namespace
} // namespace vlmk
