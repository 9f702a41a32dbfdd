#pragma once
// The product editor of PanelRig in a desktop window, worked as a hand does:
// clicks, the wheel and typed keys go through the window's peer, so the
// framework's focus, modal and click handling all take part. Event times
// are the rig's own: each click comes a second after the one before (never
// a double click) unless a test gives the time itself.
//
//     test::EditorWindowRig rig;
//     if (! rig.start())
//         GTEST_SKIP() << "no display";
//     rig.click_on (*rig.ui().main_kit->find ("preset_notes"));
//     rig.type ("warm pad");
#include "panel_rig.h"
#include "x_errors.h"

namespace vlmk::test {

struct EditorWindowRig : PanelRig
{
    // False when there is no display or the window does not show.
    bool start()
    {
        if (! has_display())
            return false;
        forgive_x_errors();
        open();
        return show();
    }

    juce::ComponentPeer& peer() const { return *editor->getPeer(); }
    juce::Point<float> at (const juce::Component& widget, juce::Point<float> local) const
    {
        return editor->getLocalPoint (&widget, local);
    }

    void send (juce::Point<float> at_in_editor, bool down)
    {
        time += 20;
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at_in_editor,
                                 down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                                 0.0f, 0.0f, time);
    }
    // Pointer there, press, release.
    void click_at (juce::Point<float> at_in_editor)
    {
        send (at_in_editor, false);
        send (at_in_editor, true);
        send (at_in_editor, false);
    }
    void click_on (const juce::Component& widget, juce::Point<float> local)
    {
        time += 1000;
        click_at (at (widget, local));
    }
    void click_on (const juce::Component& widget) { click_on (widget, widget.getLocalBounds().toFloat().getCentre()); }

    // One notch of the wheel over the widget's centre at the given time.
    void wheel_on (const juce::Component& widget, juce::int64 when, float delta_y)
    {
        const auto p = at (widget, widget.getLocalBounds().toFloat().getCentre());
        time = when;
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, {}, 0.0f, 0.0f, time);
        juce::MouseWheelDetails wheel;
        wheel.deltaX = 0.0f;
        wheel.deltaY = delta_y;
        wheel.isReversed = false;
        wheel.isSmooth = false;
        wheel.isInertial = false;
        peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, p, time, wheel);
    }

    // Keys as typed, to whatever has the keyboard focus.
    void type (const juce::String& text)
    {
        for (auto t = text.getCharPointer(); ! t.isEmpty();)
        {
            const auto c = t.getAndAdvance();
            peer().handleKeyPress (juce::KeyPress (static_cast<int> (c), {}, c));
        }
    }

    juce::int64 time = juce::Time::currentTimeMillis();
};

} // namespace vlmk::test
