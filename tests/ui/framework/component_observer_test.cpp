/*
 * Feeds mouse events and state changes into a component's observer and compares the signals that
 * come out, as one string of words in the order heard. A recorder notes the mouse signals; a
 * second receiver deletes the component from inside a signal to show that nothing more is emitted
 * afterwards. The last test covers visibility, enablement and parent changes up to the component's
 * destruction.
 */
#include "ui/framework/component_observer.h"

#include "ui/framework/layoutable.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

// Bases are destroyed in reverse order, so Layoutable and its observer go before juce::Component.
// The last test relies on that: the component leaves its parent only when the observer is already
// gone.
struct Widget : juce::Component, Layoutable
{
    Widget() : Layoutable (nullptr, this) {}
};

juce::MouseEvent press_event (juce::Component& c, juce::ModifierKeys mods)
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    return { source, {}, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), {},
             juce::Time::getCurrentTime(), 1, false };
}

const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

// Records the order of the observer's signals.
struct Recorder : Receiver
{
    explicit Recorder (ComponentObserver& o)
    {
        // Makes a handler that notes a fixed word; the word's pointer is copied, as the handler
        // outlives this call.
        const auto note = [this] (const char* what) { return [this, what] { events.add (what); }; };
        o._on_mouse_down.connect (this, note ("down"));
        o._on_left_mouse_down.connect (this, note ("left_down"));
        o._on_right_mouse_down.connect (this, note ("right_down"));
        o.mouse_down.connect (this, [this] (const juce::MouseEvent&) { events.add ("event_down"); });
        o.mouse_up.connect (this, [this] (const juce::MouseEvent&) { events.add ("event_up"); });
        o._on_mouse_up.connect (this, note ("up"));
        o._on_left_mouse_up.connect (this, note ("left_up"));
        o._on_right_mouse_up.connect (this, note ("right_up"));
        o.pressed._on_change.connect (this, [this] (bool p) { events.add (p ? "pressed" : "released"); });
        o._on_hover_changed.connect (this, [this] (bool h) { events.add (h ? "hover" : "unhover"); });
        o.hovered._on_change.connect (this, [this] (bool h) { events.add (h ? "hovered" : "unhovered"); });
    }
    juce::StringArray events;
};

TEST (ComponentObserver, PressReleaseAndHoverOrder)
{
    struct Case
    {
        const char* what;
        juce::ModifierKeys mods;
        const char* expected;
    };
    // A press gives the general signal, the button's own, the event and last the property; a
    // release starts with the event and ends with the button's own signal.
    const Case cases[] = {
        { "left", left, "down left_down event_down pressed event_up up released left_up" },
        { "right", right, "down right_down event_down pressed event_up up released right_up" },
    };
    for (const auto& c : cases)
    {
        Widget widget;
        Recorder recorder (widget.observer);
        const auto event = press_event (widget, c.mods);
        widget.observer.mouseDown (event);
        widget.observer.mouseUp (event);
        EXPECT_EQ (recorder.events.joinIntoString (" "), c.expected) << c.what;
    }

    Widget widget;
    Recorder recorder (widget.observer);
    const auto event = press_event (widget, {});
    widget.observer.mouseEnter (event);
    widget.observer.mouseEnter (event);
    widget.observer.mouseExit (event);
    // The first enter gives hovered then hover, the second only hover, the exit unhovered then
    // unhover: the property changes before the signal goes out.
    EXPECT_EQ (recorder.events.joinIntoString (" "), "hovered hover hover unhovered unhover")
        << "the hover signal every time, the property only on a change";
}

TEST (ComponentObserver, ACallbackThatDeletesTheComponentEndsTheCallback)
{
    struct Case
    {
        const char* what;
        const char* deleting_signal;
        const char* expected;
    };
    const Case cases[] = {
        { "left down deletes", "left_down", "down left_down" },
        { "event up deletes", "event_up", "down left_down event_down pressed event_up" },
        { "pressed deletes", "pressed", "down left_down event_down pressed" },
    };
    for (const auto& c : cases)
    {
        auto* widget = new Widget();
        // Turns null when the widget is deleted. Two cases delete it during the press, so the
        // release is sent only if it still exists.
        juce::Component::SafePointer<juce::Component> alive (widget);
        // Connected before the deleter, so the signal that deletes the widget is still noted; it
        // is the last word of the expected text.
        Recorder recorder (widget->observer);
        struct Deleter : Receiver
        {
        } deleter;
        const auto kill = [widget] { delete widget; };
        const juce::String name (c.deleting_signal);
        auto& o = widget->observer;
        if (name == "left_down")
            o._on_left_mouse_down.connect (&deleter, kill);
        else if (name == "event_up")
            o.mouse_up.connect (&deleter, [kill] (const juce::MouseEvent&) { kill(); });
        else
            o.pressed._on_change.connect (&deleter, [kill] (bool) { kill(); });

        // The observer dies with the widget, so call it through a copy of
        // the pointer taken before.
        auto* observer = &widget->observer;
        const auto event = press_event (*widget, left);
        observer->mouseDown (event);
        if (alive != nullptr)
            observer->mouseUp (event);
        EXPECT_EQ (alive.getComponent(), nullptr) << c.what;
        EXPECT_EQ (recorder.events.joinIntoString (" "), c.expected) << c.what;
    }
}

TEST (ComponentObserver, StateChangesAndUnregistering)
{
    juce::Component parent;
    juce::StringArray events;
    struct Listener : Receiver
    {
    } listener;
    {
        // The inner scope destroys the widget while parent, events and listener still exist, since
        // its destruction is part of the test.
        Widget widget;
        auto& o = widget.observer;
        o._on_visibility_changed.connect (&listener, [&] (bool v) { events.add (v ? "visible" : "hidden"); });
        o._on_enablement_changed.connect (&listener, [&] (bool e) { events.add (e ? "enabled" : "disabled"); });
        o._on_parent_changed.connect (&listener, [&] (juce::Component* p) { events.add (p == &parent ? "parent" : "no parent"); });
        widget.setVisible (true);
        widget.setEnabled (false);
        // addChildComponent leaves the visibility as it is, so adding the widget gives just a
        // parent change.
        parent.addChildComponent (widget);
        parent.removeChildComponent (&widget);
        parent.addChildComponent (widget);
    }
    // The widget left its parent while being destroyed; its observer was
    // already gone and heard nothing of it.
    EXPECT_EQ (events.joinIntoString (" "), "visible disabled parent no parent parent");
    // The parent was told all the same: juce::Component takes itself out of it when destroyed.
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

} // namespace
} // namespace vlmk
