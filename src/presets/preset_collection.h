#pragma once
// Preset collections: the user's named sets of presets ("FAVED", "SET 1" ..),
// each a text file of preset keys (one per line, CR LF) in the per-user
// "Collections" folder, named after the collection + ".txt".
//
//     auto group = std::make_shared<PresetCollectionGroup> (&stop_requested);
//     group->add_collection ("FAVED");
//     group->get_collection ("FAVED")->set_member (preset_file, true);
//
// Instances share the files: a collection re-reads its file before it
// answers or changes, and the last save wins. The group watches the folder
// and re-reads a collection whose file changed on disk. Keys are those of
// make_preset_key. Message thread.

#include "core/linkable.h"
#include "core/signal.h"
#include "presets/folder_observer.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace vlmk {

struct PresetCollection
{
    explicit PresetCollection (const juce::String& name);

    // A missing file reads as empty; a file that exists but cannot be read
    // (a link, a pipe, too large) too, and is then never saved over.
    void load();
    // False when the file could not be written or was not readable.
    bool save() const;
    bool contains (const juce::File& preset);
    bool has_key (const juce::String& key) const { return keys.contains (key); }
    void add (const juce::File& preset, bool save_now);
    void remove (const juce::File& preset, bool save_now);
    void set_member (const juce::File& preset, bool member);
    void toggle_member (const juce::File& preset);
    // One read and one save for all of the paths.
    void add_all (const juce::StringArray& preset_paths) { set_all (preset_paths, true); }
    void remove_all (const juce::StringArray& preset_paths) { set_all (preset_paths, false); }
    void set_all (const juce::StringArray& preset_paths, bool member);

    juce::File file;
    juce::String name;
    juce::StringArray keys;
    // The membership of a preset without a file (a state never saved).
    bool current_member = false;
    // False after a load that found a file it could not read.
    bool readable = true;
};

class PresetCollectionGroup : public Receiver
{
public:
    // The stop flag ends the observer's polling.
    explicit PresetCollectionGroup (const std::atomic<bool>* stop_flag,
                                    int poll_interval_ms = FolderObserver::default_poll_interval_ms);
    // Follows the collections folder through an observer that already
    // watches it (the shared preset index's).
    explicit PresetCollectionGroup (std::shared_ptr<FolderObserver> shared_observer);
    ~PresetCollectionGroup() override;

    // Creates the collection (and its file, when missing) unless one of that
    // name exists.
    void add_collection (const juce::String& name);
    int find_collection (const juce::String& name) const;
    std::shared_ptr<PresetCollection> get_collection (const juce::String& name) const;
    std::shared_ptr<PresetCollection> get_collection_at (int index) const;
    int size() const noexcept { return collections.size(); }
    // Removes the preset from every collection, saving each.
    void remove_preset (const juce::File& preset);
    // Carries the membership over to the new file, then removes the old one.
    void rename_preset (const juce::File& old_file, const juce::File& new_file);

    juce::Array<std::shared_ptr<PresetCollection>> collections;
    Signal<juce::String> collection_changed;

private:
    void on_file_changed (const juce::File& file);

    std::shared_ptr<FolderObserver> observer;
};

} // namespace vlmk
