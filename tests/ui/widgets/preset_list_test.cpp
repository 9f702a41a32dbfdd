/*
 * Drives a preset list through painting, mouse clicks, selection, scrolling and row queries, and
 * checks what comes out as pixels, signals, row indices and tooltips. The tests feed it records
 * built by preset() and name the current preset by its file, which the widget matches to a row.
 * Clicks leave the widget as signals, and an Events receiver turns them into short strings to
 * compare. Pixel positions follow from the widget's size and n_rows, so both are set before a row
 * is located. Favourites come from a shared collection that may be null.
 */
#include "ui/widgets/preset_list.h"

#include "core/user_folders.h"
#include "list_rig.h"
#include "ui/framework/layout_containers.h"
#include "ui/framework/layout_reader.h"
#include "ui/the_ui.h"
#include "ui/widgets/tag_list.h"
#include "value_widget_rig.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

// Pack, sub-folder, notes and tags are fixed, so two presets made here differ only in name, file
// and author. The tooltip test relies on the fixed "PACK".
PresetInfo preset (const juce::String& name, const juce::File& file, const juce::String& author = "ME")
{
    return PresetInfo::make (name, file, "PACK", "<NO SUBDIRS>", author, "notes", { "BASS", "DARK" });
}

// Builds a path and creates nothing on disk; the list is expected to work with presets whose files
// do not exist.
juce::File temp_file (const juce::String& name) { return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name); }

// Logs each signal as "<kind> <name> <row>", for example "fav ONE 0", so one string comparison
// checks which signal fired, for which preset and with which row.
struct Events : Receiver
{
    explicit Events (PresetListWidget& list)
    {
        // The inner lambda copies the pointer what, which stays valid because the callers pass
        // string literals; this is captured too, so the connections must end before the object
        // does.
        const auto record = [this] (const char* what)
        {
            return [this, what] (PresetInfo p, int row) { seen.add (juce::String (what) + " " + p.info->name + " " + juce::String (row)); };
        };
        list._on_preset_clicked.connect (this, record ("preset"));
        list._on_preset_right_clicked.connect (this, record ("right"));
        list._on_fav_clicked.connect (this, record ("fav"));
    }
    // The destructor body runs before seen is destroyed, so no handler can append to a dead array.
    // A base class destructor would run too late for that.
    ~Events() override { disconnect_all(); }
    juce::StringArray seen;
};

// Rows as the product's script sets them: the current preset in "acc_1"
// ("tutorial_clr" for a tutorial), the hovered row in "acc_2", the rest in
// "shade6"; the favourite's star in "fav_icon", the others in "fav_icon_off".
TEST (PresetListWidget, PaintsRows)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    // The middle preset differs from its neighbours only by lying in the tutorials folder, so its
    // colour has to come from the file's place. The file is really written here and removed at the
    // end of the test.
    const auto tutorial = get_tutorials_folder().getChildFile ("FIRST STEPS.tolvar");
    ASSERT_TRUE (tutorial.getParentDirectory().createDirectory());
    ASSERT_TRUE (tutorial.replaceWithText ("x"));
    // The same name in each row gives the same glyphs, which leaves colour as the only expected
    // difference between the text areas.
    const juce::Array<PresetInfo> presets { preset ("HHHH", temp_file ("a.tolvar")), preset ("HHHH", tutorial),
                                            preset ("HHHH", temp_file ("c.tolvar")) };
    auto favourites = std::make_shared<PresetCollection> ("FAVED");
    // A favourite is recorded by the preset's key, so the collection holds no PresetInfo; here it
    // marks row 0.
    favourites->keys.add (presets[0].info->key);

    // The colours, text height and n_rows reach the widget through the layout text, not by
    // assignment, so the checks after the read also cover the attribute names.
    LayoutReader reader (&editor, "NL=root\r\n    preset_list text_h=0.9 n_rows=2 normal_clr=\"shade6\" "
                                  "sel_clr=\"acc_1\" hoover_clr=\"acc_2\"\r\n");
    UiKit kit ("root");
    kit.add ("root", new V_Layout (&editor), true);
    auto* list = new PresetListWidget (&editor, favourites);
    kit.add ("preset_list", list, true);
    reader.read (kit);
    EXPECT_EQ (list->sel_clr.name, "acc_1");
    EXPECT_EQ (list->hoover_clr.name, "acc_2");
    EXPECT_FLOAT_EQ (list->text_h, 0.9f);
    // The row height fits height / (n_rows + 1): 120 / (2 + 1) = 40 here, and 100 / (4 + 1) = 20
    // in the click and scroll tests.
    list->setSize (400, 120);   // rows of 40 px
    list->set_presets (presets);

    const auto row_area = [] (int row) { return juce::Rectangle<int> (0, row * 40, 400, 40); };
    // Text from 40 + max(2, 3 % of 360) = 50; the star covers (4, 4, 32, 32).
    const auto text_area = [&] (int row) { return row_area (row).withTrimmedLeft (50); };
    const auto icon_area = [&] (int row) { return juce::Rectangle<int> (4, row * 40 + 4, 32, 32); };
    const auto colour = [] (const char* name) { return get_named_colour (name); };

    struct Case
    {
        int current;   // -1: none
        int hovered;
        const char* expected[3];
    };
    const Case cases[] = {
        { 0, -1, { "acc_1", "shade6", "shade6" } },          // a tutorial not selected looks like any other
        { 1, -1, { "shade6", "tutorial_clr", "shade6" } },
        { 1, 2, { "shade6", "tutorial_clr", "acc_2" } },
        { 0, 0, { "acc_1", "shade6", "shade6" } },          // hovered and selected: selected
        { -1, 1, { "shade6", "acc_2", "shade6" } },
    };
    for (const auto& c : cases)
    {
        // With current at -1 an empty juce::File is passed, which matches no preset and so clears
        // the selection left by the case before.
        list->set_current_file (c.current >= 0 ? presets[c.current].info->file : juce::File());
        for (int row = 0; row < 3; ++row)
        {
            auto* item = dynamic_cast<PresetListItem*> (list->list.getComponentForRowNumber (row));
            ASSERT_NE (item, nullptr);
            auto event = test::mouse_event (*item, { 1.0f, 1.0f });
            // Hover is sent straight to the row's observer, without a window. Rows that are not
            // hovered get an explicit exit, otherwise the hover of an earlier case would still be
            // painted.
            if (row == c.hovered)
                item->observer.mouseEnter (event);
            else
                item->observer.mouseExit (event);
        }
        const auto image = test::render (*list);
        for (int row = 0; row < 3; ++row)
        {
            const int painted = test::count_painted (image, text_area (row));
            EXPECT_GT (painted, 100) << row;
            // The count is relative to the painted pixels because blended glyph edges need not
            // have the exact colour; a fifth in the expected colour is enough to tell the row
            // colours apart.
            EXPECT_GT (test::count_colour (image, text_area (row), colour (c.expected[row])), painted / 5)
                << "current " << c.current << ", row " << row << " in " << c.expected[row];
            // Covers x = 38 to 49, between the star's right edge at 36 and the text at 50. A
            // painted pixel here means that one of them has moved or grown.
            EXPECT_EQ (test::count_painted (image, row_area (row).withX (38).withWidth (12)), 0) << "gap, row " << row;
            // The star depends on the favourite alone: row 0 keeps "fav_icon" whether it is
            // selected, hovered or neither.
            const auto star = row == 0 ? colour ("fav_icon") : colour ("fav_icon_off");
            EXPECT_GT (test::count_colour (image, icon_area (row), star), 150) << "star, row " << row;
        }
    }
    tutorial.deleteFile();
}

// The favourite is hit left of the star's right edge, x = (a - c) / 2 + c:
// on 300 x 20 rows c = 16, a = 30, the edge at 23.
TEST (PresetListWidget, ClicksOnTheStarAndOnThePreset)
{
    // The clicks go to a real desktop window, so without a display the test is skipped instead of
    // failing.
    if (! test::DesktopWindow::available())
        GTEST_SKIP() << "no display";
    test::EditorRig rig;
    test::TestEditor editor (rig);
    // No favourites collection is given, yet clicks on the star must still be reported as "fav".
    PresetListWidget list (&editor, nullptr);
    list.n_rows = 4.0f;   // rows of 20 px
    list.set_presets ({ preset ("ONE", temp_file ("one.tolvar")), preset ("A$%", temp_file ("two.tolvar")),
                        preset ("THREE", temp_file ("three.tolvar")) });
    test::ListWindow window (list, 300, 100);
    Events events (list);

    struct Case
    {
        juce::Point<int> at;
        juce::ModifierKeys button;
        const char* expected;
    };
    // x = 22 and x = 23 lie on either side of the star's edge. The row is y / 20, so y = 45 gives
    // row 2. The right button ignores the star: x = 5 reports "right", not "fav".
    const Case cases[] = {
        { { 0, 5 }, test::ListWindow::left, "fav ONE 0" },
        { { 22, 25 }, test::ListWindow::left, "fav A$% 1" },
        { { 23, 25 }, test::ListWindow::left, "preset A$% 1" },
        { { 24, 45 }, test::ListWindow::left, "preset THREE 2" },
        { { 250, 5 }, test::ListWindow::left, "preset ONE 0" },
        { { 5, 45 }, test::ListWindow::right, "right THREE 2" },
        { { 200, 5 }, test::ListWindow::right, "right ONE 0" },
    };
    for (const auto& c : cases)
    {
        events.seen.clear();
        window.press (c.at, c.button);
        // Comparing the whole array also proves that a press sends exactly one of the three
        // signals; a star click that also reported "preset" would fail.
        EXPECT_EQ (events.seen, juce::StringArray (c.expected)) << c.at.toString();
    }
    events.seen.clear();
    // Three rows of 20 px end at y = 60, so y = 80 is inside the list but on no row.
    window.press ({ 5, 80 });
    window.press ({ 100, 80 }, test::ListWindow::right);
    EXPECT_TRUE (events.seen.isEmpty()) << "below the rows";

    // A click that changes the browser's list: the clicked row's item goes,
    // and a row gone before the preset signal reports nothing.
    struct Refill : Receiver
    {
        ~Refill() override { disconnect_all(); }
    } refill;
    // Taken as a copy before any click, because the handlers below replace the list it came from.
    const auto first = list.get_preset (0);
    list._on_preset_clicked.connect (&refill, [&] (PresetInfo, int) { list.set_presets ({ first }); });
    // A SafePointer turns null when its component is deleted, so it shows that the clicked item
    // was destroyed by its own click. Code that runs after the signal therefore can't count on the
    // item.
    juce::Component::SafePointer<juce::Component> third = list.list.getComponentForRowNumber (2);
    window.press ({ 100, 45 });
    EXPECT_EQ (third, nullptr);
    EXPECT_EQ (list.get_rows(), juce::StringArray ("ONE"));
    list.set_presets ({ first, first, first });
    // The left-click signal comes before the preset signal. This handler cuts the list to one row,
    // so by the time the preset would be reported row 2 is gone and nothing may be logged.
    list._on_left_click.connect (&refill, [&] (int) { list.set_presets ({ first }); });
    events.seen.clear();
    window.press ({ 100, 45 });
    EXPECT_TRUE (events.seen.isEmpty()) << events.seen.joinIntoString (", ");
}

TEST (PresetListWidget, SelectsAndScrollsToTheCurrentPreset)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    PresetListWidget list (&editor, nullptr);
    list.n_rows = 4.0f;
    list.setSize (200, 100);   // five rows of 20 px on screen
    // Each call makes new records, so two results are equal by content but share no record.
    const auto make_list = []
    {
        juce::Array<PresetInfo> presets;
        for (int i = 0; i < 40; ++i)
            presets.add (preset ("P" + juce::String (i), temp_file ("p" + juce::String (i) + ".tolvar")));
        return presets;
    };
    const auto view_y = [&] { return list.list.getViewport()->getViewPositionY(); };
    const auto scroll_home = [&] { list.list.getViewport()->setViewPosition (0, 0); };

    // The current file may be set before there is a list. No row matches yet, hence -1, and the
    // file is remembered until set_presets finds it at row 30.
    list.set_current_file (temp_file ("p30.tolvar"));
    EXPECT_EQ (list.selected_row, -1);
    list.set_presets (make_list());
    EXPECT_EQ (list.selected_row, 30);
    EXPECT_TRUE (list.is_selected (30));
    // Row 30 spans y = 600 to 620. Scrolling just far enough puts its lower edge at the bottom of
    // the 100 px view, at 620 - 100 = 520.
    EXPECT_EQ (view_y(), 31 * 20 - 100) << "scrolled to the bottom row";
    EXPECT_EQ (list.get_rows()[30], "P30");

    // An equal list (new records, same contents) keeps rows and view.
    scroll_home();
    // The item's address is kept to show that an equal list does not rebuild the rows. The view
    // also stays at the top although selected row 30 is out of sight.
    auto* item = list.list.getComponentForRowNumber (0);
    list.set_presets (make_list());
    EXPECT_EQ (view_y(), 0);
    EXPECT_EQ (list.selected_row, 30);
    EXPECT_EQ (list.list.getComponentForRowNumber (0), item);

    // A current preset not in the list: no row, no scroll.
    list.set_current_file (temp_file ("elsewhere.tolvar"));
    EXPECT_EQ (list.selected_row, -1);
    EXPECT_EQ (view_y(), 0);
    // Paths differ by case: another file here.
    list.set_current_file (temp_file ("P30.tolvar"));
    EXPECT_EQ (list.selected_row, -1);

    // A changed list scrolls the current one into view; two rows of the same
    // file: the first.
    auto changed = make_list();
    // Row 12 is replaced, not inserted, so the list keeps its 40 rows and row 30 still has the
    // same file: two candidates for the current preset.
    changed.set (12, preset ("P30 AGAIN", temp_file ("p30.tolvar")));
    list.set_current_file (temp_file ("p30.tolvar"));
    EXPECT_EQ (view_y(), 31 * 20 - 100);
    scroll_home();
    list.set_presets (changed);
    EXPECT_EQ (list.selected_row, 12);
    // Row 12 ends at y = 260, so the view moves to 260 - 100 = 160. Starting from the top makes
    // the scroll visible.
    EXPECT_EQ (view_y(), 13 * 20 - 100);
    EXPECT_EQ (list.get_rows()[12], "P30 AGAIN");
}

TEST (PresetListWidget, ListsEqualEntryByEntry)
{
    const auto base = preset ("NAME", temp_file ("x.tolvar"));
    const auto& i = *base.info;
    // Builds a new record from the values given; the cases pass base's own fields except for the
    // one under test, so a failure points at a single field.
    const auto with = [&] (juce::String name, juce::File file, juce::String pack, juce::String sub, juce::String author,
                           juce::String notes, juce::StringArray tags)
    { return PresetInfo::make (name, file, pack, sub, author, notes, tags); };

    struct Case
    {
        const char* what;
        juce::Array<PresetInfo> other;
        bool equal;
    };
    const Case cases[] = {
        { "same contents", { with (i.name, i.file, i.pack, i.subfolder, i.author, i.notes, i.tags) }, true },
        { "same record", { base }, true },
        { "name", { with ("OTHER", i.file, i.pack, i.subfolder, i.author, i.notes, i.tags) }, false },
        { "author", { with (i.name, i.file, i.pack, i.subfolder, "YOU", i.notes, i.tags) }, false },
        { "pack", { with (i.name, i.file, "P2", i.subfolder, i.author, i.notes, i.tags) }, false },
        { "sub-folder", { with (i.name, i.file, i.pack, "LEADS", i.author, i.notes, i.tags) }, false },
        { "notes", { with (i.name, i.file, i.pack, i.subfolder, i.author, "new", i.tags) }, false },
        { "file", { with (i.name, temp_file ("y.tolvar"), i.pack, i.subfolder, i.author, i.notes, i.tags) }, false },
        { "file case", { with (i.name, temp_file ("X.tolvar"), i.pack, i.subfolder, i.author, i.notes, i.tags) }, false },
        { "tag order", { with (i.name, i.file, i.pack, i.subfolder, i.author, i.notes, { "DARK", "BASS" }) }, false },
        { "fewer tags", { with (i.name, i.file, i.pack, i.subfolder, i.author, i.notes, { "BASS" }) }, false },
        { "longer", { base, base }, false },
        { "empty", {}, false },
    };
    for (const auto& c : cases)
    {
        // Compared both ways round because { base } is a prefix of { base, base }: a loop over the
        // first list alone would find them equal in one direction.
        EXPECT_EQ (preset_lists_equal ({ base }, c.other), c.equal) << c.what;
        EXPECT_EQ (preset_lists_equal (c.other, { base }), c.equal) << c.what;
    }
    EXPECT_TRUE (preset_lists_equal ({}, {}));
}

TEST (PresetListWidget, RowQueriesAndTooltips)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    // The second preset has an empty author, for which the tooltip must leave out the "(by ...)"
    // part.
    const juce::Array<PresetInfo> presets { preset ("ONE", temp_file ("one.tolvar")),
                                            preset ("TWO", temp_file ("two.tolvar"), "") };
    auto favourites = std::make_shared<PresetCollection> ("FAVED");
    favourites->keys.add (presets[1].info->key);

    PresetListWidget with_favourites (&editor, favourites);
    PresetListWidget without (&editor, nullptr);
    for (auto* list : { &with_favourites, &without })
    {
        list->setSize (300, 200);
        list->set_presets (presets);
        // Compares the info pointers, so the list must hand out the very record it was given, not
        // an equal one.
        EXPECT_EQ (list->get_preset (1).info, presets[1].info);
        // The indices just outside the two rows: queries there must answer with an empty preset or
        // false.
        for (int row : { -1, 2 })
        {
            EXPECT_TRUE (list->get_preset (row).is_empty()) << row;
            EXPECT_FALSE (list->is_favourite (row));
            EXPECT_FALSE (list->is_tutorial (row));
            // Row -1 is exempt because selected_row is -1 when nothing is selected, which makes
            // is_selected (-1) true; that is checked further down.
            EXPECT_FALSE (list->is_selected (row) && row >= 0);
        }
    }
    EXPECT_FALSE (with_favourites.is_favourite (0));
    EXPECT_TRUE (with_favourites.is_favourite (1));
    EXPECT_FALSE (without.is_favourite (1)) << "no collection: no favourites";
    EXPECT_TRUE (without.is_selected (-1)) << "nothing selected";

    // The item's tooltip describes its preset, and follows a new list.
    auto* item = dynamic_cast<PresetListItem*> (with_favourites.list.getComponentForRowNumber (1));
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->get_tooltip(), "PACK:   TWO.tolvar");
    EXPECT_EQ (dynamic_cast<PresetListItem*> (with_favourites.list.getComponentForRowNumber (0))->get_tooltip(),
               "PACK:   ONE.tolvar (by ME)");
    // Swapping the two presets changes what row 1 holds, so a tooltip kept from the old list would
    // show here.
    with_favourites.set_presets ({ presets[1], presets[0] });
    EXPECT_EQ (dynamic_cast<PresetListItem*> (with_favourites.list.getComponentForRowNumber (1))->get_tooltip(),
               "PACK:   ONE.tolvar (by ME)");
}

// The editor makes the browser's lists; the preset list shows the model's
// favourites, and none without a model.
TEST (PresetListWidget, TheEditorMakesTheBrowserLists)
{
    test::ValueWidgetRig rig;
    test::EditorRig bare;
    // The editors are declared after the rigs and so are destroyed before the processors they were
    // made for.
    std::unique_ptr<juce::AudioProcessorEditor> with_model (create_plugin_editor (rig.processor, rig.editor->services));
    std::unique_ptr<juce::AudioProcessorEditor> without (create_plugin_editor (bare.processor, bare.services()));
    const auto favourites = rig.processor.get_model_root()->collection_group->get_collection ("FAVED");
    ASSERT_NE (favourites, nullptr);

    struct Case
    {
        juce::AudioProcessorEditor* editor;
        std::shared_ptr<PresetCollection> favourites;
    };
    for (const auto& c : { Case { with_model.get(), favourites }, Case { without.get(), nullptr } })
    {
        // Casting to a reference throws on a wrong type, so an editor that is not a TheUi fails
        // the test at this point.
        auto& kit = *dynamic_cast<TheUi&> (*c.editor).main_kit;
        auto* list = dynamic_cast<PresetListWidget*> (kit.find ("preset_list"));
        ASSERT_NE (list, nullptr);
        // Compares shared pointers: the list must show the model's own collection, not a copy, or
        // changes to the favourites would not reach it.
        EXPECT_EQ (list->favourites, c.favourites);
        for (int column = 0; column < 5; ++column)
            EXPECT_NE (dynamic_cast<TagListWidget*> (kit.find ("browse_col_" + juce::String (column))), nullptr) << column;
    }
}

} // namespace
} // namespace vlmk
