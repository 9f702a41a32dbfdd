#pragma once
// The last three stages of the browser's list: the text search, the
// collection filter and the sort order.
//
//     search.set_text ("pad");  search.apply (list);         // search.result
//     collections.selected = { 0, 2 };  collections.apply (search.result);
//     sort_order.sort (collections.result);
//
// The sort's comparison is a strict weak order: names compare naturally
// (ignoring case, runs of digits by value), and records equal under every
// key in use are ordered by their exact texts and then their files, so the
// result does not depend on the input order. Collection files are read once
// per apply or sort, not per preset or comparison. Message thread.

#include "presets/preset_info.h"

#include <memory>

namespace vlmk {

struct PresetCollection;
class PresetCollectionGroup;

struct PresetSearch
{
    void apply (const juce::Array<PresetInfo>& input);
    void set_text (const juce::String& new_text) { text = new_text.trim(); }
    bool is_active() const { return by_name || by_notes || by_author || by_tags; }
    void clear_switches() { by_name = by_notes = by_author = by_tags = false; }

    juce::Array<PresetInfo> result;
    bool by_name = true;
    bool by_notes = false;
    bool by_author = false;
    bool by_tags = false;
    juce::String text;
};

struct PresetCollectionFilter
{
    explicit PresetCollectionFilter (std::shared_ptr<PresetCollectionGroup> collections);

    void apply (const juce::Array<PresetInfo>& input);
    bool has_selection() const { return ! selected.isEmpty(); }
    bool is_first_selected() const { return selected.contains (0); }
    void toggle_first();
    void clear_selection() { selected.clear(); }

    juce::Array<PresetInfo> result;
    juce::Array<int> selected;
    std::shared_ptr<PresetCollectionGroup> group;
};

struct PresetSortOrder
{
    explicit PresetSortOrder (std::shared_ptr<PresetCollection> favourites);

    void clear() { by_favourite = by_pack = by_subfolder = by_author = by_name = false; }
    bool any() const { return by_favourite || by_pack || by_subfolder || by_author || by_name; }
    // The order of two records; membership as the caller read it.
    bool less (const PresetInfo& a, bool a_favourite, const PresetInfo& b, bool b_favourite) const;
    // Reads the favourites once, then sorts; nothing when no key is on.
    void sort (juce::Array<PresetInfo>& list) const;

    bool by_favourite = false;
    bool by_pack = false;
    bool by_subfolder = true;
    bool by_author = false;
    bool by_name = true;
    std::shared_ptr<PresetCollection> favourites;
};

// Natural order ignoring case: digit runs by value, then the other
// characters by lower-case code; a digit run sorts where "0" does. Negative,
// zero or positive; a total preorder.
int compare_natural (const juce::String& a, const juce::String& b);

} // namespace vlmk
