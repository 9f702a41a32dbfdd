#pragma once
// Re-emits the callbacks of a juce::ValueTree listener as signals, so that a
// receiver can follow a part of the state tree by connecting to a signal.
//
//     ValueTreeSignals watch { source_tree };
//     watch._on_same_type_property_changed.connect (this,
//         [this] (juce::ValueTree& node, const juce::Identifier& id) { refresh (id); });
//
// Child additions, removals, order changes and property changes are reported
// for the whole subtree; parent changes and redirections only for the watched
// tree object itself. Message thread only.

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include "core/signal.h"

namespace vlmk {

class ValueTreeSignals : public juce::ValueTree::Listener
{
public:
    // Watches t (shares its node and keeps it alive). A tree that refers to
    // no node never calls back.
    explicit ValueTreeSignals (juce::ValueTree t);
    ~ValueTreeSignals() override;

    ValueTreeSignals (const ValueTreeSignals&) = delete;
    ValueTreeSignals& operator= (const ValueTreeSignals&) = delete;

    // The watched tree object; assigning another node to it redirects it.
    juce::ValueTree tree;

    // (node, property): a property of the watched node or of a node below it.
    Signal<juce::ValueTree&, const juce::Identifier&> _on_property_changed;
    // The same, only for nodes whose type equals the watched node's type.
    Signal<juce::ValueTree&, const juce::Identifier&> _on_same_type_property_changed;
    // (parent, child)
    Signal<juce::ValueTree&, juce::ValueTree&> _on_child_added;
    // (parent, child, index the child was removed from)
    Signal<juce::ValueTree&, juce::ValueTree&, int> _on_child_removed;
    // (parent, old index, new index)
    Signal<juce::ValueTree&, int, int> _on_child_order_changed;
    // The watched tree was added to or removed from a parent.
    Signal<juce::ValueTree&> _on_parent_changed;
    // The watched tree object was made to refer to another node.
    Signal<juce::ValueTree&> _on_redirected;

private:
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int old_index, int new_index) override;
    void valueTreeParentChanged (juce::ValueTree& changed) override;
    void valueTreeRedirected (juce::ValueTree& redirected) override;
};

} // namespace vlmk
