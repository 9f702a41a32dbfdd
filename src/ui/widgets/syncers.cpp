/*
 * Keeps a widget and a FloatValue equal in both directions. A change of the value enters
 * on_value01_changed normalised, leaves handleAsyncUpdate as a snapped plain value and is shown by
 * SliderSyncer or ButtonSyncer with `updating` raised, so that the widget's own callback returns
 * early. An edit runs the other way through begin_gesture, apply_value and end_gesture, which the
 * slider spreads over a drag and the button makes in one set_value call. The widget must outlive
 * its syncer, whose destructor still unregisters from the raw pointer.
 */
#include "ui/widgets/syncers.h"

#include <cmath>
#include <utility>

#include "params/float_value.h"
#include "params/plugin_param.h"
#include "state/undo.h"
#include "ui/framework/layoutable.h"

namespace vlmk {

namespace {

// Non-finite counts as 0; then 0..1.
float clamp01 (float x)
{
    // Tested first because NaN fails both comparisons below and would pass through std::min
    // unchanged. Infinity gives 0 too, not 1.
    if (! std::isfinite (x))
        return 0.0f;
    return x < 0.0f ? 0.0f : std::min (x, 1.0f);
}

} // namespace

//==============================================================================
Syncable::Syncable (Layoutable& layoutable)
{
    layoutable.add_string_param ("sync_to", &sync_to);
}

Syncable::~Syncable() = default;

std::shared_ptr<PluginParam> Syncable::get_synced_param() const { return bound_param.lock(); }

void Syncable::bind (std::shared_ptr<PluginParam> param, VlmkUndoManager* undo_manager)
{
    // Held weakly, so the binding does not keep the parameter alive; get_synced_param() turns
    // empty once the last owner lets go.
    bound_param = param;
    sync (std::move (param), undo_manager);
}

//==============================================================================
FloatValueSyncer::FloatValueSyncer (std::shared_ptr<FloatValue> value_to_follow, VlmkUndoManager* undo)
    : value (std::move (value_to_follow)), undo_manager (undo)
{
    jassert (value != nullptr);
    // The value emits on the message thread only (its relay carries changes
    // made elsewhere), so the callback runs at once.
    value->_on_value01_changed.connect_on_message_thread (this, [this] (float v) { on_value01_changed (v); });
}

FloatValueSyncer::~FloatValueSyncer()
{
    // Disconnected before the cancel, since a report arriving in between could queue a new update.
    disconnect_all();
    cancelPendingUpdate();
}

void FloatValueSyncer::on_value01_changed (float value01)
{
    // Stored before the thread test because both paths read it back. Reports of 0.2, 0.5 and 0.7
    // from another thread before the callback runs are emitted once, as 0.7.
    latest_value01.exchange (value01);
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Drops an update still queued from another thread, which would emit this same value a
        // second time.
        cancelPendingUpdate();
        handleAsyncUpdate();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void FloatValueSyncer::handleAsyncUpdate()
{
    // With a linear range of 0..10 in steps of 1, 0.34 becomes 3.4 and is emitted as 3.
    const float x = clamp01 (latest_value01.load());
    const auto& range = value->get_range();
    _on_float_value_changed.emit (range.snapToLegalValue (range.convertFrom0to1 (x)));
}

void FloatValueSyncer::begin_gesture (bool joins)
{
    if (undo_manager != nullptr && ! joins)
        undo_manager->begin_transaction (value->undo_name);
    value->begin_gesture();
}

void FloatValueSyncer::end_gesture (bool joins)
{
    value->end_gesture();
    if (undo_manager == nullptr)
        return;
    // The change reaches the state while its transaction is still open.
    if (joins)
        undo_manager->flush_pending();
    else
        undo_manager->end_transaction();
}

void FloatValueSyncer::apply_value (float plain)
{
    // The 0 is still snapped into the range below, so NaN on a plain range of 20..20000 ends up as
    // 20.
    if (! std::isfinite (plain))
        plain = 0.0f;
    const auto& range = value->get_range();
    const float n = range.convertTo0to1 (range.snapToLegalValue (plain));
    // Compared after snapping: in steps of 1, 3.1 and 3.4 give the same n, so small slider
    // movements within a step write nothing.
    if (n != value->get_value01())
        value->set_value01 (n);
}

void FloatValueSyncer::set_value (float plain)
{
    begin_gesture();
    apply_value (plain);
    end_gesture();
}

juce::String FloatValueSyncer::get_object_id() const { return value->registry_key; }

//==============================================================================
SliderSyncer::SliderSyncer (std::shared_ptr<FloatValue> value, juce::Slider* slider_to_bind, VlmkUndoManager* undo)
    : slider (slider_to_bind), value_syncer (std::move (value), undo)
{
    updating = false;
    value_syncer._on_float_value_changed.connect (this, [this] (float plain) { on_value_changed (plain); });
    configure_slider();
    slider->setVelocityModeParameters (1.0, 1, 0.0, true, static_cast<juce::ModifierKeys::Flags> (7));
}

SliderSyncer::~SliderSyncer()
{
    // Disconnected first, so that a report raised while the gesture closes no longer moves the
    // slider.
    disconnect_all();
    // Released mid-drag: the drag end will never reach this syncer.
    if (in_gesture)
    {
        in_gesture = false;
        value_syncer.end_gesture (gesture_joins);
    }
    slider->removeListener (this);
}

void SliderSyncer::configure_slider()
{
    // The text functions capture this shared pointer by value, so they keep the value alive for as
    // long as the slider holds them, even after the syncer is gone.
    auto value = value_syncer.value;
    const auto& range = value->get_range();

    slider->valueFromTextFunction = [value] (const juce::String& text)
    {
        return value->text_to_value ? static_cast<double> (value->text_to_value (text)) : text.getDoubleValue();
    };
    slider->textFromValueFunction = [value] (double v)
    {
        return value->value_to_text ? value->value_to_text (static_cast<float> (v)) : juce::String (v, 2);
    };

    const float d = range.snapToLegalValue (range.convertFrom0to1 (clamp01 (value->get_default_value01())));
    slider->setDoubleClickReturnValue (true, d, juce::ModifierKeys::altModifier);

    // The lambdas outlive this call, so each owns a copy of the range, and is mutable because it
    // writes the slider's start and end into it. Converting through the value's own range gives
    // slider and value the same curve and steps.
    const juce::NormalisableRange<float> copy = range;
    juce::NormalisableRange<double> slider_range (
        range.start, range.end,
        [r = copy] (double start, double end, double x) mutable
        {
            r.start = static_cast<float> (start);
            r.end = static_cast<float> (end);
            return static_cast<double> (r.convertFrom0to1 (static_cast<float> (x)));
        },
        [r = copy] (double start, double end, double x) mutable
        {
            r.start = static_cast<float> (start);
            r.end = static_cast<float> (end);
            return static_cast<double> (r.convertTo0to1 (static_cast<float> (x)));
        },
        [r = copy] (double start, double end, double x) mutable
        {
            r.start = static_cast<float> (start);
            r.end = static_cast<float> (end);
            return static_cast<double> (r.snapToLegalValue (static_cast<float> (x)));
        });
    // The constructor taking functions does not set these, and the slider reads the interval
    // itself, for instance to choose its decimal places.
    slider_range.interval = range.interval;
    slider_range.skew = range.skew;
    slider_range.symmetricSkew = range.symmetricSkew;
    slider->setNormalisableRange (slider_range);

    // The value first, then the hook: a subclass that publishes its value
    // there publishes the bound one, not the one before the binding.
    slider->setValue (value->get_value(), juce::dontSendNotification);
    slider->valueChanged();
    slider->removeListener (this);
    slider->addListener (this);
}

void SliderSyncer::on_value_changed (float plain)
{
    // Restored rather than cleared, so a report nested inside setValue does not lower the flag
    // while the outer one is still being shown.
    const bool saved = updating;
    updating = true;
    // Must notify synchronously: a later notification would find `updating` lowered and be written
    // back as an edit.
    slider->setValue (plain, juce::sendNotificationSync);
    updating = saved;
}

void SliderSyncer::sliderValueChanged (juce::Slider*)
{
    if (updating || juce::ModifierKeys::currentModifiers.isRightButtonDown())
        return;
    value_syncer.apply_value (static_cast<float> (slider->getValue()));
}

void SliderSyncer::sliderDragStarted (juce::Slider*)
{
    // A second start without an end would open a gesture that the single end could not close.
    if (in_gesture)
        return;
    in_gesture = true;
    // Fixed for the whole drag, because the end must close the gesture the way it was begun,
    // whatever the wheel flags say by then.
    gesture_joins = in_wheel_notch && notch_joins;
    value_syncer.begin_gesture (gesture_joins);
    // Read after begin_gesture, so it is the serial of the transaction this notch has just opened
    // or joined.
    if (in_wheel_notch && value_syncer.undo_manager != nullptr)
        last_notch_transaction = value_syncer.undo_manager->get_transaction_serial();
}

void SliderSyncer::sliderDragEnded (juce::Slider*)
{
    // A drag that began before this syncer existed has no gesture here.
    if (! in_gesture)
        return;
    in_gesture = false;
    value_syncer.end_gesture (std::exchange (gesture_joins, false));
}

void SliderSyncer::begin_wheel_notch (juce::Time when)
{
    // The gap is measured from the previous notch, not the first: notches at 0, 300 and 650 ms can
    // share a transaction, while one at 1050 ms is exactly 400 ms late and starts its own. A
    // negative gap, as after the clock is set back, never joins.
    const auto* undo = value_syncer.undo_manager;
    const double since = static_cast<double> ((when - last_notch_time).inMilliseconds());
    notch_joins = undo != nullptr && since >= 0.0 && since < wheel_join_ms
                  && undo->is_current_transaction (last_notch_transaction);
    last_notch_time = when;
    in_wheel_notch = true;
}

//==============================================================================
ButtonSyncer::ButtonSyncer (std::shared_ptr<FloatValue> value, juce::Button* button_to_bind, VlmkUndoManager* undo)
    : button (button_to_bind), value_syncer (std::move (value), undo)
{
    updating = false;
    {
        // Showing the bound value is no edit.
        const bool saved = updating;
        updating = true;
        button->setToggleState (value_syncer.value->get_value01() > 0.5f, juce::sendNotification);
        updating = saved;
    }
    value_syncer._on_float_value_changed.connect (this, [this] (float plain) { on_value_changed (plain); });
    button->removeListener (this);
    button->addListener (this);
}

ButtonSyncer::~ButtonSyncer()
{
    disconnect_all();
    button->removeListener (this);
}

void ButtonSyncer::on_value_changed (float plain)
{
    const bool saved = updating;
    updating = true;
    const bool on = plain > 0.5f;
    // After a click, the report of the button's own edit finds the state already right and stops
    // here.
    if (button->getToggleState() != on)
        button->setToggleState (on, juce::sendNotificationSync);
    updating = saved;
}

void ButtonSyncer::buttonClicked (juce::Button*)
{
    // setToggleState with a notification also calls click listeners, so a value merely being shown
    // arrives here too.
    if (updating)
        return;
    value_syncer.set_value (button->getToggleState() ? 1.0f : 0.0f);
}

//==============================================================================
SyncableButton::SyncableButton (Layoutable& layoutable_part, juce::Button& button_part)
    : Syncable (layoutable_part), button (&button_part), layoutable (&layoutable_part)
{
}

SyncableButton::~SyncableButton()
{
    // The syncer's destructor calls the button, so a class deriving from both must list its
    // juce::Button base before this one; bases are destroyed in reverse order.
    syncer.reset();
}

void SyncableButton::sync (std::shared_ptr<PluginParam> new_param, VlmkUndoManager* undo_manager)
{
    // Null does not unbind: the present syncer, sync_to and tooltip stay.
    if (new_param == nullptr)
        return;
    param = new_param;
    sync_to = param->get_spec().id;
    // The old syncer goes first: built after the new one, it would hear the
    // new toggle state and write it into the old parameter.
    syncer.reset();
    syncer = std::make_shared<ButtonSyncer> (param->get_float_value_ptr(), button, undo_manager);
    if (param->get_spec().help_text.isNotEmpty())
        layoutable->set_tooltip (param->get_spec().help_text);
}

} // namespace vlmk
