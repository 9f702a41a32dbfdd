// The BROWSE tab on a real editor with the real preset library on a
// temporary data root: the search filters as the user types and colours its
// frame and cross, the column menus, shift-clicks on column values, the
// count text, favourites sorting first, the row menu, rename and delete of
// user presets, and the collections menu.
#include <gtest/gtest.h>

#include "panel_rig.h"
#include "x_errors.h"
#include "core/user_folders.h"
#include "core/user_message.h"
#include "presets/all_presets.h"
#include "presets/preset_browser.h"
#include "presets/preset_collection.h"
#include "presets/preset_roots.h"
#include "state/the_state.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/layoutable.h"
#include "ui/panels/patch_bar_uix.h"
#include "ui/panels/preset_uix.h"
#include "ui/widgets/action_buttons.h"
#include "ui/widgets/preset_list.h"
#include "ui/widgets/tag_list.h"

namespace vlmk {
namespace {

using Items = std::vector<MenuPresenter::Item>;

// Flattens a menu into strings, so that its content and order can be checked in one comparison. An
// item with id 0 comes out as "-" whatever its text: LOAD, a separator and DELETE PATCH give {
// "LOAD", "-", "DELETE PATCH" }.
juce::StringArray texts_of (const Items& items)
{
    juce::StringArray texts;
    for (const auto& item : items)
        texts.add (item.id != 0 ? item.text : juce::String ("-"));
    return texts;
}

// Stands in for the rename dialog. ask_new_name() notes the offered name and keeps the callback
// without calling it, so the rename stays half done until the test answers with type().
struct FakeRenamePrompt final : PatchRenamePrompt
{
    void ask_new_name (const juce::String& current, juce::Component*, std::function<void (const juce::String&)> renamed) override
    {
        asked.add (current);
        pending = std::move (renamed);
    }
    void type (const juce::String& text)
    {
        // A fatal assertion leaves just this function: the failure is recorded, but the calling
        // test goes on.
        ASSERT_TRUE (pending != nullptr);
        // The callback is taken out and pending cleared before the call, so a callback that asks
        // again can store its new question without it being wiped afterwards. The explicit null is
        // needed because a moved-from std::function has no specified content.
        auto p = std::move (pending);
        pending = nullptr;
        p (text);
    }
    juce::StringArray asked;
    std::function<void (const juce::String&)> pending;
};

// Opens a real editor and replaces what would wait for a person: the rename prompt, the
// file-exists question and the modifier keys. The panel and the services hold pointers to members
// of this object, and one lambda captures it, so a rig must stay at the address where it was
// built.
struct BrowseRig : test::PanelRig
{
    BrowseRig()
    {
        // The editor has to be open before the panel can be looked up in its widget set.
        open();
        panel = ui().uix_set->find_first<PresetUix>();
        panel->rename_prompt = &prompt_for_rename;
        // Keeps the question instead of asking it. The test answers by calling exists_answer with
        // the file to write: the same file means overwrite, another one means save beside it.
        panel->file_exists_question = [this] (const juce::File& target, std::function<void (const juce::File&)> chosen) {
            exists_asked.add (target.getFullPathName());
            exists_answer = std::move (chosen);
        };
        ui().services.input = &input;
    }

    // Saves the current state under the given name, creating the folder when needed, so the
    // presets of a test differ by name and place and not by sound. The check is an EXPECT because
    // a fatal gtest assertion can't be used in a function that returns a value.
    juce::File make_preset (const juce::File& folder, const juce::String& name)
    {
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".tolvar");
        EXPECT_TRUE (model().get_state()->save_to_file (file, false)) << name;
        return file;
    }
    // Rebuilds the index and runs the message loop until the browser lists exactly this many
    // presets, for at most five seconds. The count is taken after filtering, so an active search
    // or column selection changes what to wait for.
    bool listed (int count)
    {
        model().preset_index->rebuild();
        return test::pump_messages ([&] { return browser().get_list().size() == count; }, 5000);
    }
    PresetBrowser& browser() const { return *model().browser; }
    juce::StringArray listed_names() const
    {
        juce::StringArray names;
        for (const auto& p : browser().get_list())
            names.add (p.info->name);
        return names;
    }
    // Looks the file up in the filtered list, so a preset that the search or a column hides gives
    // the empty info, just like a file that doesn't exist.
    PresetInfo info_of (const juce::File& file) const
    {
        const auto& list = browser().get_list();
        const int i = find_index_by_file (list, file);
        return i >= 0 ? list[i] : PresetInfo::make_empty();
    }
    juce::String label_text (const juce::String& id) const { return ui().main_kit->get<TextLabel> (id)->text; }
    juce::String label_colour (const juce::String& id) const { return ui().main_kit->get<TextLabel> (id)->text_clr.name; }
    juce::String property (const juce::String& id, const juce::String& key) const
    {
        auto* stored = as_layoutable (ui().main_kit->find (id))->find_string_param (key);
        return stored != nullptr ? *stored : "<none>";
    }
    bool greyed (const juce::String& id) const { return as_layoutable (ui().main_kit->find (id))->is_grayed_out(); }
    // Sends the label's text-changing signal directly, without opening an editor, so the field's
    // own typing and length handling is left out of the test.
    void type_search (const juce::String& text) { ui().main_kit->get<TextLabel> ("search_word")->_on_text_changing.emit (text); }
    // The menu shown last, or an empty array when none has been shown yet.
    juce::StringArray last_menu() const { return menus.shown.empty() ? juce::StringArray() : texts_of (menus.shown.back()); }
    // Chooses an item by its text and gives false when no such item is found. ASSERT_TRUE around
    // it therefore also proves that the menu offered the item.
    bool pick (const juce::String& text)
    {
        const auto* item = menus.find (text);
        return item != nullptr && menus.pick (item->id);
    }
    TagListWidget& column (int c) const { return *ui().main_kit->get<TagListWidget> ("browse_col_" + juce::String (c)); }
    // Finds the row that shows the value now, or -1. Look it up again after a click instead of
    // keeping the number, since a refreshed column may order its rows differently.
    int row_of (int c, const juce::String& value) const
    {
        for (int r = 0; r < column (c).entries.size(); ++r)
            if (column (c).get_name (r) == value)
                return r;
        return -1;
    }
    // The name must be that of an existing collection, as the result is dereferenced unchecked.
    PresetCollection& collection (const juce::String& name) const { return *model().collection_group->get_collection (name); }
    UserMessage& message() const { return *model().get_user_message(); }

    PresetUix* panel = nullptr;
    FakeRenamePrompt prompt_for_rename;
    test::FakeInputState input;
    juce::StringArray exists_asked;
    // Empty until a question has been asked, and calling an empty std::function throws. Check
    // exists_asked before using it.
    std::function<void (const juce::File&)> exists_answer;
};

// Checks the widget ids that the other tests and the rig's helpers rely on. Those dereference
// their lookups, so a renamed id is best seen here, where it fails as a plain expectation.
TEST (BrowsePanel, LayoutHoldsEveryWidgetThePanelUses)
{
    BrowseRig rig;
    ASSERT_NE (rig.panel, nullptr);
    auto& kit = *rig.ui().main_kit;
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_NE (kit.get<TextLabel> ("browse_label_" + juce::String (c)), nullptr) << c;
        EXPECT_NE (as_layoutable (kit.find ("browse_frame_" + juce::String (c))), nullptr) << c;
    }
    const std::pair<const char*, const char*> labels[] = {
        { "use_name_switch", "NAME" }, { "use_notes_switch", "NOTES" }, { "use_author_switch", "AUTHOR" },
        { "use_tags_switch", "TAGS" }, { "sort_by_fav", "FAV" }, { "sort_by_pack", "PACK" },
        { "sort_by_subfolder", "DIR" }, { "sort_by_name", "NAME" },
    };
    for (const auto& [id, text] : labels)
        EXPECT_EQ (rig.label_text (id), text) << id;
    auto* search = kit.get<TextLabel> ("search_word");
    ASSERT_NE (search, nullptr);
    EXPECT_EQ (search->max_len, 16.0f);
    // The switch is stored as a float, so it is compared with the midpoint between off and on.
    EXPECT_GT (search->only_uppercase, 0.5f);
    EXPECT_NE (dynamic_cast<RemoveActionButton*> (kit.find ("clear_search_word")), nullptr);
    for (const auto* id : { "search_word_frame", "search_field_area", "fav_only_label", "preset_cnt" })
        EXPECT_NE (as_layoutable (kit.find (id)), nullptr) << id;
    EXPECT_EQ (rig.logs.count ("UixSet failed"), 0);
}

TEST (BrowsePanel, TypingFiltersAtOnceAndTheFrameAndCrossFollowTheText)
{
    BrowseRig rig;
    const auto user = get_user_presets_folder();
    for (const auto* name : { "PAD ONE", "PAD TWO", "BASS" })
        rig.make_preset (user, name);
    ASSERT_TRUE (rig.listed (3));
    EXPECT_EQ (rig.property ("search_word_frame", "frame_clr"), "shade5");
    EXPECT_EQ (rig.property ("clear_search_word", "cross_clr"), "shade5");
    EXPECT_EQ (rig.label_text ("preset_cnt"), "3 PRESETS SELECTED");

    // Typed into the field itself: upper-cased, at most 16 characters, each change applied.
    auto* search = rig.ui().main_kit->get<TextLabel> ("search_word");
    // The label has a text editor only while it is being edited, so getCurrentTextEditor() would
    // give null without this call.
    search->showEditor();
    auto* field = search->getCurrentTextEditor();
    ASSERT_NE (field, nullptr);
    field->insertTextAtCaret ("p");
    // A JUCE text editor reports a change through a posted message, so the loop has to run before
    // the search can see the "p".
    EXPECT_TRUE (test::pump_messages ([&] { return rig.browser().search.text == "P"; }, 2000));
    EXPECT_EQ (rig.browser().get_list().size(), 2);
    // Goes in behind the "P" already there. Upper-cased, the whole is "PADDING MORE THAN SIXTEEN",
    // and the first 16 characters end inside THAN: "PADDING MORE THA".
    field->insertTextAtCaret ("adding more than sixteen");
    // The result is ignored on purpose: should the wait time out, the next expectation fails and
    // shows the text that did arrive.
    test::pump_messages ([&] { return rig.browser().search.text.length() > 1; }, 2000);
    EXPECT_EQ (rig.browser().search.text, "PADDING MORE THA");
    EXPECT_TRUE (rig.browser().get_list().isEmpty());
    // Passing true discards the editor's content, so closing it doesn't commit the long text to
    // the label.
    search->hideEditor (true);

    rig.type_search ("pad");
    // The message loop isn't run between the signal and this check, so the filtering has to happen
    // inside the signal's handler.
    EXPECT_EQ (rig.browser().get_list().size(), 2) << "no further event needed";
    EXPECT_EQ (rig.browser().search.text, "PAD");
    EXPECT_EQ (rig.property ("search_word_frame", "frame_clr"), "acc_2");
    EXPECT_EQ (rig.property ("clear_search_word", "cross_clr"), "remove_cross_active");
    EXPECT_EQ (rig.label_text ("preset_cnt"), "2 PRESETS SELECTED");

    rig.type_search ("ZZZ");
    EXPECT_TRUE (rig.browser().get_list().isEmpty());
    EXPECT_EQ (rig.label_text ("preset_cnt"), "") << "never a zero count";

    rig.press ("clear_search_word");
    EXPECT_EQ (rig.browser().get_list().size(), 3);
    EXPECT_EQ (rig.label_text ("search_word"), "");
    EXPECT_EQ (rig.property ("search_word_frame", "frame_clr"), "shade5");
    EXPECT_EQ (rig.property ("clear_search_word", "cross_clr"), "shade5");

    // Only the name switch is on at first; with none on the area greys out
    // and the search lets everything through.
    EXPECT_EQ (rig.label_colour ("use_name_switch"), "text_search_on");
    EXPECT_EQ (rig.label_colour ("use_tags_switch"), "text_search_off");
    EXPECT_FALSE (rig.greyed ("search_field_area"));
    rig.type_search ("PAD");
    // "PAD" matches two of the three names. With the name switch off, no field is left to search,
    // and the list goes back to 3 although the word is still there.
    rig.press ("use_name_switch");
    EXPECT_EQ (rig.label_colour ("use_name_switch"), "text_search_off");
    EXPECT_TRUE (rig.greyed ("search_field_area"));
    EXPECT_EQ (rig.browser().get_list().size(), 3);
    rig.press ("use_tags_switch");
    EXPECT_EQ (rig.label_colour ("use_tags_switch"), "text_search_on");
    EXPECT_FALSE (rig.greyed ("search_field_area"));
}

TEST (BrowsePanel, RightPressesOpenTheInitAndCollectionsMenus)
{
    BrowseRig rig;
    // Raised on the widget's observer, so this works without a window on a display.
    as_layoutable (rig.ui().main_kit->find ("init"))->observer._on_right_mouse_down.emit();
    EXPECT_EQ (rig.last_menu(), juce::StringArray ("MAKE CURRENT PATCH THE INIT PRESET"));
    EXPECT_EQ (rig.menus.placements.back().target, rig.ui().main_kit->find ("init"));
    ASSERT_TRUE (rig.pick ("MAKE CURRENT PATCH THE INIT PRESET"));
    const auto init = get_user_presets_folder().getChildFile ("USER_INIT.tolvar");
    EXPECT_TRUE (init.existsAsFile());
    // The setting holds the full path of the file just written, not its name.
    EXPECT_EQ (rig.model().get_settings()->getValue ("INIT_PATCH"), init.getFullPathName());

    as_layoutable (rig.ui().main_kit->find ("browse_btn"))->observer._on_right_mouse_down.emit();
    EXPECT_TRUE (rig.last_menu().contains ("ADD TO FAVED"));
}

TEST (BrowsePanel, PresetCountText)
{
    const std::pair<int, const char*> cases[] = { { 0, "" }, { 1, "1 PRESETS SELECTED" }, { 23, "23 PRESETS SELECTED" } };
    for (const auto& [n, text] : cases)
        EXPECT_EQ (PresetUix::preset_count_text (n), text) << n;
}

// Columns 0 and 1 keep their filter, so their menus offer just the two selection items. Columns 2
// and 3 can be emptied or given another filter, which this test follows through one full round on
// column 2: remove, check the empty look, add again.
TEST (BrowsePanel, ColumnMenusOfTheFixedAndTheFreeColumns)
{
    BrowseRig rig;
    // Read before a menu changes anything, because taking a filter out of a column adds its name
    // to this list.
    const auto unused = rig.browser().get_unused_filter_names();
    ASSERT_FALSE (unused.isEmpty());
    for (int c : { 0, 1 })
    {
        rig.press ("browse_label_" + juce::String (c));
        EXPECT_EQ (rig.last_menu(), juce::StringArray ({ "SELECT ALL", "DESELECT ALL" })) << c;
        // Id 0 belongs to no item that can be chosen, and is what a JUCE menu returns when it is
        // dismissed. The menu ends here without a choice.
        rig.menus.pick (0);
    }

    juce::StringArray expected { "SELECT ALL", "DESELECT ALL", "-", "NO FILTER", "-" };
    expected.addArray (unused);
    rig.press ("browse_label_2");
    EXPECT_EQ (rig.last_menu(), expected);
    // Kept as a copy, since the column loses its filter below and the name is needed to find it
    // among the unused ones and to put it back.
    const auto shown_name = rig.browser().get_column_filter (2)->name;
    EXPECT_EQ (rig.label_text ("browse_label_2"), shown_name);
    EXPECT_EQ (rig.label_colour ("browse_label_2"), "filter_label");
    ASSERT_TRUE (rig.pick ("NO FILTER"));
    EXPECT_EQ (rig.label_text ("browse_label_2"), "CLICK TO ADD");
    EXPECT_EQ (rig.label_colour ("browse_label_2"), "empty_filter_slot");
    EXPECT_TRUE (rig.greyed ("browse_frame_2"));
    EXPECT_EQ (rig.column (2).get_row_count(), 0);

    // The empty column's frame opens the menu of the unused filters only.
    const auto shown = rig.menus.shown.size();
    rig.press ("browse_frame_3");
    EXPECT_EQ (rig.menus.shown.size(), shown) << "a frame with a filter opens nothing";
    rig.press ("browse_frame_2");
    EXPECT_EQ (rig.last_menu(), rig.browser().get_unused_filter_names());
    EXPECT_TRUE (rig.last_menu().contains (shown_name));
    ASSERT_TRUE (rig.pick (shown_name));
    EXPECT_EQ (rig.label_text ("browse_label_2"), shown_name);
    EXPECT_FALSE (rig.greyed ("browse_frame_2"));
}

// Column 1 shows the subfolders, so KEYS with one preset and PADS with two give lists whose length
// tells which value is selected.
TEST (BrowsePanel, ShiftClickKeepsOneValueAndAPlainClickTogglesIt)
{
    BrowseRig rig;
    const auto user = get_user_presets_folder();
    rig.make_preset (user.getChildFile ("KEYS"), "K1");
    rig.make_preset (user.getChildFile ("PADS"), "P1");
    rig.make_preset (user.getChildFile ("PADS"), "P2");
    ASSERT_TRUE (rig.listed (3));
    // Starts with both values selected. The shift-click then has to take PADS out, which it
    // couldn't show from an empty selection.
    rig.browser().select_all (1);
    const int keys = rig.row_of (1, "KEYS");
    ASSERT_GE (keys, 0);
    ASSERT_GE (rig.row_of (1, "PADS"), 0);

    // toggle_row() is called without a mouse event, so shift has to come from the fake input
    // state.
    rig.input.mods = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    rig.column (1).toggle_row (keys);
    EXPECT_EQ (rig.browser().get_column_filter (1)->selected, juce::StringArray ("KEYS"));
    EXPECT_EQ (rig.listed_names(), juce::StringArray ("K1"));
    EXPECT_TRUE (rig.column (1).is_selected (rig.row_of (1, "KEYS")));
    EXPECT_FALSE (rig.column (1).is_selected (rig.row_of (1, "PADS")));

    rig.input.mods = {};
    // KEYS is the one selected value, so a plain click switches it off. An empty selection doesn't
    // filter: the list returns to all 3 presets instead of becoming empty.
    rig.column (1).toggle_row (rig.row_of (1, "KEYS"));
    EXPECT_TRUE (rig.browser().get_column_filter (1)->selected.isEmpty());
    EXPECT_EQ (rig.browser().get_list().size(), 3);

    // A row out of range changes nothing.
    rig.panel->on_column_row_clicked (1, 99);
    rig.panel->on_column_row_clicked (1, -1);
    EXPECT_TRUE (rig.browser().get_column_filter (1)->selected.isEmpty());
}

// Covers two ways to mark a favourite: the icon for the loaded preset, and the icon in the list
// for a preset that isn't loaded.
TEST (BrowsePanel, AFavouriteMovesFirstUnderFavouriteSorting)
{
    BrowseRig rig;
    const auto user = get_user_presets_folder();
    for (const auto* name : { "A1", "B2", "C3" })
        rig.make_preset (user, name);
    ASSERT_TRUE (rig.listed (3));
    auto* bar = rig.ui().uix_set->find_first<SaveUix>();
    // The icon pressed below acts on the loaded preset. C3 is the last by name, so its move to the
    // front can't be mistaken for the name order.
    ASSERT_TRUE (bar->load_preset_file (user.getChildFile ("C3.tolvar").getFullPathName(), {}));
    rig.press ("sort_by_fav");
    EXPECT_EQ (rig.label_colour ("sort_by_fav"), "text_search_on");
    // Without favourites, the sorting has nothing to move and the names stay in order.
    EXPECT_EQ (rig.listed_names(), juce::StringArray ({ "A1", "B2", "C3" }));

    auto* icon = rig.ui().main_kit->get<juce::Button> ("fav_icon");
    ASSERT_NE (icon, nullptr);
    EXPECT_FALSE (icon->getToggleState());
    test::forgive_x_errors();
    // With a display the icon gets a real click. Without one, the two effects of a click are made
    // by hand: the state flips first, then the mouse-up follows, because the handler reads the
    // state at release.
    if (rig.show())
    {
        rig.click ("fav_icon");   // the toggle state after the release counts
    }
    else
    {
        // Without a notification, so that the mouse-up is the one event that reports the change.
        icon->setToggleState (true, juce::dontSendNotification);
        as_layoutable (icon)->observer._on_mouse_up.emit();
    }
    EXPECT_TRUE (icon->getToggleState());
    EXPECT_TRUE (rig.collection ("FAVED").contains (user.getChildFile ("C3.tolvar")));
    // The new order may arrive through the message loop. A juce::StringArray gives an empty string
    // for an index out of range, so the condition also holds up while the list is empty.
    EXPECT_TRUE (test::pump_messages ([&] { return rig.listed_names()[0] == "C3"; }, 5000))
        << rig.listed_names().joinIntoString (",");

    // The list's own icon: B2 follows C3; favourites only keeps the two.
    rig.panel->toggle_list_favourite (rig.info_of (user.getChildFile ("B2.tolvar")));
    EXPECT_TRUE (test::pump_messages ([&] { return rig.listed_names() == juce::StringArray ({ "B2", "C3", "A1" }); }, 5000))
        << rig.listed_names().joinIntoString (",");
    as_layoutable (rig.ui().main_kit->find ("fav_only_label"))->observer._on_mouse_up.emit();
    EXPECT_EQ (rig.listed_names(), juce::StringArray ({ "B2", "C3" }));
    EXPECT_EQ (rig.label_colour ("fav_only_label"), "fav_icon");
    EXPECT_TRUE (rig.ui().main_kit->get<juce::Button> ("fav_only")->getToggleState());
}

// Renaming and deleting depend on where the file lies, not on the pack label: the third case
// carries the label USER but lies outside the user folder, and gets the short menu.
TEST (BrowsePanel, ItemMenuOffersRenameAndDeleteOnlyInsideUserPresets)
{
    BrowseRig rig;
    const auto user_file = rig.make_preset (get_user_presets_folder(), "MINE");
    const auto factory_file = rig.make_preset (get_factory_folder(), "THEIRS");
    const auto outside = rig.make_preset (test::make_temp_folder ("pack"), "PACKED");
    const juce::StringArray common { "LOAD", "-", "REVEAL IN DIR", "MAKE THIS THE INIT PATCH" };
    juce::StringArray with_user = common;
    with_user.addArray ({ "RENAME PATCH", "-", "DELETE PATCH" });

    struct Case
    {
        juce::File file;
        const char* pack;
        juce::StringArray expected;
    };
    const Case cases[] = {
        { user_file, "USER", with_user },
        { factory_file, "FACTORY", common },
        { outside, "USER", common },   // a pack that happens to be labelled USER
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        // The info is built by hand, so the files needn't be indexed and the label can differ from
        // the real place. The file itself must exist, as the end of this test shows.
        rig.panel->show_item_menu (PresetInfo::make (c.file.getFileNameWithoutExtension(), c.file, c.pack, {}, {}, {}, {}), 0);
        EXPECT_EQ (rig.last_menu(), c.expected);
        rig.menus.pick (0);
    }

    rig.panel->show_item_menu (PresetInfo::make ("MINE", user_file, "USER", {}, {}, {}, {}), 0);
    ASSERT_TRUE (rig.pick ("MAKE THIS THE INIT PATCH"));
    EXPECT_EQ (rig.model().get_settings()->getValue ("INIT_PATCH"), user_file.getFullPathName());

    // A vanished file opens no menu and logs one line.
    const auto shown = rig.menus.shown.size();
    const auto gone = get_user_presets_folder().getChildFile ("GONE.tolvar");
    rig.panel->show_item_menu (PresetInfo::make ("GONE", gone, "USER", {}, {}, {}, {}), 0);
    EXPECT_EQ (rig.menus.shown.size(), shown);
    EXPECT_EQ (rig.logs.count ("Can't load patch " + gone.getFullPathName() + " as file not exists."), 1);
    // This folder was made separately for the test, so the test removes it itself.
    outside.getParentDirectory().deleteRecursively();
}

// A right click on a row opens the row's menu at the row, not below the
// whole list (its last item deletes without asking): a real menu, opened
// through the window.
TEST (BrowsePanel, TheRowMenuOpensAtTheRow)
{
    if (! test::has_display())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();
    // The plain rig is used because BrowseRig opens the editor in its constructor, and
    // desktop_menus has to be set before open().
    test::PanelRig rig;
    rig.desktop_menus = true;
    rig.open();
    ASSERT_TRUE (rig.show());
    for (const char* name : { "ALPHA", "BRAVO", "CHARLIE" })
        rig.make_preset (get_user_presets_folder(), name);
    rig.model().preset_index->rebuild();
    auto* list = rig.ui().main_kit->get<PresetListWidget> ("preset_list");
    ASSERT_NE (list, nullptr);
    ASSERT_TRUE (test::pump_messages ([&] { return list->presets.size() >= 3; }, 5000));
    // The second of at least three rows: its edges differ from the top edge of the list, so a menu
    // placed by the list can be told from one placed by the row.
    const int row = 1;
    auto* row_component = list->list.getComponentForRowNumber (row);
    ASSERT_NE (row_component, nullptr);
    ASSERT_TRUE (row_component->isShowing());
    // Row 1 ends about two row heights down. With the list more than four rows tall, a menu below
    // the list would miss the row by over two rows, far beyond the 2 pixels allowed below.
    ASSERT_GT (list->getHeight(), 4 * row_component->getHeight()) << "the list is much taller than a row";
    // Menus of an application without the keyboard focus close.
    rig.editor->grabKeyboardFocus();
    ASSERT_TRUE (test::pump_messages ([&] { return rig.editor->hasKeyboardFocus (true); }, 3000));

    auto& desktop = juce::Desktop::getInstance();
    // A popup menu is a desktop component of its own, so a higher count shows that one has opened.
    const int windows_before = desktop.getNumComponents();
    // The peer expects positions relative to the component it belongs to, which is the editor
    // here, so the row's centre is converted.
    const auto at = rig.editor->getLocalPoint (row_component, row_component->getLocalBounds().getCentre()).toFloat();
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    auto* peer = rig.editor->getPeer();
    const auto now = juce::Time::currentTimeMillis();
    // A move with no button brings the mouse over the row first, then come the right press and the
    // release. The rising times keep the three events in order.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, now);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, right, 0.0f, 0.0f, now + 10);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, now + 20);
    ASSERT_TRUE (test::pump_messages ([&] { return desktop.getNumComponents() > windows_before; }, 3000)) << "a menu opened";
    auto* menu = desktop.getComponent (desktop.getNumComponents() - 1);
    const auto shown = menu->getScreenBounds();
    const auto row_area = row_component->getScreenBounds();
    // A menu opens above its target when there is too little room below, so either edge may touch
    // the row. Two pixels are allowed for borders and rounding.
    const bool below = std::abs (shown.getY() - row_area.getBottom()) <= 2;
    const bool above = std::abs (shown.getBottom() - row_area.getY()) <= 2;
    EXPECT_TRUE (below || above) << "menu " << shown.toString() << ", row " << row_area.toString();
    // Touching the right height isn't enough: the menu must also overlap the row horizontally.
    EXPECT_TRUE (shown.getX() < row_area.getRight() && shown.getRight() > row_area.getX());
    rig.close();
}

// Runs a rename from the prompt to the file on disk and the collections. Each row gives what is
// typed, what is in the way, the answer to the file-exists question and the file that must hold
// the preset at the end.
TEST (BrowsePanel, RenameTable)
{
    struct Case
    {
        const char* start;
        const char* typed;
        const char* present;      // another file or folder in the same folder, or null
        bool folder;
        const char* answer;       // the file-exists answer, or null for no question
        const char* result;       // the file the preset ends up in
        bool error_shown;
    };
    const Case cases[] = {
        { "PAD", "Pad", nullptr, false, nullptr, "PAD.tolvar", false },              // the same name: nothing
        { "Pad", "PAD", nullptr, false, nullptr, "Pad.tolvar", false },              // other case only: nothing
        { "PAD", "pad 2", nullptr, false, nullptr, "PAD 2.tolvar", false },
        { "PAD", "v1.2", nullptr, false, nullptr, "V1.2.tolvar", false },             // dots kept
        { "PAD", "KEYS", "KEYS.tolvar", false, "KEYS.tolvar", "KEYS.tolvar", false }, // overwrite
        { "PAD", "KEYS", "KEYS.tolvar", false, "KEYS 2.tolvar", "KEYS 2.tolvar", false },
        { "PAD", "DIR", "DIR.tolvar", true, nullptr, "PAD.tolvar", true },           // a folder: refused
        { "PAD", "???", nullptr, false, nullptr, "PAD.tolvar", false },              // nothing legal left
        { "PAD", "...", nullptr, false, nullptr, "PAD.tolvar", false },
        { "PAD", "../../X", nullptr, false, nullptr, "X.tolvar", false },            // one component, same folder
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // A fresh rig for each row, so that questions, error text and memberships of one case
        // don't reach the next.
        BrowseRig rig;
        const auto user = get_user_presets_folder();
        const auto pad = rig.make_preset (user, c.start);
        juce::File other;
        if (c.present != nullptr)
        {
            other = user.getChildFile (c.present);
            if (c.folder)
                ASSERT_TRUE (other.createDirectory());
            else
                ASSERT_TRUE (other.replaceWithText ("other"));
        }
        // A member of two collections but not of SET 1. Memberships must follow the file to its
        // new name, and a rename must not add it to a collection it wasn't in.
        rig.collection ("FAVED").set_member (pad, true);
        rig.collection ("SET 2").set_member (pad, true);

        rig.panel->rename_preset (PresetInfo::make (c.start, pad, "USER", {}, {}, {}, {}), pad);
        ASSERT_EQ (rig.prompt_for_rename.asked, juce::StringArray (c.start));
        rig.prompt_for_rename.type (c.typed);
        if (c.answer != nullptr)
        {
            ASSERT_EQ (rig.exists_asked, juce::StringArray (other.getFullPathName()));
            // With "KEYS.tolvar" the existing file is replaced; with "KEYS 2.tolvar" the preset
            // goes to the new name and KEYS.tolvar keeps its text.
            rig.exists_answer (user.getChildFile (c.answer));
        }
        else
        {
            EXPECT_TRUE (rig.exists_asked.isEmpty());
        }

        const auto result = user.getChildFile (c.result);
        EXPECT_TRUE (result.existsAsFile());
        // The old file may remain only where the rename did nothing or was refused; otherwise it
        // must be gone, so a copy left behind fails here.
        EXPECT_EQ (pad.existsAsFile(), result == pad);
        EXPECT_TRUE (rig.collection ("FAVED").contains (result));
        EXPECT_TRUE (rig.collection ("SET 2").contains (result));
        EXPECT_FALSE (rig.collection ("SET 1").contains (result));
        if (make_preset_key (result) != make_preset_key (pad))   // keys ignore the letter case
        {
            EXPECT_FALSE (rig.collection ("FAVED").contains (pad));
        }
        // Skipped for the overwrite case, where the other file is the result and its text is meant
        // to be replaced.
        if (c.present != nullptr && ! c.folder && other != result)
        {
            EXPECT_EQ (other.loadFileAsString(), "other") << "the other preset is untouched";
        }
        EXPECT_EQ (rig.message().error_text.isNotEmpty(), c.error_shown) << rig.message().error_text;
    }
}

// Runs the deletion once with a working trash and once with a failing one. File, membership and
// error text must agree: either the preset is gone with its membership and no error, or it is
// still there, still a member, and an error is shown.
TEST (BrowsePanel, DeleteMovesToTheTrashFirstAndDropsMembershipsOnlyThen)
{
    for (const bool trash_works : { true, false })
    {
        SCOPED_TRACE (trash_works);
        BrowseRig rig;
        const auto pad = rig.make_preset (get_user_presets_folder(), "PAD");
        const auto trash = test::make_temp_folder ("trash");
        // Replaces the system's trash with a temporary folder. The returned bool tells the panel
        // whether the file has gone, and false leaves it where it was.
        rig.panel->move_to_trash = [&] (const juce::File& f) {
            return trash_works && f.moveFileTo (trash.getChildFile (f.getFileName()));
        };
        rig.collection ("SET 1").set_member (pad, true);
        rig.panel->show_item_menu (PresetInfo::make ("PAD", pad, "USER", {}, {}, {}, {}), 0);
        ASSERT_TRUE (rig.pick ("DELETE PATCH"));
        EXPECT_EQ (pad.existsAsFile(), ! trash_works);
        EXPECT_EQ (rig.collection ("SET 1").contains (pad), ! trash_works);
        EXPECT_EQ (rig.message().error_text.isNotEmpty(), ! trash_works);
        trash.deleteRecursively();
    }
}

TEST (BrowsePanel, CollectionsMenuAddsAndRemovesTheWholeList)
{
    BrowseRig rig;
    const auto user = get_user_presets_folder();
    for (const auto* name : { "A1", "B2", "C3" })
        rig.make_preset (user, name);
    ASSERT_TRUE (rig.listed (3));

    rig.panel->show_collections_menu ("browse_btn");
    // The removing items come first and the adding ones after the separator, both in the same
    // order of collections.
    EXPECT_EQ (rig.last_menu(), juce::StringArray ({ "REMOVE FROM FAVED", "REMOVE FROM SET 1", "REMOVE FROM SET 2",
                                                     "REMOVE FROM SET 3", "REMOVE FROM SET 4", "-", "ADD TO FAVED",
                                                     "ADD TO SET 1", "ADD TO SET 2", "ADD TO SET 3", "ADD TO SET 4" }));
    ASSERT_FALSE (rig.menus.placements.empty());
    EXPECT_EQ (rig.menus.placements.back().target, rig.ui().main_kit->find ("browse_btn"));
    ASSERT_TRUE (rig.pick ("ADD TO SET 1"));
    // Adds the same three presets a second time. The collection must stay at 3 keys rather than
    // grow to 6, while the log line still counts 3 on both runs, because it reports the listed
    // presets and not the new members.
    rig.panel->show_collections_menu ("browse_btn");
    ASSERT_TRUE (rig.pick ("ADD TO SET 1"));
    EXPECT_EQ (rig.collection ("SET 1").keys.size(), 3) << "each key once";
    EXPECT_EQ (rig.logs.count ("added 3 many presets from collection SET 1"), 2);

    // Narrows the list to A1. The menu works on the filtered list, so removing takes out one key
    // of three and leaves B2 and C3.
    rig.type_search ("A1");
    rig.panel->show_collections_menu ("browse_btn");
    ASSERT_TRUE (rig.pick ("REMOVE FROM SET 1"));
    EXPECT_EQ (rig.collection ("SET 1").keys.size(), 2) << "only the listed preset leaves";
    EXPECT_FALSE (rig.collection ("SET 1").contains (user.getChildFile ("A1.tolvar")));
    EXPECT_EQ (rig.logs.count ("removed 1 many presets from collection SET 1"), 1);
}

} // namespace
} // namespace vlmk
