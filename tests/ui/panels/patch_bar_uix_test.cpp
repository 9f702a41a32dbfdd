// The patch bar: the name field's filter, SAVE's colour after the dirty
// flag, INIT clearing it only after a load that worked, the drop zone and
// the preset chooser menu.
#include <gtest/gtest.h>

#include "panel_rig.h"
#include "temp_data_roots.h"
#include "params/settings_store.h"
#include "core/user_folders.h"
#include "core/user_message.h"
#include "presets/all_presets.h"
#include "presets/preset_browser.h"
#include "presets/preset_pack.h"
#include "ui/framework/look_and_feel.h"
#include "params/plugin_param.h"
#include "state/the_state.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/file_drop_layout.h"
#include "ui/framework/layout_containers.h"
#include "ui/panels/patch_bar_uix.h"
#include "ui/widgets/action_buttons.h"

namespace vlmk {
namespace {

// Feeds typed text, presses and file drops into the patch bar of an open editor and reads the
// outcome from the preset state, the user message, the log and the fake menu. The colour tests
// share the state's dirty flag, which loads also touch, so they wait for the dirty holds to end
// before setting it. Preset files are written from the rig's current state by save_preset_as and
// differ by name and folder. The last test repeats stepping and dropping through the real window
// and is skipped without a display.
TEST (PatchBar, NameFieldTakesOnlyAllowedUpperCaseCharactersUpTo36)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    auto* label = dynamic_cast<TextLabel*> (ui.main_kit->find ("patch_name"));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), rig.model().get_state()->get_patch_name());

    // The label has no text editor until this call creates one, and the pointer fetched next is
    // valid until hideEditor.
    label->showEditor();
    auto* editor = label->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    struct Case
    {
        const char* typed;
        const char* shown;
    };
    // The first row drops the slash and the hash and raises the rest to upper case; the second
    // keeps the allowed punctuation and the blank. The third types 26 letters, 10 digits and a Q,
    // 37 characters, so the Q falls to the limit of 36.
    const Case cases[] = {
        { "a/b#c", "ABC" },
        { "x_1.+- y", "X_1.+- Y" },
        { "abcdefghijklmnopqrstuvwxyz0123456789Q", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Emptied first so that the length limit counts this row's characters alone. Text inserted
        // at the caret passes the input filter, as typing does.
        editor->setText ({}, false);
        editor->insertTextAtCaret (c.typed);
        EXPECT_EQ (editor->getText(), c.shown);
    }
    editor->setText ({}, false);
    editor->insertTextAtCaret ("my new");
    // False means the contents are not discarded, so closing the editor commits the name to the
    // state.
    label->hideEditor (false);
    EXPECT_EQ (rig.model().get_state()->get_patch_name(), "MY NEW");

    // The opposite direction: a name set in the state shows in the label without a tick.
    rig.model().get_state()->set_patch_name ("FROM STATE", false);
    EXPECT_EQ (label->getText(), "FROM STATE");
}

TEST (PatchBar, SaveColourFollowsDirtyAndInitClearsIt)
{
    // Declared before the rig, so it is set up first and torn down last, and the processor and
    // editor live entirely within it.
    test::TempDataRoots roots;
    test::PanelRig rig;
    auto& ui = rig.open();
    auto* save = dynamic_cast<TextActionButton*> (ui.main_kit->find ("save_patch"));
    ASSERT_NE (save, nullptr);
    auto state = rig.model().get_state();
    auto* bar = ui.uix_set->find_first<SaveUix>();
    ASSERT_NE (bar, nullptr);
    // Lets holds left by earlier work run out before the flag is set. The result of the wait is
    // ignored on purpose of the next call, which puts the flag in the wanted state itself; the
    // tick then carries the flag to the button.
    const auto look = [&] (bool dirty, const char* colour, float strength)
    {
        test::pump_messages ([&] { return state->is_dirty() == dirty && state->get_dirty_hold_count() == 0; }, 3000);
        state->set_dirty (dirty);
        bar->tick();
        EXPECT_EQ (save->text_clr.name, colour);
        EXPECT_FLOAT_EQ (save->border_strength, strength);
    };
    // Clean, dirty and clean again, so that the alert is shown to go away as well as to appear.
    look (false, "shade5", 1.0f);
    look (true, "save_alert", 2.0f);
    look (false, "shade5", 1.0f);

    // Gives INIT a valid preset to load. The flag is raised afterwards, so its clearing below is
    // the work of the load.
    ASSERT_TRUE (rig.model().save_as_init_patch());
    state->set_dirty (true);
    auto* init = as_layoutable (ui.main_kit->find ("init"));
    ASSERT_NE (init, nullptr);
    init->observer._on_left_mouse_down.emit();
    ASSERT_TRUE (test::pump_messages ([&] { return ! state->is_dirty(); }, 3000));
    // The button's colour changes on the tick, not when the flag falls.
    bar->tick();
    EXPECT_EQ (save->text_clr.name, "shade5");
}

TEST (PatchBar, FailedInitLoadKeepsSaveAlerted)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    auto state = rig.model().get_state();
    auto* bar = ui.uix_set->find_first<SaveUix>();
    ASSERT_NE (bar, nullptr);
    const auto dir = test::make_temp_folder ("patchbar");
    const auto broken = dir.getChildFile ("BROKEN.tolvar");
    ASSERT_TRUE (broken.replaceWithText ("not a preset"));
    // Points INIT at a file that exists but cannot be parsed as a preset, so the load fails on its
    // contents and not on a missing path.
    rig.model().get_settings()->setValue (settings_key::INIT_PATCH, broken.getFullPathName());
    // A hold still running from set-up could interfere with the flag raised next, so it has to end
    // first.
    test::pump_messages ([&] { return state->get_dirty_hold_count() == 0; }, 3000);
    state->set_dirty (true);
    bar->load_init();
    // The condition is never true, so this simply runs the message loop for 300 ms and gives a
    // late, wrong clearing of the flag time to happen.
    test::pump_messages ([] { return false; }, 300);
    EXPECT_TRUE (state->is_dirty());
    // The setting must not go on naming a file in a folder that is about to be deleted.
    rig.model().get_settings()->removeValue (settings_key::INIT_PATCH);
    dir.deleteRecursively();
}

TEST (PatchBar, DropZoneJudgesTheFirstFile)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    auto* drop = dynamic_cast<FileDropLayout<V_Layout>*> (ui.main_kit->find ("main_rows"));
    ASSERT_NE (drop, nullptr);
    const auto dir = test::make_temp_folder ("patchbar");
    const auto preset_file = dir.getChildFile ("P.tolvar");
    // The contents are junk, yet the preset row below is accepted: hovering judges a file without
    // reading it as a preset.
    preset_file.replaceWithText ("x");
    const auto preset = preset_file.getFullPathName();
    const auto wav = dir.getChildFile ("a.wav");
    const auto pack = dir.getChildFile ("broken.TolvarPack");
    wav.replaceWithText ("x");
    pack.replaceWithText ("not a zip");

    struct Case
    {
        juce::StringArray files;
        bool interested;
        const char* hover;
    };
    // Mixed lists put a different kind of file second, so a judgement by any file but the first
    // would give another answer. The last row is a folder, which is refused.
    const Case cases[] = {
        { { preset, wav.getFullPathName() }, true, "DROP TO LOAD PRESET" },
        { { pack.getFullPathName(), preset }, true, "DROP TO INSTALL PACK" },
        { { wav.getFullPathName(), preset }, false, "INVALID FILE" },
        { { dir.getFullPathName() }, false, "INVALID FILE" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.files.joinIntoString (" "));
        EXPECT_EQ (drop->is_interested_in_files (c.files), c.interested);
        EXPECT_EQ (drop->hover_text_for_files (c.files), c.hover);
    }

    // The pack passed the hover check by its name but is no zip, so the failure comes with the
    // drop. The same error text must reach both the user message and the log.
    drop->on_files_dropped ({ pack.getFullPathName() });
    EXPECT_FALSE (rig.model().get_user_message()->error_text.isEmpty());
    EXPECT_TRUE (rig.logs.lines().joinIntoString ("\n").contains (rig.model().get_user_message()->error_text));
    dir.deleteRecursively();
}

// A failed save is reported with EXPECT, since ASSERT cannot be used in a function that returns a
// value; the file is returned even then and the calling test goes on.
juce::File save_preset_as (test::PanelRig& rig, const juce::File& folder, const juce::String& name)
{
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".tolvar");
    EXPECT_TRUE (rig.model().get_state()->save_to_file (file, false)) << name;
    return file;
}

TEST (PatchBar, DropsLoadTheFirstPresetAndInstallAPack)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    auto* drop = dynamic_cast<FileDropLayout<V_Layout>*> (ui.main_kit->find ("main_rows"));
    ASSERT_NE (drop, nullptr);
    const auto dir = test::make_temp_folder ("patchdrop");
    const auto first = save_preset_as (rig, dir, "FIRST");
    const auto second = save_preset_as (rig, dir, "SECOND");
    const auto wav = dir.getChildFile ("a.wav");
    ASSERT_TRUE (wav.replaceWithText ("x"));
    const auto packed = dir.getChildFile ("NIGHT");
    save_preset_as (rig, packed, "IN PACK");
    const auto [pack, error] = create_pack (packed);
    ASSERT_TRUE (error.isEmpty()) << error;
    // A name that no dropped file has, so FIRST in the first row can come only from the drop.
    rig.model().get_state()->set_patch_name ("START", false);

    struct Case
    {
        juce::StringArray files;
        const char* name_after;
        const char* info;
    };
    // The rows run in order on one state. The first two load their first file and ignore the
    // second; the pack row still expects SECOND, because installing a pack leaves the loaded
    // preset alone, even with a preset next in the list.
    const Case cases[] = {
        { { first.getFullPathName(), second.getFullPathName() }, "FIRST", "" },
        { { second.getFullPathName(), wav.getFullPathName() }, "SECOND", "" },
        { { pack.getFullPathName(), first.getFullPathName() }, "SECOND", "Installed pack - access via main patch menu." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.files[0]);
        // Cleared for each row, so that a message from an earlier drop cannot satisfy the check.
        rig.model().get_user_message()->info_text.clear();
        ASSERT_TRUE (drop->is_interested_in_files (c.files));
        drop->on_files_dropped (c.files);
        EXPECT_EQ (rig.model().get_state()->get_patch_name(), c.name_after);
        if (*c.info != 0)
        {
            EXPECT_EQ (rig.model().get_user_message()->info_text, c.info);
        }
    }
    EXPECT_TRUE (get_pack_install_folder (pack).isDirectory());
    // A wav in first place refuses the drop although a loadable preset follows it.
    EXPECT_FALSE (drop->is_interested_in_files ({ wav.getFullPathName(), first.getFullPathName() }));
    dir.deleteRecursively();
}

TEST (PatchBar, PresetMenuGroupsFoldersAndTicksTheCurrentPreset)
{
    test::PanelRig rig;
    rig.open();
    // One preset at the top of the user folder, one in a subfolder, one in the factory folder and
    // one in a pack's subfolder, so that the menu has to build each kind of group.
    const auto user = get_user_presets_folder();
    const auto current = save_preset_as (rig, user, "MINE");
    save_preset_as (rig, user.getChildFile ("02_SUB"), "DEEP");
    save_preset_as (rig, get_factory_folder(), "50% WET");
    save_preset_as (rig, get_packs_folder().getChildFile ("01_NIGHT").getChildFile ("03_LEADS"), "SAW");
    // Loading MINE makes it the current preset, the one the menu must tick.
    ASSERT_TRUE (rig.model().get_state()->load_from_file (current, false, {}));

    rig.press ("presets_burger");
    ASSERT_FALSE (rig.menus.shown.empty());
    EXPECT_EQ (rig.logs.count ("UixSet failed"), 0);
    EXPECT_EQ (rig.menus.placements.back().min_columns, 2);
    EXPECT_EQ (rig.menus.placements.back().target, rig.ui().main_kit->find ("presets_burger"));
    juce::StringArray texts;
    for (const auto& item : rig.menus.shown.back())
    {
        // No text may parse as holding a tick box, not even that of the preset with a percent sign
        // in its name; the tick travels in the item's own flag.
        const auto markers = LookAndFeel::parse_item_markers (item.text);
        EXPECT_FALSE (markers.has_tick_box) << item.text;
        // Headers get a leading hash and ticked items a trailing star, so one string comparison
        // covers order, grouping and ticks.
        texts.add ((item.header ? "# " : "") + item.text + (item.ticked ? " *" : ""));
    }
    // Subfolders lose their number prefix, so 02_SUB shows as USER/SUB and 03_LEADS as LEADS,
    // while the pack's own folder keeps its name 01_NIGHT.
    const juce::StringArray expected {
        "# USER PRESETS", "MINE *", "# USER", "# USER/SUB", "DEEP",
        "# FACTORY", "50@ WET",
        "# 01_NIGHT", "# 01_NIGHT/LEADS", "SAW",
    };
    // "%" shows as its look-alike; "@" stands for it here.
    juce::StringArray wanted;
    for (const auto& e : expected)
        wanted.add (e.replace ("@", juce::String::charToString (0x2030)));
    EXPECT_EQ (texts.joinIntoString (" | "), wanted.joinIntoString (" | "));

    // Picking the item must load the file from the pack's subfolder, which the state's name and
    // current file confirm.
    const auto* saw = rig.menus.find ("SAW");
    ASSERT_NE (saw, nullptr);
    ASSERT_TRUE (rig.menus.pick (saw->id));
    EXPECT_EQ (rig.model().get_state()->get_patch_name(), "SAW");
    EXPECT_EQ (rig.model().get_state()->current_preset_file.getFileName(), "SAW.tolvar");
}

TEST (PatchBar, WindowClicksStepWithWrapAndDropsLoadOrInstall)
{
    if (! test::has_display())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();
    test::PanelRig rig;
    auto& ui = rig.open();
    ui.stopTimer();
    ASSERT_TRUE (rig.show());
    auto state = rig.model().get_state();
    const auto user = get_user_presets_folder();
    for (const auto* name : { "A1", "B2" })
        save_preset_as (rig, user, name);
    rig.model().preset_index->rebuild();
    // The browser's list fills through the message loop after the rebuild. Without this wait,
    // entry (1) could index past its end.
    ASSERT_TRUE (test::pump_messages ([&] { return rig.model().browser->get_list().size() == 2; }, 5000));
    // Looks up the path by list position at the time of the call, so the steps do not depend on
    // how the list is sorted.
    const auto entry = [&] (int i) { return rig.model().browser->get_list()[i].info->file.getFullPathName(); };

    // From the last entry next wraps to the first, and previous back to the last.
    ASSERT_TRUE (rig.model().load_preset_file (juce::File (entry (1)), true, {}, {}));
    struct Step
    {
        const char* button;
        int expected;
    };
    // Starting from entry 1, next wraps to 0, previous wraps back to 1, and the last previous is a
    // plain step to 0 without a wrap.
    for (const auto& step : { Step { "patch_next", 0 }, Step { "patch_prev", 1 }, Step { "patch_prev", 0 } })
    {
        SCOPED_TRACE (step.button);
        rig.click (step.button);
        EXPECT_EQ (state->get_patch_filename(), entry (step.expected));
    }

    const auto dir = test::make_temp_folder ("windowdrop");
    const auto dropped = save_preset_as (rig, dir, "DROPPED");
    const auto other = save_preset_as (rig, dir, "OTHER");
    const auto wav = dir.getChildFile ("a.wav");
    ASSERT_TRUE (wav.replaceWithText ("x"));
    const auto packed = dir.getChildFile ("WINDOW PACK");
    save_preset_as (rig, packed, "PACKED");
    const auto [pack, error] = create_pack (packed);
    ASSERT_TRUE (error.isEmpty()) << error;
    // Returns to a known preset, so the refused wav drop in the first row has to leave exactly
    // this file loaded.
    ASSERT_TRUE (rig.model().load_preset_file (juce::File (entry (0)), true, {}, {}));

    auto* peer = rig.editor->getPeer();
    ASSERT_NE (peer, nullptr);
    auto* over = ui.main_kit->find ("version");
    ASSERT_NE (over, nullptr);
    // The editor is itself the desktop window, so a point in its coordinates is what the peer
    // expects.
    const auto at = rig.editor->getLocalPoint (over, over->getLocalBounds().getCentre());
    struct Case
    {
        juce::StringArray files;
        juce::String patch_file;   // after the drop
    };
    const Case cases[] = {
        { { wav.getFullPathName(), dropped.getFullPathName() }, entry (0) },
        { { dropped.getFullPathName(), other.getFullPathName() }, dropped.getFullPathName() },
        { { pack.getFullPathName() }, dropped.getFullPathName() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.files[0]);
        juce::ComponentPeer::DragInfo drag;
        drag.files = c.files;
        drag.position = at;
        peer->handleDragMove (drag);
        // A refused drop leaves, as the drag of the desktop does.
        if (! peer->handleDragDrop (drag))
            peer->handleDragExit (drag);
        // The window delivers the drop by a posted call.
        test::pump_messages ([&] { return state->get_patch_filename() == c.patch_file; }, 2000);
        // In the wav and pack rows the expected file is already loaded and the wait above ends at
        // once. This extra 100 ms lets a wrong load show up before the check.
        test::pump_messages ([] { return false; }, 100);
        EXPECT_EQ (state->get_patch_filename(), c.patch_file);
    }
    // The pack row changes no patch file, so its success is seen from the preset unpacked into the
    // install folder.
    const auto installed = get_pack_install_folder (pack).getChildFile ("PACKED.tolvar");
    EXPECT_TRUE (test::pump_messages ([&] { return installed.existsAsFile(); }, 2000));
    rig.editor->removeFromDesktop();
    dir.deleteRecursively();
}

} // namespace
} // namespace vlmk
