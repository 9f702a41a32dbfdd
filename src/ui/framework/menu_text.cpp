/*
 * Swaps the three marker characters for look-alikes, none of which is itself a marker, so the
 * replacement order is free.
 */
#include "ui/framework/menu_text.h"

namespace vlmk {

juce::String menu_look_alike_text (const juce::String& name)
{
    // Look-alikes the product's typeface draws.
    return name.replace ("%", juce::String::charToString (0x2030))
        .replace (juce::String::charToString (0x00a7), juce::String::charToString (0x1e68))
        .replace ("$", juce::String::charToString (0x015e));
}

} // namespace vlmk
