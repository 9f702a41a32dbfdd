/*
 * Checks a list of named, selectable tags through its row calls, through mouse presses in a real
 * window and through the pixels it paints. Reports of toggled rows are collected as short texts
 * such as "1 off", so one comparison covers the rows, their new states, the order and the absence
 * of extra reports. The paint test sets the list up from a layout script and then measures its
 * rendered rows.
 */
#include "ui/widgets/tag_list.h"

#include "list_rig.h"
#include "ui/framework/layout_reader.h"
#include "ui/framework/layout_containers.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

struct Toggles : Receiver
{
    explicit Toggles (TagListWidget& tags)
    {
        tags._on_tag_toggled.connect (this, [this] (int row, bool on) { seen.add (juce::String (row) + (on ? " on" : " off")); });
    }
    // The connected lambda writes to seen through this, so the connection is cut while seen still
    // exists.
    ~Toggles() override { disconnect_all(); }
    juce::StringArray seen;
};

TEST (TagListWidget, EntriesAndRowsTogether)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    TagListWidget tags (&editor);
    Toggles toggles (tags);

    EXPECT_EQ (tags.add_tag ("BASS", false), 0);
    EXPECT_EQ (tags.add_tag ("LEAD", true), 1);
    EXPECT_EQ (tags.get_row_count(), 2);
    EXPECT_EQ (tags.get_rows(), (juce::StringArray { "BASS", "LEAD" }));

    struct Case
    {
        int row;
        const char* name;
        bool selected;
    };
    // Rows 2 and -1 lie outside the two entries and read as an empty name, not selected.
    for (const auto& c : { Case { 0, "BASS", false }, Case { 1, "LEAD", true }, Case { 2, "", false }, Case { -1, "", false } })
    {
        EXPECT_EQ (tags.get_name (c.row), c.name) << c.row;
        EXPECT_EQ (tags.is_selected (c.row), c.selected) << c.row;
    }

    // set_selected stores without a report; rows outside are ignored.
    tags.set_selected (0, true);
    tags.set_selected (2, false);
    tags.set_selected (-1, false);
    EXPECT_TRUE (tags.is_selected (0));
    tags.toggle_row (1);
    tags.toggle_row (2);
    tags.toggle_row (-1);
    // LEAD started on, so toggling row 1 gives off. The single entry also shows that set_selected
    // and the toggles of rows 2 and -1 reported nothing.
    EXPECT_EQ (toggles.seen, (juce::StringArray { "1 off" }));
    EXPECT_FALSE (tags.is_selected (1));

    tags.clear_rows();
    EXPECT_EQ (tags.get_row_count(), 0);
    EXPECT_EQ (tags.entries.size(), 0);
    // Numbering starts again at 0, and the new row does not inherit the selection BASS had there.
    EXPECT_EQ (tags.add_tag ("PAD", false), 0);
    EXPECT_FALSE (tags.is_selected (0));
}

// Either button toggles; only the listener tells them apart.
TEST (TagListWidget, ClicksToggleTheRow)
{
    if (! test::DesktopWindow::available())
        GTEST_SKIP() << "no display";
    test::EditorRig rig;
    test::TestEditor editor (rig);
    TagListWidget tags (&editor);
    tags.n_rows = 4.0f;   // rows of 20 px
    tags.add_tag ("BASS", false);
    tags.add_tag ("LEAD", true);
    test::ListWindow window (tags, 150, 100);
    Toggles toggles (tags);

    // y = 5 hits row 0 and y = 25 hits row 1, while y = 70 is below the second row, which ends at
    // 40. Each row gets one press of each button and so ends in the state it began with.
    window.press ({ 10, 5 });
    window.press ({ 10, 25 }, test::ListWindow::right);
    window.press ({ 10, 5 }, test::ListWindow::right);
    window.press ({ 10, 25 });
    window.press ({ 10, 70 });   // no row
    EXPECT_EQ (toggles.seen, (juce::StringArray { "0 on", "1 off", "0 off", "1 on" }));
    EXPECT_FALSE (tags.is_selected (0));
    EXPECT_TRUE (tags.is_selected (1));

    // Every row's item carries the hint.
    for (int row : { 0, 1 })
    {
        auto* item = dynamic_cast<TagListItem*> (tags.list.getComponentForRowNumber (row));
        ASSERT_NE (item, nullptr);
        EXPECT_EQ (item->get_tooltip(), "Click to toggle selection. Right-click to 'solo' selection.");
        EXPECT_EQ (item->getBounds().getHeight(), 20);
    }
}

TEST (TagListWidget, PaintsSelectedAndUnselectedColours)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    // As the save dialog's script sets it.
    LayoutReader reader (&editor, "NL=root\r\n    tags0 sel_clr=\"acc_1\" text_h=0.9 n_rows=1\r\n");
    UiKit kit ("root");
    kit.add ("root", new V_Layout (&editor), true);
    auto* tags = new TagListWidget (&editor);
    // The script line names tags0 without a kind, so the widget is put in the kit under that name
    // before the script is read.
    kit.add ("tags0", tags, true);
    reader.read (kit);
    EXPECT_EQ (tags->sel_clr.name, "acc_1");
    EXPECT_FLOAT_EQ (tags->text_h, 0.9f);
    EXPECT_FLOAT_EQ (tags->n_rows, 1.0f);

    tags->setSize (400, 80);   // rows of 40 px
    tags->add_tag ("HHHH", true);
    tags->add_tag ("HHHH", false);
    const auto image = test::render (*tags);
    const juce::Rectangle<int> rows[] = { { 0, 0, 400, 40 }, { 0, 40, 400, 40 } };
    const juce::Colour expected[] = { get_named_colour ("acc_1"), get_named_colour ("text_off") };
    ASSERT_NE (expected[0], expected[1]);
    for (int row = 0; row < 2; ++row)
    {
        const int painted = test::count_painted (image, rows[row]);
        EXPECT_GT (painted, 100);
        // Smoothed glyph edges are blends, so only a fifth of the painted pixels must have the
        // exact colour. The other row's colour must not occur at all.
        EXPECT_GT (test::count_colour (image, rows[row], expected[row]), painted / 5) << row;
        EXPECT_EQ (test::count_colour (image, rows[row], expected[1 - row]), 0) << row;
        // The text starts at max(2, 3 % of the width): 12 px here.
        EXPECT_EQ (test::count_painted (image, rows[row].withWidth (12)), 0) << row;
        EXPECT_GT (test::count_painted (image, rows[row].withTrimmedLeft (12).withWidth (8)), 0) << row;
    }
    // Font height = row height x text_h: glyphs grow with it.
    const auto glyph_height = [&]
    {
        const auto painted = test::render (*tags);
        int lines = 0;
        for (int y = 0; y < 40; ++y)
            lines += test::count_painted (painted, { 0, y, 400, 1 }) > 0 ? 1 : 0;
        return lines;
    };
    const int tall = glyph_height();
    // Halving text_h takes the font from 40 x 0.9 = 36 px to 18 px; the tolerance of 2 lines
    // absorbs rounding to whole pixels.
    tags->text_h = 0.45f;
    tags->repaint();
    EXPECT_NEAR (glyph_height(), tall / 2, 2);
}

} // namespace
} // namespace vlmk
