#pragma once
// Preset files for the library's tests, written the way the state writes a
// preset: root "Sarn_Plugin" with the quick metadata properties and the
// metadata part below "PARTS".
#include "presets/preset_info.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vlmk::test {

struct PresetSpec
{
    juce::String author = "someone";
    juce::String notes;
    juce::StringArray tags;
    bool quick_properties = true;   // the three root properties
    bool metadata_part = true;
};

inline juce::ValueTree make_preset_tree (const PresetSpec& spec)
{
    juce::ValueTree root ("Sarn_Plugin");
    root.setProperty ("OTHER", 1.5, nullptr);
    if (spec.quick_properties)
    {
        juce::Array<juce::var> tags;
        for (const auto& t : spec.tags)
            tags.add (t);
        root.setProperty ("Q_TAGS", tags, nullptr);
        root.setProperty ("BETWEEN", "x", nullptr);
        root.setProperty ("Q_NOTES", spec.notes, nullptr);
        root.setProperty ("Q_AUTHOR", spec.author, nullptr);
    }
    juce::ValueTree parts ("PARTS");
    if (spec.metadata_part)
    {
        juce::ValueTree meta ("SARN_SPECIFIC_STATE");
        juce::Array<juce::var> tags;
        for (const auto& t : spec.tags)
            tags.add (t);
        meta.setProperty ("TAG_LIST", tags, nullptr);
        meta.setProperty ("AUTHOR_NAME", spec.author, nullptr);
        meta.setProperty ("PRESET_INFO", spec.notes, nullptr);
        parts.appendChild (meta, nullptr);
    }
    root.appendChild (parts, nullptr);
    return root;
}

inline juce::File write_preset (const juce::File& file, const PresetSpec& spec = {})
{
    file.getParentDirectory().createDirectory();
    save_tree_file (make_preset_tree (spec), file);
    return file;
}

} // namespace vlmk::test
