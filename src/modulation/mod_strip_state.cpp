/*
 * Edits one strip tree under the model lock and turns its child events into the selection and
 * three signals. Adding and moving only change the tree; selection and signals follow from
 * child_added, child_removed and child_order_changed. Which types are listed is asked of the
 * registry in the hub on each call; with no registry no type is listed and nothing can be added. A
 * loaded strip is repaired in place by sanitize, first by the added sanitizers and then by the
 * registry.
 */
#include "modulation/mod_strip_state.h"

#include "core/logging.h"
#include "core/printable_text.h"
#include "params/mod_sys.h"
#include "modulation/mod_src_registry.h"
#include "core/ids.h"
#include "state/undo.h"

namespace vlmk {

ModStripState::ModStripState (const juce::Identifier& type, std::shared_ptr<LockWithCounter> model_lock,
                              VlmkUndoManager* um, std::shared_ptr<IModSys> h)
    : TheState::Part (type),
      tree_type (type),
      tree (make_tree_with_object_id (type)),
      undo_manager (um),
      lock (std::move (model_lock)),
      hub (std::move (h))
{
    if (hub != nullptr)
        hub->mod_strip_state = this;
}

ModStripState::~ModStripState()
{
    Receiver::disconnect_all();
    if (hub != nullptr && hub->mod_strip_state == this)
        hub->mod_strip_state = nullptr;
}

//==============================================================================
bool ModStripState::is_listed_type (const juce::String& type) const
{
    auto* registry = hub != nullptr ? hub->registry : nullptr;
    return registry != nullptr && registry->has_type (type) && registry->get_entry (type).listed_in_strip;
}

juce::ValueTree ModStripState::add_mod_src (const juce::String& type)
{
    auto* registry = hub != nullptr ? hub->registry : nullptr;
    if (registry == nullptr || ! registry->has_type (type))
        return {};

    // Both early returns come before the transaction begins, so a failed call leaves no empty undo
    // step.
    auto source = registry->create_default_tree (type);
    if (! source.isValid())
        return {};

    if (undo_manager != nullptr)
        undo_manager->begin_transaction ("Add ModSrc " + registry->get_type_name (type));

    const LockWithCounter::ScopedLock sl (*lock);
    int index = tree.getNumChildren();
    // A listed type goes in front of the first unlisted child. With children listed, listed,
    // unlisted, the index is 2; with no unlisted child the new one lands at the end.
    if (is_listed_type (type))
    {
        for (int i = 0; i < tree.getNumChildren(); ++i)
        {
            if (! is_listed_at (i))
            {
                index = i;
                break;
            }
        }
    }
    tree.addChild (source, index, undo_manager);

    if (undo_manager != nullptr)
        undo_manager->end_transaction();
    return source;
}

void ModStripState::move_mod_src (int from, int to)
{
    const int n = tree.getNumChildren();
    if (! juce::isPositiveAndBelow (from, n) || ! juce::isPositiveAndBelow (to, n))
        return;

    if (undo_manager != nullptr)
        undo_manager->begin_transaction ("Reorder ModSrcs");
    const LockWithCounter::ScopedLock sl (*lock);
    tree.moveChild (from, to, undo_manager);
    if (undo_manager != nullptr)
        undo_manager->end_transaction();
}

juce::Array<juce::ValueTree> ModStripState::children_of_type (const juce::String& type) const
{
    juce::Array<juce::ValueTree> result;
    for (const auto& child : tree)
        if (child.getType().toString() == type)
            result.add (child);
    return result;
}

bool ModStripState::is_listed_at (int child_index) const
{
    if (! juce::isPositiveAndBelow (child_index, tree.getNumChildren()))
        return false;
    return is_listed_type (tree.getChild (child_index).getType().toString());
}

int ModStripState::listed_position_of (int child_index) const
{
    if (! is_listed_at (child_index))
        return -1;
    // Counts the listed children up to and including this one, starting at -1 so that the first
    // gives 0. With children listed, unlisted, listed, index 2 gives position 1.
    int position = -1;
    for (int i = 0; i <= child_index; ++i)
        if (is_listed_at (i))
            ++position;
    return position;
}

int ModStripState::child_index_of_listed (int listed_position) const
{
    if (listed_position < 0)
        return -1;
    int seen = 0;
    // seen grows only on listed children, because the && tests is_listed_at first. With children
    // listed, unlisted, listed, position 1 gives index 2.
    for (int i = 0; i < tree.getNumChildren(); ++i)
        if (is_listed_at (i) && seen++ == listed_position)
            return i;
    return -1;
}

void ModStripState::add_sanitizer (std::unique_ptr<ISanitizer> sanitizer)
{
    if (sanitizer != nullptr)
        sanitizers.push_back (std::shared_ptr<ISanitizer> (std::move (sanitizer)));
}

void ModStripState::apply_sanitizers()
{
    const LockWithCounter::ScopedLock sl (*lock);
    for (const auto& s : sanitizers)
        s->sanitize_strip (*this);
}

//==============================================================================
void ModStripState::select (const juce::String& id)
{
    _selected_mod_src_uuid.property->set (id);
}

void ModStripState::child_added (const juce::ValueTree& parent, const juce::ValueTree& child)
{
    if (parent != tree)
        return;
    const int index = tree.indexOf (child);
    if (index < 0)
        return;
    // A true result from the signal ends the call here and leaves the selection as it was;
    // otherwise the new source becomes the selected one.
    if (_on_fx_inserted.emit (child, index))
        return;
    select (get_object_id (child));
}

void ModStripState::child_removed (const juce::ValueTree& parent, const juce::ValueTree& child, int former_index)
{
    if (parent != tree)
        return;
    // When the selected source goes, the last remaining child is selected, or NOSRC if none is
    // left. This happens before the signal goes out, so its receivers already see the new
    // selection.
    if (get_object_id (child) == _selected_mod_src_uuid.property->value)
    {
        const int n = tree.getNumChildren();
        select (n > 0 ? get_object_id (tree.getChild (n - 1)) : juce::String (no_source));
    }
    _on_fx_removed.emit (child, former_index);
}

void ModStripState::child_order_changed (const juce::ValueTree& parent, int old_index, int new_index)
{
    if (parent == tree)
        _on_order_changed.emit (old_index, new_index);
}

bool ModStripState::sanitize (juce::ValueTree loaded)
{
    if (loaded.getType() != tree_type)
        return false;

    // The sanitizers run first and may still meet children of unknown types, which are removed
    // only after them.
    for (const auto& s : sanitizers)
        s->sanitize (*this, loaded);

    auto* registry = hub != nullptr ? hub->registry : nullptr;
    juce::Array<juce::ValueTree> unknown;
    // Collected first and removed afterwards, since removing inside the loop would disturb the
    // iteration. Without a registry every child counts as unknown.
    for (const auto& child : loaded)
        if (registry == nullptr || ! registry->has_type (child.getType().toString()))
            unknown.add (child);
    for (const auto& child : unknown)
    {
        log_static_error ("Removed unknown mod source: " + make_loggable (child.getType().toString()));
        loaded.removeChild (child, nullptr);
    }

    // registry is not null when the loop body runs: without one, the strip was emptied above. The
    // call also aligns each child's DYN_PARAM nodes.
    for (auto child : loaded)
        if (! registry->is_known_source_tree (child))
            return false;

    // Numbers and ids the sources are built from, made unique and legal.
    if (registry != nullptr)
        registry->sanitize_source_trees (loaded);
    return true;
}

} // namespace vlmk
