/*
 * Pins the text behind the state identifiers and the ids given to new trees. The first test
 * compares a table of constants with literal strings and looks for duplicates, the second shows
 * that identifiers made separately from equal text are interchangeable, and the last examines
 * generated object ids and how they are read back.
 */
#include <gtest/gtest.h>

#include "core/ids.h"

namespace vlmk {
namespace {

TEST (StateIds, EveryIdentifierHasItsStringInHeaderOrder)
{
    struct Case { const juce::Identifier* constant; const char* text; };
    // Constant and text are the same except for CHANNEL_EQ and PB_WHEEL, whose texts contain a
    // blank. Trees are matched by the text, so it cannot change without losing the match with
    // existing data.
    const Case cases[] = {
        { &INVALID, "INVALID" }, { &PARTS, "PARTS" }, { &DEFAULT_STATE, "DEFAULT_STATE" },
        { &DYN_PARAM, "DYN_PARAM" }, { &PARAM, "PARAM" }, { &id, "id" }, { &value, "value" },
        { &object_id, "object_id" }, { &dirty, "dirty" }, { &PATCH_NAME, "PATCH_NAME" },
        { &PATCH_FILENAME, "PATCH_FILENAME" }, { &type_id, "type_id" }, { &fx_rack, "fx_rack" },
        { &CHORUS, "CHORUS" }, { &CLOUDS, "CLOUDS" }, { &REVERB, "REVERB" }, { &PHASER, "PHASER" },
        { &DELAY, "DELAY" }, { &SHIMMER, "SHIMMER" }, { &CHANNEL_EQ, "CHANNEL EQ" },
        { &POLY_CAP, "POLY_CAP" }, { &MOD_SRC_INDEX, "MOD_SRC_INDEX" }, { &mod_strip, "mod_strip" },
        { &RANDOM, "RANDOM" }, { &LFO, "LFO" }, { &CFO, "CFO" }, { &MSEG, "MSEG" }, { &SNAP, "SNAP" },
        { &VSNAP, "VSNAP" }, { &STEPS, "STEPS" }, { &MAIN_ADSR, "MAIN_ADSR" }, { &ADSR, "ADSR" },
        { &KEYTRACK, "KEYTRACK" }, { &PRESSURE, "PRESSURE" }, { &SLIDE, "SLIDE" },
        { &STRIKE, "STRIKE" }, { &LIFT, "LIFT" }, { &CC, "CC" }, { &GLIDE, "GLIDE" },
        { &PB_WHEEL, "PB WHEEL" }, { &EXP, "EXP" }, { &MIDI, "MIDI" }, { &CC_NUM, "CC_NUM" },
        { &MIDI_SRC, "MIDI_SRC" }, { &MAC, "MAC" }, { &MATH, "MATH" }, { &BEEF_CURVE, "BEEF_CURVE" },
        { &CURVE_TARGET, "CURVE_TARGET" }, { &MODS, "MODS" }, { &MOD, "MOD" },
        { &mod_src_uuid, "mod_src_uuid" }, { &mod_dest_uuid, "mod_dest_uuid" },
    };

    // The fixed count catches a row dropped from the table, which the loop could not notice.
    ASSERT_EQ (std::size (cases), 52u);
    juce::StringArray seen;
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.constant->toString(), juce::String (c.text));
        EXPECT_FALSE (seen.contains (c.text)) << c.text;
        seen.add (c.text);
    }
}

TEST (StateIds, EqualStringsAreOneIdentifier)
{
    // A second definition elsewhere ("KEYTRACK" and "CC_NUM" have one) names the same thing.
    const juce::Identifier keytrack_elsewhere ("KEYTRACK");
    const juce::Identifier channel_eq_elsewhere ("CHANNEL EQ");
    EXPECT_EQ (keytrack_elsewhere, KEYTRACK);
    EXPECT_EQ (channel_eq_elsewhere, CHANNEL_EQ);

    juce::ValueTree tree ("KEYTRACK");
    EXPECT_TRUE (tree.hasType (KEYTRACK));
    // Type names are case-sensitive.
    EXPECT_FALSE (tree.hasType (juce::Identifier ("keytrack")));
}

TEST (StateIds, ObjectIdOfTrees)
{
    auto a = make_tree_with_object_id (CFO);
    auto b = make_tree_with_object_id (CFO);
    EXPECT_TRUE (a.hasType (CFO));
    EXPECT_EQ (a.getNumProperties(), 1);
    EXPECT_EQ (a.getNumChildren(), 0);

    const auto text = get_object_id (a);
    EXPECT_EQ (text.length(), 32);
    EXPECT_TRUE (text.containsOnly ("0123456789abcdef")) << text;
    EXPECT_EQ (text[12], '4');   // version-4 UUID
    // The digit at index 16 holds the UUID variant, whose top two bits are 1 and 0, leaving only
    // 8, 9, a or b.
    EXPECT_TRUE (juce::String ("89ab").containsChar (text[16])) << text;
    EXPECT_NE (text, get_object_id (b));

    // A tree without the property and an invalid tree both give empty text, while a numeric id is
    // returned as text.
    EXPECT_EQ (get_object_id (juce::ValueTree ("X")), juce::String());
    EXPECT_EQ (get_object_id (juce::ValueTree()), juce::String());
    EXPECT_EQ (get_object_id (juce::ValueTree ("X").setProperty (object_id, 17, nullptr)), "17");
}

} // namespace
} // namespace vlmk
