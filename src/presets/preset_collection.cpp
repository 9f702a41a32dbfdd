#include "presets/preset_collection.h"

#include "core/user_folders.h"
#include "presets/usage_stats.h"

namespace vlmk {

juce::String make_preset_key (const juce::File& preset)
{
    return preset.getFullPathName();
}

PresetCollection::PresetCollection (const juce::String& collection_name)
    : file (get_collections_folder().getChildFile (collection_name + ".txt")), name (collection_name)
{
}

void PresetCollection::load()
{
    keys.clear();
    if (! file.existsAsFile())
        return;
    const auto text = file.loadFileAsString();
    int start = 0;
    for (int i = 0; i < text.length(); ++i)
    {
        if (text[i] == '\r' || text[i] == '\n')
        {
            keys.add (text.substring (start, i));
            if (text[i] == '\r' && i + 1 < text.length() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (text.isNotEmpty())
        keys.add (text.substring (start));
}

bool PresetCollection::save() const
{
    return replace_file_with_text (file, keys.joinIntoString ("\n"));
}

bool PresetCollection::contains (const juce::File& preset)
{
    load();
    if (preset == juce::File())
        return current_member;
    return keys.contains (make_preset_key (preset));
}

void PresetCollection::add (const juce::File& preset, bool save_now)
{
    if (save_now)
        load();
    if (preset == juce::File())
        current_member = true;
    else
        keys.addIfNotAlreadyThere (make_preset_key (preset));
    if (save_now)
        save();
}

void PresetCollection::remove (const juce::File& preset, bool save_now)
{
    if (save_now)
        load();
    if (preset == juce::File())
        current_member = false;
    else
        keys.removeString (make_preset_key (preset));
    if (save_now)
        save();
}

void PresetCollection::set_member (const juce::File& preset, bool member)
{
    if (member)
        add (preset, true);
    else
        remove (preset, true);
}

//==============================================================================
PresetCollectionGroup::PresetCollectionGroup (const std::atomic<bool>* stop)
    : stop_flag (stop)
{
}

PresetCollectionGroup::~PresetCollectionGroup()
{
    disconnect_all();
}

void PresetCollectionGroup::add_collection (const juce::String& collection_name)
{
    if (find_collection (collection_name) >= 0)
        return;
    auto collection = std::make_shared<PresetCollection> (collection_name);
    if (! collection->file.existsAsFile())
        collection->save();
    collections.add (collection);
}

int PresetCollectionGroup::find_collection (const juce::String& collection_name) const
{
    for (int i = 0; i < collections.size(); ++i)
        if (collections[i]->name == collection_name)
            return i;
    return -1;
}

std::shared_ptr<PresetCollection> PresetCollectionGroup::get_collection (const juce::String& collection_name) const
{
    return get_collection_at (find_collection (collection_name));
}

std::shared_ptr<PresetCollection> PresetCollectionGroup::get_collection_at (int index) const
{
    return juce::isPositiveAndBelow (index, collections.size()) ? collections[index] : nullptr;
}

} // namespace vlmk
