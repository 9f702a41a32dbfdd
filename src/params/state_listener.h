#pragma once
// StateListener: how an object follows one branch of the state tree.
//
// A listener names the tree type it follows (empty: the whole tree). The
// state (TheState, which knows it as TheState::Listener) calls child_added /
// child_removed for children added to or removed from a node the listener is
// interested in (its type is empty, or the node or one of its ancestors has
// that type), on the message thread. The other operations default to doing
// nothing; accepts_property defaults to true. The destructor emits _on_dtor,
// so that whoever keeps a plain pointer to the listener can forget it.
//
// Declared in the parameter layer, below the state, because the parameter
// registry is one.

#include "core/signal.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace vlmk {

class StateListener
{
public:
    explicit StateListener (const juce::String& tree_type = {}) : type (tree_type) {}

    virtual ~StateListener() { _on_dtor.emit(); }

    virtual void child_added (const juce::ValueTree& parent, const juce::ValueTree& child)
    {
        juce::ignoreUnused (parent, child);
    }

    virtual void child_removed (const juce::ValueTree& parent, const juce::ValueTree& child, int former_index)
    {
        juce::ignoreUnused (parent, child, former_index);
    }

    virtual void child_order_changed (const juce::ValueTree& parent, int old_index, int new_index)
    {
        juce::ignoreUnused (parent, old_index, new_index);
    }

    virtual void property_changed (const juce::ValueTree& tree, const juce::Identifier& property)
    {
        juce::ignoreUnused (tree, property);
    }

    virtual void state_loaded() {}
    virtual void before_save() {}
    virtual void before_load() {}

    // Whether this property of a loaded part may be copied into the current part.
    virtual bool accepts_property (const juce::ValueTree& current, const juce::Identifier& property)
    {
        juce::ignoreUnused (current, property);
        return true;
    }

    // True when the type is empty, or the tree or one of its ancestors has it.
    bool is_interested_in (const juce::ValueTree& tree) const
    {
        if (type.isEmpty())
            return true;
        for (auto t = tree; t.isValid(); t = t.getParent())
            if (t.getType().toString() == type)
                return true;
        return false;
    }

    const juce::String& get_type() const noexcept { return type; }

    Signal<> _on_dtor { "TheState::Listener::_on_dtor" };

private:
    juce::String type;

    JUCE_DECLARE_NON_COPYABLE (StateListener)
};

} // namespace vlmk
