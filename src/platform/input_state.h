#pragma once
// InputState: where the mouse is and which modifier keys are held, asked
// for outside of a mouse event (a strip finding the slot under the pointer
// while its timer runs). `standard()` reads the desktop; tests pass a fake
// (tests/support/fake_ui_services.h).
//
//     auto& input = InputState::standard();
//     const auto local = strip.getLocalPoint (nullptr, input.mouse_position());
//
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vlmk {

class InputState
{
public:
    virtual ~InputState() = default;
    // The main pointer, in screen coordinates.
    virtual juce::Point<float> mouse_position() const = 0;
    virtual juce::ModifierKeys modifiers() const = 0;

    static InputState& standard();
};

} // namespace vlmk
