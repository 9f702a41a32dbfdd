#pragma once
// What the value-widget tests share: a real instance (processor, model root,
// parameter registry, routes and undo history) with an editor base over it,
// and mouse input through the editor's window as a user gives it.
#include <atomic>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "../framework/ui_rig.h"
#include "pump_messages.h"

#include "model/the_model.h"
#include "modulation/mod_src_provider.h"
#include "modulation/modulation_registry.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "params/settings_store.h"
#include "plugin/the_processor.h"
#include "state/undo.h"
#include "ui/framework/plugin_ui.h"

#include "display_lock.h"
#include "x_errors.h"

namespace vlmk::test {

class ModelEditor : public PluginUi
{
public:
    ModelEditor (juce::AudioProcessor& p, const EditorServices& s) : PluginUi (p, s, {}) { setSize (400, 300); }
    juce::Rectangle<int> display_user_area() const override { return { 0, 0, 1920, 1080 }; }
};

struct ValueWidgetRig
{
    ValueWidgetRig() : settings (std::make_unique<juce::PropertiesFile> (make_settings_file_options()))
    {
        EditorServices s;
        s.model = processor.get_model_root().get();
        s.settings = settings.get();
        s.last_editor_height = &last_editor_height;
        s.open_editor_count = &open_editor_count;
        editor = std::make_unique<ModelEditor> (processor, s);
    }

    ~ValueWidgetRig()
    {
        if (window_open)
            editor->removeFromDesktop();
        editor.reset();
        auto state = model().get_state();
        pump_messages ([&] { return state->get_dirty_hold_count() == 0; }, 3000);
    }

    TheModel& model() const { return *processor.get_model_root(); }
    VlmkUndoManager& undo() const { return *model().get_undo_manager(); }
    ModulationRegistry& routes() const { return *model().get_modulation_registry(); }
    std::shared_ptr<PluginParam> param (const juce::String& id) const { return model().get_param_registry()->get_param (id); }
    // The name of the instance's first modulation source.
    juce::String first_source() const
    {
        const auto sources = model().get_mod_src_provider()->get_mod_srcs();
        return sources->isEmpty() ? juce::String() : (*sources)[0]->get_name();
    }

    // Shows the editor in a desktop window; false without a display.
    bool open_window()
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            return false;
        forgive_x_errors();
        hold_display();
        editor->addToDesktop (0);
        editor->setVisible (true);
        window_open = pump_messages ([&] { return editor->isShowing() && editor->getPeer() != nullptr; }, 3000);
        return window_open;
    }

    // One mouse event at a point of the editor; the platform layer sets the
    // current modifiers before it hands an event over, and so does this.
    void mouse (juce::Point<float> at, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods;
        time += 20;
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, 0.0f, 0.0f, time);
    }
    void press (juce::Point<float> at, juce::ModifierKeys extra = {})
    {
        mouse (at, {});
        mouse (at, extra.withFlags (juce::ModifierKeys::leftButtonModifier));
    }
    void right_press (juce::Point<float> at) { mouse (at, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)); }
    void drag_to (juce::Point<float> at, juce::ModifierKeys extra = {})
    {
        mouse (at, extra.withFlags (juce::ModifierKeys::leftButtonModifier));
    }
    void release (juce::Point<float> at) { mouse (at, {}); }
    void click (juce::Point<float> at, juce::ModifierKeys extra = {})
    {
        press (at, extra);
        release (at);
    }
    void double_click (juce::Point<float> at)
    {
        click (at);
        click (at);
    }

    EditorLog logs;
    TheProcessor processor;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::atomic<int> last_editor_height { -1 };
    std::atomic<int> open_editor_count { 0 };
    std::unique_ptr<ModelEditor> editor;
    bool window_open = false;
    juce::int64 time = juce::Time::currentTimeMillis();
};

} // namespace vlmk::test
