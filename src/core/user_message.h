#pragma once
// The model behind the editor's message bar: the current information and
// error texts of one instance, published through `_on_message` and cleared
// after a number of one-second ticks.
//
//     user_message.show_info ("Successfully wrote current state as '" + name + "'");
//     user_message.show_error ("Save failed - no permission to access the file " + path);
//
// An error text takes precedence: while it shows, information texts are kept
// but not published, and when it expires a still valid information text is
// published again. An empty text clears the bar. Message thread only.

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include "core/signal.h"

namespace vlmk {

class UserMessage : public juce::Timer
{
public:
    struct Msg
    {
        Msg() = default;
        Msg (const juce::String& t, bool error = false) : text (t), is_error (error) {}

        bool operator== (const Msg& other) const { return text == other.text && is_error == other.is_error; }

        juce::String text;
        bool is_error = false;
    };

    UserMessage();
    ~UserMessage() override;

    void show_info (const juce::String& text);
    void show_error (const juce::String& text);

    // One tick (once a second): counts the texts down and publishes expiries.
    void timerCallback() override;

    Signal<Msg> _on_message;

    juce::String info_text;
    juce::String error_text;
    int error_countdown = -1;  // ticks left; -1 when no error is active
    int info_countdown = -1;
    int error_ticks = 20;
    int info_ticks = 10;

private:
    JUCE_DECLARE_NON_COPYABLE (UserMessage)
};

} // namespace vlmk
