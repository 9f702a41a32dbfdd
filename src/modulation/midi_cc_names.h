#pragma once
// Names of MIDI controllers 1..127 as the editor shows them.
//
// Two wordings: the label of a MIDI source's controller, and the "CC" menu
// and kind names of the MIDI and expression sources. Entry n - 1 names
// controller n; controllers without a descriptive name are "CC " + n.
//
//     get_cc_label_name (64);   // "CC 64 (Sus Pedal)"
//     get_cc_menu_name (64);    // "CC 64 (Sustain)"
//
// Message thread (editor code).

#include <juce_core/juce_core.h>

namespace vlmk {

juce::StringArray get_cc_label_names();
juce::StringArray get_cc_menu_names();

// "invalid CC" for n outside 1..127.
juce::String get_cc_label_name (int n);
juce::String get_cc_menu_name (int n);

} // namespace vlmk
