// The patch bar: the name field's filter, SAVE's colour after the dirty
// flag, INIT clearing it only after a load that worked, and the drop zone.
#include <gtest/gtest.h>

#include "panel_rig.h"
#include "temp_data_roots.h"
#include "params/settings_store.h"
#include "core/user_message.h"
#include "params/plugin_param.h"
#include "state/the_state.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/file_drop_layout.h"
#include "ui/framework/layout_containers.h"
#include "ui/panels/patch_bar_uix.h"
#include "ui/widgets/action_buttons.h"

namespace vlmk {
namespace {

TEST (PatchBar, NameFieldTakesOnlyAllowedUpperCaseCharactersUpTo36)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    auto* label = dynamic_cast<TextLabel*> (ui.main_kit->find ("patch_name"));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), rig.model().get_state()->get_patch_name());

    label->showEditor();
    auto* editor = label->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    struct Case
    {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        { "a/b#c", "ABC" },
        { "x_1.+- y", "X_1.+- Y" },
        { "abcdefghijklmnopqrstuvwxyz0123456789Q", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        editor->setText ({}, false);
        editor->insertTextAtCaret (c.typed);
        EXPECT_EQ (editor->getText(), c.shown);
    }
    editor->setText ({}, false);
    editor->insertTextAtCaret ("my new");
    label->hideEditor (false);
    EXPECT_EQ (rig.model().get_state()->get_patch_name(), "MY NEW");

    rig.model().get_state()->set_patch_name ("FROM STATE", false);
    EXPECT_EQ (label->getText(), "FROM STATE");
}

TEST (PatchBar, SaveColourFollowsDirtyAndInitClearsIt)
{
    test::TempDataRoots roots;
    test::PanelRig rig;
    auto& ui = rig.open();
    auto* save = dynamic_cast<TextActionButton*> (ui.main_kit->find ("save_patch"));
    ASSERT_NE (save, nullptr);
    auto state = rig.model().get_state();
    auto* bar = ui.uix_set->find_first<SaveUix>();
    ASSERT_NE (bar, nullptr);
    const auto look = [&] (bool dirty, const char* colour, float strength)
    {
        test::pump_messages ([&] { return state->is_dirty() == dirty && state->get_dirty_hold_count() == 0; }, 3000);
        state->set_dirty (dirty);
        bar->tick();
        EXPECT_EQ (save->text_clr.name, colour);
        EXPECT_FLOAT_EQ (save->border_strength, strength);
    };
    look (false, "shade5", 1.0f);
    look (true, "save_alert", 2.0f);
    look (false, "shade5", 1.0f);

    ASSERT_TRUE (rig.model().save_as_init_patch());
    state->set_dirty (true);
    auto* init = as_layoutable (ui.main_kit->find ("init"));
    ASSERT_NE (init, nullptr);
    init->observer._on_left_mouse_down.emit();
    ASSERT_TRUE (test::pump_messages ([&] { return ! state->is_dirty(); }, 3000));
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
    rig.model().get_settings()->setValue (settings_key::INIT_PATCH, broken.getFullPathName());
    test::pump_messages ([&] { return state->get_dirty_hold_count() == 0; }, 3000);
    state->set_dirty (true);
    bar->load_init();
    test::pump_messages ([] { return false; }, 300);
    EXPECT_TRUE (state->is_dirty());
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

    drop->on_files_dropped ({ pack.getFullPathName() });
    EXPECT_FALSE (rig.model().get_user_message()->error_text.isEmpty());
    EXPECT_TRUE (rig.logs.lines().joinIntoString ("\n").contains (rig.model().get_user_message()->error_text));
    dir.deleteRecursively();
}

} // namespace
} // namespace vlmk
