// The author label: shows the preset's author, a committed text goes into
// the preset (one undo step) and the author settings, and a right press
// offers the remembered name, which sets the preset only.
#include <gtest/gtest.h>

#include "panel_rig.h"
#include "params/settings_store.h"
#include "platform/system_info.h"
#include "presets/preset_meta.h"
#include "state/instance_values.h"
#include "state/undo.h"
#include "ui/framework/basic_widgets.h"

namespace vlmk {
namespace {

// Each test builds its own rig, changes the author from one side (the preset through meta(), the
// label's editor through type(), the settings file, or the menu), then checks that the other sides
// followed or stayed as they were. open() on the inner rig comes before label(), which looks the
// widget up in the opened UI.
struct AuthorRig
{
    TextLabel& label()
    {
        auto* found = dynamic_cast<TextLabel*> (rig.ui().main_kit->find ("author"));
        EXPECT_NE (found, nullptr);
        return *found;
    }
    ThePluginState& meta() { return *rig.model().plugin_state; }
    juce::String stored_setting() { return open_author_settings (get_author_prop_file())->getValue (author_name_key, "<none>"); }
    void write_stored_setting (const juce::String& name)
    {
        auto file = open_author_settings (get_author_prop_file());
        write_setting (*file, author_name_key, name);
    }
    // Types into the label's editor and commits with Return.
    void type (const juce::String& text)
    {
        label().showEditor();
        auto* editor = label().getCurrentTextEditor();
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_NE (editor, nullptr);
        // Inserting at the caret replaces the selection, so without this the old name would stay
        // in the text.
        editor->selectAll();
        if (text.isEmpty())
            editor->setText ({});
        else
            editor->insertTextAtCaret (text);
        // False keeps the typed text; true would discard it and commit nothing.
        label().hideEditor (false);
    }
    // The items of the menu a right press on "author" opens.
    std::vector<MenuPresenter::Item> right_press()
    {
        // Counting the menus shown, not their items, lets a press that yields an empty menu still
        // count as one.
        const auto before = rig.menus.shown.size();
        as_layoutable (&label())->observer._on_right_mouse_down.emit();
        EXPECT_EQ (rig.menus.shown.size(), before + 1);
        EXPECT_EQ (rig.menus.placements.back().target, &label());
        EXPECT_GE (rig.menus.placements.back().min_columns, 1);
        // The EXPECTs above do not stop the helper, so back() needs its own guard against an empty
        // list.
        return rig.menus.shown.empty() ? std::vector<MenuPresenter::Item> {} : rig.menus.shown.back();
    }
    bool logged (const juce::String& text)
    {
        // Only the end of a line is compared, so whatever the log puts before the message does not
        // matter.
        for (const auto& line : rig.logs.lines())
            if (line.endsWith (text))
                return true;
        return false;
    }

    test::PanelRig rig;
};

TEST (AuthorLabel, ShowsThePresetsAuthorAsTheLayoutDescribesIt)
{
    AuthorRig a;
    auto tree = a.rig.model().plugin_state->get_tree();
    // Removed before the UI opens, so the label's first text is the one for a preset with no
    // author property.
    tree.removeProperty (ThePluginState::AUTHOR_NAME, nullptr);
    a.rig.open();
    auto& label = a.label();
    EXPECT_EQ (label.text, "UNKNOWN HEROINE");
    EXPECT_EQ (as_layoutable (&label)->get_tooltip(), "The author of the current preset. Click to edit. Right-click to edit.");
    EXPECT_EQ (label.only_uppercase, 1.0f);
    EXPECT_EQ (label.max_len, 48.0f);
    EXPECT_EQ (label.select_all_on_edit, 1.0f);
    EXPECT_EQ (label.text_clr.name, "acc_1");
    EXPECT_EQ (label.edit_frame_clr.name, "edit_frame");
    EXPECT_EQ (label.edit_back_clr.name, "shade3");

    a.meta().set_author_name ("SOMEONE ELSE", false);
    EXPECT_EQ (label.text, "SOMEONE ELSE");
}

TEST (AuthorLabel, ACommittedNameGoesIntoThePresetAsOneStepAndIntoTheSettings)
{
    struct Case
    {
        const char* typed;
        const char* stored;
    };
    // Typed text is stored in capitals; an empty commit stores the fallback name instead of an
    // empty one.
    const Case cases[] = { { "jane doe", "JANE DOE" }, { "", "UNKNOWN HERO" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        AuthorRig a;
        a.rig.open();
        a.meta().set_author_name ("FORMER", false);
        auto* undo = a.rig.model().get_undo_manager();
        // With the history emptied after "FORMER" is set, one undo must bring that name back and
        // leave nothing more to undo.
        undo->clearUndoHistory();

        a.type (c.typed);
        EXPECT_EQ (a.meta().get_author_name(), c.stored);
        EXPECT_EQ (a.label().text, c.stored);
        EXPECT_EQ (a.stored_setting(), c.stored);
        EXPECT_EQ (undo->getUndoDescription(), "Set author name.");
        // The log carries the typed text, not the fallback: for the empty case the line ends right
        // after "to ".
        EXPECT_TRUE (a.logged ("Changed author name to " + juce::String (c.typed).toUpperCase()));

        ASSERT_TRUE (undo->undo());
        EXPECT_FALSE (undo->canUndo()) << "one step";
        EXPECT_EQ (a.meta().get_author_name(), "FORMER");
        EXPECT_EQ (a.label().text, "FORMER");
    }
}

TEST (AuthorMenu, OffersTheRememberedNameUnlessItIsShown)
{
    AuthorRig a;
    a.rig.open();
    a.write_stored_setting ("KIM");
    a.meta().set_author_name ("KIM", false);
    EXPECT_TRUE (a.right_press().empty()) << "same name: no item";

    a.meta().set_author_name ("OTHER", false);
    auto items = a.right_press();
    ASSERT_EQ (items.size(), 1u);
    EXPECT_EQ (items[0].text, "CHANGE TO: KIM");
    a.write_stored_setting ("LATER");   // the name at the press is the one set
    ASSERT_TRUE (a.rig.menus.pick (items[0].id));
    EXPECT_EQ (a.meta().get_author_name(), "KIM");
    EXPECT_EQ (a.label().text, "KIM");
    EXPECT_EQ (a.rig.model().get_undo_manager()->getUndoDescription(), "Set author name.");
    EXPECT_EQ (a.stored_setting(), "LATER") << "the menu does not write the settings";
    EXPECT_TRUE (a.logged ("Changed author name via menu to KIM"));
}

TEST (AuthorMenu, AnEmptyStoredNameOffersTheUserNameAsItIs)
{
    AuthorRig a;
    a.rig.open();
    // The expected name takes the same steps for a machine without a user name: fallback first,
    // then normalising.
    const auto user = normalise_author_name (user_name().isEmpty() ? juce::String ("UNKNOWN HERO") : user_name());
    // Lower case and an option marker: shown as look-alikes, stored as given.
    for (const juce::String& remembered : { juce::String(), juce::String ("50% wet") })
    {
        SCOPED_TRACE (remembered);
        a.write_stored_setting (remembered);
        const auto offered = remembered.isEmpty() ? user : remembered;
        a.meta().set_author_name ("OTHER", false);
        auto items = a.right_press();
        ASSERT_EQ (items.size(), 1u);
        EXPECT_EQ (items[0].text.fromFirstOccurrenceOf ("CHANGE TO: ", false, false).containsAnyOf ("%$"), false);
        ASSERT_TRUE (a.rig.menus.pick (items[0].id));
        EXPECT_EQ (a.meta().get_author_name(), offered);
        EXPECT_EQ (a.label().text, offered.toUpperCase());
        // After the pick, "50% wet" is in the preset but the label reads "50% WET"; the two
        // differ, so one item is offered again. A name already in capitals matches its label and
        // gives an empty menu.
        EXPECT_EQ (a.right_press().size(), offered == offered.toUpperCase() ? 0u : 1u) << "offered again while it differs";
    }
}

} // namespace
} // namespace vlmk
