#pragma once
// The layout script language: from the script's text to a list of line
// records, in four passes (reading lines, macros, functions, tokenising).
//
//   - "&&" anywhere in a line joins the next one (every "&" of the joined
//     text disappears); "#" and "//" start comments anywhere;
//   - "SET NAME text" defines a macro, replaced where NAME stands as a word;
//   - "DEF name( $A, $B )" ... "END" defines a function; a line
//     "name( x, y )" is replaced by its body with the parameters replaced;
//   - every remaining line is split into tokens: a depth marker of
//     depth + 1 underscores (4 blanks a level), then the pieces, each
//     "key=value" as three tokens "key", "=", "value".
//
// The reader (layout_reader.h) builds definitions from the records.
//
// A line longer than max_layout_line_length after joining or macros, and
// every record past max_layout_records, is dropped with an error, so that a
// script of nested macros or functions cannot grow without bound.

#include <functional>

#include <juce_core/juce_core.h>

namespace vlmk {

struct LayoutLine
{
    juce::String text;
    juce::StringArray tokens;
    int line_number = 0;   // 1-based position in the record list
};

inline constexpr int max_layout_line_length = 16384;
inline constexpr int max_layout_records = 50000;

// Called with the record number, its text and the message.
using LayoutErrorReport = std::function<void (int, const juce::String&, const juce::String&)>;

juce::Array<LayoutLine> parse_layout_script (const juce::String& script, const LayoutErrorReport& report = {});

// The separate passes, for the reader's tests and tools.
juce::StringArray read_layout_lines (const juce::String& script, const LayoutErrorReport& report = {});
juce::StringArray expand_layout_macros (const juce::StringArray& lines, const LayoutErrorReport& report = {});
juce::StringArray expand_layout_functions (const juce::StringArray& lines, const LayoutErrorReport& report = {});
juce::Array<LayoutLine> tokenise_layout_lines (const juce::StringArray& lines, const LayoutErrorReport& report = {});

// Whether a macro name stands in a text as a word (blank on both sides,
// next to an "=", or at an end of the trimmed text).
bool macro_occurs_as_word (const juce::String& text, const juce::String& name);

// Splits at white space; a double-quoted part stays in its piece.
juce::StringArray split_keeping_quotes (const juce::String& text);

} // namespace vlmk
