#include "presets/folder_observer.h"

#include "presets/preset_roots.h"

namespace vlmk {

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
    walk (folder, pass_count, nullptr);
    folders.add (folder);
}

bool FolderObserver::walk (const juce::File& folder, juce::uint32 pass, juce::Array<Event>* events)
{
    bool completed = true;
    walk_folder (folder, true, [&] (const juce::File& file)
    {
        const auto time = file.getLastModificationTime().toMilliseconds();
        const auto size = file.isDirectory() ? 0 : file.getSize();
        auto [it, inserted] = times.try_emplace (file, Record { time, size, pass });
        auto& record = it->second;
        if (events != nullptr)
        {
            if (inserted)
                events->add ({ Kind::added, file });
            else if (record.time != time || record.size != size)
                events->add ({ Kind::changed, file });
        }
        record = { time, size, pass };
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
                if (pending_folders[i].isDirectory())
                {
                    folders.add (pending_folders[i]);
                    pending_folders.remove (i);
                }
            }
            if (index >= folders.size())
                break;
            const auto folder = folders[index++];
            const auto pass = ++pass_count;
            if (! walk (folder, pass, &events))
                break;   // stopped: what was not walked is not gone

            for (auto it = times.begin(); it != times.end();)
            {
                const auto& file = it->first;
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
    while (! should_stop())
    {
        scan();
        for (int waited = 0; waited < poll_interval_ms && ! should_stop(); waited += 100)
            wait (juce::jmin (100, poll_interval_ms - waited));
    }
}

} // namespace vlmk
