#pragma once
// FolderObserver: watches folders by polling. Its own background thread
// walks the observed folders every poll interval (2.5 s), compares each
// file's and sub-folder's modification time and size with what it recorded,
// and reports the differences as signals carrying the path, delivered on the
// message thread:
//
//     observer = std::make_shared<FolderObserver> (&stop_flag);
//     observer->add_folder (get_user_presets_folder());
//     observer->_on_added.connect (this, [this] (juce::File f) { on_file_added (f); });
//
// Entries recorded by add_folder are never reported as added. A folder that
// does not exist yet when it is added is observed from the pass that finds
// it, and everything then in it is reported added (the packs folder appears
// with the first installed pack). Size counts as well as time, so a file
// first seen half-written is reported changed when it is complete even
// within the clock's one-second step.
//
// A pass walks a folder only when something may have been added, removed or
// renamed in it: while the modification time of the folder and of every
// folder below it is the one the last walk saw, and that walk came well
// after that time (so that no second change within the clock's step can
// hide behind it), the pass only reads the time and size of each recorded
// file. An unchanged library thus costs no walk.
//
// Walks skip hidden entries and links, and stop between entries when the
// owner's stop flag is set or the observer is being destroyed; a stopped
// walk reports no removals. The destructor stops and joins the thread before
// any member goes, so no pass outlives the observer; deliveries posted
// before that find their signal gone and do nothing.

#include "core/linkable.h"
#include "core/signal.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <mutex>

namespace vlmk {

class FolderObserver : private juce::Thread
{
public:
    static constexpr int default_poll_interval_ms = 2500;

    // Starts polling at once. The stop flag may be null.
    explicit FolderObserver (const std::atomic<bool>* stop_flag, int poll_interval_ms = default_poll_interval_ms);
    ~FolderObserver() override;

    // Records what lies below the folder now and observes it from then on.
    void add_folder (const juce::File& folder);

    // One pass over every observed folder; for owners that cannot wait.
    // When it returns, the events of this pass and of every earlier one have
    // been posted to the message thread.
    void scan();

    // Passes so far that walked a folder (not those that only read times).
    int get_walk_count() const noexcept { return walk_count.load(); }

    // How long after a folder's modification time a walk must have seen it
    // before its time alone vouches for it.
    static constexpr juce::int64 settle_ms = 3000;

    Signal<juce::File> _on_added;
    Signal<juce::File> _on_removed;
    Signal<juce::File> _on_changed;
    Signal<juce::File> _on_folder_changed;

private:
    struct Record
    {
        juce::int64 time = 0;
        juce::int64 size = 0;
        juce::uint32 pass = 0;
        bool folder = false;
        juce::int64 walked_at = 0;   // when the walk that saw this time began
    };
    enum class Kind { added, removed, changed, folder_changed };
    struct Event
    {
        Kind kind;
        juce::File file;
    };

    void run() override;
    bool should_stop() const;
    // False when the walk was stopped before the end.
    bool walk (const juce::File& folder, juce::uint32 pass, juce::int64 walked_at, juce::Array<Event>* events);
    // Whether no folder at or below `folder` changed since a settled walk.
    bool is_settled (const juce::File& folder) const;
    // Compares the recorded files below `folder` with the disk; false when
    // one is gone (a walk must find out the rest).
    bool check_files (const juce::File& folder, juce::uint32 pass, juce::Array<Event>& events);
    void record_observed_folder (const juce::File& folder, juce::int64 walked_at);
    void deliver (const juce::Array<Event>& events);

    const std::atomic<bool>* stop_flag;
    const int poll_interval_ms;

    std::mutex lock;
    std::recursive_mutex pass_lock;
    juce::Array<juce::File> folders;
    juce::Array<juce::File> pending_folders;   // added before they existed
    std::map<juce::File, Record> times;
    std::map<juce::File, Record> observed_times;   // of the observed folders themselves
    juce::uint32 pass_count = 0;
    std::atomic<int> walk_count { 0 };

    JUCE_DECLARE_NON_COPYABLE (FolderObserver)
};

} // namespace vlmk
