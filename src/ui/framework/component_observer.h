#pragma once
// ComponentObserver: the framework callbacks of one component (and of all its
// nested children) as signals, so that controllers react to a widget without
// subclassing it.
//
//     button.observer._on_left_mouse_up.connect (this, [this] { save(); });
//
// A mouse callback may delete the observed component (a click that closes a
// dialog, rebuilds a layout): ComponentEmitGuard stops the rest of the
// callback as soon as the component is gone or the emitting signal died.
// The observer unregisters itself from the component when it is destroyed,
// so no framework callback reaches a destroyed observer.
//
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/property.h"
#include "core/signal.h"

namespace vlmk {

// The stop flag of one mouse callback.
struct ComponentEmitGuard
{
    explicit ComponentEmitGuard (juce::Component* c) : component (c) {}

    // Each returns whether the callback must stop (now or earlier).
    bool emit (Signal<>& signal);
    bool emit_bool (Signal<bool>& signal, bool value);
    bool emit_mouse_event (Signal<const juce::MouseEvent&>& signal, const juce::MouseEvent& event);
    // Sets a shared flag: its change signal, then (unless stopped) its trigger.
    bool set_property (SharedProperty<bool>& property, bool value);

    juce::Component::SafePointer<juce::Component> component;
    bool has_component = component != nullptr;
    bool stopped = false;

private:
    template <typename Emit>
    bool guarded (Emit&& emit_call);
};

class ComponentObserver : public juce::ComponentListener,
                          public juce::MouseListener
{
public:
    explicit ComponentObserver (juce::Component* observed);
    ~ComponentObserver() override;

    juce::Component* get_component() const noexcept { return component; }

    Signal<bool> _on_visibility_changed { "ComponentObserver::_on_visibility_changed" };
    Signal<bool> _on_click_state_changed { "ComponentObserver::_on_click_state_changed" };
    Signal<bool> _on_enablement_changed { "ComponentObserver::_on_enablement_changed" };
    Signal<bool> _on_hover_changed;
    Signal<> _on_mouse_down { "ComponentObserver::_on_mouse_down" };
    Signal<> _on_mouse_up { "ComponentObserver::_on_mouse_up" };
    Signal<> _on_left_mouse_up { "ComponentObserver::_on_left_mouse_up" };
    Signal<> _on_left_mouse_down { "ComponentObserver::_on_left_mouse_down" };
    Signal<> _on_mouse_drag { "ComponentObserver::_on_mouse_drag" };
    Signal<> _on_right_mouse_down { "ComponentObserver::_on_right_mouse_down" };
    Signal<> _on_right_mouse_up { "ComponentObserver::_on_right_mouse_up" };
    bool right_button_pressed = false;
    Signal<const juce::MouseEvent&> mouse_down { "ComponentObserver::mouse_down" };
    Signal<const juce::MouseEvent&> mouse_up { "ComponentObserver::mouse_up" };
    Signal<const juce::MouseEvent&> mouse_drag { "ComponentObserver::mouse_drag" };
    Signal<> _on_observed_delete { "ComponentObserver::_on_observed_delete" };
    Signal<juce::Component*> _on_parent_changed { "ComponentObserver::_on_parent_changed" };
    SharedProperty<bool> hovered { {}, false };
    SharedProperty<bool> pressed { {}, false };

    // juce::ComponentListener
    void componentVisibilityChanged (juce::Component&) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentEnablementChanged (juce::Component&) override;

    // juce::MouseListener
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void set_hovered (bool value);

    juce::Component* component = nullptr;
};

} // namespace vlmk
