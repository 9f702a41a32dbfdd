/*
 * Hangs PARTS under the host's parameter tree and turns that tree's change callbacks into listener
 * calls, signals and a dirty flag. An edit arrives in a valueTree callback and ends in mark_dirty,
 * which may write the dirty property on PARTS; that write re-enters the property callback and
 * there becomes the signal for unsaved changes. add_part fills PARTS and DEFAULT_STATE in step,
 * since defaults are looked up by child index. After detach_from_processor the pointers to the
 * processor's objects are null, and later calls must cope with that.
 */
#include "state/the_state.h"

#include "core/file_utils.h"
#include "core/to_string.h"
#include "core/user_message.h"
#include "params/param_registry.h"
#include "core/ids.h"


namespace vlmk {

//==============================================================================
TheState::TheState (int instance_number,
                    std::shared_ptr<LockWithCounter> lock,
                    juce::AudioProcessorValueTreeState& host_parameters,
                    VlmkUndoManager* undo,
                    std::shared_ptr<ParamRegistry> param_registry,
                    UserMessage* message_hub,
                    const std::atomic<int>* open_editor_count)
    : Logging (instance_number),
      model_lock (lock != nullptr ? std::move (lock) : std::make_shared<LockWithCounter>()),
      host_params (&host_parameters),
      parts (make_tree_with_object_id (PARTS)),
      undo_manager (undo),
      default_state (DEFAULT_STATE),
      registry (std::move (param_registry)),
      user_message (message_hub),
      open_editors (open_editor_count),
      undo_redo (instance_number)
{
    is_validation_host = is_validation_host_description (juce::PluginHostType().getHostDescription());

    self = this;
    // The flag and the node are in place before the listener is added, so building the state
    // neither emits a signal nor marks it dirty.
    parts.setProperty (dirty, false, nullptr);
    host_params->state.appendChild (parts, nullptr);
    host_params->state.addListener (this);
}

TheState::~TheState()
{
    disconnect_all();
    get_root().removeListener (this);
    // From here copies of self read as null, so an error text still queued by show_error is
    // dropped.
    masterReference.clear();
}

void TheState::detach_from_processor()
{
    // write_state may run on a host thread, under the same lock.
    const LockWithCounter::ScopedLock lock (*model_lock);
    if (host_params != nullptr)
    {
        // The listener moves to a handle of our own on the same tree.
        detached_root = host_params->state;
        host_params->state.removeListener (this);
        // Added only after the assignment: assigning to a handle that already has listeners would
        // call valueTreeRedirected, which marks the state dirty.
        detached_root.addListener (this);
        host_params = nullptr;
    }
    registry.reset();
    undo_manager = nullptr;
    user_message = nullptr;
    open_editors = nullptr;
}

bool TheState::is_validation_host_description (const juce::String& host_description)
{
    return host_description == "pluginval";
}

//==============================================================================
void TheState::add_part (Part* part)
{
    jassert (part != nullptr);
    auto tree = part->make_default_tree();

    const LockWithCounter::ScopedLock lock (*model_lock);
    // Both appends run once per part and in the same order, so child 2 of PARTS has its defaults
    // in child 2 of DEFAULT_STATE; valueTreePropertyChanged depends on that match.
    parts.appendChild (tree, nullptr);
    default_state.appendChild (tree.createCopy(), nullptr);

    // A part that dies leaves the lists, so no call reaches a dead part.
    part->_on_dtor.connect (this, [this, part]
    {
        listeners.removeAllInstancesOf (part);
        for (auto it = parts_by_type.begin(); it != parts_by_type.end();)
            it = (it->second == part) ? parts_by_type.erase (it) : std::next (it);
    });
    listeners.add (part);
    parts_by_type[tree.getType().toString()] = part;
}

void TheState::add_listener (Listener* listener)
{
    jassert (listener != nullptr);
    listener->_on_dtor.connect (this, [this, listener] { listeners.removeAllInstancesOf (listener); });
    listeners.add (listener);
}

TheState::Part* TheState::get_part_of_type (const juce::String& type_name) const
{
    const auto found = parts_by_type.find (type_name);
    return found != parts_by_type.end() ? found->second : nullptr;
}

juce::ValueTree TheState::get_root() const
{
    return host_params != nullptr ? host_params->state : detached_root;
}

int TheState::get_num_parts() const
{
    return parts.isValid() ? parts.getNumChildren() : 0;
}

//==============================================================================
void TheState::mark_dirty()
{
    // Changes caused by a load, by the hold after it or by an undo or redo are not new edits.
    if (loading || dirty_hold_count > 0 || undo_redo.is_undo_redo_mode())
        return;
    set_dirty (true);
}

void TheState::set_dirty (bool flag)
{
    // The framework flushes parameter values into the tree on the message
    // thread while holding its own lock, and a state call run in place on a
    // host thread holds the model lock while it copies that tree: waiting
    // here could deadlock, so the message thread marks the flag later.
    const bool message_thread = juce::MessageManager::existsAndIsCurrentThread();
    // A failed try_enter leaves the flag as it is and tries again 1 ms later through set_dirty
    // itself, so a lock held for longer just causes more rounds.
    if (message_thread && ! model_lock->try_enter())
    {
        later.call_after (1, [this, flag] { set_dirty (flag); });
        return;
    }
    if (! message_thread)
        model_lock->enter();
    // Declared only once the lock is held, by try_enter or by enter, so that both ways out below
    // give it back exactly once.
    struct Leave
    {
        const LockWithCounter& lock;
        ~Leave() { lock.exit(); }
    } const leave_when_done { *model_lock };
    // In a run of edits only the first gets past here; the rest find the flag already set.
    if (static_cast<bool> (parts.getProperty (dirty, false)) == flag)
        return;

    // A write through the manager while it undoes or redoes would be dropped.
    const bool undoing = undo_manager != nullptr && undo_manager->isPerformingUndoRedo();
    // Outside undo and redo the flag goes through the manager, so it belongs to the transaction of
    // the edit that set it: undoing the first edit of a clean state turns dirty back from true to
    // false as well.
    parts.setProperty (dirty, flag, undoing ? nullptr : undo_manager);
}

bool TheState::is_dirty() const
{
    return static_cast<bool> (parts.getProperty (dirty, false));
}

juce::String TheState::get_patch_name() const
{
    return parts.getProperty (PATCH_NAME, "PRESET").toString();
}

juce::String TheState::get_patch_filename() const
{
    return parts.getProperty (PATCH_FILENAME, juce::String()).toString();
}

juce::String TheState::set_patch_name (const juce::String& name, bool undoable)
{
    auto legal = make_legal_file_name (name, "PRESET");
    if (legal.isEmpty())
        legal = "PRESET";

    // Compared after cleaning, so a raw name that cleans to the stored one starts no transaction
    // and emits no signal.
    if (legal == get_patch_name())
        return legal;

    // begin_transaction flushes pending changes and emits a signal, so it comes before the lock is
    // taken here.
    if (undoable && undo_manager != nullptr)
        undo_manager->begin_transaction ("Change patchname");

    {
        const LockWithCounter::ScopedLock lock (*model_lock);
        // Tree callbacks run inside setProperty, so receivers of the name signal are called with
        // the model lock held.
        parts.setProperty (PATCH_NAME, legal, undo_manager);
    }

    if (undoable && undo_manager != nullptr)
        undo_manager->end_transaction();
    return legal;
}

void TheState::set_patch_filename (const juce::File& file, bool remember)
{
    if (remember)
        last_preset_file = file;
    parts.setProperty (PATCH_FILENAME, file.getFullPathName(), undo_manager);
}

//==============================================================================
void TheState::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Only nodes directly under PARTS reach property_changed; a change deeper down, or in a PARAM
    // node, just marks the state dirty below.
    if (tree.getParent() == parts)
    {
        const auto defaults = default_state.getChild (parts.indexOf (tree));
        if (! defaults.isValid() || ! defaults.hasProperty (property))
            Logging::log_error ("TheState::valueTreePropertyChanged called with property that has no default value.");

        // The size is read anew on each turn, since a callback may add or remove listeners, which
        // would upset an iterator.
        for (int i = 0; i < listeners.size(); ++i)
            if (auto* listener = listeners[i]; listener->is_interested_in (tree))
                listener->property_changed (tree, property);
    }

    const bool on_parts = (tree == parts);
    // The flag's own change must not reach mark_dirty: set_dirty (false) would come back here and
    // could set the flag to true again at once.
    if (on_parts && property == dirty)
    {
        const bool now = static_cast<bool> (parts.getProperty (dirty, false));
        log (juce::String ("unsaved state property changed to ") + to_string (now));
        _on_unsaved_state_change.emit (now);
    }
    else
    {
        mark_dirty();
    }

    if (on_parts && property == PATCH_NAME)
        _on_patch_name_change.emit();
    else if (on_parts && property == PATCH_FILENAME)
        _on_patch_filename_change.emit();
}

void TheState::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // A new child of PARTS itself is taken as a part being registered, not as an edit, so it is
    // neither reported nor marks the state dirty.
    if (parent == parts)
        return;

    _on_child_added.emit (child);
    for (int i = 0; i < listeners.size(); ++i)
        if (auto* listener = listeners[i]; listener->is_interested_in (parent))
            listener->child_added (parent, child);
    mark_dirty();
}

void TheState::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index)
{
    _on_child_removed.emit (child);
    // The child has left the tree by now, so interest is tested on its former parent.
    for (int i = 0; i < listeners.size(); ++i)
        if (auto* listener = listeners[i]; listener->is_interested_in (parent))
            listener->child_removed (parent, child, index);
    mark_dirty();
}

void TheState::valueTreeChildOrderChanged (juce::ValueTree& parent, int old_index, int new_index)
{
    mark_dirty();
    for (int i = 0; i < listeners.size(); ++i)
        if (auto* listener = listeners[i]; listener->is_interested_in (parent))
            listener->child_order_changed (parent, old_index, new_index);
}

void TheState::valueTreeParentChanged (juce::ValueTree&)
{
    // JUCE sends this to listeners of the moved node and of its descendants; as ours sits on the
    // root, hanging a part into PARTS does not end up here.
    mark_dirty();
}

void TheState::valueTreeRedirected (juce::ValueTree&)
{
    mark_dirty();
}

//==============================================================================
bool TheState::sanitize_loaded_part (const juce::Identifier& type, juce::ValueTree loaded_part)
{
    auto* part = get_part_of_type (type.toString());
    // A type with no registered part passes as true. A part repairs the tree in place, which the
    // caller sees because a ValueTree is a shared handle.
    return part == nullptr || part->sanitize (loaded_part);
}

bool TheState::has_host_param (const juce::String& param_id) const
{
    return find_host_param (param_id) != nullptr;
}

juce::StringArray TheState::get_host_param_ids() const
{
    juce::StringArray ids;
    if (host_params == nullptr)
        return ids;
    for (auto* parameter : host_params->processor.getParameters())
        if (auto* with_id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            if (host_params->getParameter (with_id->paramID) != nullptr)
                ids.add (with_id->paramID);
    return ids;
}

double TheState::get_host_param_value (const juce::String& param_id) const
{
    // getValue is normalised to 0..1; in a linear range of -60 to 0, a value of 0.5 comes back as
    // -30.
    if (auto* parameter = find_host_param (param_id))
        return parameter->convertFrom0to1 (parameter->getValue());
    // An unknown id gives the same 0.0 as a real zero; has_host_param tells them apart.
    return 0.0;
}

juce::RangedAudioParameter* TheState::find_host_param (const juce::String& param_id) const
{
    return host_params != nullptr ? host_params->getParameter (param_id) : nullptr;
}

juce::ValueTree TheState::migrate_loaded_state (juce::ValueTree tree)
{
    return LoadedStateMigration::migrate_loaded_state (std::move (tree), *this, eternal_object_ids);
}

//==============================================================================
void TheState::show_error (const juce::String& text)
{
    if (user_message == nullptr)
        return;
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr
        && juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        user_message->show_error (text);
        return;
    }
    juce::MessageManager::callAsync ([weak = self, text]
    {
        // Both are tested again when the call runs: the state may have gone, or
        // detach_from_processor may have cleared user_message in between.
        if (auto* state = weak.get(); state != nullptr && state->user_message != nullptr)
            state->user_message->show_error (text);
    });
}

void TheState::show_info (const juce::String& text)
{
    if (user_message != nullptr)
        user_message->show_info (text);
}

bool TheState::has_open_editor() const
{
    return open_editors != nullptr && open_editors->load() > 0;
}

} // namespace vlmk
