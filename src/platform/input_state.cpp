#include "platform/input_state.h"

namespace vlmk {

namespace {

class DesktopInput final : public InputState
{
public:
    juce::Point<float> mouse_position() const override
    {
        return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    }
    juce::ModifierKeys modifiers() const override { return juce::ModifierKeys::getCurrentModifiersRealtime(); }
};

} // namespace

InputState& InputState::standard()
{
    static DesktopInput instance;
    return instance;
}

} // namespace vlmk
