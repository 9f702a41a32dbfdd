/*
 * Keeps two lists of names for controllers 1 to 127, one worded for labels and one for menus, and
 * serves them whole or by number. build_names puts controller n at index n - 1, and name_of relies
 * on that offset.
 */
#include "modulation/midi_cc_names.h"

#include <map>

namespace vlmk {

namespace {

juce::StringArray build_names (const std::map<int, const char*>& named)
{
    juce::StringArray names;
    for (int n = 1; n <= 127; ++n)
    {
        // Only controllers with a special name need an entry; 3 has none and becomes "CC 3" at
        // index 2.
        const auto it = named.find (n);
        names.add (it != named.end() ? juce::String (it->second) : "CC " + juce::String (n));
    }
    return names;
}

const juce::StringArray& label_names()
{
    // Built once, on the first call, which allocates; later calls return the same list.
    static const juce::StringArray names = build_names ({
        { 1, "Modwheel" },
        { 2, "CC 2 (Breath)" },
        { 4, "CC 4 (Foot)" },
        { 7, "CC 7 (Vol)" },
        { 11, "CC 11 (Exp)" },
        { 64, "CC 64 (Sus Pedal)" },
        { 66, "CC 66 (Sos Pedal)" },
        { 67, "CC 67 (Soft Pedal)" },
        { 74, "CC 74 (Roli Slide)" },
        { 107, "CC 107 (Roli 1)" },
        { 109, "CC 109 (Roli 2)" },
        { 111, "CC 111 (Roli 3)" },
        { 113, "CC 113 (Roli X)" },
        { 114, "CC 114 (Roli Y)" },
        { 115, "CC 115 (Roli Z)" },
        { 120, "CC 120 (All Sound off)" },
        { 123, "CC 123 (All Notes off)" },
    });
    return names;
}

// The wording differs from label_names, for example "CC 64 (Sustain)" against "CC 64 (Sus Pedal)",
// so a name from one list may not be found in the other.
const juce::StringArray& menu_names()
{
    static const juce::StringArray names = build_names ({
        { 1, "Modwheel" },
        { 2, "CC 2 (Breath)" },
        { 4, "CC 4 (Foot)" },
        { 7, "CC 7 (Vol)" },
        { 11, "CC 11 (Exp)" },
        { 64, "CC 64 (Sustain)" },
        { 66, "CC 66 (Sos)" },
        { 67, "CC 67 (Soft)" },
        { 74, "CC 74 (Slide)" },
        { 107, "CC 107 (Seaboard 1)" },
        { 109, "CC 109 (Seaboard 2)" },
        { 111, "CC 111 (Seaboard 3)" },
        { 113, "CC 113 (Seaboard X)" },
        { 114, "CC 114 (Seaboard Y)" },
        { 115, "CC 115 (Seaboard Z)" },
        { 120, "CC 120 (All_off)" },
        { 123, "CC 123 (All_off)" },
    });
    return names;
}

juce::String name_of (const juce::StringArray& names, int n)
{
    // Controller 0 has no name here: 0 and 128 both give this text.
    if (n < 1 || n > names.size())
        return "invalid CC";
    return names[n - 1];
}

} // namespace

juce::StringArray get_cc_label_names() { return label_names(); }
juce::StringArray get_cc_menu_names() { return menu_names(); }

juce::String get_cc_label_name (int n) { return name_of (label_names(), n); }
juce::String get_cc_menu_name (int n) { return name_of (menu_names(), n); }

} // namespace vlmk
