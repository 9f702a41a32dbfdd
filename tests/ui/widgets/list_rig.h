#pragma once
// What the list tests share: a window that hosts one list and clicks in it
// through its peer, as the system delivers presses, and a look at the
// colours painted in a part of an image.
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/framework/ui_rig.h"

namespace vlmk::test {

struct ListWindow : DesktopWindow
{
    static inline const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
    static inline const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };

    ListWindow (juce::Component& list, int w, int h) : DesktopWindow (w, h)
    {
        addAndMakeVisible (list);
        list.setBounds (0, 0, w, h);
    }

    // Move, press, release at a point; each press far in time from the last
    // so that none becomes a double click.
    void press (juce::Point<int> at, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
    {
        for (int i = 0; i < clicks; ++i)
        {
            auto* peer = getPeer();
            if (peer == nullptr)
                return;
            time += clicks > 1 ? 50 : 5000;
            const auto source = juce::MouseInputSource::InputSourceType::mouse;
            const auto send = [&] (juce::ModifierKeys mods, juce::int64 t)
            { peer->handleMouseEvent (source, at.toFloat(), mods, juce::MouseInputSource::defaultPressure, 0.0f, t); };
            send (juce::ModifierKeys::noModifiers, time);
            send (button, time + 10);
            if (getPeer() == nullptr)
                return;
            send (juce::ModifierKeys::noModifiers, time + 20);
        }
    }

    juce::int64 time = static_cast<juce::int64> (juce::Time::getMillisecondCounter());
};

// Opaque pixels of exactly this colour inside the area.
inline int count_colour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt (x, y).getARGB() == colour.getARGB() ? 1 : 0;
    return n;
}

// Pixels that are not fully transparent inside the area.
inline int count_painted (const juce::Image& image, juce::Rectangle<int> area)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    return n;
}

} // namespace vlmk::test
