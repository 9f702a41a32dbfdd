/*
 * Turns the framework's component and mouse callbacks into signals and the shared hovered and
 * pressed properties. Any handler may destroy the component, so each mouse callback sends its
 * signals through one guard and returns as soon as that reports a stop.
 */
#include "ui/framework/component_observer.h"

namespace vlmk {

template <typename Emit>
bool ComponentEmitGuard::guarded (Emit&& emit_call)
{
    if (stopped)
        return true;
    const bool destroyed = emit_call();
    // The component can vanish although the emit reported nothing. The has_component test keeps a
    // guard built without a component from stopping for that reason.
    if (destroyed || (has_component && component == nullptr))
        stopped = true;
    return stopped;
}

bool ComponentEmitGuard::emit (Signal<>& signal)
{
    return guarded ([&] { return signal.emit(); });
}

bool ComponentEmitGuard::emit_bool (Signal<bool>& signal, bool value)
{
    return guarded ([&] { return signal.emit (value); });
}

bool ComponentEmitGuard::emit_mouse_event (Signal<const juce::MouseEvent&>& signal, const juce::MouseEvent& event)
{
    return guarded ([&] { return signal.emit (event); });
}

bool ComponentEmitGuard::set_property (SharedProperty<bool>& property, bool value)
{
    if (stopped)
        return true;
    auto shared = property.property;   // kept alive across its own callbacks
    // False means "go on", not "changed": an equal value skips both property signals but lets the
    // caller continue.
    if (shared->value == value)
        return false;
    shared->value = value;
    if (guarded ([&] { return shared->_on_change.emit (value); }))
        return true;
    return guarded ([&] { return shared->_on_change_trigger.emit(); });
}

//==============================================================================
ComponentObserver::ComponentObserver (juce::Component* observed) : component (observed)
{
    if (component == nullptr)
        return;
    component->removeComponentListener (this);
    component->addComponentListener (this);
    // The true asks for events of nested children too, so presses on them are also reported here.
    component->addMouseListener (this, true);
}

ComponentObserver::~ComponentObserver()
{
    if (component == nullptr)
        return;
    component->removeComponentListener (this);
    component->removeMouseListener (this);
}

void ComponentObserver::componentVisibilityChanged (juce::Component& c)
{
    _on_visibility_changed.emit (c.isVisible());
}

void ComponentObserver::componentParentHierarchyChanged (juce::Component& c)
{
    _on_parent_changed.emit (c.getParentComponent());
}

void ComponentObserver::componentEnablementChanged (juce::Component& c)
{
    _on_enablement_changed.emit (c.isEnabled());
}

void ComponentObserver::set_hovered (bool value)
{
    ComponentEmitGuard guard (component);
    if (guard.set_property (hovered, value))
        return;
    // Sent even when the property already had the value. It reads the property again because a
    // change handler may have set it meanwhile.
    guard.emit_bool (_on_hover_changed, hovered.property->value);
}

void ComponentObserver::mouseEnter (const juce::MouseEvent&) { set_hovered (true); }

void ComponentObserver::mouseExit (const juce::MouseEvent&) { set_hovered (false); }

void ComponentObserver::mouseDown (const juce::MouseEvent& event)
{
    ComponentEmitGuard guard (component);
    if (guard.emit (_on_mouse_down))
        return;
    // Remembered so that the release is reported for the same side as the press. A middle button
    // counts as left.
    right_button_pressed = event.mods.isRightButtonDown();
    if (guard.emit (right_button_pressed ? _on_right_mouse_down : _on_left_mouse_down))
        return;
    if (guard.emit_mouse_event (mouse_down, event))
        return;
    // Set last, so handlers of the signals above still see the old pressed state.
    guard.set_property (pressed, true);
}

void ComponentObserver::mouseDrag (const juce::MouseEvent& event)
{
    ComponentEmitGuard guard (component);
    if (guard.emit_mouse_event (mouse_drag, event))
        return;
    guard.emit (_on_mouse_drag);
}

void ComponentObserver::mouseUp (const juce::MouseEvent& event)
{
    ComponentEmitGuard guard (component);
    if (guard.emit_mouse_event (mouse_up, event))
        return;
    if (guard.emit (_on_mouse_up))
        return;
    // Cleared before the left or right release signal, whose handlers therefore find pressed false
    // unless a callback set it again.
    if (guard.set_property (pressed, false))
        return;
    guard.emit (right_button_pressed ? _on_right_mouse_up : _on_left_mouse_up);
}

} // namespace vlmk
