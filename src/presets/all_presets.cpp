#include "presets/all_presets.h"

namespace vlmk {

AllPresets::AllPresets (const std::atomic<bool>* stop, int poll_interval_ms)
    : stop_flag (stop)
{
    init (poll_interval_ms);
}

AllPresets::~AllPresets()
{
    disconnect_all();
    roots.clear();
    observer.reset();   // joins the polling thread
}

void AllPresets::init (int poll_interval_ms)
{
    observer = std::make_shared<FolderObserver> (stop_flag, poll_interval_ms);
    roots = get_preset_roots();
    // A missing root is observed once it appears.
    for (const auto& root : roots)
        observer->add_folder (root.folder);
    rebuild();
    observer->_on_added.connect (this, [this] (juce::File f) { on_file_added (f); });
    observer->_on_removed.connect (this, [this] (juce::File f) { remove_file (f); });
    observer->_on_changed.connect (this, [this] (juce::File f) { on_file_changed (f); });
}

void AllPresets::rebuild()
{
    juce::Array<PresetInfo> list;
    for (const auto& root : roots)
    {
        walk_folder (root.folder, false, [&list] (const juce::File& file)
        {
            if (is_preset_file (file))
                if (auto info = read_preset_info (file); ! info.is_empty())
                    list.add (std::move (info));
            return true;
        });
    }
    presets.swapWith (list);
}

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
    if (info.is_empty())
        return;
    presets.set (index, std::move (info));
    _on_changed.emit();
}

void AllPresets::remove_file (const juce::File& file)
{
    const int index = find_index_by_file (presets, file);
    if (index < 0)
        return;
    presets.remove (index);
    _on_changed.emit();
}

} // namespace vlmk
