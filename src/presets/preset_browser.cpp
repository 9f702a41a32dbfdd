/*
 * Rebuilds the visible list by handing a pointer from stage to stage: each column's filter reads
 * the previous result and leaves its own, and the last stage sorts the collection filter's result
 * in place, which is what get_list returns. The columns hold positions in the filters array, with
 * -1 for an empty column; filters are appended and not removed, so these positions stay valid.
 * Setters change one stage and then call update_list, so code that changes the public search or
 * sort members directly must call it too. The navigation methods read the finished list and change
 * nothing.
 */
#include "presets/preset_browser.h"

#include "core/text_case.h"
#include "presets/preset_collection.h"
#include "presets/preset_roots.h"

namespace vlmk {

PresetBrowser::PresetBrowser (std::shared_ptr<PresetCollection> favs, std::shared_ptr<PresetCollectionGroup> group,
                              const std::atomic<bool>* stop, int poll_interval_ms)
    : PresetBrowser (std::move (favs), std::move (group), std::make_shared<AllPresets> (stop, poll_interval_ms))
{
}

PresetBrowser::PresetBrowser (std::shared_ptr<PresetCollection> favs, std::shared_ptr<PresetCollectionGroup> group,
                              std::shared_ptr<AllPresets> shared_index)
    : sort_order (std::move (favs)), collection_filter (std::move (group)), index (std::move (shared_index))
{
    jassert (index != nullptr);
    // The connection is made before the first rebuild, so a change of a shared index after this
    // point leads to another rebuild.
    index->_on_changed.connect (this, [this] { update_list(); });
    update_list();
    // Gives the browser four empty columns. The rebuild above ran without columns, which yields
    // the same list, since empty ones are skipped.
    for (int i = 0; i < num_columns; ++i)
        columns.insert (0, -1);
}

PresetBrowser::~PresetBrowser()
{
    // The index may be shared and live longer than this browser, and its signal holds a callback
    // that captures this.
    disconnect_all();
}

void PresetBrowser::update_list()
{
    const juce::Array<PresetInfo>* current = &index->get_presets();
    for (int entry : columns)
    {
        if (entry < 0 || entry >= filters.size())
            continue;
        auto& filter = *filters.getReference (entry);
        filter.apply (*current);
        // The pointer refers to the array inside the filter, so no list is copied between stages.
        current = &filter.result;
    }
    search.apply (*current);
    collection_filter.apply (search.result);
    sort_order.sort (collection_filter.result);
    list_changed.emit();
}

void PresetBrowser::set_search_text (const juce::String& text)
{
    search.set_text (text);
    update_list();
}

void PresetBrowser::toggle_first_collection()
{
    collection_filter.toggle_first();
    update_list();
}

void PresetBrowser::add_filter (std::shared_ptr<PresetFilter> filter)
{
    if (filter != nullptr && find_filter (filter->name) < 0)
        filters.add (std::move (filter));
}

int PresetBrowser::find_filter (const juce::String& name) const
{
    for (int i = 0; i < filters.size(); ++i)
        if (filters[i]->name == name)
            return i;
    return -1;
}

std::shared_ptr<PresetFilter> PresetBrowser::find_filter_by_name (const juce::String& name) const
{
    const int i = find_filter (name);
    return i >= 0 ? filters[i] : nullptr;
}

juce::StringArray PresetBrowser::get_unused_filter_names() const
{
    juce::StringArray names;
    for (int i = 0; i < filters.size(); ++i)
        if (! columns.contains (i))
            names.add (filters[i]->name);
    return names;
}

void PresetBrowser::set_column_filter (int column, const juce::String& name)
{
    const int filter = find_filter (name);
    // A filter has one selection and one result, so it may stand in one column at a time. An
    // unknown name gives -1, which is refused in the same way while some column is empty.
    if (column < 0 || columns.contains (filter))
        return;
    // A column index past the end appends a single entry and leaves no gap: with four columns,
    // index 9 becomes column 4.
    if (column >= columns.size())
        columns.add (filter);
    else
        columns.set (column, filter);
    update_list();
}

void PresetBrowser::clear_column (int column)
{
    if (column < 0)
        return;
    if (column >= columns.size())
        columns.add (-1);
    else
        columns.set (column, -1);
    update_list();
}

PresetFilter* PresetBrowser::filter_of_column (int column) const
{
    if (! juce::isPositiveAndBelow (column, columns.size()))
        return nullptr;
    const int entry = columns[column];
    // The range check also covers the -1 of an empty column.
    return juce::isPositiveAndBelow (entry, filters.size()) ? filters[entry].get() : nullptr;
}

void PresetBrowser::select_only (int column, const juce::String& value)
{
    if (auto* f = filter_of_column (column))
    {
        f->select_only (value);
        update_list();
    }
}

void PresetBrowser::toggle_value (int column, const juce::String& value)
{
    if (auto* f = filter_of_column (column))
    {
        f->toggle (value);
        update_list();
    }
}

void PresetBrowser::select_none (int column)
{
    if (auto* f = filter_of_column (column))
    {
        f->clear_selection();
        update_list();
    }
}

void PresetBrowser::select_all (int column)
{
    if (auto* f = filter_of_column (column))
    {
        f->select_all();
        update_list();
    }
}

std::shared_ptr<PresetFilter> PresetBrowser::get_column_filter (int column) const
{
    if (! juce::isPositiveAndBelow (column, columns.size()))
        return nullptr;
    const int entry = columns[column];
    return juce::isPositiveAndBelow (entry, filters.size()) ? filters[entry] : nullptr;
}

bool PresetBrowser::is_column_empty (int column) const
{
    // False for a column past the end as well, whereas get_column_filter returns null both there
    // and for an empty column.
    return juce::isPositiveAndBelow (column, columns.size()) && columns[column] < 0;
}

namespace {

bool contains_ignoring_case (const juce::File& folder, const juce::File& file)
{
    // With the separator added, /p/User does not match /p/User2/x, nor does the folder contain
    // itself.
    const auto dir = folder.getFullPathName() + juce::File::getSeparatorString();
    return file.getFullPathName().startsWithIgnoreCase (dir);
}

} // namespace

void PresetBrowser::reveal_file (const juce::File& file, bool with_sub_folder, bool clear_first)
{
    const PresetRoot* root = nullptr;
    for (const auto& r : get_preset_roots())
    {
        if (contains_ignoring_case (r.folder, file))
        {
            root = &r;
            break;
        }
    }
    auto pack = find_filter_by_name ("PACK");
    // Leaving before the selection is cleared means that a file outside the preset roots changes
    // nothing.
    if (root == nullptr || pack == nullptr)
        return;
    if (clear_first)
        pack->clear_selection();

    auto value = root->name;
    if (root->name == get_packs_root_name())
    {
        // In the packs root the value is the single pack, not the root. A file in the folder Foo
        // selects an offered FOO, as the case is ignored; if no offered name fits, the root's name
        // is kept.
        for (const auto& offered : pack->offered)
        {
            if (contains_ignoring_case (root->folder.getChildFile (offered), file))
            {
                value = offered;
                break;
            }
        }
    }
    pack->add_selected (value);

    if (with_sub_folder)
    {
        // The filters are looked up by name, not by column. A selection made in a filter that
        // stands in no column takes effect when it is given one.
        if (auto sub = find_filter_by_name ("SUBDIR"))
        {
            auto sub_value = upper_case (file.getParentDirectory().getFileName());
            if (sub_value == root->folder.getFileName())
                sub_value = get_no_subdirs_label();
            sub->add_selected (sub_value);
        }
    }
    update_list();
}

juce::String PresetBrowser::browse_directory (const juce::File& dir)
{
    if (! dir.isDirectory())
        return {};
    // The columns are emptied first because set_column_filter would refuse PACK or SUBDIR if it
    // still stood in some other column.
    for (auto& entry : columns)
        entry = -1;
    collection_filter.clear_selection();
    search.clear_switches();
    set_column_filter (0, "PACK");
    set_column_filter (1, "SUBDIR");
    // The parent's name selects the pack and the directory's own name the sub-folder: for
    // /packs/Foo/Bass these are FOO and BASS.
    select_only (0, upper_case (dir.getParentDirectory().getFileName()));
    select_only (1, upper_case (dir.getFileNameWithoutExtension()));
    sort_order.clear();
    sort_order.by_subfolder = true;
    sort_order.by_name = true;
    // The calls above rebuilt the list with the old sort order. Changing sort_order triggers
    // nothing by itself, so this last rebuild is needed before the first file is read.
    update_list();
    return get_first_file();
}

juce::String PresetBrowser::get_first_file() const
{
    const auto& list = get_list();
    return list.isEmpty() ? juce::String() : list.getFirst().info->file.getFullPathName();
}

juce::String PresetBrowser::get_last_file() const
{
    const auto& list = get_list();
    return list.isEmpty() ? juce::String() : list.getLast().info->file.getFullPathName();
}

juce::String PresetBrowser::get_next_file (const juce::File& file) const
{
    const auto& list = get_list();
    if (list.isEmpty())
        return {};
    const int i = find_index_by_file (list, file);
    // After the last entry comes the first: with three entries, index 2 gives (2 + 1) % 3 = 0. A
    // file that is not in the list leads to the first entry.
    return i < 0 ? get_first_file() : list[(i + 1) % list.size()].info->file.getFullPathName();
}

juce::String PresetBrowser::get_previous_file (const juce::File& file) const
{
    const auto& list = get_list();
    if (list.isEmpty())
        return {};
    const int i = find_index_by_file (list, file);
    // Adding the size keeps the left side from going negative, where % would give -1: with three
    // entries, index 0 gives (0 + 3 - 1) % 3 = 2. A file not in the list leads to the last entry.
    return i < 0 ? get_last_file() : list[(i + list.size() - 1) % list.size()].info->file.getFullPathName();
}

} // namespace vlmk
