/*
 * Checks the label and the menu text of MIDI controllers 1 to 127 against a list of special names,
 * with plain "CC n" expected for the rest, and checks that numbers outside that range give a fixed
 * text.
 */
#include "modulation/midi_cc_names.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

// The two texts are kept apart because they can differ: controller 64 is "Sus Pedal" in the label
// and "Sustain" in the menu.
struct Named
{
    int cc;
    const char* label;
    const char* menu;
};

const Named named[] = {
    { 1, "Modwheel", "Modwheel" },
    { 2, "CC 2 (Breath)", "CC 2 (Breath)" },
    { 4, "CC 4 (Foot)", "CC 4 (Foot)" },
    { 7, "CC 7 (Vol)", "CC 7 (Vol)" },
    { 11, "CC 11 (Exp)", "CC 11 (Exp)" },
    { 64, "CC 64 (Sus Pedal)", "CC 64 (Sustain)" },
    { 66, "CC 66 (Sos Pedal)", "CC 66 (Sos)" },
    { 67, "CC 67 (Soft Pedal)", "CC 67 (Soft)" },
    { 74, "CC 74 (Roli Slide)", "CC 74 (Slide)" },
    { 107, "CC 107 (Roli 1)", "CC 107 (Seaboard 1)" },
    { 109, "CC 109 (Roli 2)", "CC 109 (Seaboard 2)" },
    { 111, "CC 111 (Roli 3)", "CC 111 (Seaboard 3)" },
    { 113, "CC 113 (Roli X)", "CC 113 (Seaboard X)" },
    { 114, "CC 114 (Roli Y)", "CC 114 (Seaboard Y)" },
    { 115, "CC 115 (Roli Z)", "CC 115 (Seaboard Z)" },
    { 120, "CC 120 (All Sound off)", "CC 120 (All_off)" },
    { 123, "CC 123 (All Notes off)", "CC 123 (All_off)" },
};

// Returns a pointer into the static table, or null for a controller that has just its plain name.
const Named* find_named (int cc)
{
    for (const auto& n : named)
        if (n.cc == cc)
            return &n;
    return nullptr;
}

TEST (MidiCcNamesTest, BothTablesNameEveryControllerInOrder)
{
    const auto labels = get_cc_label_names();
    const auto menus = get_cc_menu_names();
    // Controller 0 has no entry, so controller cc sits at index cc - 1 and the last index is 126.
    ASSERT_EQ (labels.size(), 127);
    ASSERT_EQ (menus.size(), 127);

    for (int cc = 1; cc <= 127; ++cc)
    {
        SCOPED_TRACE (cc);
        const auto* n = find_named (cc);
        const juce::String plain = "CC " + juce::String (cc);
        EXPECT_EQ (labels[cc - 1], n != nullptr ? juce::String (n->label) : plain);
        EXPECT_EQ (menus[cc - 1], n != nullptr ? juce::String (n->menu) : plain);
        EXPECT_EQ (get_cc_label_name (cc), labels[cc - 1]);
        EXPECT_EQ (get_cc_menu_name (cc), menus[cc - 1]);
    }

    // Written out by hand, these would catch a shift by one: index 2 is CC 3, index 126 is CC 127.
    EXPECT_EQ (labels[0], "Modwheel");
    EXPECT_EQ (labels[2], "CC 3");
    EXPECT_EQ (menus[126], "CC 127");
    // A second call returns the same table.
    EXPECT_EQ (get_cc_label_names(), labels);
}

TEST (MidiCcNamesTest, OutOfRangeIsInvalid)
{
    // Zero is rejected along with the rest, although it is a controller number in MIDI; looking it
    // up would need index -1.
    for (int cc : { 0, 128, -1, 1000 })
    {
        EXPECT_EQ (get_cc_label_name (cc), "invalid CC");
        EXPECT_EQ (get_cc_menu_name (cc), "invalid CC");
    }
}

} // namespace
} // namespace vlmk
