// The windows an editor opens belong to it: the name questions, the replace
// question and the file chooser close unanswered when the host closes the
// editor, whatever was typed into them; its popup menus close with it; and
// neither a menu or chooser of one instance's editor nor its closing touches
// the windows of another instance's editor.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "panels/panel_rig.h"
#include "peer_mouse.h"
#include "blocks/block_chain.h"
#include "blocks/block_strip_state.h"
#include "blocks/voice_block.h"
#include "core/ids.h"
#include "core/product.h"
#include "core/user_folders.h"
#include "modulation/mod_strip_state.h"
#include "presets/block_preset_set.h"
#include "ui/panels/adsr_page.h"
#include "ui/panels/lfo_page.h"
#include "ui/panels/mod_sys_uix.h"
#include "ui/widgets/block_strip.h"
#include "ui/widgets/block_widget.h"

namespace vlmk {
namespace {

bool pick (test::PanelRig& rig, const juce::String& text)
{
    const auto* item = rig.menus.find (text);
    return item != nullptr && rig.menus.pick (item->id);
}

// Every file below the data roots but the log, with its size and time.
std::map<juce::String, juce::String> stored_files()
{
    std::map<juce::String, juce::String> files;
    for (const auto& root : { get_user_root_folder(), get_shared_root_folder() })
        for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles))
            if (entry.getFile().getFileName() != log_file_name)
                files[entry.getFile().getFullPathName()] =
                    juce::String (entry.getFileSize()) + " " + juce::String (entry.getModificationTime().toMilliseconds());
    return files;
}

juce::AlertWindow* modal_alert() { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()); }

// The desktop's windows that are neither the editor nor there before.
juce::Array<juce::Component*> new_windows (const juce::Array<juce::Component*>& before, const juce::Component* editor)
{
    juce::Array<juce::Component*> added;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != editor && ! before.contains (c))
            added.add (c);
    return added;
}

juce::Array<juce::Component*> desktop_windows()
{
    juce::Array<juce::Component*> all;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        all.add (desktop.getComponent (i));
    return all;
}

class EditorWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! test::has_display())
            GTEST_SKIP() << "no display";
        test::forgive_x_errors();
        test::hold_display();
    }
};

// Each question and the chooser, opened from the editor in its window, then
// the editor closed by the host: no window of ours is left, and nothing is
// saved. A name question opens with the keyboard focus in its field.
TEST_F (EditorWindows, QuestionsAndTheChooserCloseUnansweredWithTheEditor)
{
    using Opener = std::function<void (test::PanelRig&)>;
    // The module preset question of a gain block in the FX strip.
    const auto ask_module_preset_name = [] (test::PanelRig& rig)
    {
        auto& strip = *rig.model().fx1_strip;
        strip.remove_all_modules();
        const auto gain = rig.model().fx1_chain->blocks_of_type ("GainBlock").getFirst();
        ASSERT_NE (gain, nullptr);
        ASSERT_TRUE (strip.add_module (gain->get_key()).isValid());
        auto* row = rig.ui().main_kit->get<BlockStripWidget> ("fx1_strip");
        ASSERT_NE (row, nullptr);
        auto* widget = dynamic_cast<BlockWidget*> (row->middle.get_item (0).get());
        ASSERT_NE (widget, nullptr);
        widget->show_module_menu();
        ASSERT_TRUE (pick (rig, BlockWidget::save_item_text));
    };
    struct Case
    {
        const char* what;
        Opener open;
        bool name_question;
    };
    const Case cases[] = {
        { "section preset", [] (test::PanelRig& rig)
          {
              rig.press ("osc1_burger");
              ASSERT_TRUE (pick (rig, "SAVE OSC AS PRESET ... "));
          }, true },
        { "module preset", ask_module_preset_name, true },
        { "replacing a module preset", [&] (test::PanelRig& rig)
          {
              ask_module_preset_name (rig);
              auto* question = modal_alert();
              ASSERT_NE (question, nullptr);
              // A name the user presets of the type already hold.
              const auto gain = rig.model().fx1_chain->blocks_of_type ("GainBlock").getFirst();
              BlockPresetSet presets (gain->type_id);
              ASSERT_TRUE (presets.add_user_preset (gain->create_block_preset ("TAKEN")));
              question->getTextEditor ("preset_name")->setText ("TAKEN");
              question->exitModalState (1);
              ASSERT_TRUE (test::pump_messages ([&] { return modal_alert() != nullptr && modal_alert() != question; }, 3000))
                  << "the replace question follows";
          }, false },
        { "LFO preset", [] (test::PanelRig& rig)
          {
              auto* mod_sys = rig.ui().uix_set->find_mod_sys_uix();
              const auto id = get_object_id (rig.model().get_mod_strip()->add_mod_src ("CFO"));
              test::pump_messages ([&] { return ! mod_sys->has_pending_strip_changes(); }, 3000);
              auto* page = dynamic_cast<ModSrcCfoWidget*> (mod_sys->find_page (id));
              ASSERT_NE (page, nullptr);
              as_layoutable (page->kit.find ("burger"))->observer._on_mouse_down.emit();
              ASSERT_TRUE (pick (rig, "SAVE AS PRESET ... "));
          }, true },
        { "envelope sub-preset", [] (test::PanelRig& rig)
          {
              const auto adsr = rig.model().get_mod_strip()->get_tree().getChildWithName (MAIN_ADSR);
              auto* page = dynamic_cast<ModSrcMainAdsrWidget*> (rig.ui().uix_set->find_mod_sys_uix()->find_page (get_object_id (adsr)));
              ASSERT_NE (page, nullptr);
              page->on_sub_preset_menu (nullptr);
              ASSERT_TRUE (pick (rig, "SAVE SUB-PRESET AS ..."));
          }, true },
        { "file chooser", [] (test::PanelRig& rig)
          {
              rig.press ("patch_burger");
              ASSERT_TRUE (pick (rig, "LOAD PRESET ..."));
          }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::PanelRig rig;
        rig.desktop_dialogs = true;
        rig.open();
        ASSERT_TRUE (rig.show());
        const auto before = desktop_windows();
        c.open (rig);
        ASSERT_FALSE (HasFatalFailure());
        ASSERT_TRUE (test::pump_messages ([&] { return ! new_windows (before, rig.editor.get()).isEmpty(); }, 3000))
            << "it opened";
        if (c.name_question)
        {
            auto* question = modal_alert();
            ASSERT_NE (question, nullptr);
            auto* field = question->getTextEditor ("preset_name");
            ASSERT_NE (field, nullptr);
            EXPECT_TRUE (test::pump_messages ([&] { return field->hasKeyboardFocus (false); }, 3000))
                << "typing goes into the field";
            field->setText ("TYPED");
        }
        const auto files = stored_files();

        rig.editor->removeFromDesktop();
        rig.close();
        EXPECT_TRUE (test::pump_messages ([&] { return new_windows (before, nullptr).isEmpty(); }, 3000))
            << "no window of ours is left";
        // A window left behind would take Return now.
        for (auto* left : new_windows (before, nullptr))
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (left))
                alert->exitModalState (1);
        test::pump_for (50);
        EXPECT_TRUE (stored_files() == files) << "nothing is saved";
    }
}

// Two instances, each with an editor: a menu of one and its closing leave
// the other's open menu alone; each editor's own menu closes with it.
TEST_F (EditorWindows, MenusOfOneInstanceLeaveTheOthersOpen)
{
    test::PanelRig first, second;
    for (auto* rig : { &first, &second })
    {
        rig->desktop_menus = true;
        rig->open();
        ASSERT_TRUE (rig->show());
    }
    // Side by side, as a host shows two plug-in windows; the first one has
    // the keyboard focus (menus of an application without it close).
    second.editor->setTopLeftPosition (first.editor->getRight() / 2, first.editor->getBottom() / 4);
    first.editor->grabKeyboardFocus();
    ASSERT_TRUE (test::pump_messages ([&] { return first.editor->hasKeyboardFocus (true); }, 3000));
    const auto open_menu = [] (test::PanelRig& rig, bool through_the_window)
    {
        const auto before = desktop_windows();
        if (through_the_window)
        {
            test::PeerMouse mouse { *rig.editor->getPeer() };

            mouse.press (test::centre_of (*rig.editor, *rig.ui().main_kit->find ("patch_burger")));

        }
        else
            rig.press ("patch_burger");
        juce::Component::SafePointer<juce::Component> menu;
        test::pump_messages ([&] { return ! new_windows (before, nullptr).isEmpty(); }, 3000);
        if (const auto added = new_windows (before, nullptr); ! added.isEmpty())
            menu = added.getFirst();
        return menu;
    };
    const auto is_open = [] (const juce::Component::SafePointer<juce::Component>& menu)
    {
        test::pump_for (60);
        return menu != nullptr && menu->isVisible();
    };

    const auto first_menu = open_menu (first, true);
    ASSERT_TRUE (is_open (first_menu)) << "the first editor's menu opened";
    // The host or a timer brings up the other's menu: no press on its window.
    const auto second_menu = open_menu (second, false);
    ASSERT_TRUE (is_open (second_menu)) << "the second editor's menu opened";
    EXPECT_TRUE (is_open (first_menu)) << "the other's menu stays open";

    second.close();
    EXPECT_FALSE (is_open (second_menu)) << "its own menu closes with the editor";
    EXPECT_TRUE (is_open (first_menu)) << "the other's menu stays open";

    first.close();
    EXPECT_FALSE (is_open (first_menu));
    EXPECT_TRUE (test::pump_messages ([&] { return first_menu == nullptr && second_menu == nullptr; }, 3000));
}

// Each editor asks with a chooser of its own: the second's does not take the
// first's away, and closing the second leaves the first's open.
TEST_F (EditorWindows, EachEditorHasAChooserOfItsOwn)
{
    test::PanelRig first, second;
    juce::Array<juce::Component::SafePointer<juce::Component>> choosers;
    for (auto* rig : { &first, &second })
    {
        rig->desktop_dialogs = true;
        rig->open();
        ASSERT_TRUE (rig->show());
        const auto before = desktop_windows();
        rig->press ("patch_burger");
        ASSERT_TRUE (pick (*rig, "LOAD PRESET ..."));
        ASSERT_TRUE (test::pump_messages ([&] { return ! new_windows (before, rig->editor.get()).isEmpty(); }, 3000));
        choosers.add (new_windows (before, rig->editor.get()).getFirst());
    }
    test::pump_for (50);
    EXPECT_NE (choosers[0], nullptr) << "the first editor's chooser stays";
    EXPECT_NE (choosers[1], nullptr);

    second.close();
    EXPECT_TRUE (test::pump_messages ([&] { return choosers[1] == nullptr; }, 3000));
    EXPECT_NE (choosers[0], nullptr) << "the other's chooser stays";
    first.close();
    EXPECT_TRUE (test::pump_messages ([&] { return choosers[0] == nullptr; }, 3000));
}

} // namespace
} // namespace vlmk
