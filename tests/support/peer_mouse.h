#pragma once
// Mouse events through a window's peer, as the display server sends them:
// every layer between the mouse and the widget takes part.
//
//     test::PeerMouse mouse { *editor->getPeer() };
//     mouse.click (centre_of (*editor, *button));
#include <juce_gui_basics/juce_gui_basics.h>

namespace vlmk::test {

struct PeerMouse
{
    juce::ComponentPeer& peer;
    juce::int64 time = juce::Time::currentTimeMillis();

    void send (juce::Point<float> at, bool down)
    {
        time += 20;
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                               down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                               0.0f, 0.0f, time);
    }
    void press (juce::Point<float> at)
    {
        send (at, false);
        send (at, true);
    }
    void click (juce::Point<float> at)
    {
        press (at);
        send (at, false);
    }
};

// The centre of the widget in the editor's coordinates.
inline juce::Point<float> centre_of (juce::Component& editor, const juce::Component& widget)
{
    return editor.getLocalArea (&widget, widget.getLocalBounds()).getCentre().toFloat();
}

} // namespace vlmk::test
