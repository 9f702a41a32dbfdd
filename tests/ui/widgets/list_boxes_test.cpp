/*
 * Checks the plain row list and the tag list built on it: how rows are sized, coloured, clicked,
 * scrolled to and replaced. Each test makes an EditorRig, then a TestEditor on it, then the list,
 * because each takes the one before. Sizes and colours are read from geometry and rendered images,
 * while the click tests press in a desktop window and are skipped without a display. Signals
 * arrive through receivers that disconnect when destroyed, either written down as text in order or
 * handled by lambdas that change the list during the click.
 */
#include "ui/widgets/list_boxes.h"

#include "list_rig.h"
#include "ui/widgets/tag_list.h"

#include <gtest/gtest.h>

#include <limits>

namespace vlmk {
namespace {

// Disconnecting in the destructor keeps a list that outlives its listener from calling lambdas
// whose captures are gone.
struct Listener : Receiver
{
    ~Listener() override { disconnect_all(); }
};

// Everything a list emits, in order.
struct ClickRecord : Listener
{
    // All the signals append to one array, so a single comparison checks which were emitted, how
    // often and in what order. The lambdas capture this, so the record must stay where it was
    // built.
    explicit ClickRecord (SimpleListBox& list)
    {
        list._on_click.connect (this, [this] (int row) { events.add ("click " + juce::String (row)); });
        list._on_right_click.connect (this, [this] (int row) { events.add ("right " + juce::String (row)); });
        list._on_left_click.connect (this, [this] (int row) { events.add ("left " + juce::String (row)); });
        list._on_left_click_at.connect (this, [this] (int row, int x)
                                        { events.add ("left_at " + juce::String (row) + " " + juce::String (x)); });
        list._on_double_click.connect (this, [this] (int row) { events.add ("double " + juce::String (row)); });
    }
    juce::StringArray events;
};

TEST (SimpleListBox, RowHeightDividesTheHeight)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    {
        // Asked before any size is set: the height is 0, and the row height must still be at least
        // 1.
        SimpleListBox list (&editor);
        EXPECT_EQ (list.get_row_height(), 1) << "height 0 until the first resize";
        EXPECT_EQ (list.list.findColour (juce::ListBox::backgroundColourId), juce::Colours::transparentBlack);
    }
    struct Case
    {
        float n_rows;
        int height;
        int row_height;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The height is divided by trunc(n_rows + 1) and never falls below 1: 740 / 37 = 20, 130 / 13
    // = 10 for 12.9, and 5 / 9 = 0 becomes 1. NaN and 1.0e30 are here because neither can be
    // converted to an int directly.
    const Case cases[] = {
        { 36.0f, 740, 20 }, { 8.0f, 90, 10 }, { 8.0f, 5, 1 }, { 12.9f, 130, 10 }, { 0.0f, 50, 50 },
        // trunc(n_rows + 1) below 1 counts as one row
        { -1.0f, 50, 50 }, { -0.5f, 50, 50 }, { -7.0f, 50, 50 }, { nan, 50, 50 }, { 1.0e30f, 50, 1 },
    };
    for (const auto& c : cases)
    {
        SimpleListBox list (&editor);
        // Set before the size, since the resize is what works out the row height. A new list for
        // each case makes sure that the resize happens.
        list.n_rows = c.n_rows;
        list.setSize (100, c.height);
        EXPECT_EQ (list.get_row_height(), c.row_height) << c.n_rows << " rows in " << c.height;
        EXPECT_EQ (list.list.getBounds(), list.getLocalBounds());
    }
}

// A row colour beats the highlight, the highlight beats txt_clr; a highlight
// past the rows shows nothing and -1 removes it.
TEST (SimpleListBox, RowColours)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    SimpleListBox list (&editor);
    list.n_rows = 2.0f;   // three rows of 40 px
    list.setSize (300, 120);

    EXPECT_EQ (test::count_painted (test::render (list), list.getLocalBounds()), 0) << "an empty list paints nothing";

    list.set_rows ({ "HHHH", "HHHH", "HHHH" });
    const auto own = juce::Colour (0xff20c040);
    const auto band = [] (int row) { return juce::Rectangle<int> (0, row * 40, 300, 40); };
    const auto shade6 = get_named_colour ("shade6"), select = get_named_colour ("lb_select_clr");
    // With equal colours the checks below could not tell a highlighted row from a plain one.
    ASSERT_NE (shade6, select);

    struct Case
    {
        int highlighted;
        juce::Colour expected[3];
    };
    // Set once before the loop: the highlight moves over row 1 and away again, and the row colour
    // has to survive every step.
    list.set_row_colour (1, own);
    const Case cases[] = {
        { -1, { shade6, own, shade6 } },
        { 0, { select, own, shade6 } },
        { 1, { shade6, own, shade6 } },   // the row colour stays
        { 2, { shade6, own, select } },
        { 3, { shade6, own, shade6 } },
        { -1, { shade6, own, shade6 } },
    };
    for (const auto& c : cases)
    {
        list.set_highlighted_row (c.highlighted);
        const auto image = test::render (list);
        for (int row = 0; row < 3; ++row)
        {
            const int painted = test::count_painted (image, band (row));
            EXPECT_GT (painted, 50) << "row " << row;
            // Smoothed glyph edges blend into other shades, so only a fifth of the painted pixels
            // has to match the exact colour.
            EXPECT_GT (test::count_colour (image, band (row), c.expected[row]), painted / 5)
                << "highlight " << c.highlighted << ", row " << row;
        }
    }

    // Replacing the rows keeps colours and highlight.
    list.set_highlighted_row (2);
    list.set_rows ({ "LLLL", "LLLL", "LLLL" });
    const auto image = test::render (list);
    EXPECT_GT (test::count_colour (image, band (1), own), 20);
    EXPECT_GT (test::count_colour (image, band (2), select), 20);
    list.clear_rows();
    EXPECT_EQ (list.getNumRows(), 0);
    // The highlight is only an index and outlives the rows it pointed to; with no rows left it
    // paints nothing.
    EXPECT_EQ (list.highlighted_row, 2);
    EXPECT_EQ (test::count_painted (test::render (list), list.getLocalBounds()), 0);
}

TEST (SimpleListBox, ClickOrders)
{
    if (! test::DesktopWindow::available())
        GTEST_SKIP() << "no display";
    test::EditorRig rig;
    test::TestEditor editor (rig);
    SimpleListBox list (&editor);
    // 100 / trunc(3 + 1) = 25, so three rows end at y 75 and leave a strip below them that belongs
    // to no row.
    list.n_rows = 3.0f;   // rows of 25 px
    list.set_rows ({ "A", "B", "C" });
    test::ListWindow window (list, 200, 100);
    ClickRecord record (list);

    struct Case
    {
        juce::Point<int> at;
        juce::ModifierKeys button;
        int clicks;
        juce::StringArray expected;
    };
    // The row is y / 25: 30 falls in row 1, 60 in row 2, and 90 lies past the last one. The signal
    // of the button comes before the general click, and only the left button also reports x.
    const Case cases[] = {
        { { 17, 30 }, test::ListWindow::left, 1, { "left 1", "left_at 1 17", "click 1" } },
        { { 3, 60 }, test::ListWindow::right, 1, { "right 2", "click 2" } },
        // the framework's own selected row reports on the release
        { { 40, 55 }, test::ListWindow::left, 1, { "left 2", "left_at 2 40", "click 2" } },
        // a double click: the second press reports too, then the double click
        { { 5, 5 }, test::ListWindow::left, 2,
          { "left 0", "left_at 0 5", "click 0", "left 0", "left_at 0 5", "click 0", "double 0" } },
        { { 5, 90 }, test::ListWindow::left, 1, {} },   // below the last row
    };
    for (const auto& c : cases)
    {
        record.events.clear();
        window.press (c.at, c.button, c.clicks);
        EXPECT_EQ (record.events, c.expected) << c.at.toString();
    }

    // An empty list emits nothing.
    list.clear_rows();
    record.events.clear();
    window.press ({ 5, 5 });
    window.press ({ 5, 5 }, test::ListWindow::right);
    EXPECT_TRUE (record.events.isEmpty());
}

TEST (SimpleListBox, ScrollToRowMovesOnlyAsFarAsNeeded)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    SimpleListBox list (&editor);
    list.n_rows = 4.0f;   // rows of 20 px, five on screen
    list.setSize (200, 100);
    juce::StringArray texts;
    for (int i = 0; i < 20; ++i)
        texts.add ("ROW " + juce::String (i));
    list.set_rows (texts);

    struct Case
    {
        int row;
        int view_y;
    };
    // The view carries over from one case to the next, so their order matters. Row 5 ends at 120,
    // and 120 - 100 = 20; row 12 ends at 260, which gives 160. Row 8 starts at 160 and is already
    // whole, so nothing moves, while row 7 pulls the view up to 140.
    const Case cases[] = {
        { 3, 0 }, { 4, 0 }, { 5, 20 },     // the row below the last whole one becomes the bottom row
        { 12, 160 }, { 8, 160 }, { 7, 140 }, // above the first whole one: the top row
        { 19, 300 }, { 0, 0 },
    };
    for (const auto& c : cases)
    {
        list.scroll_to_row (c.row);
        EXPECT_EQ (list.list.getViewport()->getViewPositionY(), c.view_y) << "row " << c.row;
    }
}

// Asked for a row past the end, the item list deletes what it is offered.
TEST (SemiSimpleListBox, RowPastTheEndDeletesTheOfferedItem)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    TagListWidget tags (&editor);
    tags.add_tag ("ONE", false);

    // Reports its own destruction through a flag that lives outside it, so the flag can still be
    // read once the probe is gone.
    struct Probe : juce::Component
    {
        explicit Probe (bool& d) : deleted (d) {}
        ~Probe() override { deleted = true; }
        bool& deleted;
    };
    // With one tag, 1 is the first row past the end, 7 lies far beyond it and -1 comes before the
    // start.
    for (int row : { 1, 7, -1 })
    {
        bool deleted = false;
        // Ownership of the probe passes with the call. Returning null without deleting it would
        // leak it, since nobody else holds the pointer.
        EXPECT_EQ (tags.refreshComponentForRow (row, false, new Probe (deleted)), nullptr);
        EXPECT_TRUE (deleted) << row;
        EXPECT_EQ (tags.refreshComponentForRow (row, false, nullptr), nullptr);
    }

    // Inside the rows the item is re-pointed, or made.
    std::unique_ptr<juce::Component> made (tags.refreshComponentForRow (0, false, nullptr));
    auto* item = dynamic_cast<TagListItem*> (made.get());
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->list_owner, &tags);
    // A wrong row is planted so that the next call has to set it right.
    item->row = 5;
    // The same pointer must come back: made still owns the item, and a list that deleted it to
    // make another would leave made with a dangling pointer.
    EXPECT_EQ (tags.refreshComponentForRow (0, false, made.get()), made.get());
    EXPECT_EQ (item->row, 0);
}

// A listener may refill the list, or delete it, inside the click; the item
// clicked then goes away under the press.
TEST (SemiSimpleListBox, RefillOrDeleteInAClick)
{
    if (! test::DesktopWindow::available())
        GTEST_SKIP() << "no display";
    test::EditorRig rig;
    test::TestEditor editor (rig);

    // Held by a unique_ptr so that a listener can delete the list in the middle of a click.
    auto tags = std::make_unique<TagListWidget> (&editor);
    tags->n_rows = 4.0f;   // rows of 20 px
    for (const char* name : { "A", "B", "C", "D", "E" })
        tags->add_tag (name, false);
    test::ListWindow window (*tags, 200, 100);
    // Row 3 covers y 60 to 80, where the press at 70 lands. The SafePointer turns null when the
    // item is deleted, which makes the deletion visible below.
    juce::Component::SafePointer<juce::Component> clicked_item = tags->list.getComponentForRowNumber (3);
    ASSERT_NE (clicked_item, nullptr);

    Listener listener;
    int toggles = 0;
    tags->_on_tag_toggled.connect (&listener, [&] (int, bool)
    {
        ++toggles;
        // This runs inside the clicked item's own mouse handling. Five rows shrink to one, so the
        // item of row 3 is deleted while its press is still being dealt with.
        tags->clear_rows();
        tags->add_tag ("ONLY", true);
    });
    window.press ({ 10, 70 });
    EXPECT_EQ (toggles, 1);
    EXPECT_EQ (clicked_item, nullptr) << "the row past the new end lost its item";
    EXPECT_EQ (tags->get_row_count(), 1);
    EXPECT_TRUE (tags->is_selected (0));
    window.press ({ 10, 70 });
    EXPECT_EQ (toggles, 1) << "nothing there any more";

    // Deleted in the click.
    tags->_on_click.connect (&listener, [&] (int) { tags.reset(); });
    // Row 0 is pressed this time. The toggle listener refills the list first and the click
    // listener then deletes it; the toggle count of 2 shows that the toggle came before the
    // deletion.
    window.press ({ 10, 10 });
    EXPECT_EQ (tags, nullptr);
    EXPECT_EQ (toggles, 2);
    // The window is still there but the list is gone, so this press only has to pass without
    // touching it.
    window.press ({ 10, 10 });
}

} // namespace
} // namespace vlmk
