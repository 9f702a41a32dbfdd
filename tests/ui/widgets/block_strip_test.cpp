// A block strip over a real chain and strip part: widgets go to the group
// their block's catalogue order gives, slots share one width, and the middle
// strip's wishes come out in row indices.
#include <gtest/gtest.h>

#include "blocks/block_chain.h"
#include "blocks/block_strip_state.h"
#include "modulation/modulation_registry.h"
#include "pump_messages.h"
#include "state/lock_with_counter.h"
#include "state/undo.h"
#include "strip_rig.h"
#include "ui/framework/ui_rig.h"
#include "ui/widgets/block_strip.h"

#include <map>
#include <vector>

namespace vlmk {
namespace {

// Checks how a row of blocks shares its width between a left, a middle and a right group, and how
// drags in the middle group come out as signals. The fixture fills a chain with seven blocks whose
// orders span the three groups; the tests build a row over it, insert widgets by row index and
// read back placements, capacity and geometry. An accepted widget is held by the map here and by
// the row, so its use count tells whether the row kept it. A module tree carries an id that must
// name a block in the chain, or the insert is refused.
class BlockStripTest : public ::testing::Test
{
protected:
    BlockStripTest()
    {
        editor.services.input = &input;
        // Two blocks of each group, in catalogue order.
        for (auto [iid, order] : { std::pair { "MidiA_1", -20 }, { "MidiB_1", -10 }, { "Drive_1", 0 }, { "Eq_1", 5 },
                                   { "Delay_1", 999 }, { "Out_1", 1000 }, { "Meter_1", 1200 } })
            chain->add_block (std::make_shared<test::OrderedBlock> (iid, order), iid);
    }

    static juce::ValueTree module (const juce::String& iid)
    {
        // The type id is the instance id cut before the underscore, so "MidiA_1" has the type
        // "MidiA".
        return BlockKey::make_tree ({ iid, iid.upToFirstOccurrenceOf ("_", false, false), iid, iid, 1 });
    }

    std::unique_ptr<BlockStripWidget> make_row (int total_max, int width = 300)
    {
        auto row = std::make_unique<BlockStripWidget> (&editor, total_max, "Click to add a MODULE for FX.", chain);
        row->setBounds (0, 0, width, 80);
        return row;
    }

    // Inserts at the given row index and keeps the widget for the test.
    bool insert (BlockStripWidget& row, const juce::String& iid, int index)
    {
        auto widget = std::make_shared<test::Item> (&editor);
        // The map gets the widget before the row decides, so a refused one lives on with a use
        // count of 1. Inserting the same id again replaces the map's entry, while the row may
        // still hold the earlier widget.
        widgets[iid] = widget;
        return row.insert_block_widget (widget, module (iid), index);
    }

    test::EditorRig rig;
    test::TestEditor editor { rig };
    test::FakeInputState input;
    // The members below are built in the order of their use: the registry and the strip need the
    // lock and the undo manager, and the chain keeps to the strip's address. Moving one up would
    // hand out something not yet built.
    std::shared_ptr<LockWithCounter> lock = std::make_shared<LockWithCounter>();
    VlmkUndoManager undo { 0 };
    std::shared_ptr<ModulationRegistry> routes = std::make_shared<ModulationRegistry> (lock, &undo, nullptr);
    BlockStripState strip { "fx1", lock, &undo, routes };
    std::shared_ptr<BlockChain> chain = std::make_shared<BlockChain> (&strip, nullptr);
    std::map<juce::String, std::shared_ptr<test::Item>> widgets;
};

TEST_F (BlockStripTest, GroupsAndEqualSlots)
{
    struct Case
    {
        const char* name;
        int total_max;
        std::vector<const char*> blocks;   // inserted in row order
        juce::Array<int> placements;
        int middle_max;
        int slot;                           // every block's width in 300 px
    };
    // A slot is the width over the larger of total_max and the number of fixed blocks: 300 / 4 =
    // 75 with two left blocks of four, but 300 / 2 = 150 when two fixed blocks meet a total of 1.
    // The middle's capacity is the total minus the fixed blocks, 4 - 2 = 2, and stops at 0 where 1
    // - 2 would be negative.
    const std::vector<Case> cases = {
        { "empty", 3, {}, {}, 3, 0 },
        { "one right block", 3, { "Out_1" }, { 1 }, 2, 100 },
        { "left, middle, right", 3, { "MidiA_1", "Drive_1", "Out_1" }, { -1, 0, 1 }, 1, 100 },
        { "two left of four", 4, { "MidiA_1", "MidiB_1", "Eq_1" }, { -1, -1, 0 }, 2, 75 },
        { "fixed groups fill it", 2, { "MidiA_1", "Meter_1" }, { -1, 1 }, 0, 150 },
        { "more fixed than room", 1, { "MidiA_1", "Meter_1" }, { -1, 1 }, 0, 150 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        widgets.clear();
        auto row = make_row (c.total_max);
        for (int i = 0; i < (int) c.blocks.size(); ++i)
            EXPECT_TRUE (insert (*row, c.blocks[(size_t) i], i));
        EXPECT_EQ (row->get_placements(), c.placements);
        EXPECT_EQ (row->middle.get_max_items(), c.middle_max);
        // The weight follows the capacity and not the number of items. In "two left of four" the
        // middle holds one block but weighs 2, which keeps that block at 75 px instead of 150.
        EXPECT_FLOAT_EQ (row->middle.W, (float) c.middle_max);
        const int middle_slot = c.middle_max > 0 ? row->middle.getWidth() / c.middle_max : 0;
        if (c.middle_max > 0 && c.slot > 0)
        {
            EXPECT_NEAR (middle_slot, c.slot, 1);
        }
        for (const auto& [iid, widget] : widgets)
        {
            SCOPED_TRACE (iid);
            EXPECT_NEAR (widget->getWidth(), c.slot, 1);
            EXPECT_EQ (widget.use_count(), 2);   // the test's and the row's
        }
        EXPECT_EQ (row->middle.is_plus_shown(), c.middle_max > row->middle.get_item_count());
    }
}

TEST_F (BlockStripTest, IdsAndStripId)
{
    auto row = make_row (3);
    EXPECT_EQ (row->get_strip_id(), "fx1");
    EXPECT_EQ (row->left.id, "left  fx1");
    EXPECT_EQ (row->right.id, "right fx1");
    EXPECT_EQ (row->middle.id, "midfx1");
    EXPECT_TRUE (row->middle.remove_on_drag_out);
    EXPECT_EQ (&row->get_plus_button(), &row->middle.plus_button);
    EXPECT_EQ (row->middle.plus_button.getTooltip(), "Click to add a MODULE for FX.");
    ASSERT_NE (row->find_float_param ("allow_drag"), nullptr);
    EXPECT_EQ (row->find_float_param ("allow_drag"), &row->middle.allow_drag);
    // Comparing addresses shows that the layout writes straight into the button's own colour name
    // and not into a copy.
    EXPECT_EQ (row->find_string_param ("plus_clr"), &row->middle.plus_button.off_clr.name);
    EXPECT_EQ (*row->find_string_param ("block_acc_clr"), "block_acc");
}

TEST_F (BlockStripTest, PlacementRecordedOnlyWhenPlaced)
{
    struct Case
    {
        const char* name;
        const char* iid;
        int index;
        juce::Array<int> placements;   // after the insert, from left, middle, middle, right
    };
    // The row starts as: MidiA_1 | Drive_1 | Out_1 with room for 4 (middle holds 2).
    const Case cases[] = {
        { "middle fits", "Eq_1", 2, { -1, 0, 0, 1 } },
        { "middle past its end appends", "Eq_1", 3, { -1, 0, 0, 1 } },
        { "middle index in the left group", "Eq_1", 0, { -1, 0, 1 } },
        { "left past its group", "MidiB_1", 3, { -1, 0, 1 } },
        { "left at the front", "MidiB_1", 0, { -1, -1, 0, 1 } },
        { "right after the right block", "Meter_1", 3, { -1, 0, 1, 1 } },
        { "right inside the middle", "Meter_1", 1, { -1, 0, 1 } },
        { "no block for the module", "Missing_1", 1, { -1, 0, 1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        widgets.clear();
        auto row = make_row (4, 400);
        ASSERT_TRUE (insert (*row, "MidiA_1", 0));
        ASSERT_TRUE (insert (*row, "Drive_1", 1));
        ASSERT_TRUE (insert (*row, "Out_1", 2));
        // The row index less the blocks of the groups before it gives the place in the group. Eq_1
        // at 2 is middle place 2 - 1 = 1, the end; at 0 it would be -1 and is refused. Meter_1 at
        // 3 is right place 3 - 2 = 1, behind Out_1, while at 1 it is -1.
        const bool placed = insert (*row, c.iid, c.index);
        EXPECT_EQ (placed, c.placements.size() == 4);
        EXPECT_EQ (row->get_placements(), c.placements);
        // The placement list and the three groups are separate state, so a refusal must leave both
        // as they were.
        EXPECT_EQ (row->left.get_item_count() + row->middle.get_item_count() + row->right.get_item_count(),
                   c.placements.size());
        EXPECT_EQ (widgets[c.iid].use_count(), placed ? 2 : 1);
    }

    // A full middle takes nothing more.
    widgets.clear();
    auto row = make_row (3);
    ASSERT_TRUE (insert (*row, "Drive_1", 0));
    ASSERT_TRUE (insert (*row, "Eq_1", 1));
    ASSERT_TRUE (insert (*row, "Delay_1", 2));
    EXPECT_FALSE (insert (*row, "Drive_1", 3));
    EXPECT_EQ (row->get_placements(), (juce::Array<int> { 0, 0, 0 }));
    // A fixed block beside a full middle leaves it no negative room.
    ASSERT_TRUE (insert (*row, "MidiA_1", 0));
    ASSERT_TRUE (insert (*row, "MidiB_1", 1));
    // Row index 5 is two left plus three middle blocks, the front of the right group. After
    // Meter_1 the sum is 3 - 4 = -1, held at 0, although the three middle blocks stay.
    ASSERT_TRUE (insert (*row, "Out_1", 5));
    ASSERT_TRUE (insert (*row, "Meter_1", 6));
    EXPECT_EQ (row->middle.get_max_items(), 0);
    EXPECT_EQ (row->middle.W, 0.0f);
}

TEST_F (BlockStripTest, RemovingGivesTheSlotBack)
{
    auto row = make_row (3);
    ASSERT_TRUE (insert (*row, "MidiA_1", 0));
    ASSERT_TRUE (insert (*row, "Drive_1", 1));
    ASSERT_TRUE (insert (*row, "Out_1", 2));
    EXPECT_EQ (row->middle.get_max_items(), 1);

    // The weak pointer is taken before the map lets go, which leaves the row as the last owner. It
    // expires only if the removal drops that reference too.
    std::weak_ptr<test::Item> left_widget = widgets["MidiA_1"];
    widgets.erase ("MidiA_1");
    row->remove_block_widget (0);
    EXPECT_TRUE (left_widget.expired());
    // An empty side group keeps a tiny weight instead of zero.
    EXPECT_FLOAT_EQ (row->left.W, 0.001f);
    EXPECT_EQ (row->middle.get_max_items(), 2);
    EXPECT_EQ (row->get_placements(), (juce::Array<int> { 0, 1 }));
    EXPECT_NEAR (row->middle.getWidth(), 200, 1);

    // With the left block gone, Drive_1 is row index 0 and Out_1 is 1.
    row->remove_block_widget (1);   // the right block
    EXPECT_EQ (row->right.get_item_count(), 0);
    EXPECT_EQ (row->middle.get_max_items(), 3);
    row->remove_block_widget (7);   // nothing there
    EXPECT_EQ (row->get_placements(), (juce::Array<int> { 0 }));
    row->remove_block_widget (0);
    EXPECT_EQ (row->middle.get_item_count(), 0);
    EXPECT_TRUE (row->get_placements().isEmpty());
}

TEST_F (BlockStripTest, MiddleWishesInRowIndices)
{
    // One left block: middle slots of 100 px start at x 100.
    auto row = make_row (4, 400);
    ASSERT_TRUE (insert (*row, "MidiA_1", 0));
    ASSERT_TRUE (insert (*row, "Drive_1", 1));
    ASSERT_TRUE (insert (*row, "Eq_1", 2));
    ASSERT_NEAR (row->middle.getX(), 100, 1);

    struct Rec : Receiver
    {
        std::vector<std::pair<int, int>> orders;
        std::vector<int> outs;
    } rec;
    row->_on_item_changed_order.connect (&rec, [&] (int a, int b) { rec.orders.push_back ({ a, b }); });
    row->_on_item_dragged_out.connect (&rec, [&] (int i) { rec.outs.push_back (i); });

    auto& middle = row->middle;
    test::Hand hand { middle, input };
    // Positions are relative to the middle group. Going from 50 to 150 takes Drive_1 from slot 0
    // to slot 1, and one left block in front turns that into row indices 1 and 2.
    hand.press (*widgets["Drive_1"], { 50, 40 });
    hand.drag ({ 100, 40 });
    hand.drag ({ 150, 40 });
    hand.release ({ 150, 40 });
    EXPECT_EQ (rec.orders, (std::vector<std::pair<int, int>> { { 1, 2 } }));

    // A drag below the row asks for removal of the block's row index.
    hand.press (*widgets["Eq_1"], { 150, 40 });
    hand.drag ({ 150, 200 });
    hand.release ({ 150, 200 });
    test::pump_messages ([&] { return ! rec.outs.empty(); }, 1000);
    // Eq_1 still reports index 2, so the earlier drag was a wish and moved no widget for good; the
    // order changes through move_block_widget.
    EXPECT_EQ (rec.outs, std::vector<int> { 2 });
    EXPECT_EQ (rec.orders.size(), 1u);

    // Moves stay inside the middle group.
    row->move_block_widget (0, 1);
    // Row index 0 is the left block, so this move is ignored, while 1 to 2 below swaps the two
    // middle blocks.
    EXPECT_EQ (middle.get_item (0), widgets["Drive_1"]);
    row->move_block_widget (1, 2);
    EXPECT_EQ (middle.get_item (0), widgets["Eq_1"]);
    rec.disconnect_all();
}

TEST_F (BlockStripTest, NoDragWhenTheLayoutForbidsIt)
{
    auto row = make_row (4, 400);
    ASSERT_TRUE (insert (*row, "Drive_1", 0));
    ASSERT_TRUE (insert (*row, "Eq_1", 1));
    *row->find_float_param ("allow_drag") = 0.0f;
    test::Hand hand { row->middle, input };
    // The same press and travel as in the drag that reorders above, so the zero in allow_drag is
    // what stops it.
    hand.press (*widgets["Drive_1"], { 50, 40 });
    hand.drag ({ 150, 40 });
    EXPECT_FALSE (row->middle.is_dragging());
    hand.release ({ 150, 40 });
}

} // namespace
} // namespace vlmk
