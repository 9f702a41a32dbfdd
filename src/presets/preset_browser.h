#pragma once
// PresetBrowser: the model behind the preset browser. It owns the index of
// every preset on disk and turns it into the list the panel shows: the filter
// of each column in column order, then the text search, then the collection
// filter, then the sort. Every change made through it, and every change of
// the index, ends in one rebuild and one list_changed.
//
//     auto browser = std::make_shared<PresetBrowser> (favourites, group, &stop);
//     browser->add_filter (make_pack_filter ("PACK"));
//     browser->set_column_filter (0, "PACK");
//     browser->select_only (0, "USER");
//
// Column operations on a column that shows no filter, or past the last
// column, do nothing. Message thread.

#include "core/linkable.h"
#include "core/signal.h"
#include "presets/all_presets.h"
#include "presets/preset_filter.h"
#include "presets/preset_search.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace vlmk {

struct PresetCollection;
class PresetCollectionGroup;

class PresetBrowser : public Receiver
{
public:
    static constexpr int num_columns = 4;

    // With an index of its own, complete when this returns.
    PresetBrowser (std::shared_ptr<PresetCollection> favourites, std::shared_ptr<PresetCollectionGroup> collections,
                   const std::atomic<bool>* stop_flag,
                   int poll_interval_ms = FolderObserver::default_poll_interval_ms);
    // On a shared index (AllPresets::get_shared): the list follows it, with
    // one list_changed when its build is in.
    PresetBrowser (std::shared_ptr<PresetCollection> favourites, std::shared_ptr<PresetCollectionGroup> collections,
                   std::shared_ptr<AllPresets> shared_index);
    ~PresetBrowser() override;

    void update_list();
    const juce::Array<PresetInfo>& get_list() const noexcept { return collection_filter.result; }

    void set_search_text (const juce::String& text);
    void toggle_first_collection();

    // Unless a filter of that name exists; no rebuild.
    void add_filter (std::shared_ptr<PresetFilter> filter);
    int find_filter (const juce::String& name) const;
    juce::StringArray get_unused_filter_names() const;
    // Nothing when the filter (or -1 for an unknown name) stands in a column.
    void set_column_filter (int column, const juce::String& name);
    void clear_column (int column);
    void select_only (int column, const juce::String& value);
    void toggle_value (int column, const juce::String& value);
    void select_none (int column);
    void select_all (int column);
    std::shared_ptr<PresetFilter> get_column_filter (int column) const;
    bool is_column_empty (int column) const;

    void reveal_file (const juce::File& file, bool with_sub_folder, bool clear_first);
    juce::String browse_directory (const juce::File& dir);

    juce::String get_first_file() const;
    juce::String get_last_file() const;
    juce::String get_next_file (const juce::File& file) const;
    juce::String get_previous_file (const juce::File& file) const;

    const juce::Array<std::shared_ptr<PresetFilter>>& get_filters() const noexcept { return filters; }
    std::shared_ptr<PresetFilter> find_filter_by_name (const juce::String& name) const;
    std::shared_ptr<PresetCollection> get_favourites() const { return sort_order.favourites; }
    AllPresets& get_index() noexcept { return *index; }

    PresetSearch search;
    PresetSortOrder sort_order;
    PresetCollectionFilter collection_filter;
    Signal<> list_changed;

private:
    // The column's filter, or null for an empty column or one past the end.
    PresetFilter* filter_of_column (int column) const;

    std::shared_ptr<AllPresets> index;
    juce::Array<std::shared_ptr<PresetFilter>> filters;
    juce::Array<int> columns;
};

} // namespace vlmk
