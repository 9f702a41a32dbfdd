#pragma once
// BlockStripState: the state part of one block strip ("midi", "osc1", "fil",
// "fx1", "exp1".."exp3", "cfo1".."cfo3").
//
// It owns the strip tree: type = the strip type, a fresh object_id, the
// blocks' module properties as properties ("<numbered id>_<name>"), and one
// module tree (BLOCK_VT) per module in the strip, in strip order. Children
// always stand in catalogue order (the blocks' sort keys never decrease).
// Edits run under the model lock and through the undo manager; the tree's
// changes come back as the four signals that the strip's chains follow.
//
//     BlockStripState fx ("fx1", lock, &undo, routes);
//     state.add_part (&fx);
//     fx.set_reference_chain (chain);     // the first chain built for it
//     undo.begin_transaction ("Add module");
//     fx.add_module (key);
//     undo.end_transaction();
//
// A loaded strip (outside input) is repaired before its children are
// copied: modules the chain does not know are dropped, the rest are put in
// catalogue order, and at most max_loaded_modules are kept.
//
// Message thread (or the thread that loads a state in place).

#include "core/linkable.h"
#include "core/signal.h"
#include "state/the_state.h"
#include "state/undo.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace vlmk {

class BlockChain;
class ModulationRegistry;

// The identity of a block as a module tree stores it.
struct BlockKey
{
    static const juce::Identifier BLOCK_VT;
    static const juce::Identifier BLOCK_IID;
    static const juce::Identifier BLOCK_TID;
    static const juce::Identifier BLOCK_NAME;
    static const juce::Identifier SHORT_NAME;
    static const juce::Identifier INSTANCE;

    // A loaded INSTANCE is clamped to +-max_instance.
    static constexpr int max_instance = 1000000000;

    // BLOCK_IID "INVALID" when absent; type id and display name default to
    // the instance id, the short name to the display name, INSTANCE to 0.
    static BlockKey from_tree (const juce::ValueTree& module);
    // A new BLOCK_VT tree with the five properties.
    static juce::ValueTree make_tree (const BlockKey& key);

    juce::String instance_id;
    juce::String type_id;
    juce::String block_name;
    juce::String short_name;
    int instance = 0;
};

class BlockStripState : public TheState::Part,
                        public Receiver
{
public:
    // Most modules a loaded strip keeps.
    static constexpr int max_loaded_modules = 256;

    // The routes may be null (removing a module then drops no routes).
    BlockStripState (const juce::String& strip_type, std::shared_ptr<LockWithCounter> model_lock,
                     VlmkUndoManager* undo_manager, std::shared_ptr<ModulationRegistry> modulations);
    ~BlockStripState() override;

    // Inserts the module at its catalogue position (after the modules of an
    // equal key), joining the caller's transaction. Invalid tree when the
    // reference chain has no block for it or that block is in the strip already.
    juce::ValueTree add_module (const BlockKey& key);
    void remove_module (const juce::ValueTree& module, bool as_transaction);
    void remove_module_at (int index);
    void swap_modules (int a, int b, bool as_transaction);
    // Every module and the routes to their parameters; no transaction.
    void remove_all_modules();
    juce::ValueTree module_at (int index) const;
    // Removes the routes that target the module's block parameters.
    void drop_modulations (const juce::ValueTree& module);

    // Set once, by the first chain built for the strip.
    void set_reference_chain (std::shared_ptr<BlockChain> chain);
    const std::shared_ptr<BlockChain>& get_reference_chain() const noexcept { return reference_chain; }

    const juce::String& get_strip_type() const noexcept { return strip_type; }
    const juce::ValueTree& get_tree() const noexcept { return tree; }

    //==============================================================================
    void child_added (const juce::ValueTree& parent, const juce::ValueTree& child) override;
    void child_removed (const juce::ValueTree& parent, const juce::ValueTree& child, int former_index) override;
    void child_order_changed (const juce::ValueTree& parent, int old_index, int new_index) override;
    void property_changed (const juce::ValueTree& tree, const juce::Identifier& property) override;
    juce::ValueTree make_default_tree() override { return tree; }
    bool sanitize (juce::ValueTree loaded) override;

    Signal<juce::ValueTree, int> _on_fx_removed;
    Signal<juce::ValueTree, int> _on_fx_inserted;
    Signal<int, int> _on_order_changed;
    Signal<juce::String> _on_property_changed;

private:
    int sort_key_of (const juce::ValueTree& module) const;

    juce::String strip_type;
    juce::ValueTree tree;
    VlmkUndoManager* undo_manager;
    std::shared_ptr<LockWithCounter> lock;
    std::shared_ptr<ModulationRegistry> modulations;
    std::shared_ptr<BlockChain> reference_chain;

    JUCE_DECLARE_NON_COPYABLE (BlockStripState)
};

} // namespace vlmk
