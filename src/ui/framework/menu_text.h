#pragma once
// Names from files (presets, tags, module presets) shown as popup-menu items.
//
// The look and feel reads "%", "§" and "$" in an item text as option markers
// (LookAndFeel::parse_item_markers): a name holding them would show a tick
// box or a tick it does not have and lose those characters. In a menu such
// names show these three as look-alikes ("‰", "Ṩ", "Ş"); the item's action
// keeps using the stored name.
//
//     menu.add_item (menu_look_alike_text (name), true, false, [name] { load (name); });

#include <juce_core/juce_core.h>

namespace vlmk {

juce::String menu_look_alike_text (const juce::String& name);

} // namespace vlmk
