#pragma once
// The menu in which the user picks what an expression source follows: the
// kinds of MIDI and MPE input, with the 127 controllers in a sub-menu.
//
//     auto menu = make_midi_kind_menu ([this] (int kind, int cc) { apply (kind, cc); });
//     menu.showMenuAsync ({});
//
//     MenuBuilder items;                       // shown through a presenter
//     add_midi_kind_items (items, [this] (int kind, int cc) { apply (kind, cc); });
//
// Choosing an item calls on_pick with the kind (a MidiSrcKind) and the
// controller number, or -1 for the kinds without one. Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vlmk {

class MenuBuilder;

juce::PopupMenu make_midi_kind_menu (std::function<void (int kind, int cc)> on_pick);
void add_midi_kind_items (MenuBuilder& menu, std::function<void (int kind, int cc)> on_pick);

} // namespace vlmk
