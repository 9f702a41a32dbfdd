#pragma once
// AllPresets: the index of every readable preset under the preset roots. It
// is complete when the constructor returns and then follows the disk through
// a FolderObserver, emitting _on_changed after each change it makes.
//
//     AllPresets index (&stop_flag);
//     index._on_changed.connect (this, [this] { update_list(); });
//
// A file that could not be read when it appeared (still being written) is
// taken in when it next changes. A root folder that does not exist yet is
// observed once it appears. Message thread.
//
// The instances of a process share one index of the current roots:
//
//     auto index = AllPresets::get_shared();     // message thread
//     if (! index->is_ready()) ...               // _on_changed once it is
//
// It is built on a thread of its own; until the list is in, the observer's
// events wait and are applied after it, a file the build already listed
// then replacing its record. Its observer (no stop flag: it stops with the
// last holder) watches the collections folder too, for the collection
// groups of every instance. It goes with the last holder.

#include "core/linkable.h"
#include "core/signal.h"
#include "presets/folder_observer.h"
#include "presets/preset_info.h"
#include "presets/preset_roots.h"

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace vlmk {

class AllPresets : public Receiver
{
public:
    explicit AllPresets (const std::atomic<bool>* stop_flag,
                         int poll_interval_ms = FolderObserver::default_poll_interval_ms);
    ~AllPresets() override;

    // The shared index of the current preset roots: the one that exists, or
    // a new one whose build has started.
    static std::shared_ptr<AllPresets> get_shared (int poll_interval_ms = FolderObserver::default_poll_interval_ms);

    bool is_ready() const noexcept { return ready; }
    const std::shared_ptr<FolderObserver>& get_observer() const noexcept { return observer; }

    void rebuild();
    void on_file_added (const juce::File& file);
    void on_file_changed (const juce::File& file);
    void remove_file (const juce::File& file);

    const juce::Array<PresetInfo>& get_presets() const noexcept { return presets; }

    Signal<> _on_changed;

private:
    struct Shared {};
    class Builder;
    enum class Event { added, changed, removed };

    AllPresets (Shared, int poll_interval_ms);
    void init (int poll_interval_ms);
    void connect_observer();
    void on_event (Event kind, const juce::File& file);
    void install (juce::Array<PresetInfo> built);
    // The presets below the roots; empty once `keep_going` says stop.
    static juce::Array<PresetInfo> read_roots (const juce::Array<PresetRoot>& roots,
                                               const std::function<bool()>& keep_going = {});

    juce::Array<PresetInfo> presets;
    std::shared_ptr<FolderObserver> observer;
    juce::Array<PresetRoot> roots;
    const std::atomic<bool>* stop_flag;
    bool ready = true;
    juce::Array<std::pair<Event, juce::File>> waiting;   // events before the list was in
    std::unique_ptr<Builder> builder;

    JUCE_DECLARE_NON_COPYABLE (AllPresets)
};

} // namespace vlmk
