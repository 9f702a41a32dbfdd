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

#include "core/linkable.h"
#include "core/signal.h"
#include "presets/folder_observer.h"
#include "presets/preset_info.h"
#include "presets/preset_roots.h"

#include <atomic>
#include <memory>

namespace vlmk {

class AllPresets : public Receiver
{
public:
    explicit AllPresets (const std::atomic<bool>* stop_flag,
                         int poll_interval_ms = FolderObserver::default_poll_interval_ms);
    ~AllPresets() override;

    void rebuild();
    void on_file_added (const juce::File& file);
    void on_file_changed (const juce::File& file);
    void remove_file (const juce::File& file);

    const juce::Array<PresetInfo>& get_presets() const noexcept { return presets; }

    Signal<> _on_changed;

private:
    void init (int poll_interval_ms);

    juce::Array<PresetInfo> presets;
    std::shared_ptr<FolderObserver> observer;
    juce::Array<PresetRoot> roots;
    const std::atomic<bool>* stop_flag;

    JUCE_DECLARE_NON_COPYABLE (AllPresets)
};

} // namespace vlmk
