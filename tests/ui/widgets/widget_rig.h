#pragma once
// What the value-widget tests share: a real processor with its model,
// parameter registry and undo manager, a record of the undo transactions and
// gestures of one value, and mouse events for a component.
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/signal.h"
#include "model/the_model.h"
#include "params/float_value.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "plugin/the_processor.h"
#include "pump_messages.h"
#include "state/undo.h"
#include "temp_data_roots.h"
#include "ui/framework/ui_rig.h"

namespace vlmk::test {

struct ProductRig
{
    ProductRig() : processor (std::make_unique<TheProcessor>()) {}
    ~ProductRig()
    {
        auto state = model().get_state();
        pump_messages ([&] { return state->get_dirty_hold_count() == 0; }, 3000);
        processor.reset();
    }

    TheModel& model() const { return *processor->get_model_root(); }
    ParamRegistry& registry() const { return *model().get_param_registry(); }
    VlmkUndoManager* undo() const { return model().get_undo_manager(); }
    std::shared_ptr<PluginParam> param (const juce::String& id) const { return registry().get_param (id); }

    // The host side of a host parameter.
    static juce::AudioParameterFloat& host_side (PluginParam& p)
    {
        return *dynamic_cast<HostParameter&> (p.get_float_value()).get_parameter();
    }

    // What a host does on its own thread: sets the normalised value and tells
    // the listeners.
    static void host_change (PluginParam& p, float value01)
    {
        juce::AudioProcessorParameter& host = host_side (p);
        host.setValue (value01);
        host.sendValueChangedMessageToListeners (value01);
    }
    static float host_value01 (PluginParam& p) { return static_cast<juce::AudioProcessorParameter&> (host_side (p)).getValue(); }

    TempDataRoots roots;
    std::unique_ptr<TheProcessor> processor;
};

// Counts what edits of one value do: transactions begun (with their names),
// gesture starts and ends, value announcements.
struct EditRecord : Receiver
{
    EditRecord (VlmkUndoManager& undo, FloatValue& value)
    {
        undo._on_new_transaction.connect (this, [this] (const juce::String& name) { transactions.add (name); });
        value._on_gesture_changed.connect (this, [this] (bool starting) { (starting ? gesture_starts : gesture_ends)++; });
        value._on_value01_changed.connect (this, [this] (float) { ++changes; });
    }
    ~EditRecord() override { disconnect_all(); }

    juce::StringArray transactions;
    int gesture_starts = 0;
    int gesture_ends = 0;
    int changes = 0;
};

inline juce::MouseEvent mouse_event (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods,
                                     juce::Point<float> down_at, int clicks = 1, juce::Time when = juce::Time::getCurrentTime())
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    return { source, at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, when, down_at, when, clicks, at != down_at };
}

inline const juce::ModifierKeys left_button { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys right_button { juce::ModifierKeys::rightButtonModifier };

} // namespace vlmk::test
