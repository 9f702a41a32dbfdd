#pragma once
// The question for the name of a preset about to be made from part of the
// state (a module preset, a section or LFO preset), and the yes/no question
// before one replaces another.
//
// PresetNamePrompt is the service the editor reaches through its
// EditorServices (null there means `standard()`); tests pass a fake
// (tests/support/fake_name_prompt.h). Both questions are asynchronous: the
// answer comes later on the message thread, or never when the user cancels.
//
//     prompt.ask_preset_name ("GAIN", "ENTER THE NAME OF THE PRESET:", "GAIN 2", editor.getScreenBounds(),
//                             [weak] (const juce::String& name) { if (auto w = weak.lock()) w->save (name); });
//
// A name reaches the callback upper-cased, without [ ] ' , . and ", and only
// when that leaves it non-empty (clean_preset_name). Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vlmk {

class PresetNamePrompt
{
public:
    virtual ~PresetNamePrompt() = default;

    // A window centred on the area with the title, the message, a text field
    // "preset_name" holding the proposal, "OK" (Return) and "CANCEL" (Escape).
    virtual void ask_preset_name (const juce::String& title, const juce::String& message,
                                  const juce::String& proposed_name, juce::Rectangle<int> area,
                                  std::function<void (const juce::String&)> named) = 0;
    // `answered` gets true for OK, false for CANCEL.
    virtual void ask_ok_cancel (const juce::String& title, const juce::String& message, juce::Rectangle<int> area,
                                std::function<void (bool)> answered) = 0;

    static PresetNamePrompt& standard();
};

// Upper case, with [ ] ' , . and " removed.
juce::String clean_preset_name (const juce::String& text);

} // namespace vlmk
