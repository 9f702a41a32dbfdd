/*
 * Each filter turns a list of presets into the values to offer and the presets that pass. The
 * factories supply only the callbacks: get_values reads a preset's values and post_process, where
 * set, reorders the offered ones. The selection calls change nothing but selected, so offered and
 * result keep their old content until apply runs again.
 */
#include "presets/preset_filter.h"

#include "presets/preset_roots.h"

namespace vlmk {

void PresetFilter::apply (const juce::Array<PresetInfo>& input)
{
    offered.clearQuick();
    juce::Array<PresetInfo> matches;
    for (const auto& preset : input)
    {
        const auto values = get_values ? get_values (preset) : juce::StringArray();
        bool added = false;
        bool matched = false;
        for (const auto& v : values)
        {
            // A preset can carry several values, so the loop goes on after a match to collect them
            // all.
            if (! offered.contains (v))
            {
                offered.add (v);
                added = true;
            }
            matched = matched || selected.contains (v);
        }
        // Runs again after each preset that brought a new value, on a list it has already ordered,
        // so it must be stable when repeated.
        if (added && post_process)
            offered = post_process (offered);
        if (matched)
            matches.add (preset);
    }
    // An empty selection, or one that no preset here meets, passes the whole input. Otherwise
    // presets without any value drop out.
    result = matches.isEmpty() ? input : std::move (matches);
}

void PresetFilter::select_only (const juce::String& value)
{
    selected = juce::StringArray (value);
}

void PresetFilter::toggle (const juce::String& value)
{
    if (selected.contains (value))
        selected.removeString (value);
    else
        selected.add (value);
}

void PresetFilter::clear_selection()
{
    selected.clear();
}

void PresetFilter::select_all()
{
    // Extends the selection: values chosen earlier stay selected even when they are not offered
    // now.
    for (const auto& v : offered)
        add_selected (v);
}

bool PresetFilter::add_selected (const juce::String& value)
{
    if (selected.contains (value))
        return false;
    selected.add (value);
    return true;
}

std::shared_ptr<PresetFilter> make_preset_filter()
{
    return std::make_shared<PresetFilter>();
}

namespace {

std::shared_ptr<PresetFilter> make_field_filter (const juce::String& name,
                                                 const juce::String PresetInfo::Info::*field)
{
    auto filter = make_preset_filter();
    filter->name = name;
    filter->get_values = [field] (const PresetInfo& p)
    {
        // A record without info yields no values, so it offers nothing and cannot match.
        return p.info == nullptr ? juce::StringArray() : juce::StringArray ((*p.info).*field);
    };
    return filter;
}

} // namespace

std::shared_ptr<PresetFilter> make_pack_filter (const juce::String& name)
{
    return make_field_filter (name, &PresetInfo::Info::pack);
}

std::shared_ptr<PresetFilter> make_subdir_filter (const juce::String& name)
{
    auto filter = make_field_filter (name, &PresetInfo::Info::subfolder);
    filter->post_process = sort_subdir_values;
    return filter;
}

std::shared_ptr<PresetFilter> make_author_filter (const juce::String& name)
{
    return make_field_filter (name, &PresetInfo::Info::author);
}

std::shared_ptr<PresetFilter> make_tag_category_filter (const TagGroup& category)
{
    auto filter = make_preset_filter();
    filter->name = category.name;
    // The callbacks hold their own copy of the words, so the filter may outlive the category.
    const auto words = category.words;
    filter->get_values = [words] (const PresetInfo& p)
    {
        juce::StringArray found;
        if (p.info != nullptr)
            for (const auto& w : words)
                if (p.info->tags.contains (w))
                    found.add (w);
        return found;
    };
    filter->post_process = [words] (const juce::StringArray& offered)
    {
        // Puts the offered words in the category's order, whatever order the presets brought them
        // in.
        juce::StringArray ordered;
        for (const auto& w : words)
            if (offered.contains (w))
                ordered.add (w);
        return ordered;
    };
    return filter;
}

// ZOO, VERSION 2, ambient, VERSION 1 becomes VERSION 2, VERSION 1, ambient, ZOO. The prefix test
// is case-sensitive, which fits the upper-case sub-folders from read_preset_info.
juce::StringArray sort_subdir_values (const juce::StringArray& values)
{
    // Names beginning with "VERSION" keep their input order at the front, so
    // repeated passes give the same list.
    juce::StringArray versions, others;
    bool has_no_subdirs = false;
    for (const auto& v : values)
    {
        if (v.startsWith ("VERSION"))
            versions.addIfNotAlreadyThere (v);
        else if (v == get_no_subdirs_label())
            has_no_subdirs = true;
        else
            others.add (v);
    }
    others.sort (true);
    juce::StringArray result (versions);
    if (has_no_subdirs)
        result.add (get_no_subdirs_label());
    result.addArray (others);
    return result;
}

} // namespace vlmk
