#pragma once
// The "value" property of one state-tree node, cached as an atomic float.
//
// Any thread may read the cache without a lock (`get`); the setters write the
// node with or without the undo manager, and changes made to the node from
// elsewhere (undo, redo, loading) flow back into the cache.
//
//     CachedValue value { node, &undo_manager };
//     value.set_undoable (0.25f);    // message thread
//     float x = value.get();         // audio thread

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

namespace vlmk {

class CachedValue : private juce::ValueTree::Listener
{
public:
    CachedValue (const juce::ValueTree& tree, juce::UndoManager* undo_manager);
    ~CachedValue() override;

    // The cached value; lock-free.
    float get() const noexcept { return cached.load (std::memory_order_relaxed); }
    // The atomic get() reads, for readers that load it without a call.
    const std::atomic<float>& get_cell() const noexcept { return cached; }

    // The node's property as float; 0 when the node is invalid or lacks it.
    float read() const;

    // Both setters compare with the cache, not with the node, and update the
    // cache before the node is written so that listeners see the new value.
    void set (float x);            // without the undo manager
    void set_undoable (float x);   // through the undo manager

    const juce::ValueTree& get_tree() const noexcept { return tree; }

private:
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id) override;
    bool differs_from_cache (float x) const noexcept;

    juce::ValueTree tree;
    juce::Identifier property;
    juce::UndoManager* undo_manager;
    std::atomic<float> cached { 0.0f };

    JUCE_DECLARE_NON_COPYABLE (CachedValue)
};

} // namespace vlmk
