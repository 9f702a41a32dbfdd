/*
 * Keeps a map of recorded times and sizes for the entries below the observed folders and turns
 * differences from the disk into events. add_folder fills the map silently on the caller's thread.
 * After that, scan takes one folder at a time, tries the cheap file check first, falls back to a
 * walk if that does not suffice, and then drops the entries that are gone. The mutex lock guards
 * the lists and maps during one folder's turn and is released before its events are posted, while
 * pass_lock is held for the whole pass.
 */
#include "presets/folder_observer.h"

#include "core/thread_priority.h"
#include "presets/preset_roots.h"

namespace vlmk {

// Starting the thread is the last step because run() uses the other members straight away. The
// stop flag is kept as a bare pointer and read on the polling thread, so it must outlive the
// observer. An interval below 10 ms is raised to 10.
FolderObserver::FolderObserver (const std::atomic<bool>* stop, int interval_ms)
    : juce::Thread ("folder observer"), stop_flag (stop), poll_interval_ms (juce::jmax (10, interval_ms))
{
    // The weak-reference anchors of the signals are made here, on the owner's
    // thread, so the polling thread only ever copies them.
    juce::WeakReference<Signal<juce::File>> anchors[] { &_on_added, &_on_removed, &_on_changed, &_on_folder_changed };
    juce::ignoreUnused (anchors);
    startThread (juce::Thread::Priority::background);
}

FolderObserver::~FolderObserver()
{
    // The walk checks this between entries and the wait wakes at once, so
    // this returns within one entry's time; never killed mid-pass.
    signalThreadShouldExit();
    notify();
    stopThread (-1);
}

bool FolderObserver::should_stop() const
{
    return threadShouldExit() || (stop_flag != nullptr && stop_flag->load());
}

// The lock is held during the walk, so a scan on another thread cannot see the folder half
// recorded; a large folder makes that scan wait.
void FolderObserver::add_folder (const juce::File& folder)
{
    std::lock_guard<std::mutex> guard (lock);
    if (folders.contains (folder) || pending_folders.contains (folder))
        return;
    if (! folder.isDirectory())
    {
        pending_folders.add (folder);
        return;
    }
    const auto now = juce::Time::currentTimeMillis();
    // Without an event list the walk records silently. The entries get the current pass number,
    // and as scan() increments it before use, they count as not yet seen in the next pass.
    walk (folder, pass_count, now, nullptr);
    record_observed_folder (folder, now);
    folders.add (folder);
}

namespace {

bool is_below (const juce::String& folder_prefix, const juce::File& file)
{
    const auto& path = file.getFullPathName();
    return juce::File::areFileNamesCaseSensitive() ? path.startsWith (folder_prefix)
                                                   : path.startsWithIgnoreCase (folder_prefix);
}

juce::String prefix_of (const juce::File& folder)
{
    // The trailing separator keeps siblings apart: /a/packs/ is no prefix of /a/packs2/x.
    return folder.getFullPathName() + juce::File::getSeparatorString();
}

} // namespace

// The folder's time is read after the walk, but walked_at was taken before it. A change made
// during the walk thus leaves a difference that is negative or too small for is_settled, and the
// folder is walked again.
void FolderObserver::record_observed_folder (const juce::File& folder, juce::int64 walked_at)
{
    observed_times[folder] = { folder.getLastModificationTime().toMilliseconds(), 0, pass_count, true, walked_at };
}

bool FolderObserver::is_settled (const juce::File& folder) const
{
    auto vouches = [] (const juce::File& file, const Record& record)
    {
        // With settle_ms at 3000, a folder changed at 10000 and walked at 12000 fails (2000), so
        // the next pass walks it again. A walk at 14500 gives 4500 and passes, as long as the time
        // on disk is still 10000.
        return record.walked_at - record.time > settle_ms
               && file.getLastModificationTime().toMilliseconds() == record.time;
    };
    const auto own = observed_times.find (folder);
    if (own == observed_times.end() || ! vouches (folder, own->second))
        return false;
    const auto prefix = prefix_of (folder);
    for (const auto& [file, record] : times)
        if (record.folder && is_below (prefix, file) && ! vouches (file, record))
            return false;
    return true;
}

bool FolderObserver::check_files (const juce::File& folder, juce::uint32 pass, juce::Array<Event>& events)
{
    const auto prefix = prefix_of (folder);
    for (auto& [file, record] : times)
    {
        if (record.folder || ! is_below (prefix, file))
            continue;
        if (should_stop())
            return false;
        const auto time = file.getLastModificationTime().toMilliseconds();
        if (time == 0)
            return false;   // gone, or unreadable
        const auto size = file.getSize();
        if (record.time != time || record.size != size)
        {
            events.add ({ Kind::changed, file });
            // The record is updated at once because a later file may still make this method return
            // false. The walk that follows then compares with the new values and does not report
            // the same change twice.
            record.time = time;
            record.size = size;
        }
        record.pass = pass;
    }
    return true;
}

bool FolderObserver::walk (const juce::File& folder, juce::uint32 pass, juce::int64 walked_at, juce::Array<Event>* events)
{
    bool completed = true;
    walk_folder (folder, true, [&] (const juce::File& file)
    {
        const auto time = file.getLastModificationTime().toMilliseconds();
        const bool is_folder = file.isDirectory();
        const auto size = is_folder ? 0 : file.getSize();
        const Record seen { time, size, pass, is_folder, walked_at };
        // An existing record is left untouched here, so its old values can be compared before seen
        // overwrites them.
        auto [it, inserted] = times.try_emplace (file, seen);
        auto& record = it->second;
        if (events != nullptr)
        {
            if (inserted)
                events->add ({ Kind::added, file });
            else if (record.time != time || record.size != size)
                events->add ({ Kind::changed, file });
        }
        record = seen;
        return true;
    },
    [&]
    {
        if (should_stop())
            completed = false;
        return completed;
    });
    return completed;
}

void FolderObserver::scan()
{
    // One pass, walk and delivery, at a time: once a scan returns, every
    // event of every pass before it has been posted, in pass order.
    const std::lock_guard<std::recursive_mutex> whole_pass (pass_lock);
    int index = 0;
    while (! should_stop())
    {
        juce::Array<Event> events;
        {
            std::lock_guard<std::mutex> guard (lock);
            // Folders that appeared since they were added join the list; all
            // they hold is new.
            for (int i = pending_folders.size(); --i >= 0;)
            {
                // Going backwards keeps the indices still to be visited valid when an entry is
                // removed.
                if (pending_folders[i].isDirectory())
                {
                    // A folder joining here has no entry in observed_times, so is_settled refuses
                    // it and the walk below runs.
                    folders.add (pending_folders[i]);
                    pending_folders.remove (i);
                }
            }
            if (index >= folders.size())
                break;
            // The index stays valid while the lock is released between folders, because the list
            // grows at its end and nothing is taken out of it.
            const auto folder = folders[index++];
            const auto pass = ++pass_count;
            // Nothing added, removed or renamed: the recorded files are all.
            const bool settled = is_settled (folder) && check_files (folder, pass, events);
            if (! settled)
            {
                if (should_stop())
                    break;
                const auto now = juce::Time::currentTimeMillis();
                ++walk_count;
                if (! walk (folder, pass, now, &events))
                    break;   // stopped: what was not walked is not gone
                record_observed_folder (folder, now);

                for (auto it = times.begin(); it != times.end();)
                {
                    const auto& file = it->first;
                    // The map is shared by the observed folders, hence the child test. An entry
                    // the walk passed over but which still exists, such as a file that became
                    // hidden, stays recorded.
                    if (it->second.pass != pass && file.isAChildOf (folder) && ! file.exists())
                    {
                        events.add ({ Kind::removed, file });
                        it = times.erase (it);
                    }
                    else
                    {
                        ++it;
                    }
                }
            }
            if (! events.isEmpty())
                events.add ({ Kind::folder_changed, folder });
        }
        deliver (events);
    }
}

void FolderObserver::deliver (const juce::Array<Event>& events)
{
    for (const auto& event : events)
    {
        switch (event.kind)
        {
            case Kind::added: _on_added.emit_on_message_thread (event.file); break;
            case Kind::removed: _on_removed.emit_on_message_thread (event.file); break;
            case Kind::changed: _on_changed.emit_on_message_thread (event.file); break;
            case Kind::folder_changed: _on_folder_changed.emit_on_message_thread (event.file); break;
        }
    }
}

void FolderObserver::run()
{
    lower_current_thread_priority();
    while (! should_stop())
    {
        scan();
        // The owner's flag cannot wake the thread, so the wait is cut into slices of at most 100
        // ms with a check before each. An interval of 250 is waited as 100, 100 and 50.
        for (int waited = 0; waited < poll_interval_ms && ! should_stop(); waited += 100)
            wait (juce::jmin (100, poll_interval_ms - waited));
    }
}

} // namespace vlmk
