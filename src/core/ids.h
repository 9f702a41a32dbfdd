#pragma once
// The type and property names of the state tree, shared by every file that
// reads or writes it, plus the two helpers for the stable tree id.
//
// The constants are built when the module loads and never change. Because
// identifiers with equal strings are equal, a constant of the same string
// defined elsewhere names the same thing.

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace vlmk {

extern const juce::Identifier INVALID;
extern const juce::Identifier PARTS;
extern const juce::Identifier DEFAULT_STATE;
extern const juce::Identifier DYN_PARAM;
extern const juce::Identifier PARAM;
extern const juce::Identifier id;
extern const juce::Identifier value;
extern const juce::Identifier object_id;
extern const juce::Identifier dirty;
extern const juce::Identifier PATCH_NAME;
extern const juce::Identifier PATCH_FILENAME;
extern const juce::Identifier type_id;
extern const juce::Identifier fx_rack;
extern const juce::Identifier CHORUS;
extern const juce::Identifier CLOUDS;
extern const juce::Identifier REVERB;
extern const juce::Identifier PHASER;
extern const juce::Identifier DELAY;
extern const juce::Identifier SHIMMER;
extern const juce::Identifier CHANNEL_EQ;   // "CHANNEL EQ"
extern const juce::Identifier POLY_CAP;
extern const juce::Identifier MOD_SRC_INDEX;
extern const juce::Identifier mod_strip;
extern const juce::Identifier RANDOM;
extern const juce::Identifier LFO;
extern const juce::Identifier CFO;
extern const juce::Identifier MSEG;
extern const juce::Identifier SNAP;
extern const juce::Identifier VSNAP;
extern const juce::Identifier STEPS;
extern const juce::Identifier MAIN_ADSR;
extern const juce::Identifier ADSR;
extern const juce::Identifier KEYTRACK;
extern const juce::Identifier PRESSURE;
extern const juce::Identifier SLIDE;
extern const juce::Identifier STRIKE;
extern const juce::Identifier LIFT;
extern const juce::Identifier CC;
extern const juce::Identifier GLIDE;
extern const juce::Identifier PB_WHEEL;     // "PB WHEEL"
extern const juce::Identifier EXP;
extern const juce::Identifier MIDI;
extern const juce::Identifier CC_NUM;
extern const juce::Identifier MIDI_SRC;
extern const juce::Identifier MAC;
extern const juce::Identifier MATH;
extern const juce::Identifier BEEF_CURVE;
extern const juce::Identifier CURVE_TARGET;
extern const juce::Identifier MODS;
extern const juce::Identifier MOD;
extern const juce::Identifier mod_src_uuid;
extern const juce::Identifier mod_dest_uuid;

// The tree's "object_id" as text; empty when the property is absent.
juce::String get_object_id (const juce::ValueTree& tree);

// A new tree of the given type whose "object_id" holds a fresh random UUID.
juce::ValueTree make_tree_with_object_id (const juce::Identifier& type);

} // namespace vlmk
