#pragma once
// Patch-name order: the order in which preset names and sorted file lists are
// shown.
//
// Names compare without regard to case, outer blanks and parentheses, and a
// trailing number counts by its value, so "SYN 2" comes before "SYN 11". The
// text before the last digit decides first, then the number:
//
//     compare_patch_names ("Syn 2", "Syn 11")   // true
//     compare_patch_names ("PAD 100", "PAD 20") // true: "PAD 1" < "PAD 2"
//
// The relation is not transitive for every set of names; the sorts below stay
// within the array and terminate whatever it answers (stable merge sort).

#include <juce_core/juce_core.h>

namespace vlmk {

// True when a comes before b.
bool compare_patch_names (const juce::String& a, const juce::String& b);

// Orders files by `compare_patch_names` of their names without extension.
void sort_patch_names (juce::Array<juce::File>& files);

// Orders texts by `compare_patch_names` of the texts themselves.
void sort_patch_names (juce::StringArray& names);

} // namespace vlmk
