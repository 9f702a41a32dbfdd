#include "presets/preset_browser.h"

#include "presets/preset_collection.h"

namespace vlmk {

std::shared_ptr<PresetFilter> make_preset_filter()
{
    return std::make_shared<PresetFilter>();
}

std::shared_ptr<PresetFilter> make_tag_category_filter (const TagGroup& category)
{
    auto filter = make_preset_filter();
    filter->name = category.name;
    return filter;
}

PresetBrowser::PresetBrowser (std::shared_ptr<PresetCollection> favs, std::shared_ptr<PresetCollectionGroup> group,
                              const std::atomic<bool>* stop)
    : favourites (std::move (favs)), collections (std::move (group)), stop_flag (stop)
{
}

void PresetBrowser::add_filter (std::shared_ptr<PresetFilter> filter)
{
    if (filter != nullptr && find_filter (filter->name) == nullptr)
        filters.add (std::move (filter));
}

std::shared_ptr<PresetFilter> PresetBrowser::find_filter (const juce::String& name) const
{
    for (const auto& f : filters)
        if (f->name == name)
            return f;
    return nullptr;
}

juce::StringArray PresetBrowser::get_unused_filter_names() const
{
    juce::StringArray names;
    for (const auto& f : filters)
        if (std::find (columns.begin(), columns.end(), f->name) == columns.end())
            names.add (f->name);
    return names;
}

void PresetBrowser::set_column_filter (int column, const juce::String& name)
{
    if (! juce::isPositiveAndBelow (column, num_columns))
        return;
    if (std::find (columns.begin(), columns.end(), name) != columns.end())
        return;
    columns[(size_t) column] = name;
    update_list();
}

juce::String PresetBrowser::get_column_filter (int column) const
{
    return juce::isPositiveAndBelow (column, num_columns) ? columns[(size_t) column] : juce::String();
}

void PresetBrowser::update_list() {}

} // namespace vlmk
