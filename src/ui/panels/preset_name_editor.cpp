#include "ui/panels/preset_name_editor.h"

#include <memory>

namespace vlmk {

juce::String clean_preset_name (const juce::String& text)
{
    return text.toUpperCase().removeCharacters ("[]',.\"");
}

namespace {

class DesktopNamePrompt final : public PresetNamePrompt
{
public:
    void ask_preset_name (const juce::String& title, const juce::String& message, const juce::String& proposed_name,
                          juce::Rectangle<int> area, std::function<void (const juce::String&)> named) override
    {
        auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::QuestionIcon);
        window->addTextEditor ("preset_name", proposed_name, {}, false);
        window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("CANCEL", -1, juce::KeyPress (juce::KeyPress::escapeKey));
        centre_on (*window, area);
        juce::Component::SafePointer<juce::AlertWindow> safe (window);
        window->enterModalState (true, juce::ModalCallbackFunction::create ([safe, named = std::move (named)] (int result)
        {
            if (result == -1 || safe == nullptr)
                return;
            auto* field = safe->getTextEditor ("preset_name");
            const auto name = clean_preset_name (field != nullptr ? field->getText() : juce::String());
            if (name.isNotEmpty() && named)
                named (name);
        }), true);
    }

    void ask_ok_cancel (const juce::String& title, const juce::String& message, juce::Rectangle<int> area,
                        std::function<void (bool)> answered) override
    {
        auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::QuestionIcon);
        window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        centre_on (*window, area);
        window->enterModalState (true, juce::ModalCallbackFunction::create ([answered = std::move (answered)] (int result)
        {
            if (answered)
                answered (result == 1);
        }), true);
    }

private:
    static void centre_on (juce::Component& window, juce::Rectangle<int> area)
    {
        window.setCentrePosition (area.getX() + area.getWidth() / 2, area.getY() + area.getHeight() / 2);
    }
};

} // namespace

PresetNamePrompt& PresetNamePrompt::standard()
{
    static DesktopNamePrompt instance;
    return instance;
}

} // namespace vlmk
