/*
 * Keeps a list of preset records in step with the preset files on disk. The public constructor
 * reads the roots before it returns, while the shared index leaves the reading to a low-priority
 * thread. Either way the folders go to the observer before the files are read. In the shared case,
 * events that arrive meanwhile queue up until install() swaps the list in on the message thread
 * and replays them. From then on each event edits the list directly, and one that leaves it as it
 * was emits nothing.
 */
#include "presets/all_presets.h"

#include "core/thread_priority.h"
#include "core/user_folders.h"

#include <juce_events/juce_events.h>

#include <map>
#include <mutex>

namespace vlmk {

// Records the observer's folders, reads the roots and hands the list to the
// message thread; it stops between files when the index goes.
class AllPresets::Builder : private juce::Thread
{
public:
    // Holds the index weakly, so a running build does not keep it alive. The pointer is locked
    // only in the call posted to the message thread; were run() to lock it, the last release could
    // fall on this thread, which would then have to join itself.
    Builder (std::weak_ptr<AllPresets> index, std::shared_ptr<FolderObserver> folder_observer,
             juce::Array<PresetRoot> preset_roots, juce::File collections)
        : juce::Thread ("preset index"),
          target (std::move (index)),
          observer (std::move (folder_observer)),
          roots (std::move (preset_roots)),
          collections_folder (std::move (collections))
    {
        // Started last: run() reads the members initialised above.
        startThread (juce::Thread::Priority::background);
    }

    // Waits without a time limit; read_roots() asks threadShouldExit() through its callback, which
    // is what ends a long walk early.
    ~Builder() override { stopThread (-1); }

private:
    void run() override
    {
        lower_current_thread_priority();
        for (const auto& root : roots)
            observer->add_folder (root.folder);
        observer->add_folder (collections_folder);
        auto list = read_roots (roots, [this] { return ! threadShouldExit(); });
        // A stop may have cut the walk short, so the list is dropped, not posted.
        if (threadShouldExit())
            return;
        juce::MessageManager::callAsync ([index = target, list = std::move (list)]() mutable
        {
            if (auto alive = index.lock())
                alive->install (std::move (list));
        });
    }

    std::weak_ptr<AllPresets> target;
    std::shared_ptr<FolderObserver> observer;
    juce::Array<PresetRoot> roots;
    juce::File collections_folder;
};

AllPresets::AllPresets (const std::atomic<bool>* stop, int poll_interval_ms)
    : stop_flag (stop)
{
    init (poll_interval_ms);
}

AllPresets::AllPresets (Shared, int poll_interval_ms)
    : observer (std::make_shared<FolderObserver> (nullptr, poll_interval_ms)),
      roots (get_preset_roots()),
      stop_flag (nullptr),
      ready (false)
{
    // Connected before get_shared() creates the builder, so the events of folders it adds find a
    // receiver and wait in the queue.
    connect_observer();
}

AllPresets::~AllPresets()
{
    // First, so that no event reaches an index whose members are going.
    disconnect_all();
    builder.reset();    // stops and joins the build
    roots.clear();
    observer.reset();   // joins the polling thread unless others hold it
}

std::shared_ptr<AllPresets> AllPresets::get_shared (int poll_interval_ms)
{
    // One index per set of roots: tests and hosts that move the data roots
    // get the index of the roots in force.
    static std::mutex lock;
    static std::map<juce::String, std::weak_ptr<AllPresets>> indexes;

    // The root paths in order, one per line: roots /a and /b give "/a\n/b\n". The same folders in
    // another order make another key.
    juce::String key;
    for (const auto& root : get_preset_roots())
        key << root.folder.getFullPathName() << "\n";

    // Held until the new index is in the map, so two callers cannot build one each for the same
    // roots.
    const std::lock_guard<std::mutex> guard (lock);
    for (auto it = indexes.begin(); it != indexes.end();)
        it = it->second.expired() ? indexes.erase (it) : std::next (it);
    if (auto existing = indexes[key].lock())
        return existing;

    std::shared_ptr<AllPresets> index (new AllPresets (Shared {}, poll_interval_ms));
    // Set here and not in the constructor, because the builder needs a weak pointer to an index
    // that a shared_ptr already owns.
    index->builder = std::make_unique<Builder> (index, index->observer, index->roots, get_collections_folder());
    indexes[key] = index;
    return index;
}

void AllPresets::init (int poll_interval_ms)
{
    observer = std::make_shared<FolderObserver> (stop_flag, poll_interval_ms);
    roots = get_preset_roots();
    // A missing root is observed once it appears.
    for (const auto& root : roots)
        observer->add_folder (root.folder);
    rebuild();
    connect_observer();
}

void AllPresets::connect_observer()
{
    observer->_on_added.connect (this, [this] (juce::File f) { on_event (Event::added, f); });
    observer->_on_removed.connect (this, [this] (juce::File f) { on_event (Event::removed, f); });
    observer->_on_changed.connect (this, [this] (juce::File f) { on_event (Event::changed, f); });
}

void AllPresets::on_event (Event kind, const juce::File& file)
{
    // A plain bool is enough: install() sets it on the message thread, where the events are
    // handled too.
    if (! ready)
    {
        waiting.add ({ kind, file });
        return;
    }
    switch (kind)
    {
        case Event::added: on_file_added (file); break;
        case Event::changed: on_file_changed (file); break;
        case Event::removed: remove_file (file); break;
    }
}

void AllPresets::install (juce::Array<PresetInfo> built)
{
    presets.swapWith (built);
    // Set before the replay, otherwise on_event() would put each event back in the queue.
    ready = true;
    // What happened while the build ran; the build may have read a file an
    // event names already.
    const auto events = std::move (waiting);
    waiting.clear();
    for (const auto& [kind, file] : events)
    {
        // Adding the file again would list it twice, so its record is read afresh instead.
        if (kind == Event::added && find_index_by_file (presets, file) >= 0)
            on_file_changed (file);
        else
            on_event (kind, file);
    }
    // Emitted even when the list is empty: this is how holders learn that the index is ready.
    _on_changed.emit();
}

juce::Array<PresetInfo> AllPresets::read_roots (const juce::Array<PresetRoot>& preset_roots,
                                                const std::function<bool()>& keep_going)
{
    juce::Array<PresetInfo> list;
    for (const auto& root : preset_roots)
    {
        walk_folder (root.folder, false, [&list] (const juce::File& file)
        {
            if (is_preset_file (file))
                if (auto info = read_preset_info (file); ! info.is_empty())
                    list.add (std::move (info));
            return true;
        }, keep_going);
    }
    return list;
}

// Replaces the whole list without emitting _on_changed.
void AllPresets::rebuild()
{
    auto list = read_roots (roots);
    presets.swapWith (list);
}

// Appends without looking for an existing record; install() and on_file_changed() look before they
// call it.
void AllPresets::on_file_added (const juce::File& file)
{
    if (! is_preset_file (file))
        return;
    auto info = read_preset_info (file);
    if (info.is_empty())
        return;
    presets.add (std::move (info));
    _on_changed.emit();
}

void AllPresets::on_file_changed (const juce::File& file)
{
    const int index = find_index_by_file (presets, file);
    if (index < 0)
    {
        // Unreadable when it appeared (half-written): it is new to the list.
        on_file_added (file);
        return;
    }
    auto info = read_preset_info (file);
    // Unreadable for now: the old record stays until a later change can be read.
    if (info.is_empty())
        return;
    presets.set (index, std::move (info));
    _on_changed.emit();
}

// Events for files that never made the list, such as other file types, end here without a signal.
void AllPresets::remove_file (const juce::File& file)
{
    const int index = find_index_by_file (presets, file);
    if (index < 0)
        return;
    presets.remove (index);
    _on_changed.emit();
}

} // namespace vlmk
