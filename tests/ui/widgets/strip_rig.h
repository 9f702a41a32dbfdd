#pragma once
// What the strip tests share: a strip item and a hand that presses, drags
// and releases on one component the way the framework forwards those events
// to the strip, moving the input fake's pointer along.
#include <juce_gui_basics/juce_gui_basics.h>

#include "blocks/voice_block.h"
#include "fake_ui_services.h"
#include "ui/framework/layoutable.h"
#include "ui/widgets/strip_widget.h"

namespace vlmk::test {

// A strip item, optionally with a child that keeps its drags (as sliders,
// remove and burger buttons do).
class Item : public juce::Component, public Layoutable
{
public:
    explicit Item (PluginUi* editor, bool strip_drag = true) : Layoutable (editor, this), strip_drag (strip_drag) {}
    bool allows_strip_drag() const override { return strip_drag; }
    bool strip_drag;
};

inline juce::MouseEvent event_on (juce::Component& c, juce::Point<float> at, juce::Point<float> down_at)
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return { source, at, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down_at,
             now, 1, at != down_at };
}

// Press, drag and release on one component; points are strip coordinates.
struct Hand
{
    Hand (StripWidget& s, FakeInputState& i) : strip (s), input (i) {}

    StripWidget& strip;
    FakeInputState& input;
    juce::Component* target = nullptr;
    juce::Point<float> down;

    juce::MouseEvent at (juce::Point<float> p) const
    {
        return event_on (*target, target->getLocalPoint (&strip, p), target->getLocalPoint (&strip, down));
    }
    void press (juce::Component& c, juce::Point<float> p)
    {
        target = &c;
        down = p;
        input.move_to (strip, p);
        strip.mouseDown (at (p));
    }
    void drag (juce::Point<float> p)
    {
        input.move_to (strip, p);
        strip.mouseDrag (at (p));
    }
    void release (juce::Point<float> p)
    {
        input.move_to (strip, p);
        strip.mouseUp (at (p));
    }
};

// A block with nothing but its ids and its order in the strip.
class OrderedBlock : public VoiceBlock
{
public:
    OrderedBlock (const juce::String& iid, int order)
        : VoiceBlock ("fx1_" + iid, iid, iid.upToFirstOccurrenceOf ("_", false, false), order) {}
    void store_properties() override {}
    juce::StringArray get_param_ids() const override { return {}; }
};

} // namespace vlmk::test
