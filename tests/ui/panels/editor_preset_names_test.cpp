// Preset names in the product editor in a desktop window: a name with dots
// saved through the save dialog keeps all of it; renaming the loaded preset
// in the browser and saving again leaves one file under the new name; a
// rename that changes only the letter case changes nothing on disk,
// whatever the process locale.
#include <gtest/gtest.h>

#include <clocale>

#include "editor_window_rig.h"
#include "core/file_utils.h"
#include "core/user_folders.h"
#include "presets/preset_browser.h"
#include "presets/preset_info.h"
#include "ui/framework/basic_widgets.h"
#include "ui/panels/preset_uix.h"
#include "ui/panels/save_preset_dialog.h"
#include "ui/widgets/action_buttons.h"

namespace vlmk {
namespace {

juce::StringArray user_preset_names()
{
    juce::StringArray names;
    for (const auto& file : get_user_presets_folder().findChildFiles (juce::File::findFiles, true, "*"))
        names.add (file.getRelativePathFrom (get_user_presets_folder()));
    names.sort (false);
    return names;
}

// The modal window of ours on the desktop, if one is open.
juce::AlertWindow* open_alert_window()
{
    auto* manager = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < manager->getNumModalComponents(); ++i)
        if (auto* window = dynamic_cast<juce::AlertWindow*> (manager->getModalComponent (i)))
            return window;
    return nullptr;
}

// Clicks the window's button through the window's own peer, at the time.
void click_button (juce::AlertWindow& window, const juce::String& text, juce::int64& time)
{
    juce::Button* button = nullptr;
    for (auto* child : window.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == text)
            button = b;
    ASSERT_NE (button, nullptr) << text;
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = window.getLocalArea (button, button->getLocalBounds()).getCentre().toFloat();
    time += 1000;
    for (const bool down : { false, true, false })
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                                0.0f, 0.0f, time += 20);
}

struct NamesRig : test::EditorWindowRig
{
    UiKit& kit() const { return *ui().main_kit; }
    SavePresetDialog& dialog() const { return *ui().save_preset_dialog; }
    TheState& state() const { return *model().get_state(); }

    // The browser's row menu of the file, then its "RENAME PATCH": the real
    // question window opens.
    juce::AlertWindow* open_rename (const juce::File& file)
    {
        model().preset_index->rebuild();
        auto& browser = *model().browser;
        const bool listed = test::pump_messages ([&] { return find_index_by_file (browser.get_list(), file) >= 0; }, 5000);
        EXPECT_TRUE (listed) << file.getFullPathName();
        if (! listed)
            return nullptr;
        auto* panel = ui().uix_set->find_first<PresetUix>();
        panel->show_item_menu (browser.get_list()[find_index_by_file (browser.get_list(), file)], 0);
        const auto* item = menus.find ("RENAME PATCH");
        EXPECT_NE (item, nullptr);
        if (item == nullptr || ! menus.pick (item->id))
            return nullptr;
        // The field's own notice of its first text comes before any typing,
        // as it does for a hand.
        test::pump_for (50);
        return open_alert_window();
    }
    // OK in the window, and the window gone.
    void answer_ok (juce::AlertWindow& window)
    {
        juce::Component::SafePointer<juce::Component> safe (&window);
        click_button (window, "OK", time);
        EXPECT_TRUE (test::pump_messages ([&] { return safe == nullptr; }, 3000)) << "the window closes";
    }
};

TEST (EditorPresetNames, SavedNamesKeepTheirDots)
{
    const auto long_name = juce::String::repeatedString ("AB", 18);
    struct Case
    {
        juce::String typed;
        juce::String shown;
    };
    const Case cases[] = {
        { "pad 1.5", "PAD 1.5" },
        { "v1.2", "V1.2" },
        { ".x", "X" },
        { long_name.toLowerCase(), long_name },
        { long_name.toLowerCase() + "c", long_name },   // the field takes 36
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        NamesRig rig;
        // A preset under the name up to the dot is another preset.
        const auto other = get_user_presets_folder().getChildFile ("PAD 1.tolvar");
        ASSERT_TRUE (other.getParentDirectory().createDirectory());
        ASSERT_TRUE (other.replaceWithText ("other"));
        if (! rig.start())
            GTEST_SKIP() << "no display";

        rig.click_on (*rig.kit().find ("save_patch"));
        ASSERT_NE (rig.ui().save_preset_dialog, nullptr);
        ASSERT_TRUE (rig.dialog().is_shown());
        auto& name = *rig.dialog().kit.get<TextLabel> ("preset");
        rig.click_on (name);
        ASSERT_TRUE (name.isBeingEdited());
        name.getCurrentTextEditor()->selectAll();
        rig.type (c.typed);
        rig.peer().handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (test::pump_messages ([&] { return ! name.isBeingEdited(); }, 2000));
        EXPECT_FALSE (rig.dialog().kit.find ("overwrite")->isVisible()) << "nothing of that name exists";
        rig.click_on (*rig.dialog().kit.find ("save"));

        juce::StringArray expected { "PAD 1.tolvar", c.shown + ".tolvar" };
        expected.sort (false);
        EXPECT_EQ (user_preset_names(), expected);
        EXPECT_EQ (rig.state().get_patch_name(), c.shown);
        EXPECT_EQ (rig.kit().get<TextLabel> ("patch_name")->text, c.shown);
        EXPECT_EQ (other.loadFileAsString(), "other") << "the other preset is left alone";
    }
}

TEST (EditorPresetNames, RenamingTheLoadedPresetThenSavingLeavesOneFile)
{
    NamesRig rig;
    const auto x = rig.make_preset (get_user_presets_folder(), "X");
    if (! rig.start())
        GTEST_SKIP() << "no display";
    ASSERT_TRUE (rig.model().load_preset_file (x, true, {}, nullptr));
    ASSERT_EQ (rig.state().get_patch_name(), "X");

    auto* window = rig.open_rename (x);
    ASSERT_NE (window, nullptr);
    auto* field = window->getTextEditor ("PATCH_NAME");
    ASSERT_NE (field, nullptr);
    field->selectAll();
    field->insertTextAtCaret ("y");
    rig.answer_ok (*window);
    ASSERT_EQ (user_preset_names(), juce::StringArray ("Y.tolvar"));
    EXPECT_EQ (rig.state().get_patch_name(), "Y");
    EXPECT_EQ (rig.kit().get<TextLabel> ("patch_name")->text, "Y");

    // SAVE over the current preset: the dialog offers the renamed file.
    rig.click_on (*rig.kit().find ("save_patch"));
    ASSERT_NE (rig.ui().save_preset_dialog, nullptr);
    auto* overwrite = rig.dialog().kit.find ("overwrite");
    ASSERT_TRUE (overwrite->isVisible()) << "the current preset's file exists";
    rig.click_on (*overwrite);
    EXPECT_EQ (user_preset_names(), juce::StringArray ("Y.tolvar"));
    EXPECT_EQ (rig.state().get_patch_name(), "Y");
}

TEST (EditorPresetNames, CaseOnlyRenameChangesNothingOnDiskInEveryLocale)
{
    const juce::String name = juce::CharPointer_UTF8 ("Gef\xc3\xbchl \xe9\x9b\xaa");
    const std::string before = std::setlocale (LC_ALL, nullptr);
    const ScopeGuard restore ([before] { std::setlocale (LC_ALL, before.c_str()); });
    for (const char* locale : { "C", "C.UTF-8" })
    {
        SCOPED_TRACE (locale);
        if (std::setlocale (LC_ALL, locale) == nullptr)
            continue;
        NamesRig rig;
        const auto file = rig.make_preset (get_user_presets_folder(), name);
        if (! rig.start())
            GTEST_SKIP() << "no display";

        // Its own proposal: the name in capitals.
        auto* window = rig.open_rename (file);
        ASSERT_NE (window, nullptr);
        ASSERT_NE (window->getTextEditor ("PATCH_NAME"), nullptr);
        EXPECT_EQ (window->getTextEditor ("PATCH_NAME")->getText(), juce::String (juce::CharPointer_UTF8 ("GEF\xc3\x9cHL \xe9\x9b\xaa")));
        rig.answer_ok (*window);
        EXPECT_EQ (user_preset_names(), juce::StringArray (name + ".tolvar"));
    }
}

} // namespace
} // namespace vlmk
