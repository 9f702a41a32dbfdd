#pragma once
// Outside text (a loaded state, a preset or setup file, a host) made fit to
// keep, show or log: its control characters dropped or escaped and its
// length capped.
//
//     tag = filter_control_chars (stored, ControlChars::drop, 128);
//     notes = filter_control_chars (stored, ControlChars::keep_line_breaks, 16384);
//     log_static ("Removed unknown source: " + make_loggable (type));
//
// Control characters are those of the C0 range (below U+0020), DEL (U+007F)
// and the C1 range (U+0080..U+009F).

#include <juce_core/juce_core.h>

namespace vlmk {

enum class ControlChars
{
    drop,               // every control character removed
    keep_line_breaks,   // removed, but line feed, carriage return and tab kept
    escape              // each written as "\x" and two hex digits ("\x0a")
};

bool is_control_char (juce::juce_wchar c) noexcept;

// The text's characters, its control characters treated as asked, at most
// max_length of them (an escaped one counts as one).
juce::String filter_control_chars (const juce::String& text, ControlChars how, int max_length);

// Text fit for a log line: control characters escaped, cut to max_length
// characters, "..." marking a cut.
juce::String make_loggable (const juce::String& text, int max_length = 200);

} // namespace vlmk
