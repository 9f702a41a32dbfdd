#pragma once
// The question for the name of a preset about to be made from part of the
// state (a module preset, a section or LFO preset), and the yes/no question
// before one replaces another.
//
// PresetNamePrompt is the service the editor reaches through its
// EditorServices (null there means `standard()`); tests pass a fake
// (tests/support/fake_name_prompt.h). Both questions are asynchronous: the
// answer comes later on the message thread, or never when the user cancels
// or the owner (the editor that asks) goes first.
//
//     prompt.ask_preset_name ("GAIN", "ENTER THE NAME OF THE PRESET:", "GAIN 2", editor.getScreenBounds(), &editor,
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
    // "preset_name" holding the proposal and the keyboard focus, "OK"
    // (Return) and "CANCEL" (Escape). It closes unanswered with its owner.
    virtual void ask_preset_name (const juce::String& title, const juce::String& message,
                                  const juce::String& proposed_name, juce::Rectangle<int> area, juce::Component* owner,
                                  std::function<void (const juce::String&)> named) = 0;
    // `answered` gets true for OK, false for CANCEL; nothing when the owner
    // goes first.
    virtual void ask_ok_cancel (const juce::String& title, const juce::String& message, juce::Rectangle<int> area,
                                juce::Component* owner, std::function<void (bool)> answered) = 0;

    static PresetNamePrompt& standard();
};

// Upper case, with [ ] ' , . and " removed.
juce::String clean_preset_name (const juce::String& text);

// An alert window that belongs to a component (its editor) and ends with the
// given result when that component is deleted, so that no question outlives
// the editor it was asked from. Shown modally, it deletes itself when it
// ends.
class OwnedAlertWindow : public juce::AlertWindow,
                         private juce::ComponentListener
{
public:
    OwnedAlertWindow (const juce::String& title, const juce::String& message, juce::Component* owner,
                      int result_when_owner_goes);
    ~OwnedAlertWindow() override;

    // Enters the modal state; the text field of that name (if any) takes the
    // keyboard focus, so that typing goes into it from the first key.
    void show (std::function<void (int)> ended, const juce::String& focused_field = {});

    // The owner's scale, as the framework's alert windows take it.
    float getDesktopScaleFactor() const override;

private:
    void componentBeingDeleted (juce::Component&) override;

    juce::Component* owner;
    const int orphan_result;
    const float owner_scale;
};

} // namespace vlmk
