#pragma once
// PresetFilter: one filter a browser column can show. It reads values off
// each preset (its pack, sub-folder, author or its tags of one category),
// offers the values met among the presets that reach it and lets through the
// presets with at least one selected value; a selection that matches nothing
// restricts nothing.
//
//     auto pack = make_pack_filter ("PACK");
//     pack->select_only ("USER");
//     pack->apply (all_presets);          // pack->result, pack->offered
//
// Values compare exactly. Message thread.

#include "presets/preset_info.h"
#include "presets/tag_groups.h"

#include <functional>
#include <memory>

namespace vlmk {

struct PresetFilter
{
    void apply (const juce::Array<PresetInfo>& input);

    void select_only (const juce::String& value);
    void toggle (const juce::String& value);
    void clear_selection();
    void select_all();
    // True when the value was not selected before.
    bool add_selected (const juce::String& value);

    juce::String name;
    juce::StringArray offered;
    juce::StringArray selected;
    juce::Array<PresetInfo> result;
    std::function<juce::StringArray (const PresetInfo&)> get_values;
    std::function<juce::StringArray (const juce::StringArray&)> post_process;
};

std::shared_ptr<PresetFilter> make_preset_filter();
std::shared_ptr<PresetFilter> make_pack_filter (const juce::String& name);
std::shared_ptr<PresetFilter> make_subdir_filter (const juce::String& name);
std::shared_ptr<PresetFilter> make_author_filter (const juce::String& name);
// Named after the category; values are the category's words among the tags.
std::shared_ptr<PresetFilter> make_tag_category_filter (const TagGroup& category);

// Names beginning with "VERSION" first (in input order), then "<NO SUBDIRS>",
// then the rest ignoring case.
juce::StringArray sort_subdir_values (const juce::StringArray& values);

} // namespace vlmk
