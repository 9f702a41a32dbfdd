/*
 * Stores each collection as a text file with one preset key per line and keeps a group of them in
 * step with the disk. Membership queries and immediate edits read the file again first, so the
 * file, not the memory, is the reference. An empty juce::File stands for the unsaved current
 * state, whose membership is a flag in memory that is not written to the file. The group reloads a
 * collection when the observer reports its file as changed, and then announces the collection's
 * name.
 */
#include "presets/preset_collection.h"

#include "core/file_utils.h"
#include "core/logging.h"
#include "core/printable_text.h"
#include "core/user_folders.h"
#include "presets/preset_info.h"
#include "presets/preset_roots.h"

#include <utility>

namespace vlmk {

namespace {

// 8388608 bytes; load() treats a file above this limit as unreadable.
constexpr juce::int64 max_collection_bytes = 8 * 1024 * 1024;

} // namespace

PresetCollection::PresetCollection (const juce::String& collection_name)
    : file (child_of (get_collections_folder(), collection_name + ".txt")), name (collection_name)
{
}

void PresetCollection::load()
{
    keys.clear();
    // The old value is kept for the log decision below. Each load starts out as readable again, so
    // a file that has been repaired can be saved without a restart, and a missing file counts as
    // an empty collection that may be saved.
    const bool was_readable = std::exchange (readable, true);
    if (! path_exists (file))
        return;
    juce::String text;
    if (! read_regular_text_file (file, max_collection_bytes, text))
    {
        // A link, a pipe or an oversized file: read as empty, and never
        // replaced by a save of that emptiness.
        readable = false;
        if (was_readable)   // once, not at every re-read
            log_static_error ("Cant read the collection file " + make_loggable (file.getFullPathName(), 1000)
                              + " as it is no regular file within " + juce::String (max_collection_bytes) + " bytes");
        return;
    }
    int start = 0;
    for (int i = 0; i < text.length(); ++i)
    {
        if (text[i] == '\r' || text[i] == '\n')
        {
            // For "a\r\nb" the \r at index 1 ends the key "a", the \n is skipped, and the next key
            // starts at index 3. A lone \r or \n ends a key too.
            keys.add (text.substring (start, i));
            if (text[i] == '\r' && i + 1 < text.length() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    // The rest after the last line break is a key even when empty: "a\n" gives "a" and "", which
    // save() joins to "a\n" again. An empty file gives no keys.
    if (text.isNotEmpty())
        keys.add (text.substring (start));
}

bool PresetCollection::save() const
{
    // After a failed read the keys are empty or hold just the latest edits, so writing them would
    // destroy the file's content.
    if (! readable)
    {
        log_static_error ("Cant save the collection " + make_loggable (name) + " as its file could not be read");
        return false;
    }
    if (! replace_file_with_text (file, keys.joinIntoString ("\n")))
    {
        log_static_error ("Cant save the collection file " + make_loggable (file.getFullPathName(), 1000));
        return false;
    }
    return true;
}

bool PresetCollection::contains (const juce::File& preset)
{
    load();
    // load() does not touch this flag, so reading the file again cannot lose it.
    if (preset == juce::File())
        return current_member;
    return keys.contains (make_preset_key (preset));
}

void PresetCollection::add (const juce::File& preset, bool save_now)
{
    // Reading first keeps keys that were written to the file since the last load. With save_now
    // false the caller must load before and save after, as set_all does.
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

void PresetCollection::toggle_member (const juce::File& preset)
{
    set_member (preset, ! contains (preset));
}

void PresetCollection::set_all (const juce::StringArray& paths, bool member)
{
    // One load and one save enclose the batch, so 100 paths cost one read and one write instead of
    // 100 of each.
    load();
    for (const auto& path : paths)
    {
        // A relative path names no file; the empty one is the unsaved state.
        if (path.isNotEmpty() && ! juce::File::isAbsolutePath (path))
            continue;
        const auto preset = path.isEmpty() ? juce::File() : juce::File (path);
        if (member)
            add (preset, false);
        else
            remove (preset, false);
    }
    save();
}

//==============================================================================
PresetCollectionGroup::PresetCollectionGroup (const std::atomic<bool>* stop, int poll_interval_ms)
    : observer (std::make_shared<FolderObserver> (stop, poll_interval_ms))
{
    // Recording the folder before connecting means that the files already there cause no signal.
    observer->add_folder (get_collections_folder());
    observer->_on_changed.connect (this, [this] (juce::File f) { on_file_changed (f); });
}

// The collections folder is not added here, so the owner of the shared observer has to add it for
// changes to arrive.
PresetCollectionGroup::PresetCollectionGroup (std::shared_ptr<FolderObserver> shared_observer)
    : observer (std::move (shared_observer))
{
    jassert (observer != nullptr);
    observer->_on_changed.connect (this, [this] (juce::File f) { on_file_changed (f); });
}

void PresetCollectionGroup::on_file_changed (const juce::File& changed)
{
    // The loop runs over a copy, since a receiver of collection_changed may add a collection and
    // so alter the array. The copied pointers also keep the collections alive meanwhile.
    for (const auto& c : juce::Array<std::shared_ptr<PresetCollection>> (collections))
    {
        if (c->file.getFullPathName().equalsIgnoreCase (changed.getFullPathName()))
        {
            c->load();
            collection_changed.emit (c->name);
        }
    }
}

void PresetCollectionGroup::remove_preset (const juce::File& preset)
{
    for (const auto& c : collections)
        c->remove (preset, true);
}

// The new file takes over the old one's membership in each collection, including its absence: if
// the old file was no member, the new one is removed. With equal keys, the final remove_preset
// would delete the key just set, hence the early return.
void PresetCollectionGroup::rename_preset (const juce::File& old_file, const juce::File& new_file)
{
    // Keys ignore the letter case: a rename to the same key keeps every membership.
    if (make_preset_key (old_file) == make_preset_key (new_file))
        return;
    for (const auto& c : collections)
        c->set_member (new_file, c->contains (old_file));
    remove_preset (old_file);
}

PresetCollectionGroup::~PresetCollectionGroup()
{
    // A shared observer can outlive the group, and its signal holds a callback that captures this.
    disconnect_all();
}

void PresetCollectionGroup::add_collection (const juce::String& collection_name)
{
    if (find_collection (collection_name) >= 0)
        return;
    auto collection = std::make_shared<PresetCollection> (collection_name);
    // An existing file is left alone. Its keys are not read here but at the first load, which
    // contains() and the saving edits do themselves.
    if (! path_exists (collection->file))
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
    // An unknown name becomes -1, which get_collection_at turns into null.
    return get_collection_at (find_collection (collection_name));
}

std::shared_ptr<PresetCollection> PresetCollectionGroup::get_collection_at (int index) const
{
    return juce::isPositiveAndBelow (index, collections.size()) ? collections[index] : nullptr;
}

} // namespace vlmk
