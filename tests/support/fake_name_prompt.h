#pragma once
// A headless stand-in for the preset-name questions: it records what was
// asked and answers when the test says so.

#include "ui/panels/preset_name_editor.h"

#include <functional>
#include <vector>

namespace vlmk::test {

class FakeNamePrompt final : public PresetNamePrompt
{
public:
    struct Question
    {
        juce::String title, message, proposed_name;
        juce::Rectangle<int> area;
        juce::Component* owner = nullptr;
    };

    void ask_preset_name (const juce::String& title, const juce::String& message, const juce::String& proposed_name,
                          juce::Rectangle<int> area, juce::Component* owner,
                          std::function<void (const juce::String&)> named) override
    {
        asked.push_back ({ title, message, proposed_name, area, owner });
        pending_name = std::move (named);
    }
    void ask_ok_cancel (const juce::String& title, const juce::String& message, juce::Rectangle<int> area,
                        juce::Component* owner, std::function<void (bool)> answered) override
    {
        confirmations.push_back ({ title, message, {}, area, owner });
        pending_answer = std::move (answered);
    }

    // Confirms the open name question with the typed text, cleaned as the
    // dialog cleans it; false when none is open.
    bool type (const juce::String& text)
    {
        if (! pending_name)
            return false;
        auto named = std::move (pending_name);
        pending_name = nullptr;
        if (const auto name = clean_preset_name (text); name.isNotEmpty())
            named (name);
        return true;
    }
    bool answer (bool ok)
    {
        if (! pending_answer)
            return false;
        auto answered = std::move (pending_answer);
        pending_answer = nullptr;
        answered (ok);
        return true;
    }

    std::vector<Question> asked, confirmations;
    std::function<void (const juce::String&)> pending_name;
    std::function<void (bool)> pending_answer;
};

} // namespace vlmk::test
