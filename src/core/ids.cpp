/*
 * Defines the names used as types and property keys of the state tree, and gives new trees a
 * random identity that can be read back as text. The definitions rely on the header's extern
 * declarations: a const object at namespace scope is otherwise private to its own source file, and
 * other files using it would fail to link.
 */
#include "core/ids.h"

namespace vlmk {

const juce::Identifier INVALID ("INVALID");
const juce::Identifier PARTS ("PARTS");
const juce::Identifier DEFAULT_STATE ("DEFAULT_STATE");
const juce::Identifier DYN_PARAM ("DYN_PARAM");
const juce::Identifier PARAM ("PARAM");
const juce::Identifier id ("id");
const juce::Identifier value ("value");
const juce::Identifier object_id ("object_id");
const juce::Identifier dirty ("dirty");
const juce::Identifier PATCH_NAME ("PATCH_NAME");
const juce::Identifier PATCH_FILENAME ("PATCH_FILENAME");
const juce::Identifier type_id ("type_id");
const juce::Identifier fx_rack ("fx_rack");
const juce::Identifier CHORUS ("CHORUS");
const juce::Identifier CLOUDS ("CLOUDS");
const juce::Identifier REVERB ("REVERB");
const juce::Identifier PHASER ("PHASER");
const juce::Identifier DELAY ("DELAY");
const juce::Identifier SHIMMER ("SHIMMER");
// Identifiers compare by their text, not by the constant's name, so a tree typed CHANNEL_EQ with
// an underscore would not match this one.
const juce::Identifier CHANNEL_EQ ("CHANNEL EQ");
const juce::Identifier POLY_CAP ("POLY_CAP");
const juce::Identifier MOD_SRC_INDEX ("MOD_SRC_INDEX");
const juce::Identifier mod_strip ("mod_strip");
const juce::Identifier RANDOM ("RANDOM");
const juce::Identifier LFO ("LFO");
const juce::Identifier CFO ("CFO");
const juce::Identifier MSEG ("MSEG");
const juce::Identifier SNAP ("SNAP");
const juce::Identifier VSNAP ("VSNAP");
const juce::Identifier STEPS ("STEPS");
const juce::Identifier MAIN_ADSR ("MAIN_ADSR");
const juce::Identifier ADSR ("ADSR");
const juce::Identifier KEYTRACK ("KEYTRACK");
const juce::Identifier PRESSURE ("PRESSURE");
const juce::Identifier SLIDE ("SLIDE");
const juce::Identifier STRIKE ("STRIKE");
const juce::Identifier LIFT ("LIFT");
const juce::Identifier CC ("CC");
const juce::Identifier GLIDE ("GLIDE");
const juce::Identifier PB_WHEEL ("PB WHEEL");
const juce::Identifier EXP ("EXP");
const juce::Identifier MIDI ("MIDI");
const juce::Identifier CC_NUM ("CC_NUM");
const juce::Identifier MIDI_SRC ("MIDI_SRC");
const juce::Identifier MAC ("MAC");
const juce::Identifier MATH ("MATH");
const juce::Identifier BEEF_CURVE ("BEEF_CURVE");
const juce::Identifier CURVE_TARGET ("CURVE_TARGET");
const juce::Identifier MODS ("MODS");
const juce::Identifier MOD ("MOD");
const juce::Identifier mod_src_uuid ("mod_src_uuid");
const juce::Identifier mod_dest_uuid ("mod_dest_uuid");

juce::String get_object_id (const juce::ValueTree& tree)
{
    // A missing property reads as a void var, whose text is empty; an invalid tree gives the same
    // result.
    return tree.getProperty (object_id).toString();
}

juce::ValueTree make_tree_with_object_id (const juce::Identifier& type)
{
    juce::ValueTree tree (type);
    // With nullptr as the undo manager, setting the id is not an undoable step. createCopy
    // duplicates properties too, so a copied tree carries the same id until a new one is set.
    tree.setProperty (object_id, juce::Uuid().toString(), nullptr);
    return tree;
}

} // namespace vlmk
