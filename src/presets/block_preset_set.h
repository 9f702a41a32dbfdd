#pragma once
// Block presets on disk: the stored form of a BlockPreset (a JSON array
// [11278379, name, parameters, properties]) and BlockPresetSet, the user and
// factory presets of one block type read from its ".bps" files
// ([38123123, type id, name, preset, name, preset, ...]).
//
//     BlockPresetSet set (block.type_id);
//     set.save_from_block (block, set.make_unique_name (block));
//     set.load_user_preset (block, "WIDE");
//
// A set only ever names files after a type id of the block catalogue: for
// any other id it reads and writes nothing. Where both data roots are one
// folder, the one file is the user's: no factory presets are read from it.
// The files are outside input:
// regular files within a size cap. Factory files are never written. Message
// thread.

#include "blocks/block_preset.h"

#include <juce_core/juce_core.h>

namespace vlmk {

class VoiceBlock;

juce::var block_preset_to_var (const BlockPreset& preset);
// Invalid (empty name) unless the value is a well-formed stored preset.
BlockPreset block_preset_from_var (const juce::var& value);
// Same parameters and properties, in any order; names are not compared.
bool same_values (const BlockPreset& a, const BlockPreset& b);

// Names of the entries that convert to a valid preset, in order.
juce::StringArray list_block_preset_names (const juce::NamedValueSet& set);
// Position among the valid entries of the first with the same values; -1.
int index_of (const juce::NamedValueSet& set, const BlockPreset& preset);

struct BlockPresetSet
{
    static constexpr int magic_number = 38123123;
    static constexpr juce::int64 max_file_bytes = 4 * 1024 * 1024;

    explicit BlockPresetSet (const juce::String& type_id);

    void reload();
    // Replaces the target only when the file reads whole.
    void read_file (const juce::File& file, juce::NamedValueSet& target) const;
    // False when nothing was written (the old file stays).
    bool save_user_file() const;
    // Stores (or replaces) the user preset of that name and saves the user
    // file; false when the preset is invalid or the file was not written.
    bool add_user_preset (const BlockPreset& preset);
    bool has_user_preset (const juce::String& name) const;
    void save_from_block (const VoiceBlock& block, const juce::String& name);
    void load_factory_preset (VoiceBlock& block, const juce::String& name) const;
    void load_user_preset (VoiceBlock& block, const juce::String& name) const;
    juce::StringArray get_factory_names() const { return list_block_preset_names (factory_presets); }
    juce::StringArray get_user_names() const { return list_block_preset_names (user_presets); }
    int index_of_factory (const BlockPreset& preset) const { return index_of (factory_presets, preset); }
    int index_of_user (const BlockPreset& preset) const { return index_of (user_presets, preset); }
    // The block's upper-case name, else with " 2", " 3" ... appended.
    juce::String make_unique_name (const VoiceBlock& block) const;

    // Empty unless the type id is one of the catalogue's.
    juce::File user_file() const;
    juce::File factory_file() const;

    juce::String block_type_id;
    juce::NamedValueSet user_presets;
    juce::NamedValueSet factory_presets;
    int magic = magic_number;
};

} // namespace vlmk
