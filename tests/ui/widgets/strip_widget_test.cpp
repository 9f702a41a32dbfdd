// The strip as a musician drags it: presses and drags go to the strip as
// the framework forwards them from the item under the pointer, the pointer
// position the strip asks for comes from the input fake.
#include <gtest/gtest.h>

#include "fake_ui_services.h"
#include "pump_messages.h"
#include "ui/framework/layout_containers.h"
#include "ui/framework/layout_reader.h"
#include "ui/framework/look_and_feel.h"
#include "ui/framework/ui_kit.h"
#include "ui/framework/ui_rig.h"
#include "ui/widgets/slider_widget.h"
#include "ui/widgets/strip_widget.h"
#include "strip_rig.h"

#include <vector>

namespace vlmk {
namespace {

using test::Hand;
using test::Item;

// Drags items in a strip by calling its mouse handlers through Hand, which also moves the fake
// pointer that the strip reads. This listener collects the signals the strip sends for clicks, new
// orders and items dragged out. The strip only reports a wish and puts the lifted item back, so
// tests check both the signal and the unchanged list. Gap movement is stepped by calling
// timerCallback() directly, without waiting. The drag-out tests at the end add the shared look and
// feel, which holds the trash cursor flag.
struct Record : Receiver
{
    explicit Record (StripWidget& s)
    {
        s._on_user_clicked_item.connect (this, [this] (int i) { clicks.push_back (i); });
        s._on_item_changed_order.connect (this, [this] (int a, int b) { orders.push_back ({ a, b }); });
        s._on_item_dragged_out.connect (this, [this] (int i) { outs.push_back (i); });
    }
    ~Record() override { disconnect_all(); }
    std::vector<int> clicks;
    std::vector<std::pair<int, int>> orders;
    std::vector<int> outs;
};

class StripTest : public ::testing::Test
{
protected:
    // Swaps the pointer source before a strip exists, so a strip in these tests reads positions
    // from the fake and not from the real mouse.
    StripTest() { editor.services.input = &input; }

    // A strip of 4 slots of 100 px with three items.
    template <typename S = StripWidget>
    std::unique_ptr<S> make_strip (bool horizontal = false, int n = 3)
    {
        auto strip = std::make_unique<S> (&editor, 4, "Click to add a modulation source.");
        // The length of 400 shared by 4 slots gives 100 px a slot, so in the tests a position
        // divided by 100 is the slot index.
        strip->setBounds (0, 0, horizontal ? 400 : 60, horizontal ? 60 : 400);
        for (int i = 0; i < n; ++i)
        {
            auto item = std::make_shared<Item> (&editor);
            // The fixture and the strip share each item. The vector keeps growing, so a test that
            // builds a strip per round clears it first; otherwise items[0] would still be an item
            // of an earlier strip.
            items.push_back (item);
            EXPECT_TRUE (strip->insert_item (item, i));
        }
        return strip;
    }

    // The editor is built on the rig, so the rig has to come first. The items are declared last
    // and are released before the editor they were made with.
    test::EditorRig rig;
    test::TestEditor editor { rig };
    test::FakeInputState input;
    std::vector<std::shared_ptr<Item>> items;
};

TEST_F (StripTest, SlotsGapsAndPlus)
{
    struct Case { bool horizontal; };
    for (const auto& c : { Case { false }, Case { true } })
    {
        SCOPED_TRACE (c.horizontal);
        items.clear();
        auto strip = c.horizontal ? std::unique_ptr<StripWidget> (make_strip<StripWidget_H> (true, 2)) : make_strip (false, 2);
        // Turns a rectangle into start and length along the strip, so one set of expected numbers
        // serves both directions.
        const auto along = [&] (juce::Rectangle<int> r) { return c.horizontal ? juce::Point { r.getX(), r.getWidth() } : juce::Point { r.getY(), r.getHeight() }; };
        EXPECT_EQ (along (items[0]->getBounds()), (juce::Point { 0, 100 }));
        EXPECT_EQ (along (items[1]->getBounds()), (juce::Point { 100, 100 }));
        EXPECT_TRUE (strip->plus_button.isVisible());
        EXPECT_EQ (along (strip->plus_button.getBounds()), (juce::Point { 200, 20 }));
        // Slot 3 holds no item here: index_at works from the position alone and does not clamp to
        // the item count.
        EXPECT_EQ (strip->index_at (c.horizontal ? juce::Point { 399, 5 } : juce::Point { 5, 399 }), 3);
        EXPECT_EQ (strip->index_at (c.horizontal ? juce::Point { 150, 5 } : juce::Point { 5, 150 }), 1);
    }
}

TEST_F (StripTest, PlusSymbolGeometry)
{
    PlusButton plus (&editor);
    ASSERT_NE (plus.symbol, nullptr);
    // Ring and plus: the ink spans the ring's outer edge (182 + 5.5 units).
    const auto ink = plus.symbol->getDrawableBounds();
    // The ring's outer edge is 182 + 5.5 = 187.5 units from its centre at 200. The ink therefore
    // runs from 12.5 to 387.5 and is 375 wide.
    EXPECT_NEAR (ink.getX(), 12.5f, 0.5f);
    EXPECT_NEAR (ink.getBottom(), 387.5f, 0.5f);
    EXPECT_NEAR (ink.getWidth(), 375.0f, 1.0f);
    plus.off_clr.name = "acc_1";
    plus.setBounds (0, 0, 100, 100);
    const auto image = test::render (plus);
    EXPECT_EQ (image.getPixelAt (50, 50).getARGB(), plus.off_clr.get().getARGB());   // the cross
    // 20 px right and down of... the centre is about 28 px away from it, past the arms of the
    // cross and still inside the ring.
    EXPECT_EQ (image.getPixelAt (30, 30).getAlpha(), 0);                               // between ring and plus
}

TEST_F (StripTest, FullStripHidesPlusAndSharesTheCallersItems)
{
    auto strip = make_strip (false, 3);
    auto fourth = std::make_shared<Item> (&editor);
    EXPECT_TRUE (strip->is_plus_shown());
    EXPECT_TRUE (strip->insert_item (fourth, 99));   // past the end: appended
    EXPECT_EQ (strip->get_item (3), fourth);
    EXPECT_FALSE (strip->is_plus_shown());
    EXPECT_FALSE (strip->plus_button.isVisible());
    // One reference is held here and one by the strip. The refused fifth item below stays at 1, so
    // a failed insert keeps nothing.
    EXPECT_EQ (fourth.use_count(), 2);

    auto fifth = std::make_shared<Item> (&editor);
    EXPECT_FALSE (strip->insert_item (fifth, 0));
    EXPECT_EQ (fifth.use_count(), 1);

    std::weak_ptr<Item> watch = fourth;
    fourth->setComponentID ("mod_4");
    // Leaves the strip as the sole owner. If the removal dropped its list entry but kept a
    // reference elsewhere, the weak pointer would not expire.
    fourth.reset();
    EXPECT_TRUE (strip->remove_item_named ("mod_4"));
    EXPECT_TRUE (watch.expired());
    EXPECT_TRUE (strip->plus_button.isVisible());

    EXPECT_FALSE (strip->remove_item (3));
    EXPECT_FALSE (strip->remove_item (-1));
    // An index past the end is ignored, unlike in insert_item, where 99 meant "append". The valid
    // move that follows takes item 0 to the end of the three.
    strip->move_item (0, 5);
    EXPECT_EQ (strip->get_item (0), items[0]);
    strip->move_item (0, 2);
    EXPECT_EQ (strip->get_item (2), items[0]);
}

TEST_F (StripTest, MaximumChangesAndEmptyStrips)
{
    auto strip = make_strip (false, 3);
    strip->set_max_items (6);
    // Six slots on 400 px are 66.67 px each, and the second item starts at the whole pixel below.
    EXPECT_EQ (items[1]->getY(), 66);
    EXPECT_TRUE (strip->is_plus_shown());
    EXPECT_FLOAT_EQ (strip->gap_at (5), 0.0f);

    struct Case { int max; juce::Rectangle<int> bounds; };
    // In both cases a slot has no usable length, once because the maximum is 0 and once because
    // the strip has no size. Lookups and the timer step must cope without dividing by zero. The
    // second case runs on the strip left by the first.
    const Case cases[] = { { 0, { 0, 0, 60, 400 } }, { 4, { 0, 0, 0, 0 } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.max);
        strip->set_max_items (c.max);
        strip->setBounds (c.bounds);
        EXPECT_EQ (strip->index_at ({ 5, 5 }), -1);
        input.move_to (*strip, { 5.0f, 5.0f });
        strip->timerCallback();
        EXPECT_EQ (strip->insert_index_under_mouse(), 0);
        // Three items are still in the strip, so the plus shows only when the maximum is above 3,
        // even if the strip has no size to draw it in.
        EXPECT_EQ (strip->is_plus_shown(), c.max > 3);
    }
}

TEST_F (StripTest, WhatStartsADrag)
{
    struct Case
    {
        const char* name;
        int item;
        juce::Point<float> offset;
        int source;    // 0 the item, 1 a slider in it, 2 a child that keeps its drags
        float allow_drag;
        bool first_movable;
        bool draggable;
        bool drop_hover;
        bool starts;
        bool clicked;
    };
    // The distance from the press is rounded before it is compared with 3. An offset of (2, 1) is
    // 2.24 and rounds to 2, so nothing starts, while (2, 2) is 2.83, rounds to 3 and does start.
    const Case cases[] = {
        { "2 px", 1, { 0, 2 }, 0, 1, true, true, false, false, true },
        { "2.24 px rounds to 2", 1, { 2, 1 }, 0, 1, true, true, false, false, true },
        { "3 px", 1, { 0, 3 }, 0, 1, true, true, false, true, true },
        { "2.83 px rounds to 3", 1, { 2, 2 }, 0, 1, true, true, false, true, true },
        { "slider", 1, { 0, 30 }, 1, 1, true, true, false, false, true },
        { "remove or burger", 1, { 0, 30 }, 2, 1, true, true, false, false, true },
        { "allow_drag 0", 1, { 0, 30 }, 0, 0, true, true, false, false, true },
        { "fixed first item", 0, { 0, 30 }, 0, 1, false, true, false, false, true },
        { "second item, first fixed", 1, { 0, 30 }, 0, 1, false, true, false, true, true },
        { "not draggable", 1, { 0, 30 }, 0, 1, true, false, false, false, true },
        { "during a file hover", 1, { 0, 30 }, 0, 1, true, true, true, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        items.clear();
        auto strip = make_strip();
        Record record (*strip);
        strip->allow_drag = c.allow_drag;
        strip->first_item_movable = c.first_movable;
        items[(size_t) c.item]->draggable = c.draggable;
        // Stands for a file being dragged over the editor. It blocks the click as well as the
        // drag, and the editor is shared by all rounds, so it is reset at the end.
        editor.drag_over = c.drop_hover;

        SliderWidget slider (&editor, nullptr);
        Item keeper (&editor, false);
        juce::Component* source = items[(size_t) c.item].get();
        if (c.source > 0)
        {
            // The cast gives both branches a common type; without it the conditional could not
            // bind a slider and an item to one reference.
            juce::Component& child = c.source == 1 ? static_cast<juce::Component&> (slider) : keeper;
            items[(size_t) c.item]->addAndMakeVisible (child);
            child.setBounds (0, 0, 60, 100);
            strip->readd_children();   // listens to the new child too
            source = &child;
        }

        Hand hand { *strip, input };
        const juce::Point<float> start { 30.0f, 100.0f * (float) c.item + 40.0f };
        hand.press (*source, start);
        hand.drag (start + c.offset);
        EXPECT_EQ (strip->is_dragging(), c.starts);
        // A running drag takes the item out of the list, so the count drops to 2 until the release
        // puts it back.
        EXPECT_EQ (strip->get_item_count(), c.starts ? 2 : 3);
        // The click is reported on the press, before it is known whether a drag follows, so a row
        // that starts a drag still has its click.
        EXPECT_EQ (record.clicks, c.clicked ? std::vector<int> { c.item } : std::vector<int> {});
        hand.release (start + c.offset);
        EXPECT_FALSE (strip->is_dragging());
        EXPECT_EQ (strip->get_item_count(), 3);
        EXPECT_EQ (strip->get_item ((int) c.item), items[(size_t) c.item]);
        editor.drag_over = false;
        // The slider and the keeper are locals of this round while the item belongs to the
        // fixture, so they are detached while both sides exist.
        items[(size_t) c.item]->removeAllChildren();
    }
}

TEST_F (StripTest, PressPastTheLastItemClicksNothing)
{
    auto strip = make_strip();
    Record record (*strip);
    Hand hand { *strip, input };
    // y = 350 is in slot 3, which is empty, and the event comes from the strip itself because no
    // item lies under it.
    hand.press (*strip, { 30.0f, 350.0f });
    hand.release ({ 30.0f, 350.0f });
    EXPECT_TRUE (record.clicks.empty());
    EXPECT_TRUE (record.orders.empty());
}

TEST_F (StripTest, ReleaseReportsTheWishAndPutsTheItemBack)
{
    struct Case
    {
        bool horizontal;
        float from, to;   // along the strip
        std::pair<int, int> order;
    };
    // Positions turn into slots of 100 px, so 50 to 250 reports 0 to 2. A release in the item's
    // own slot is still reported, as 1 to 1. For 390 the slot would be 3, but two items remain
    // while one is lifted, so the highest place to insert is 2.
    const Case cases[] = {
        { false, 50, 250, { 0, 2 } },
        { false, 150, 160, { 1, 1 } },    // own slot
        { false, 250, 20, { 2, 0 } },
        { false, 50, 390, { 0, 2 } },     // past the items: clamped to the count
        { true, 50, 150, { 0, 1 } },
        { true, 250, 110, { 2, 1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + juce::String (c.to) + (c.horizontal ? " H" : " V"));
        items.clear();
        auto strip = c.horizontal ? std::unique_ptr<StripWidget> (make_strip<StripWidget_H> (true)) : make_strip();
        Record record (*strip);
        const auto point = [&] (float along) { return c.horizontal ? juce::Point { along, 30.0f } : juce::Point { 30.0f, along }; };
        const int index = (int) (c.from / 100);
        const auto before = items[(size_t) index]->getBounds();

        Hand hand { *strip, input };
        hand.press (*items[(size_t) index], point (c.from));
        // Goes halfway first, as a hand would. Even the shortest case, 150 to 160, moves 5 px
        // here, enough to start the drag.
        hand.drag (point ((c.from + c.to) / 2));
        hand.drag (point (c.to));
        ASSERT_TRUE (strip->is_dragging());
        EXPECT_NE (items[(size_t) index]->getBounds(), before);
        hand.release (point (c.to));

        EXPECT_EQ (record.orders, (std::vector<std::pair<int, int>> { c.order }));
        EXPECT_TRUE (record.outs.empty());
        // The order is still the old one although a new one was reported. Carrying it out is up to
        // whoever listens.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (strip->get_item (i), items[(size_t) i]);
        EXPECT_EQ (items[(size_t) index]->getBounds(), before);
    }
}

TEST_F (StripTest, GapsFollowThePointerAndCloseAfterwards)
{
    struct Case { bool first_movable; int hover; float gap_after_5; };
    // Five steps open the gap under the pointer to 0.5, so a step is worth 0.1. With a fixed first
    // item nothing may go in front of it, and the gap at 0 stays shut.
    const Case cases[] = { { true, 0, 0.5f }, { false, 0, 0.0f }, { true, 2, 0.5f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hover) + (c.first_movable ? "" : " fixed first"));
        items.clear();
        auto strip = make_strip();
        strip->first_item_movable = c.first_movable;
        Hand hand { *strip, input };
        hand.press (*items[1], { 30, 140 });
        hand.drag ({ 30, 100.0f * (float) c.hover + 50 });
        ASSERT_TRUE (strip->is_dragging());
        // The slot left behind starts fully open, so the other items keep their places at the
        // moment of lifting. It then closes at the same rate as the new gap opens.
        EXPECT_FLOAT_EQ (strip->gap_at (1), 1.0f);   // the slot it left
        EXPECT_EQ (strip->get_gap_phase(), 1);
        for (int tick = 0; tick < 5; ++tick)
            strip->timerCallback();
        EXPECT_NEAR (strip->gap_at (c.hover), c.gap_after_5, 1e-5f);
        EXPECT_NEAR (strip->gap_at (1), 0.5f, 1e-5f);   // the slot it left closes
        // Items below an open gap move down by it.
        EXPECT_EQ (items[0]->getY(), c.hover == 0 && c.first_movable ? 50 : 0);

        hand.release ({ 30, 100.0f * (float) c.hover + 50 });
        // The phase is 1 during the drag and 2 from the release to the next timer step. That step
        // closes the gaps at once, sets 0 and stops the timer.
        EXPECT_EQ (strip->get_gap_phase(), 2);
        strip->timerCallback();
        EXPECT_EQ (strip->get_gap_phase(), 0);
        EXPECT_FALSE (strip->isTimerRunning());
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ (strip->gap_at (i), 0.0f);
    }
}

TEST_F (StripTest, NoInsertsOrRemovalsWhileDragging)
{
    auto strip = make_strip (false, 2);
    Hand hand { *strip, input };
    hand.press (*items[0], { 30, 50 });
    hand.drag ({ 30, 80 });
    ASSERT_TRUE (strip->is_dragging());
    auto extra = std::make_shared<Item> (&editor);
    // There is room for a third item, so the refusal comes from the drag. The lifted item has to
    // return to its old index, and a change of the list meanwhile would make that index wrong.
    EXPECT_FALSE (strip->insert_item (extra, 0));
    EXPECT_FALSE (strip->remove_item (0));
    hand.release ({ 30, 80 });
    EXPECT_EQ (strip->get_item_count(), 2);
    EXPECT_EQ (strip->get_item (0), items[0]);
    EXPECT_TRUE (strip->insert_item (extra, 0));
}

TEST_F (StripTest, LayoutKindModStrip)
{
    LayoutReader reader (&editor, "NL=root\r\n    ModStrip=mods allow_drag=0 plus_size=0.5 plus_clr=\"acc_1\"\r\n");
    // The factories must be registered before read(), as they teach the reader the ModStrip kind.
    add_strip_factories (reader, &editor);
    UiKit kit { "root" };
    auto* root = new V_Layout (&editor);
    kit.add ("root", root, true);
    reader.read (kit);

    auto* strip = dynamic_cast<StripWidget*> (kit.find ("mods"));
    ASSERT_NE (strip, nullptr);
    EXPECT_EQ (strip->getParentComponent(), root);
    // The maximum of 7 and the tooltip do not appear in the layout text; they come with the
    // ModStrip kind itself.
    EXPECT_EQ (strip->get_max_items(), 7);
    EXPECT_EQ (strip->plus_button.getTooltip(), "Click to add a modulation source.");
    EXPECT_EQ (strip->allow_drag, 0.0f);
    EXPECT_EQ (strip->plus_size, 0.5f);
    EXPECT_EQ (strip->plus_button.off_clr.name, "acc_1");
    // allow_drag=0 from the text reaches the drag decision too, not just the field.
    EXPECT_FALSE (strip->allows_drag_from (0));
}

// Through a window's peer, as the system delivers a hand's drag: the events
// reach the strip from the item and its child.
TEST_F (StripTest, DragThroughAWindow)
{
    if (! test::DesktopWindow::available())
        GTEST_SKIP() << "no display";
    test::DesktopWindow window (100, 400);
    auto strip = make_strip();
    window.addAndMakeVisible (*strip);
    // An Item lets the strip drag through it by default, so pressing this child starts a drag, in
    // contrast to the keeper in WhatStartsADrag.
    Item label (&editor);
    items[0]->addAndMakeVisible (label);
    label.setBounds (10, 10, 40, 40);
    Record record (*strip);

    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    auto time = static_cast<juce::int64> (juce::Time::getMillisecondCounter());
    const auto send = [&] (juce::Point<float> at, juce::ModifierKeys mods)
    {
        // Other tests share the display: the pointer the strip reads stays a fake.
        input.move_to (window, at);
        // The time grows by 20 ms with each event, so the sequence reaches the peer in order, as
        // from a moving hand.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                juce::MouseInputSource::defaultPressure, 0.0f, time += 20);
    };
    const auto left = juce::ModifierKeys::leftButtonModifier;
    // A move with no button comes first, so the pointer is already over the child when the press
    // arrives.
    send ({ 30, 30 }, {});
    send ({ 30, 30 }, left);           // on the item's child
    EXPECT_EQ (record.clicks, std::vector<int> { 0 });
    for (float y = 40; y <= 140; y += 20)
        send ({ 30, y }, left);
    EXPECT_TRUE (strip->is_dragging());
    // Sending no buttons where the left one was down is the release. At y = 140 it falls in slot
    // 1, hence the order 0 to 1.
    send ({ 30, 140 }, {});
    EXPECT_FALSE (strip->is_dragging());
    EXPECT_EQ (record.orders, (std::vector<std::pair<int, int>> { { 0, 1 } }));
    items[0]->removeChildComponent (&label);
    window.removeChildComponent (strip.get());
}

class DragOutTest : public StripTest
{
protected:
    DragOutTest() { laf = PluginUi::get_shared_look_and_feel(); }
    std::unique_ptr<StripWidget> make_out_strip()
    {
        auto strip = make_strip();
        strip->remove_on_drag_out = true;
        // The strip sets the trash cursor flag on a look and feel, so it is given the same shared
        // object that the test reads.
        strip->setLookAndFeel (laf);
        return strip;
    }
    LookAndFeel* laf = nullptr;
};

TEST_F (DragOutTest, DropBelowAsksForRemovalLater)
{
    ASSERT_NE (laf, nullptr);
    auto strip = make_out_strip();
    Record record (*strip);
    Hand hand { *strip, input };
    hand.press (*items[0], { 30, 50 });
    hand.drag ({ 30, 200 });
    EXPECT_FALSE (laf->show_trash_cursor);   // still inside
    // The strip is 400 high, so this point is outside. The drag then returns to 300 and leaves
    // again, because the flag has to follow the pointer both ways and not stay set after the first
    // exit.
    hand.drag ({ 30, 520 });
    EXPECT_TRUE (laf->show_trash_cursor);
    hand.drag ({ 30, 300 });
    EXPECT_FALSE (laf->show_trash_cursor);
    hand.drag ({ 30, 520 });
    hand.release ({ 30, 520 });

    EXPECT_FALSE (laf->show_trash_cursor);
    EXPECT_TRUE (record.orders.empty());
    // The report is sent later, through the message loop. By then the mouse handler has returned,
    // so a listener may remove the item without pulling it from under running strip code.
    EXPECT_TRUE (record.outs.empty());   // not yet
    EXPECT_EQ (strip->get_item (0), items[0]);
    test::pump_messages ([&] { return ! record.outs.empty(); }, 1000);
    EXPECT_EQ (record.outs, std::vector<int> { 0 });
    EXPECT_EQ (strip->get_item_count(), 3);   // the controller removes it
    strip->setLookAndFeel (nullptr);
}

TEST_F (DragOutTest, StripGoneBeforeTheAnswerOrDuringTheDrag)
{
    {
        auto strip = make_out_strip();
        Hand hand { *strip, input };
        hand.press (*items[1], { 30, 150 });
        hand.drag ({ 30, 560 });
        hand.release ({ 30, 560 });
        strip->setLookAndFeel (nullptr);
        // The strip dies with its report still waiting. The predicate below is never true, so
        // messages run for the full 100 ms and the late report must find out that its strip is
        // gone.
        strip.reset();
        test::pump_messages ([] { return false; }, 100);
    }
    items.clear();
    {
        auto strip = make_out_strip();
        Hand hand { *strip, input };
        hand.press (*items[1], { 30, 150 });
        hand.drag ({ 30, 560 });
        ASSERT_TRUE (laf->show_trash_cursor);
        // Destroys the strip in the middle of a drag, with no release to tidy up. The flag is on a
        // shared object that lives on, so the strip itself has to clear it.
        strip.reset();
        EXPECT_FALSE (laf->show_trash_cursor);
    }
    // The items outlive the strip and no longer report to it.
    for (auto& item : items)
        EXPECT_EQ (item->getParentComponent(), nullptr);
}

} // namespace
} // namespace vlmk
