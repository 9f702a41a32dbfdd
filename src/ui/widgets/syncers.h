#pragma once
// Syncers: keep a widget and a FloatValue in step, in both directions.
//
// A change of the value from anywhere (host automation, undo, a preset, code)
// reaches the widget on the message thread and is never written back; a user
// edit reaches the value as one change gesture inside one undo transaction
// named by FloatValue::undo_name.
//
//   Syncable          mix-in of every widget the layout binds by "sync_to"
//   SyncableButton    the Syncable of toggle buttons (owns a ButtonSyncer)
//   FloatValueSyncer  the value side: delivers changes, runs gestures/undo
//   SliderSyncer      binds a juce::Slider to a value
//   ButtonSyncer      binds a toggle button to a value (on above 0.5)
//
//     struct Power : juce::ToggleButton, Layoutable, SyncableButton
//     {
//         explicit Power (PluginUi* ui) : Layoutable (ui, this), SyncableButton (*this, *this) {}
//     };
//     power.sync (registry.get_param ("fx1_on"), &undo);   // or via the kit
//
// Host changes made on the audio thread travel through the FloatValue's own
// relay: the syncer sees them on the message thread, coalesced, without a
// post, lock or allocation on the changing thread.
//
// Message thread only.

#include <atomic>
#include <cstdint>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/linkable.h"
#include "core/signal.h"

namespace vlmk {

class FloatValue;
class Layoutable;
class PluginParam;
class VlmkUndoManager;

//==============================================================================
class Syncable
{
public:
    // Registers sync_to as the text key "sync_to" of the widget.
    explicit Syncable (Layoutable& layoutable);
    virtual ~Syncable();

    virtual void sync (std::shared_ptr<PluginParam> param, VlmkUndoManager* undo_manager) = 0;

    // The parameter the widget is bound to, empty while unbound. The default
    // answers what bind() last handed over; widgets that keep the parameter
    // themselves return theirs.
    virtual std::shared_ptr<PluginParam> get_synced_param() const;

    // sync(), remembering the parameter for get_synced_param(). The kit binds
    // through this.
    void bind (std::shared_ptr<PluginParam> param, VlmkUndoManager* undo_manager);

    juce::String sync_to;

private:
    std::weak_ptr<PluginParam> bound_param;
};

inline Syncable* as_syncable (juce::Component* c) { return dynamic_cast<Syncable*> (c); }

//==============================================================================
class FloatValueSyncer : public juce::AsyncUpdater,
                         public Receiver
{
public:
    // The value must not be null; the undo manager may be (no transactions).
    FloatValueSyncer (std::shared_ptr<FloatValue> value, VlmkUndoManager* undo_manager);
    ~FloatValueSyncer() override;

    // The value's report (normalised); delivered at once on the message
    // thread, coalesced through the async update from any other.
    void on_value01_changed (float value01);
    // Emits _on_float_value_changed with the plain value of the last report.
    void handleAsyncUpdate() override;

    // Transaction first, then the value's gesture; and back in reverse.
    // A gesture that continues the transaction open (joins) begins none and
    // closes none: its change is only written into that transaction.
    void begin_gesture (bool joins = false);
    void end_gesture (bool joins = false);
    // Snaps, normalises and writes only when the normalised value differs.
    // No gesture, no transaction.
    void apply_value (float plain);
    // One complete edit: begin_gesture, apply_value, end_gesture.
    void set_value (float plain);

    juce::String get_object_id() const;
    FloatValue& get_value() const noexcept { return *value; }
    const std::shared_ptr<FloatValue>& get_value_ptr() const noexcept { return value; }
    VlmkUndoManager* get_undo_manager() const noexcept { return undo_manager; }

    std::shared_ptr<FloatValue> value;
    VlmkUndoManager* undo_manager = nullptr;
    std::atomic<float> latest_value01 { 0.0f };
    // Plain value (in the value's range); message thread only.
    Signal<float> _on_float_value_changed { "FloatValueSyncer::_on_float_value_changed" };
};

//==============================================================================
class SliderSyncer : public juce::Slider::Listener,
                     public Receiver
{
public:
    // Takes over the slider's range, texts and double-click default from the
    // value, shows the value and starts listening.
    SliderSyncer (std::shared_ptr<FloatValue> value, juce::Slider* slider, VlmkUndoManager* undo_manager);
    // A drag still open ends here: its gesture and transaction close once.
    ~SliderSyncer() override;

    void configure_slider();
    // From the value: shows it without writing it back.
    void on_value_changed (float plain);

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;

    // True between a drag start and its end.
    bool is_in_gesture() const noexcept { return in_gesture; }

    // Around one wheel event of the slider, with the event's time. Every
    // notch is a drag of its own to the framework; a notch less than
    // wheel_join_ms after the one before joins that one's undo transaction
    // while it is still the current one, so one turn of the wheel is one
    // undo step.
    void begin_wheel_notch (juce::Time when);
    void end_wheel_notch() { in_wheel_notch = false; }
    static constexpr double wheel_join_ms = 400.0;

    juce::Slider* slider;
    FloatValueSyncer value_syncer;
    bool updating = false;

private:
    bool in_gesture = false;
    bool gesture_joins = false;
    bool in_wheel_notch = false;
    bool notch_joins = false;
    juce::Time last_notch_time;
    std::uint64_t last_notch_transaction = 0;
};

//==============================================================================
class ButtonSyncer : public juce::Button::Listener,
                     public Receiver
{
public:
    // Shows the value (on when its normalised value is above 0.5) and starts
    // listening.
    ButtonSyncer (std::shared_ptr<FloatValue> value, juce::Button* button, VlmkUndoManager* undo_manager);
    ~ButtonSyncer() override;

    void on_value_changed (float plain);
    // Writes plain 1 (on) or 0 (off) as one edit.
    void buttonClicked (juce::Button* button) override;

    juce::Button* button;
    FloatValueSyncer value_syncer;
    bool updating = false;
};

//==============================================================================
class SyncableButton : public Syncable
{
public:
    SyncableButton (Layoutable& layoutable, juce::Button& button);
    ~SyncableButton() override;

    // Releases the current syncer, then binds the button to the parameter's
    // value; sync_to becomes the parameter's id, its help text the tooltip.
    void sync (std::shared_ptr<PluginParam> param, VlmkUndoManager* undo_manager) override;
    std::shared_ptr<PluginParam> get_synced_param() const override { return param; }

    std::shared_ptr<ButtonSyncer> syncer;
    std::shared_ptr<PluginParam> param;
    juce::Button* button;
    Layoutable* layoutable;
};

} // namespace vlmk
