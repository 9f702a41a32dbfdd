/*
 * Copies text one character at a time, letting the chosen mode decide what becomes of each control
 * character, and builds log-ready text on top of that.
 */
#include "core/printable_text.h"

namespace vlmk {

bool is_control_char (juce::juce_wchar c) noexcept
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

// The limit counts characters kept from the source, not those written: an escaped line feed adds
// four but counts as one, and a dropped one counts as none.
juce::String filter_control_chars (const juce::String& text, ControlChars how, int max_length)
{
    juce::String result;
    int kept = 0;
    for (auto t = text.getCharPointer(); kept < max_length && ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();
        if (! is_control_char (c))
        {
            result << juce::String::charToString (c);
        }
        else if (how == ControlChars::escape)
        {
            result << "\\x" << juce::String::toHexString (static_cast<int> (c)).paddedLeft ('0', 2);
        }
        else if (how == ControlChars::keep_line_breaks && (c == '\n' || c == '\r' || c == '\t'))
        {
            result << juce::String::charToString (c);
        }
        else
        {
            continue;
        }
        ++kept;
    }
    return result;
}

// A negative max_length acts as 0, so empty text never gets the dots.
juce::String make_loggable (const juce::String& text, int max_length)
{
    const auto result = filter_control_chars (text, ControlChars::escape, max_length);
    // Escaping keeps every character, so the text was cut when it is longer.
    return text.length() > juce::jmax (0, max_length) ? result + "..." : result;
}

} // namespace vlmk
