#pragma once
// PresetInfo: the shared, immutable record of one listed preset (name,
// author, pack, sub-folder, notes, file, key, tags), read from a preset file
// by read_preset_info. The reader first decodes only the root's properties
// "Q_TAGS", "Q_NOTES" and "Q_AUTHOR" and loads the whole tree only when one
// of them is missing.
//
//     auto info = read_preset_info (file);
//     if (info.info->name.isNotEmpty()) list.add (info);
//
// Also the small file services of the library: tree files and the array form
// of a set of named values.
// Preset files are outside input: only regular files (no links) within the
// state's size cap are read, through the bounded tree reader. Message thread
// or any one thread at a time; nothing here keeps state.

#include "core/file_utils.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>
#include <memory>

namespace vlmk {

struct PresetInfo
{
    struct Info
    {
        Info (juce::String name, juce::File file, juce::String pack, juce::String subfolder, juce::String author,
              juce::String notes, juce::StringArray tags);

        const juce::String name;
        const juce::String author;
        const juce::String pack;
        const juce::String subfolder;
        const juce::String notes;
        const juce::File file;
        const juce::String key;
        const juce::StringArray tags;
    };

    static PresetInfo make (juce::String name, juce::File file, juce::String pack, juce::String subfolder,
                            juce::String author, juce::String notes, juce::StringArray tags);
    static PresetInfo make_empty();
    // "PACK - SUBFOLDER:   NAME.ext (by AUTHOR)"
    static juce::String get_description (const PresetInfo& preset);

    bool is_empty() const { return info == nullptr || info->name.isEmpty(); }

    std::shared_ptr<const Info> info;
};

// The empty record unless the file is a readable preset.
PresetInfo read_preset_info (const juce::File& file);

// The keyed root properties, all of them, or an empty map.
std::map<juce::String, juce::var> read_tree_root_properties (const juce::File& file, const juce::StringArray& keys);

int find_index_by_file (const juce::Array<PresetInfo>& list, const juce::File& file);

// Writes through a temporary sibling; false (old file kept) when a write fails.
bool save_tree_file (juce::ValueTree tree, const juce::File& file);
juce::ValueTree load_tree_file (const juce::File& file, const juce::Identifier& type, bool& ok, juce::String& error);

juce::var named_value_set_to_var (const juce::NamedValueSet& set);
juce::NamedValueSet named_value_set_from_var (const juce::var& value, bool& ok);

void log_file_error (const juce::String& text, const juce::String& path_or_detail);

} // namespace vlmk
