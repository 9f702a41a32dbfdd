// The controller base's preset actions: stepping through the browser's list
// with wrap, loading with a report and the remembered folder, the load and
// export choosers, tutorials and the save through the save dialog.
#include <gtest/gtest.h>

#include "panel_rig.h"
#include "core/user_folders.h"
#include "core/user_message.h"
#include "params/settings_store.h"
#include "presets/all_presets.h"
#include "presets/preset_browser.h"
#include "modulation/mod_strip_state.h"
#include "state/the_state.h"
#include "ui/framework/layout_containers.h"
#include "ui/panels/patch_bar_uix.h"
#include "ui/panels/save_preset_dialog.h"
#include "ui/widgets/action_buttons.h"
#include "ui/widgets/tabbed_layout.h"

namespace vlmk {
namespace {

// Exercises the preset actions of the patch bar on an open editor, with preset files written to
// disk by the tests. An action starts from a call on bar, a button press, or a press inside the
// save dialog. Its outcome is read from the state's patch name and file, the user message, the
// log, the remembered preset folder and the recorded chooser requests. Tests that step through
// presets first wait for the browser's list, because its index is rebuilt separately. Messages and
// the remembered folder last from one case to the next, so the loops clear the former, and the
// order of the load cases matters for the latter.
struct PresetRig : test::PanelRig
{
    PresetRig()
    {
        open();
        bar = ui().uix_set->find_first<SaveUix>();
    }

    // Waits until the browser lists that many presets.
    bool listed (int count)
    {
        // The list need not be up to date when rebuild returns, so messages are pumped until it
        // is. The count has to match exactly: too many presets also end in false after 5000 ms.
        model().preset_index->rebuild();
        return test::pump_messages ([&] { return model().browser->get_list().size() == count; }, 5000);
    }
    juce::String current() const { return model().get_state()->get_patch_filename(); }
    // The index is not checked, so call it with values below the size that listed() has confirmed.
    juce::String listed_path (int i) const { return model().browser->get_list()[i].info->file.getFullPathName(); }
    UserMessage& message() const { return *model().get_user_message(); }
    void clear_messages() const
    {
        message().error_text.clear();
        message().info_text.clear();
    }

    // A press on a widget of a dialog, as its observer reports it.
    void press_in (SavePresetDialog& dialog, const juce::String& id)
    {
        // An assertion that fails here leaves just this helper, not the test that called it. That
        // test goes on and fails at its next check.
        auto* widget = as_layoutable (dialog.kit.find (id));
        ASSERT_NE (widget, nullptr) << id;
        // Emits the observer's signal directly, so the press depends neither on the widget's
        // position nor on a real mouse event.
        widget->observer._on_mouse_down.emit();
    }

    SaveUix* bar = nullptr;
};

TEST (PresetActions, PreviousAndNextWrapThroughTheBrowserList)
{
    PresetRig rig;
    ASSERT_NE (rig.bar, nullptr);
    const auto user = get_user_presets_folder();
    for (const auto* name : { "A1", "B2", "C3" })
        rig.make_preset (user, name);
    ASSERT_TRUE (rig.listed (3));

    struct Case
    {
        int start;          // -1: a preset the list does not hold
        const char* button;
        int expected;
    };
    // With three presets the indices are 0 to 2. Previous from 0 wraps to 2 and next from 2 wraps
    // to 0. From a preset outside the list, previous goes to the last entry and next to the first.
    const Case cases[] = {
        { 0, "patch_prev", 2 }, { 2, "patch_next", 0 }, { 1, "patch_prev", 0 },
        { 1, "patch_next", 2 }, { -1, "patch_prev", 2 }, { -1, "patch_next", 0 },
    };
    // Written to a folder outside the user presets, so it can be loaded by its path while the list
    // keeps its three entries.
    const auto outside = rig.make_preset (test::make_temp_folder ("unlisted"), "OUT");
    for (const auto& c : cases)
    {
        const auto start = c.start < 0 ? outside.getFullPathName() : rig.listed_path (c.start);
        SCOPED_TRACE (start + " " + c.button);
        // Loading the start preset makes it the current one, from which the button then steps.
        ASSERT_TRUE (rig.bar->load_preset_file (start, {}));
        rig.press (c.button);
        EXPECT_EQ (rig.current(), rig.listed_path (c.expected));
    }
    outside.getParentDirectory().deleteRecursively();
}

TEST (PresetActions, EmptyListLoadsNothing)
{
    PresetRig rig;
    ASSERT_TRUE (rig.listed (0));
    const auto before = rig.current();
    // With nothing to step to, the next preset is an empty path. Loading an empty path must leave
    // the current preset alone and show no error, as must both buttons.
    EXPECT_EQ (rig.bar->get_next_preset(), "");
    rig.press ("patch_prev");
    rig.press ("patch_next");
    rig.bar->load_preset ({});
    EXPECT_EQ (rig.current(), before);
    EXPECT_TRUE (rig.message().error_text.isEmpty());
}

TEST (PresetActions, LoadReportsAndRemembersAnExistingFolder)
{
    PresetRig rig;
    const auto dir = test::make_temp_folder ("presetload");
    const auto good = rig.make_preset (dir.getChildFile ("GOOD"), "FINE PAD");
    const auto broken = dir.getChildFile ("BROKEN").getChildFile ("B.tolvar");
    // This folder exists although its file is no preset, while the folder of the third case is
    // never created. The difference decides what is remembered.
    broken.getParentDirectory().createDirectory();
    ASSERT_TRUE (broken.replaceWithText ("not a preset"));
    const auto nowhere = dir.getChildFile ("MISSING").getChildFile ("M.tolvar");
    const auto start = rig.model().uix_states.preset_folder.value;

    struct Case
    {
        juce::File file;
        bool loads;
        juce::File remembered;
    };
    // The order matters. A failed load still remembers its folder if that exists, so BROKEN
    // replaces GOOD. The third folder does not exist, so the value left by the second case must
    // remain.
    const Case cases[] = {
        { good, true, good.getParentDirectory() },
        { broken, false, broken.getParentDirectory() },
        { nowhere, false, broken.getParentDirectory() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        rig.clear_messages();
        const auto path = c.file.getFullPathName();
        EXPECT_EQ (rig.bar->load_preset_file (path, {}), c.loads);
        EXPECT_EQ (rig.model().uix_states.preset_folder.value, c.remembered);
        if (c.loads)
        {
            EXPECT_TRUE (rig.message().error_text.isEmpty());
            EXPECT_EQ (rig.logs.count ("Preset FINE PAD has been imported from " + path), 1);
        }
        else
            EXPECT_EQ (rig.message().error_text, "Can't load file " + path);
    }
    // Confirms that the remembered folder really moved away from its starting value, so the
    // comparisons above did not pass on an unchanged one.
    EXPECT_NE (start, broken.getParentDirectory());
    dir.deleteRecursively();
}

TEST (PresetActions, LoadChooserTakesOnlyTheExactPresetExtension)
{
    PresetRig rig;
    const auto dir = test::make_temp_folder ("presetchooser");
    const auto file = rig.make_preset (dir, "CHOSEN");
    const auto capitals = dir.getChildFile ("UPPER.TOLVAR");
    // The copy holds a valid preset, so if it is not loaded the reason can only be the capitals in
    // its extension.
    ASSERT_TRUE (file.copyFileTo (capitals));
    rig.model().uix_states.preset_folder.set (dir);
    // A name that neither file carries, so it shows whether a load took place.
    rig.model().get_state()->set_patch_name ("BEFORE", false);

    rig.bar->open_load_preset_chooser ({});
    ASSERT_EQ (rig.chooser.requests.size(), 1u);
    EXPECT_EQ (rig.chooser.requests[0].title, "Load Preset");
    EXPECT_EQ (rig.chooser.requests[0].patterns, "*.tolvar");
    EXPECT_EQ (rig.chooser.requests[0].initial, dir);
    EXPECT_FALSE (rig.chooser.requests[0].save);
    ASSERT_TRUE (rig.chooser.pick (capitals));
    EXPECT_EQ (rig.model().get_state()->get_patch_name(), "BEFORE");

    rig.bar->open_load_preset_chooser ({});
    ASSERT_TRUE (rig.chooser.pick (file));
    EXPECT_EQ (rig.model().get_state()->get_patch_name(), "CHOSEN");

    // The remembered folder is deleted before the chooser opens again, which must then start in
    // the user's documents folder.
    dir.deleteRecursively();
    rig.bar->open_load_preset_chooser ({});
    EXPECT_EQ (rig.chooser.requests.back().initial, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}

TEST (PresetActions, ExportProposesAFreeNameAndReportsOnlyAWrittenFile)
{
    PresetRig rig;
    const auto dir = test::make_temp_folder ("presetexport");
    // Puts a preset with the state's name into the remembered folder, so the plain name is already
    // taken when the export proposes one.
    rig.make_preset (dir, "PAD");
    rig.model().get_state()->set_patch_name ("PAD", false);
    rig.model().uix_states.preset_folder.set (dir);

    // A folder that bears the name of a preset file: writing a file at this path must fail.
    const auto blocked = dir.getChildFile ("TAKEN.tolvar");
    ASSERT_TRUE (blocked.createDirectory());
    const auto other = dir.getChildFile ("OTHER");
    ASSERT_TRUE (other.createDirectory());
    struct Case
    {
        juce::File target;
        bool written;
    };
    const Case cases[] = { { blocked, false }, { other.getChildFile ("OUT.tolvar"), true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target.getFullPathName());
        rig.clear_messages();
        rig.bar->export_patch();
        const auto& request = rig.chooser.requests.back();
        EXPECT_EQ (request.title, "Save Patch PAD");
        EXPECT_TRUE (request.save);
        EXPECT_EQ (request.patterns, "*.tolvar");
        ASSERT_TRUE (rig.chooser.pick (c.target));
        const auto exported = "Current state has been exported as file '" + c.target.getFullPathName() + "'";
        // The comparison works in both directions: a written file needs exactly this message and
        // no error, and a failed write needs an error and must not claim success.
        EXPECT_EQ (rig.message().info_text == exported, c.written);
        EXPECT_EQ (rig.message().error_text.isEmpty(), c.written);
        EXPECT_EQ (c.target.existsAsFile(), c.written);
        // The folder of the chosen target is remembered even when the file could not be written.
        EXPECT_EQ (rig.model().uix_states.preset_folder.value, c.target.getParentDirectory());
    }
    // PAD was taken in this folder, so the proposal moves on to PAD(2) and accepting it overwrites
    // nothing.
    EXPECT_EQ (rig.chooser.requests[0].initial, dir.getChildFile ("PAD(2).tolvar"));
    dir.deleteRecursively();
}

TEST (PresetActions, TutorialThatIsMissingOrEmptyLoadsNothing)
{
    PresetRig rig;
    const auto dir = test::make_temp_folder ("tutorial");
    const auto before = rig.current();
    // This folder was never created, while the one below exists but is empty. Both end in a log
    // line, without an error for the user and without a change of preset.
    rig.bar->start_tutorial (dir.getChildFile ("GONE"));
    EXPECT_EQ (rig.logs.count ("The tutorial dir does not exist: GONE"), 1);
    rig.bar->start_tutorial (dir);
    EXPECT_EQ (rig.logs.count ("The tutorial is empty: " + dir.getFileName()), 1);
    EXPECT_EQ (rig.current(), before);
    EXPECT_TRUE (rig.message().error_text.isEmpty());
    dir.deleteRecursively();
}

TEST (PresetActions, SaveTargetStaysInTheUserPresetsFolder)
{
    // The function under test is static and needs no editor, just data folders to resolve its
    // paths against.
    test::TempDataRoots roots;
    const auto user = get_user_presets_folder();
    struct Case
    {
        const char* subdir;
        const char* name;
        juce::File expected;
    };
    // Separators are removed, not followed: "A/B" becomes the single folder AB, and "../.." with
    // "../X" ends as X directly in the user folder. An empty name becomes PRESET. The extension is
    // appended, so V1.2 keeps its ".2".
    const Case cases[] = {
        { "", "PAD", user.getChildFile ("PAD.tolvar") },
        { "SUB", "V1.2", user.getChildFile ("SUB").getChildFile ("V1.2.tolvar") },
        { "../..", "../X", user.getChildFile ("X.tolvar") },
        { "", "", user.getChildFile ("PRESET.tolvar") },
        { "A/B", "~/Y", user.getChildFile ("AB").getChildFile ("Y.tolvar") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.subdir) + " " + c.name);
        const auto target = TheUixBase::user_preset_target (c.subdir, c.name);
        EXPECT_EQ (target, c.expected);
        EXPECT_TRUE (target.isAChildOf (user));
    }
}

TEST (PresetActions, SaveOpensTheDialogAndSavesWhatItHandsOver)
{
    PresetRig rig;
    auto state = rig.model().get_state();
    state->set_patch_name ("OLD", false);
    const auto target = get_user_presets_folder().getChildFile ("MY PAD.tolvar");

    rig.press ("save_patch");
    auto dialog = rig.ui().save_preset_dialog;
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (dialog->is_shown());
    dialog->set_name ("MY PAD");
    rig.press_in (*dialog, "save");
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_EQ (state->get_patch_filename(), target.getFullPathName());

    // The file exists now: OVERWRITE writes it, SAVE writes the next number.
    ASSERT_TRUE (target.replaceWithText ("marker"));
    rig.bar->save_preset();
    // Saving again must bring a new dialog, so fetch it from the ui each time and don't reuse an
    // old pointer.
    ASSERT_NE (rig.ui().save_preset_dialog, dialog);
    dialog = rig.ui().save_preset_dialog;
    rig.press_in (*dialog, "save");
    EXPECT_EQ (target.loadFileAsString(), "marker");
    EXPECT_TRUE (target.getSiblingFile ("MY PAD 2.tolvar").existsAsFile());
    // The name is set back, so the next dialog starts from MY PAD and OVERWRITE hits the file with
    // the marker and not the numbered one.
    state->set_patch_name ("MY PAD", false);
    rig.bar->save_preset();
    rig.press_in (*rig.ui().save_preset_dialog, "overwrite");
    EXPECT_NE (target.loadFileAsString(), "marker");

    // A save into a sub-folder stays there.
    const auto sub = rig.make_preset (get_user_presets_folder().getChildFile ("SUB"), "IN SUB");
    // Loading a preset from SUB comes first, because the save takes its sub-folder from the
    // current preset.
    ASSERT_TRUE (rig.bar->load_preset_file (sub.getFullPathName(), {}));
    rig.bar->save_preset();
    rig.ui().save_preset_dialog->set_name ("NEXT");
    rig.press_in (*rig.ui().save_preset_dialog, "save");
    EXPECT_TRUE (sub.getSiblingFile ("NEXT.tolvar").existsAsFile());
}

TEST (PresetActions, FailedSaveIsShownAndKeepsSaveAlerted)
{
    PresetRig rig;
    auto state = rig.model().get_state();
    // A folder stands where the preset file would go, so writing it must fail.
    ASSERT_TRUE (get_user_presets_folder().getChildFile ("BAD.tolvar").createDirectory());
    // Waits until nothing holds the dirty flag back, so that the flag set next is the one the save
    // meets.
    test::pump_messages ([&] { return state->get_dirty_hold_count() == 0; }, 3000);
    state->set_dirty (true);
    rig.clear_messages();
    rig.bar->save_preset();
    rig.ui().save_preset_dialog->set_name ("BAD");
    rig.press_in (*rig.ui().save_preset_dialog, "save");
    EXPECT_TRUE (rig.message().error_text.startsWith ("Save failed"));
    EXPECT_TRUE (state->is_dirty());
    // The button's colour is brought up to date by tick(), which is called by hand here. After a
    // failed save the state is still dirty, so the alert colour has to stay.
    rig.bar->tick();
    auto* save = dynamic_cast<TextActionButton*> (rig.ui().main_kit->find ("save_patch"));
    ASSERT_NE (save, nullptr);
    EXPECT_EQ (save->text_clr.name, "save_alert");
}

TEST (PresetActions, AnswersAfterTheEditorClosedDoNothing)
{
    PresetRig rig;
    rig.bar->export_patch();
    rig.bar->save_preset();
    // This pointer becomes null when the component is deleted, so it can be read after the close
    // and shows that the dialog went with the editor.
    juce::Component::SafePointer<juce::Component> dialog (rig.ui().save_preset_dialog.get());
    ASSERT_NE (dialog.getComponent(), nullptr);
    rig.close();
    EXPECT_EQ (dialog.getComponent(), nullptr);
    const auto target = rig.chooser.requests.back().initial;
    // The export question is answered after the editor has gone. The answer must be harmless and
    // write no file.
    EXPECT_TRUE (rig.chooser.pick (target));
    EXPECT_FALSE (target.existsAsFile());
}

TEST (PresetActions, LoadKeepsTheShownModulationPage)
{
    PresetRig rig;
    auto* tabs = dynamic_cast<TabbedLayout*> (rig.ui().main_kit->find ("mod_tab"));
    ASSERT_NE (tabs, nullptr);
    // The page lives on the stack, so the tabs must let go of it before the test ends.
    V_Layout page (&rig.ui());
    page.setName ("SRC_X");
    ASSERT_TRUE (tabs->add_child (&page, true));
    const auto file = rig.make_preset (get_user_presets_folder(), "PAGES");
    auto& selected = *rig.model().get_mod_strip()->_selected_mod_src_uuid.property;

    // The load itself drops the selection, as a preset without the source would.
    Receiver listener;
    // Runs within each load and clears the selection, so a value seen afterwards must have been
    // put back by the load itself.
    rig.model()._on_after_state_change.connect (&listener, [&] { selected.set ("NOSRC"); });
    struct Case
    {
        const char* before;
        const char* after;
    };
    // SRC_X has a page in the tabs and is selected again after the load. GONE has none, so the
    // NOSRC set during the load remains.
    const Case cases[] = { { "SRC_X", "SRC_X" }, { "GONE", "NOSRC" }, { "NOSRC", "NOSRC" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.before);
        selected.set (c.before);
        ASSERT_TRUE (rig.bar->load_preset_file (file.getFullPathName(), {}));
        EXPECT_EQ (selected.value, c.after);
    }
    listener.disconnect_all();
    // Removes the tab while page is still alive, because page is destroyed before the rig and its
    // tabs.
    tabs->clearTabs();
}

} // namespace
} // namespace vlmk
