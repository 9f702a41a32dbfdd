#pragma once
// PresetBrowser: the preset browser's model as far as an instance builds it
// at start-up: its filters (a name, the selected values, and how a preset's
// values are found) and the four columns that show filters. Listing and
// searching presets come with the preset library.
//
//     auto browser = std::make_shared<PresetBrowser> (favourites, group, &stop);
//     browser->add_filter (make_tag_category_filter (tags.categories[0]));
//     browser->set_column_filter (0, browser->get_unused_filter_names()[0]);
//
// Message thread.

#include "presets/tag_groups.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace vlmk {

struct PresetCollection;
class PresetCollectionGroup;

struct PresetFilter
{
    juce::String name;
    juce::StringArray selected;
    // A preset file's values for this filter.
    std::function<juce::StringArray (const juce::File&)> values_of;

    void select (const juce::String& value) { selected.addIfNotAlreadyThere (value); }
};

std::shared_ptr<PresetFilter> make_preset_filter();
// Named after the category; a preset's values are its tags in the category.
std::shared_ptr<PresetFilter> make_tag_category_filter (const TagGroup& category);

class PresetBrowser
{
public:
    static constexpr int num_columns = 4;

    PresetBrowser (std::shared_ptr<PresetCollection> favourites, std::shared_ptr<PresetCollectionGroup> collections,
                   const std::atomic<bool>* stop_flag);

    // Unless a filter of that name exists.
    void add_filter (std::shared_ptr<PresetFilter> filter);
    std::shared_ptr<PresetFilter> find_filter (const juce::String& name) const;
    // Filters no column shows, in filter order.
    juce::StringArray get_unused_filter_names() const;
    // Unless another column shows it already; then update_list.
    void set_column_filter (int column, const juce::String& name);
    juce::String get_column_filter (int column) const;
    void update_list();

    const juce::Array<std::shared_ptr<PresetFilter>>& get_filters() const noexcept { return filters; }
    std::shared_ptr<PresetCollection> get_favourites() const { return favourites; }

private:
    std::shared_ptr<PresetCollection> favourites;
    std::shared_ptr<PresetCollectionGroup> collections;
    const std::atomic<bool>* stop_flag;
    juce::Array<std::shared_ptr<PresetFilter>> filters;
    std::array<juce::String, num_columns> columns;
};

} // namespace vlmk
