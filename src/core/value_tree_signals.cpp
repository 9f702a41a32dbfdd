/*
 * Forwards each listener callback to its matching signal, staying registered on its own tree
 * member from construction to destruction.
 */
#include "core/value_tree_signals.h"

namespace vlmk {

ValueTreeSignals::ValueTreeSignals (juce::ValueTree t) : tree (std::move (t))
{
    // ValueTree listeners belong to the tree object they were added to, not to the shared node, so
    // registration is on the member and not on the caller's tree.
    tree.addListener (this);
}

ValueTreeSignals::~ValueTreeSignals()
{
    tree.removeListener (this);
}

void ValueTreeSignals::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // A receiver may destroy this object during the emit, and the comparison below reads tree, so
    // the result must be tested first.
    if (_on_property_changed.emit (node, property))
        return;   // this object is gone
    if (node.getType() == tree.getType())
        _on_same_type_property_changed.emit (node, property);
}

void ValueTreeSignals::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    _on_child_added.emit (parent, child);
}

void ValueTreeSignals::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index)
{
    _on_child_removed.emit (parent, child, index);
}

void ValueTreeSignals::valueTreeChildOrderChanged (juce::ValueTree& parent, int old_index, int new_index)
{
    _on_child_order_changed.emit (parent, old_index, new_index);
}

void ValueTreeSignals::valueTreeParentChanged (juce::ValueTree& changed)
{
    _on_parent_changed.emit (changed);
}

void ValueTreeSignals::valueTreeRedirected (juce::ValueTree& redirected)
{
    _on_redirected.emit (redirected);
}

} // namespace vlmk
