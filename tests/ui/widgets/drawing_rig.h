#pragma once
// What the drawing-widget tests share: a real instance with an editor over
// it, mouse gestures handed straight to a widget, and a record of the undo
// transactions begun.
#include <juce_gui_basics/juce_gui_basics.h>

#include "value_widget_rig.h"

namespace vlmk::test {

struct DrawingRig : ValueWidgetRig, Receiver
{
    DrawingRig()
    {
        undo()._on_new_transaction.connect (this, [this] (const juce::String& name) { transactions.add (name); });
    }
    ~DrawingRig() override { disconnect_all(); }

    int depth() const { return undo().transaction_depth; }

    juce::StringArray transactions;
};

// Mouse events for one component, in its own pixels.
struct Mouse
{
    explicit Mouse (juce::Component& c) : target (c) {}

    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods, int clicks = 1) const
    {
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        return { source, at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, when, down_at, when, clicks,
                 at != down_at };
    }
    void down (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
    {
        down_at = at;
        held = mods;
        target.mouseDown (event (at, mods, clicks));
    }
    void drag (juce::Point<float> at) { target.mouseDrag (event (at, held)); }
    void up (juce::Point<float> at) { target.mouseUp (event (at, {})); }
    void click (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        down (at, mods);
        up (at);
    }
    // What a double click delivers: two presses, then the double click.
    void double_click (juce::Point<float> at)
    {
        click (at);
        down (at, juce::ModifierKeys::leftButtonModifier, 2);
        up (at);
        target.mouseDoubleClick (event (at, {}, 2));
    }

    juce::Component& target;
    juce::Point<float> down_at;
    juce::ModifierKeys held;
    juce::Time when = juce::Time::getCurrentTime();
};

// Alpha summed along a row or a column between two pixel indices: the
// thickness of a line crossing it, whatever the antialiasing.
inline float coverage_along_row (const juce::Image& image, int y, int x0, int x1)
{
    float sum = 0.0f;
    for (int x = std::max (0, x0); x <= std::min (image.getWidth() - 1, x1); ++x)
        sum += image.getPixelAt (x, y).getFloatAlpha();
    return sum;
}

inline float coverage_along_column (const juce::Image& image, int x, int y0, int y1)
{
    float sum = 0.0f;
    for (int y = std::max (0, y0); y <= std::min (image.getHeight() - 1, y1); ++y)
        sum += image.getPixelAt (x, y).getFloatAlpha();
    return sum;
}

} // namespace vlmk::test
