#include "core/user_message.h"

namespace vlmk {

UserMessage::UserMessage()
{
    startTimer (1000);
}

UserMessage::~UserMessage()
{
    stopTimer();
}

void UserMessage::show_info (const juce::String& text)
{
    info_text = text;
    // Hidden while an error is active, an empty error text included.
    if (error_countdown < 0 && _on_message.emit (Msg (text, false)))
        return;  // a listener destroyed this object
    info_countdown = info_ticks;
}

void UserMessage::show_error (const juce::String& text)
{
    error_text = text;
    if (_on_message.emit (Msg (text, true)))
        return;
    error_countdown = error_ticks;
}

void UserMessage::timerCallback()
{
    if (error_countdown >= 0)
    {
        if (--error_countdown == -1)
        {
            error_text = {};
            _on_message.emit (Msg (info_countdown > 0 ? info_text : juce::String(), false));
            return;  // the information text is not counted down in this tick
        }
    }

    if (info_countdown < 0)
        return;

    if (--info_countdown == -1)
    {
        info_text = {};
        if (error_countdown == -1)
            _on_message.emit (Msg());
    }
}

} // namespace vlmk
