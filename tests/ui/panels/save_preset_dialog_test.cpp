// The save dialog and the file-exists question: the file handed over for
// the name, the files present and the directory; OVERWRITE and the save
// button's text; hostile names and sub-folder settings staying inside USER
// PRESETS; open edits taken along by SAVE; CLOSE keeping the edits.
#include <gtest/gtest.h>

#include "panel_rig.h"
#include "core/user_folders.h"
#include "params/settings_store.h"
#include "presets/preset_meta.h"
#include "state/the_state.h"
#include "ui/framework/basic_widgets.h"
#include "ui/panels/file_exists_dialog.h"
#include "ui/panels/patch_bar_uix.h"
#include "ui/panels/save_preset_dialog.h"
#include "ui/widgets/action_buttons.h"
#include "ui/widgets/text_widgets.h"

namespace vlmk {
namespace {

// The file handed over and the call count are the only trace the callback leaves, so the tests
// judge a save by these two and never by a preset written to disk.
struct DialogRig : test::PanelRig
{
    DialogRig()
    {
        open();
        // Looked up after open(), because the set of panels belongs to the opened ui. The first
        // test asserts that the lookup found something; the others use the pointer directly.
        bar = ui().uix_set->find_first<SaveUix>();
    }

    // A fresh save dialog for the file; what it hands over lands in handed.
    SavePresetDialog& open_dialog (const juce::File& current = {})
    {
        // Cleared before every new dialog, so that a file or a count left from an earlier round
        // cannot satisfy the checks of the next one. The loops that expect exactly one call rely
        // on this.
        handed = juce::File();
        calls = 0;
        // A default-constructed file gives an empty path, which stands for having no current
        // preset. The lambda holds the rig by pointer, so the rig has to outlive the dialog.
        bar->show_save_preset_dialog (current.getFullPathName(), [this] (const juce::File& f)
        {
            handed = f;
            ++calls;
        });
        // The ASSERT macros return without a value and so do not compile in a function that
        // returns a reference; hence EXPECT here and in widget().
        EXPECT_NE (ui().save_preset_dialog, nullptr);
        return *ui().save_preset_dialog;
    }
    // Reads the pointer anew on each call. Every show replaces the dialog object, so a reference
    // kept from an earlier open_dialog() must not be used after the next one.
    SavePresetDialog& dialog() const { return *ui().save_preset_dialog; }
    template <typename Type>
    Type& widget (UiKit& kit, const juce::String& id)
    {
        // The cast yields null both for an id that is not in the kit and for a widget of another
        // type, so one check covers both mistakes.
        auto* found = dynamic_cast<Type*> (kit.find (id));
        EXPECT_NE (found, nullptr) << id;
        return *found;
    }
    // Emits the widget's mouse-down signal directly, so no window, position or release is
    // involved. A handler that wants to know the mouse button has only the global modifier state
    // to look at.
    void press (UiKit& kit, const juce::String& id) { widget<Layoutable> (kit, id).observer._on_mouse_down.emit(); }
    // An edit started in the label and typed, not committed.
    juce::TextEditor& type_into (const juce::String& id, const juce::String& text)
    {
        auto& label = widget<TextLabel> (dialog().kit, id);
        label.showEditor();
        auto* editor = label.getCurrentTextEditor();
        EXPECT_NE (editor, nullptr) << id;
        // Selecting everything makes the insertion replace the text. Without it, typing "NEW"
        // after "pad" would extend the old name. Inserting at the caret also passes through the
        // editor's input filter, which the refusal test depends on.
        editor->selectAll();
        editor->insertTextAtCaret (text);
        // The editor tells its label of the change asynchronously.
        test::pump_for (100);
        return *editor;
    }
    bool overwrite_shown() { return widget<juce::Component> (dialog().kit, "overwrite").isVisible(); }
    juce::String save_text() { return widget<TextActionButton> (dialog().kit, "save").text; }
    TheState& state() const { return *model().get_state(); }

    SaveUix* bar = nullptr;
    juce::File handed;
    int calls = 0;
};

juce::File user_file (const juce::String& relative) { return get_user_presets_folder().getChildFile (relative); }

// Present entries end in "/" for folders.
void make_entries (const juce::StringArray& entries)
{
    // "Pads/LEAD.tolvar" makes a file in a sub-folder, while "SUB/PAD.tolvar/" makes a folder that
    // merely has a preset's name. A failed ASSERT ends this helper only; the calling test is
    // marked as failed but runs on.
    for (const auto& entry : entries)
    {
        const auto file = user_file (entry.trimCharactersAtEnd ("/"));
        if (entry.endsWith ("/"))
            ASSERT_TRUE (file.createDirectory());
        else
        {
            // Entries may name a sub-folder that does not exist yet, so the parent comes first.
            // The content "x" has no meaning, as only the presence of the file counts.
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_TRUE (file.replaceWithText ("x"));
        }
    }
}

// Accepts a file directly in USER PRESETS or exactly one folder below it. SUB/PAD.tolvar passes
// because the parent of SUB is the root; A/B/TWO.tolvar fails because the parent of B is A.
bool inside_user_presets (const juce::File& file)
{
    const auto user = get_user_presets_folder();
    const auto folder = file.getParentDirectory();
    return folder == user || folder.getParentDirectory() == user;
}

TEST (SavePresetDialog, HandsOverTheFileForNameFilesAndDirectory)
{
    DialogRig rig;
    ASSERT_NE (rig.bar, nullptr);
    struct Case
    {
        juce::StringArray present;
        const char* directory;
        const char* name;
        bool overwrite;
        const char* handed;       // relative to USER PRESETS
    };
    // The number goes to the next free one: with PAD and PAD 2 present, PAD becomes PAD 3, and PAD
    // 7 counts on to PAD 8. The ".2" of V1.2 is part of the name, not an extension to cut. A
    // folder called PAD.tolvar is no existing preset, "PADS" finds the folder "Pads", and a PAD in
    // another sub-folder does not matter.
    const Case cases[] = {
        { { "PAD.tolvar" }, "", "PAD", true, "PAD 2.tolvar" },
        { { "PAD.tolvar", "PAD 2.tolvar" }, "", "PAD", true, "PAD 3.tolvar" },
        { { "PAD 7.tolvar" }, "", "PAD 7", true, "PAD 8.tolvar" },
        { {}, "", "V1.2", false, "V1.2.tolvar" },
        { { "V1.tolvar" }, "", "V1.2", false, "V1.2.tolvar" },
        { { "SUB/PAD.tolvar/" }, "SUB", "PAD", false, "SUB/PAD.tolvar" },
        { { "Pads/LEAD.tolvar" }, "PADS", "LEAD", true, "Pads/LEAD 2.tolvar" },
        { { "SUB/PAD.tolvar" }, "", "PAD", false, "PAD.tolvar" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.present.joinIntoString (",") + " | " + c.directory + " | " + c.name);
        // Each case needs an empty start. The PAD.tolvar of the first row, for example, would turn
        // the last row into a VERSIONIZE.
        ASSERT_TRUE (get_user_presets_folder().deleteRecursively());
        make_entries (c.present);
        auto& dialog = rig.open_dialog();
        ASSERT_TRUE (dialog.is_shown());
        dialog.set_directory (c.directory);
        dialog.set_name (c.name);
        EXPECT_EQ (rig.overwrite_shown(), c.overwrite);
        // The same button carries both meanings: with the named file present it saves under the
        // next free number, otherwise under the name itself.
        EXPECT_EQ (rig.save_text(), c.overwrite ? "VERSIONIZE" : "SAVE");
        rig.press (dialog.kit, "save");
        EXPECT_EQ (rig.calls, 1);
        EXPECT_EQ (rig.handed, user_file (c.handed));
        EXPECT_FALSE (dialog.is_shown());
    }
}

TEST (SavePresetDialog, NewDirectoryIsCreatedAndLogged)
{
    DialogRig rig;
    auto& dialog = rig.open_dialog();
    dialog.set_directory ("NEW");
    dialog.set_name ("PAD");
    // Cleared after the directory and name are set, so the line found below must come from the
    // save press.
    rig.logs.clear();
    rig.press (dialog.kit, "save");
    // The test's callback writes nothing, so the folder can only have been made by the dialog
    // itself before or while handing over the file.
    EXPECT_TRUE (user_file ("NEW").isDirectory());
    EXPECT_EQ (rig.handed, user_file ("NEW/PAD.tolvar"));
    EXPECT_TRUE (rig.logs.lines().joinIntoString ("\n").contains ("Create subdir in User Presets: "
                                                                  + user_file ("NEW").getFullPathName()));
}

TEST (SavePresetDialog, DirectoryComesFromTheFileOrTheLastSubfolder)
{
    DialogRig rig;
    // Has to be stored before a dialog opens, since the dialog takes its starting directory from
    // it when the current file gives none.
    write_setting (*rig.model().get_settings(), settings_key::LAST_USER_PRESET_SUBDIR, "LAST");
    const auto outside = test::make_temp_folder ("outside").getChildFile ("X.tolvar");
    struct Case
    {
        juce::File current;
        const char* shown;
    };
    // A file directly in USER PRESETS gives an empty directory and one a single level down gives
    // its folder's name. Deeper files and files elsewhere fall back to the stored sub-folder. None
    // of these files exist; the path alone decides.
    const Case cases[] = {
        { user_file ("TOP.tolvar"), "" },
        { user_file ("SUB/ONE.tolvar"), "SUB" },
        { user_file ("A/B/TWO.tolvar"), "LAST" },
        { outside, "LAST" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.current.getFullPathName());
        EXPECT_EQ (rig.open_dialog (c.current).get_directory(), c.shown);
    }
}

TEST (SavePresetDialog, HostileNamesAndSubfoldersStayInsideUserPresets)
{
    DialogRig rig;
    // Far longer than the 36 characters the name editor accepts, and than the 255 that common file
    // systems allow for a file name.
    const juce::String long_name = juce::String::repeatedString ("N", 300);
    for (const juce::String subdir : { "", "../..", "..", ".hidden", "a/b", "/etc", "~" })
        for (const juce::String& name : { juce::String ("../../x"), juce::String (".."), juce::String (".x"),
                                         juce::String ("a/b"), long_name })
        {
            SCOPED_TRACE (subdir + " | " + name.substring (0, 20));
            // The setting and the patch name are put in place before the dialog opens and reach it
            // from there. That way the texts bypass the filters of the editors, and the dialog has
            // to tame them by itself.
            write_setting (*rig.model().get_settings(), settings_key::LAST_USER_PRESET_SUBDIR, subdir);
            rig.state().set_patch_name (name, false);
            auto& dialog = rig.open_dialog();
            rig.press (dialog.kit, "save");
            // An ASSERT, because without a call the checks below would judge an empty file. A
            // hostile name is thus not refused: it still leads to exactly one file.
            ASSERT_EQ (rig.calls, 1);
            EXPECT_TRUE (inside_user_presets (rig.handed)) << rig.handed.getFullPathName();
            // A leading dot would make the preset a hidden file on Unix-like systems.
            EXPECT_FALSE (rig.handed.getFileName().startsWithChar ('.'));
            EXPECT_TRUE (rig.handed.getFileName().endsWith (".tolvar"));
        }
}

TEST (SavePresetDialog, SaveTakesTheOpenEditsAlong)
{
    DialogRig rig;
    make_entries ({ "PAD.tolvar" });
    rig.state().set_patch_name ("OLD", false);
    auto& dialog = rig.open_dialog();

    // Typing shows the target at once; the patch name waits for the commit.
    rig.type_into ("preset", "pad");
    EXPECT_TRUE (rig.overwrite_shown());
    EXPECT_EQ (rig.save_text(), "VERSIONIZE");
    EXPECT_EQ (rig.state().get_patch_name(), "OLD");
    rig.type_into ("preset", "NEW");
    EXPECT_FALSE (rig.overwrite_shown());

    auto& notes = rig.widget<TextEdit> (dialog.kit, "preset_notes");
    // The false suppresses the change notification, so the text sits in the widget alone until
    // SAVE collects it.
    notes.setText ("typed notes", false);
    rig.press (dialog.kit, "save");
    // The name was typed but never confirmed in its editor; pressing SAVE commits it before the
    // file is chosen, so state and file agree.
    EXPECT_EQ (rig.state().get_patch_name(), "NEW");
    EXPECT_EQ (rig.handed, user_file ("NEW.tolvar"));
    EXPECT_EQ (rig.model().plugin_state->get_preset_info(), "typed notes");

    // OVERWRITE shown for a typed name writes the file of that name.
    auto& again = rig.open_dialog();
    // The dialog from the first half has been replaced by now, so the reference to it is no longer
    // valid; type_into() goes through rig.dialog() and reaches the new one.
    rig.type_into ("preset", "PAD");
    EXPECT_TRUE (rig.overwrite_shown());
    rig.press (again.kit, "overwrite");
    EXPECT_EQ (rig.handed, user_file ("PAD.tolvar"));
}

TEST (SavePresetDialog, EditorsRefuseOverlongAndForbiddenText)
{
    DialogRig rig;
    rig.open_dialog();
    struct Case
    {
        const char* id;
        juce::String typed;
        juce::String kept;
    };
    // A name stops at 36 characters and a directory at 30, each tested with one more. Letters
    // become upper case and slashes vanish. Dots stay in a name but not in a directory, so
    // "../sub.dir" leaves "SUBDIR".
    const Case cases[] = {
        { "preset", juce::String::repeatedString ("A", 37), juce::String::repeatedString ("A", 36) },
        { "preset", "v1.2+x_y-z", "V1.2+X_Y-Z" },
        { "preset", "a/b\\c", "ABC" },
        { "directory", juce::String::repeatedString ("D", 31), juce::String::repeatedString ("D", 30) },
        { "directory", "../sub.dir", "SUBDIR" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + c.typed);
        EXPECT_EQ (rig.type_into (c.id, c.typed).getText(), c.kept);
        // The true discards the typed text, so each case starts with a new editor and nothing is
        // committed to the patch.
        rig.widget<TextLabel> (rig.dialog().kit, c.id).hideEditor (true);
    }
}

TEST (SavePresetDialog, CloseKeepsUndoableEdits)
{
    DialogRig rig;
    rig.state().set_patch_name ("OLD", false);
    rig.model().plugin_state->set_preset_info ("old notes");
    auto& dialog = rig.open_dialog();
    dialog.set_name ("NEW");
    rig.widget<TextEdit> (dialog.kit, "preset_notes").setText ("new notes", false);
    // Moves the notes from the widget into the plugin state, so they are already an edit of the
    // patch when the dialog is cancelled.
    dialog.commit_open_edits();
    rig.press (dialog.kit, "cancel");
    EXPECT_EQ (rig.calls, 0);
    EXPECT_FALSE (dialog.is_shown());
    EXPECT_EQ (rig.state().get_patch_name(), "NEW");
    EXPECT_EQ (rig.model().plugin_state->get_preset_info(), "new notes");
    // Undo runs backwards through the edits: the notes were committed last and return first, the
    // name follows as a step of its own.
    ASSERT_TRUE (rig.model().perform_undo_step (false));
    EXPECT_EQ (rig.model().plugin_state->get_preset_info(), "old notes");
    ASSERT_TRUE (rig.model().perform_undo_step (false));
    EXPECT_EQ (rig.state().get_patch_name(), "OLD");
}

TEST (SavePresetDialog, EachSaveMakesANewDialogAndReleasesTheOld)
{
    DialogRig rig;
    // A SafePointer turns null when its component is deleted, which makes the release visible; a
    // plain pointer would just dangle.
    juce::Component::SafePointer<SavePresetDialog> first (&rig.open_dialog());
    auto& second = rig.open_dialog();
    EXPECT_EQ (first.getComponent(), nullptr);
    EXPECT_TRUE (second.is_shown());
    EXPECT_EQ (second.getParentComponent(), rig.ui().main_kit->find ("ogl_master"));

    // Without a callback nothing shows.
    rig.bar->show_save_preset_dialog ({}, nullptr);
    // Fetched again through the rig, because the call above may have replaced the object that
    // second refers to.
    EXPECT_FALSE (rig.dialog().is_shown());
}

TEST (SavePresetDialog, DirectoryMenuListsSubfoldersAndSetsTheDirectory)
{
    DialogRig rig;
    // Where the file system tells case apart, "Alpha" and "ALPHA" are two folders but give one
    // entry. The list is sorted and in upper case, and leaves out the hidden folder and the loose
    // file.
    make_entries ({ "beta/", "Alpha/", "ALPHA/", ".hidden/", "gamma/", "LOOSE.tolvar" });
    auto& dialog = rig.open_dialog();
    EXPECT_EQ (dialog.list_sub_directories(), juce::StringArray ({ "ALPHA", "BETA", "GAMMA" }));

    rig.press (dialog.kit, "dir_burger");
    ASSERT_FALSE (rig.menus.shown.empty());
    juce::StringArray texts;
    // Id 0 marks a separator; it is written as "--" so that the comparison below also fixes its
    // place.
    for (const auto& item : rig.menus.shown.back())
        texts.add (item.id == 0 ? juce::String ("--") : item.text);
    EXPECT_EQ (texts, juce::StringArray ({ "USER PRESETS/", "ALPHA", "BETA", "GAMMA", "--", "REVEAL USER PRESETS DIR" }));

    // "BETA" names the folder "beta": no second folder is made.
    dialog.set_name ("PAD");
    ASSERT_TRUE (rig.menus.pick (rig.menus.find ("BETA")->id));
    EXPECT_EQ (dialog.get_directory(), "BETA");
    rig.press (dialog.kit, "save");
    EXPECT_EQ (rig.handed, user_file ("beta/PAD.tolvar"));
    EXPECT_FALSE (user_file ("BETA").exists());

    auto& again = rig.open_dialog();
    rig.press (again.kit, "dir_burger");
    ASSERT_TRUE (rig.menus.pick (rig.menus.find ("REVEAL USER PRESETS DIR")->id));
    // The rig's shell records the folder instead of opening a file manager, and it is the root
    // even though sub-folders exist.
    ASSERT_EQ (rig.shell.revealed.size(), 1u);
    EXPECT_EQ (rig.shell.revealed[0], get_user_presets_folder());
}

TEST (SavePresetDialog, RebuildKeepsAShownDialogShownAndAClosedOneClosed)
{
    DialogRig rig;
    make_entries ({ "PAD.tolvar" });
    auto& dialog = rig.open_dialog();
    // The file has to exist, as the question is not shown for a missing one.
    rig.bar->show_file_exists_dialog (user_file ("PAD.tolvar").getFullPathName(), [] (const juce::File&) {});
    auto& question = *rig.ui().file_exists_dialog;
    struct Case
    {
        UiKit& kit;
        std::function<bool()> shown;
        std::function<void()> close;
    };
    // The two dialogs are reached through lambdas, so one sequence can be run on both types.
    const Case cases[] = {
        { dialog.kit, [&] { return dialog.is_shown(); }, [&] { dialog.close(); } },
        { question.kit, [&] { return question.is_shown(); }, [&] { question.close(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kit.get_name());
        ASSERT_TRUE (c.shown());
        // A build hides the dialog first and shows it again afterwards only if it was shown
        // before. Closing has to clear that memory too, or the second round would bring a closed
        // dialog back.
        c.kit._on_before_build.emit();
        EXPECT_FALSE (c.shown());
        c.kit._on_after_build.emit();
        EXPECT_TRUE (c.shown());
        c.close();
        c.kit._on_before_build.emit();
        c.kit._on_after_build.emit();
        EXPECT_FALSE (c.shown());
    }
}

//==============================================================================
TEST (FileExistsDialog, ShowsTheFileAndAnswersTheChoice)
{
    DialogRig rig;
    make_entries ({ "PAD.tolvar", "PAD 2.tolvar" });
    const auto pad = user_file ("PAD.tolvar");
    struct Case
    {
        const char* button;
        juce::File answer;     // none: no callback
    };
    // PAD and PAD 2 are both present, so versionizing answers PAD 3. Cancelling makes no call,
    // which leaves the answer at its empty default.
    const Case cases[] = {
        { "overwrite", pad },
        { "versionize", user_file ("PAD 3.tolvar") },
        { "cancel", {} },
    };
    FileExistsDialog* made = nullptr;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button);
        juce::File answer;
        rig.bar->show_file_exists_dialog (pad.getFullPathName(), [&answer] (const juce::File& f) { answer = f; });
        auto* dialog = rig.ui().file_exists_dialog.get();
        ASSERT_NE (dialog, nullptr);
        // Unlike the save dialog, the question is made once and used again. In the first round
        // there is nothing to compare with yet.
        EXPECT_TRUE (made == nullptr || made == dialog);
        made = dialog;
        ASSERT_TRUE (dialog->is_shown());
        EXPECT_EQ (rig.widget<TextLabel> (dialog->kit, "dir").text, "...\\USER PRESETS\\");
        EXPECT_EQ (rig.widget<TextLabel> (dialog->kit, "filename").text, "PAD.tolvar");
        rig.press (dialog->kit, c.button);
        EXPECT_EQ (answer, c.answer);
        EXPECT_FALSE (dialog->is_shown());
    }

    // A missing file or a folder asks nothing.
    make_entries ({ "DIR.tolvar/" });
    for (const auto& file : { user_file ("NONE.tolvar"), user_file ("DIR.tolvar") })
    {
        // The callback fails the test if it is ever called, so these files must produce neither a
        // question nor an answer.
        rig.bar->show_file_exists_dialog (file.getFullPathName(), [] (const juce::File&) { FAIL(); });
        EXPECT_FALSE (rig.ui().file_exists_dialog->is_shown());
    }
}

} // namespace
} // namespace vlmk

namespace vlmk {
namespace {

// A left press on new_name sets one generated name; a right press offers the
// menu of generated names, and a pick sets the picked one.
TEST (SavePresetDialog, NewNameSuggestsNames)
{
    DialogRig rig;
    auto& dialog = rig.open_dialog();
    dialog.set_name ("PAD");
    rig.press (dialog.kit, "new_name");
    const auto suggested = rig.widget<TextLabel> (dialog.kit, "preset").text;
    EXPECT_NE (suggested, "PAD");
    EXPECT_TRUE (suggested.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ")) << suggested;
    // A suggestion of several words must fit in 25 characters; only a single word without a space
    // may be longer.
    EXPECT_TRUE (suggested.length() <= 25 || ! suggested.containsChar (' ')) << suggested;

    const auto held = juce::ModifierKeys::currentModifiers;
    // The press carries no mouse event, so the right button is simulated through JUCE's global
    // modifiers. They are put back straight after the press, before an ASSERT can leave the test
    // and pass the held button on to later ones.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    rig.press (dialog.kit, "new_name");
    juce::ModifierKeys::currentModifiers = held;
    ASSERT_FALSE (rig.menus.shown.empty());
    const auto& items = rig.menus.shown.back();
    // Checked before the fixed index below is used. The last entry is the one that keeps the name.
    ASSERT_EQ (items.size(), 17u);
    EXPECT_EQ (items.back().text, "NO, THX, I KEEP THE NAME");
    // A copy, so the comparison does not depend on the recorded menu after the pick.
    const auto picked = items[4].text;
    ASSERT_TRUE (rig.menus.pick (items[4].id));
    EXPECT_EQ (rig.widget<TextLabel> (dialog.kit, "preset").text, picked);
}

} // namespace
} // namespace vlmk
