#pragma once
// Upper-casing that is the same in every process locale. The framework's
// String::toUpperCase asks the C library, which in the "C" locale (a host or
// app started without LANG) leaves every letter outside ASCII alone: names
// then change case differently from one run to the next ("Gefühl" becomes
// "GEFüHL" there and "GEFÜHL" elsewhere).
//
//     const auto shown = upper_case (typed);                        // "GEFÜHL 雪"
//     if (equal_ignoring_case (old_name, new_name)) return;         // a case-only change
//
// The mapping is Unicode's simple upper-case mapping (one character to one
// character, so lengths stay: "ß" stays "ß"), Unicode 14.0.

#include <juce_core/juce_core.h>

namespace vlmk {

juce::juce_wchar upper_case_char (juce::juce_wchar c) noexcept;
juce::String upper_case (const juce::String& text);

// The two texts are equal once both are upper-cased.
bool equal_ignoring_case (const juce::String& a, const juce::String& b);

} // namespace vlmk
