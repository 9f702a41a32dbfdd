/*
 * Edits a strip's module tree and turns the tree's change callbacks into signals. The editing
 * methods emit nothing themselves: they change the tree, and the callbacks report the result. The
 * reference chain supplies the block lookup, the insert position, the sort keys and the swap
 * check; until it is set, new modules are appended unchecked. Loaded trees go through sanitize,
 * which without that chain checks only types, duplicates and capacity.
 */
#include "blocks/block_strip_state.h"

#include "core/converters.h"
#include "core/logging.h"
#include "modulation/modulation_registry.h"
#include "blocks/block_chain.h"
#include "core/ids.h"

#include <set>

namespace vlmk {

const juce::Identifier BlockKey::BLOCK_VT { "BLOCK_VT" };
const juce::Identifier BlockKey::BLOCK_IID { "BLOCK_IID" };
const juce::Identifier BlockKey::BLOCK_TID { "BLOCK_TID" };
const juce::Identifier BlockKey::BLOCK_NAME { "BLOCK_NAME" };
const juce::Identifier BlockKey::SHORT_NAME { "SHORT_NAME" };
const juce::Identifier BlockKey::INSTANCE { "INSTANCE" };

// Each fallback reads the field filled just before it, so the order of these reads matters. A tree
// with only BLOCK_IID "x_2" yields "x_2" for all four strings and instance 0.
BlockKey BlockKey::from_tree (const juce::ValueTree& module)
{
    BlockKey key;
    key.instance_id = module.getProperty (BLOCK_IID, "INVALID").toString();
    key.type_id = module.getProperty (BLOCK_TID, key.instance_id).toString();
    key.block_name = module.getProperty (BLOCK_NAME, key.instance_id).toString();
    key.short_name = module.getProperty (SHORT_NAME, key.block_name).toString();
    // A loaded tree may hold any number (or text) here.
    key.instance = checked_int (module.getProperty (INSTANCE, 0), 0, -max_instance, max_instance);
    return key;
}

juce::ValueTree BlockKey::make_tree (const BlockKey& key)
{
    // Built without an undo manager, since the tree belongs to no strip yet; only its later
    // insertion is recorded.
    juce::ValueTree module (BLOCK_VT);
    module.setProperty (BLOCK_IID, key.instance_id, nullptr);
    module.setProperty (BLOCK_TID, key.type_id, nullptr);
    module.setProperty (BLOCK_NAME, key.block_name, nullptr);
    module.setProperty (SHORT_NAME, key.short_name, nullptr);
    module.setProperty (INSTANCE, key.instance, nullptr);
    return module;
}

//==============================================================================
BlockStripState::BlockStripState (const juce::String& strip_type_, std::shared_ptr<LockWithCounter> model_lock,
                                  VlmkUndoManager* undo_manager_, std::shared_ptr<ModulationRegistry> modulations_)
    : TheState::Part (juce::Identifier (strip_type_)),
      strip_type (strip_type_),
      tree (make_tree_with_object_id (juce::Identifier (strip_type_))),
      undo_manager (undo_manager_),
      lock (std::move (model_lock)),
      modulations (std::move (modulations_))
{
    jassert (lock != nullptr);
}

BlockStripState::~BlockStripState()
{
    disconnect_all();
}

void BlockStripState::set_reference_chain (std::shared_ptr<BlockChain> chain)
{
    // The first chain stays for the life of this object, which shares its ownership; later calls
    // change nothing.
    if (reference_chain == nullptr)
        reference_chain = std::move (chain);
}

//==============================================================================
void BlockStripState::child_added (const juce::ValueTree& parent, const juce::ValueTree& child)
{
    // Tree callbacks also arrive for changes deeper down, so only direct children of the strip
    // count as modules. The comparison is by identity, not by content.
    if (parent != tree)
        return;
    const auto index = tree.indexOf (child);
    if (index >= 0)
        _on_fx_inserted.emit (child, index);
}

void BlockStripState::child_removed (const juce::ValueTree& parent, const juce::ValueTree& child, int former_index)
{
    // The child has already left the tree, so its place can only come from former_index.
    if (parent == tree)
        _on_fx_removed.emit (child, former_index);
}

void BlockStripState::child_order_changed (const juce::ValueTree& parent, int old_index, int new_index)
{
    if (parent == tree)
        _on_order_changed.emit (old_index, new_index);
}

void BlockStripState::property_changed (const juce::ValueTree& changed, const juce::Identifier& property)
{
    // Changes to a module's own properties are ignored here; only those of the strip tree are
    // passed on.
    if (changed == tree)
        _on_property_changed.emit (property.toString());
}

//==============================================================================
juce::ValueTree BlockStripState::add_module (const BlockKey& key)
{
    auto module = BlockKey::make_tree (key);

    if (reference_chain != nullptr)
    {
        // A block already in the strip would leave its chains out of step.
        const auto block = reference_chain->block_for_module (module);
        if (block == nullptr || block->in_use)
        {
            log_static_error ("Can't add pedal " + key.instance_id);
            return {};
        }
        block->store_properties();
    }

    log_static ("Add Module " + key.instance_id + " to " + strip_type);

    const LockWithCounter::ScopedLock sl (*lock);
    // The position is worked out under the same lock as the insertion, so it still fits when used.
    // A position of -1 appends.
    const auto position = reference_chain != nullptr ? reference_chain->insert_position (module) : -1;
    tree.addChild (module, position, undo_manager);
    return module;
}

// With as_transaction the removal forms its own undo step; without it, it joins whatever
// transaction the caller has open. A module that is not a direct child is ignored before any
// transaction begins.
void BlockStripState::remove_module (const juce::ValueTree& module, bool as_transaction)
{
    const auto index = tree.indexOf (module);
    if (index < 0)
        return;

    const auto name = "Remove Module " + BlockKey::from_tree (module).instance_id + " from " + strip_type;
    if (as_transaction && undo_manager != nullptr)
        undo_manager->begin_transaction (name);
    else if (! as_transaction)
        log_static (name);

    const LockWithCounter::ScopedLock sl (*lock);
    // Routes go first, while the module is still in the strip, and inside the same transaction as
    // the removal.
    drop_modulations (module);
    tree.removeChild (index, undo_manager);
    if (as_transaction && undo_manager != nullptr)
        undo_manager->end_transaction();
}

void BlockStripState::remove_module_at (int index)
{
    const auto module = module_at (index);
    if (module.isValid())
        remove_module (module, true);
}

void BlockStripState::swap_modules (int a, int b, bool as_transaction)
{
    const auto count = tree.getNumChildren();
    // Both checks come before the transaction, so a refused swap opens none.
    if (a < 0 || a >= count || b < 0 || b >= count)
        return;
    if (reference_chain != nullptr && ! reference_chain->can_swap (a, b))
        return;

    if (as_transaction && undo_manager != nullptr)
        undo_manager->begin_transaction ("Swap Modules " + juce::String (a) + " and " + juce::String (b) + " in " + strip_type);

    const LockWithCounter::ScopedLock sl (*lock);
    // This moves one child and shifts those in between: in A B C D, a = 1 and b = 3 give A C D B.
    // Neighbours simply change places.
    tree.moveChild (a, b, undo_manager);
    if (as_transaction && undo_manager != nullptr)
        undo_manager->end_transaction();
}

void BlockStripState::remove_all_modules()
{
    const LockWithCounter::ScopedLock sl (*lock);

    // A copy of the list, because removing children while iterating over the tree would skip some.
    // The entries are references that keep each module alive after its removal.
    juce::Array<juce::ValueTree> modules;
    for (const auto& module : tree)
        modules.add (module);

    for (const auto& module : modules)
        drop_modulations (module);

    for (const auto& module : modules)
    {
        // Looked up afresh each time, as every removal shifts the modules behind it.
        const auto index = tree.indexOf (module);
        if (index >= 0)
            tree.removeChild (index, undo_manager);
    }
}

juce::ValueTree BlockStripState::module_at (int index) const
{
    if (index < 0 || index >= tree.getNumChildren())
        return {};
    return tree.getChild (index);
}

void BlockStripState::drop_modulations (const juce::ValueTree& module)
{
    if (reference_chain == nullptr || modulations == nullptr)
        return;
    const auto block = reference_chain->block_for_module (module);
    if (block == nullptr)
        return;
    for (const auto& param_id : block->get_param_ids())
        modulations->remove_modulations_of_param (param_id);
}

//==============================================================================
int BlockStripState::sort_key_of (const juce::ValueTree& module) const
{
    // Needs a reference chain; sanitize calls this only after its own null check.
    const auto block = reference_chain->block_for_module (module);
    return block != nullptr ? block->sort_position : FxSequence::key_past_last;
}

// False only for a tree of another strip type; dropped or moved modules still count as success.
// The parameter shares its data with the caller's tree, so the repairs show there.
bool BlockStripState::sanitize (juce::ValueTree loaded)
{
    if (loaded.getType().toString() != strip_type)
        return false;

    // What is not a module of a known block, or names one a second time,
    // would leave the chains out of step with the tree.
    std::set<juce::String> seen;
    // The index advances only past a kept module, because a removal brings the next one to the
    // same index. It therefore equals the number kept: of 300 valid, distinct modules, 0 to 255
    // stay and the other 44 are removed one by one at index 256.
    for (int i = 0; i < loaded.getNumChildren();)
    {
        const auto module = loaded.getChild (i);
        const auto iid = BlockKey::from_tree (module).instance_id;
        const bool unavailable = module.getType() != BlockKey::BLOCK_VT
                                 || (reference_chain != nullptr && reference_chain->block_for_module (module) == nullptr);
        if (unavailable)
            log_static_error ("Removed unavailable pedal: " + iid);
        else if (seen.count (iid) > 0)
            log_static_error ("Removed duplicate pedal: " + iid);
        else if (i >= max_loaded_modules)
            log_static_error ("Removed pedal beyond the strip's capacity: " + iid);
        else
        {
            seen.insert (iid);
            ++i;
            continue;
        }
        loaded.removeChild (i, nullptr);
    }

    if (reference_chain == nullptr)
        return true;

    // Collects modules whose key falls below the highest seen so far. Keys 10, 30, 20, 40 mark
    // only 20, because the running key stays at 30 and 40 passes. Equal keys are in order.
    juce::Array<juce::ValueTree> misplaced;
    int running = FxSequence::key_before_first;
    for (const auto& module : loaded)
    {
        const auto key = sort_key_of (module);
        if (key < running)
            misplaced.add (module);
        else
            running = key;
    }

    // Removed in a separate pass, since the one above iterates over the tree itself. What remains
    // is sorted, which the search below relies on.
    for (const auto& module : misplaced)
    {
        log_static_error ("Removed pedal with wrong sorting order: " + BlockKey::from_tree (module).instance_id);
        loaded.removeChild (module, nullptr);
    }

    for (const auto& module : misplaced)
    {
        const auto key = sort_key_of (module);
        const auto iid = BlockKey::from_tree (module).instance_id;
        int position = -1;
        for (int i = 0; i < loaded.getNumChildren(); ++i)
        {
            // The first sibling with an equal or higher key marks the place: 20 goes back in front
            // of 30, giving 10, 20, 30, 40. If none is found, position stays -1 and the module is
            // appended.
            if (sort_key_of (loaded.getChild (i)) >= key)
            {
                position = i;
                break;
            }
        }

        if (position >= 0)
            log_static_error ("Inserted pedal with wrong sorting order: " + iid);
        else
            log_static_error ("Appended pedal with wrong sorting order: " + iid);
        loaded.addChild (module, position, nullptr);
    }

    return true;
}

} // namespace vlmk
