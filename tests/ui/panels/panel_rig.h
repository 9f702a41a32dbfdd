#pragma once
// The product editor on a real instance, for the panel-controller tests:
// a fresh log, the processor with its own settings, fake menus, choosers,
// shell and name prompt (or the desktop's, when asked for before opening),
// and presses delivered through the window's peer (needs a display).
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "fake_name_prompt.h"
#include "fake_ui_services.h"
#include "ui/framework/ui_rig.h"
#include "model/the_model.h"
#include "state/the_state.h"
#include "params/param_registry.h"
#include "plugin/the_processor.h"
#include "ui/framework/layoutable.h"
#include "ui/framework/ui_kit.h"
#include "ui/the_ui.h"

namespace vlmk::test {

struct PanelRig
{
    PanelRig() : settings (std::make_unique<juce::PropertiesFile> (make_settings_file_options())) {}
    ~PanelRig()
    {
        close();
        auto state = model().get_state();
        pump_messages ([&] { return state->get_dirty_hold_count() == 0; }, 3000);
    }

    TheUi& open()
    {
        EditorServices services;
        services.model = processor.get_model_root().get();
        services.settings = settings.get();
        services.user_message = processor.get_user_message().get();
        services.last_editor_height = &height;
        services.open_editor_count = &count;
        services.menus = desktop_menus ? nullptr : &menus;
        services.shell = &shell;
        services.chooser = desktop_dialogs ? nullptr : &chooser;
        services.name_prompt = desktop_dialogs ? nullptr : &prompt;
        editor.reset (create_plugin_editor (processor, services));
        return ui();
    }
    void close() { editor.reset(); }

    // The editor in a desktop window; false when it does not show.
    bool show()
    {
        hold_display();
        editor->addToDesktop (0);
        editor->setVisible (true);
        return pump_messages ([&] { return editor->isShowing(); }, 3000);
    }

    // A left press and release at the centre of the widget, through the peer.
    void click (const juce::String& id)
    {
        auto* widget = ui().main_kit->find (id);
        ASSERT_NE (widget, nullptr) << id;
        ASSERT_TRUE (widget->isShowing()) << id;
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto at = editor->getLocalPoint (widget, widget->getLocalBounds().getCentre()).toFloat();
        const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        const auto now = juce::Time::currentTimeMillis() + 1000 * ++clicks;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, now);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, left, 0.0f, 0.0f, now + 10);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, now + 20);
    }

    // A press as the widget's observer reports it (no window needed).
    void press (const juce::String& id)
    {
        auto* widget = as_layoutable (ui().main_kit->find (id));
        ASSERT_NE (widget, nullptr) << id;
        widget->observer._on_mouse_down.emit();
    }

    // A preset file of the current state, saved under the name in the folder.
    juce::File make_preset (const juce::File& folder, const juce::String& name)
    {
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".tolvar");
        EXPECT_TRUE (model().get_state()->save_to_file (file, false)) << name;
        return file;
    }

    TheUi& ui() const { return dynamic_cast<TheUi&> (*editor); }
    TheModel& model() const { return *processor.get_model_root(); }

    EditorLog logs;
    TheProcessor processor;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::atomic<int> height { -1 }, count { 0 };
    FakeMenuPresenter menus;
    FakeShell shell;
    FakeFileChooser chooser;
    FakeNamePrompt prompt;
    // The desktop's real menus, or choosers and name questions, instead of the fakes.
    bool desktop_menus = false;
    bool desktop_dialogs = false;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    int clicks = 0;
};

inline bool has_display() { return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty(); }

} // namespace vlmk::test
