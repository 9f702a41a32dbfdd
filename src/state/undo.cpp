/*
 * Adds named transactions, a running count of them and change signals to JUCE's undo manager, and
 * times the end of undo/redo mode. A record shared with a posted call, and guarded by a mutex,
 * tells that call whether the manager still exists when its listener is to be added.
 */
#include "state/undo.h"

namespace vlmk {

VlmkUndoManager::VlmkUndoManager (int instance_number)
    : juce::UndoManager (30000, 500), Logging (instance_number)
{
    registration->owner = this;
    // The broadcaster's listeners change on the message thread only.
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        addChangeListener (this);
        registration->listening = true;
        return;
    }
    // Captures the shared record and not this, as the manager may be gone before the call runs;
    // the lock taken there makes the destructor wait until the listener is added.
    juce::MessageManager::callAsync ([r = registration]
    {
        const std::lock_guard<std::mutex> guard (r->lock);
        if (r->owner == nullptr)
            return;
        r->owner->addChangeListener (r->owner);
        r->listening = true;
    });
}

VlmkUndoManager::~VlmkUndoManager()
{
    const std::lock_guard<std::mutex> guard (registration->lock);
    registration->owner = nullptr;
    // Elsewhere the listener list simply goes with the broadcaster.
    if (registration->listening && juce::MessageManager::existsAndIsLockedByCurrentThread())
        removeChangeListener (this);
}

void VlmkUndoManager::flush_pending()
{
    if (flush_pending_changes && juce::MessageManager::existsAndIsCurrentThread())
        flush_pending_changes();
}

void VlmkUndoManager::begin_transaction (const juce::String& name)
{
    flush_pending();
    if (tracking)
    {
        ++transaction_depth;
        transaction_name = name;
        log ("VlmkUndoManager: transaction started: " + name);
    }

    beginNewTransaction (name);
    // The first transaction gets serial 1, so 0 stays free to mean "none noted" in
    // is_current_transaction.
    ++transaction_serial;

    if (_on_new_transaction.emit (name))
        return;

    if (log_new_transactions)
        log ("New UNDO transaction: " + name);
}

void VlmkUndoManager::end_transaction()
{
    flush_pending();
    if (! tracking)
        return;

    --transaction_depth;
    log ("VlmkUndoManager: transaction ended: " + transaction_name);
    transaction_name.clear();
}

bool VlmkUndoManager::is_current_transaction (std::uint64_t serial) const
{
    // Undo and redo begin a transaction of their own without counting one:
    // the framework then reports no action in the current transaction.
    return serial != 0 && serial == transaction_serial && getNumActionsInCurrentTransaction() > 0;
}

void VlmkUndoManager::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // JUCE posts change messages and merges those still waiting, so one emit can stand for several
    // actions.
    _on_action.emit();
}

//==============================================================================
UndoRedoMode::UndoRedoMode (int instance_number) : Logging (instance_number) {}

UndoRedoMode::~UndoRedoMode() = default;

void UndoRedoMode::begin_undo_redo_delay()
{
    // With undos at 0 and 300 ms the count goes to 2, falls to 1 at 500 ms with the mode still on,
    // and reaches 0 at 800 ms, which ends it.
    ++undo_redo_delay_count;
    log ("initiate undo/redo delay with count=" + juce::String (undo_redo_delay_count));
    // A pending delay dies with the mode: nothing fires after it is gone.
    later.call_after (delay_ms, [this] { end_one_delay(); });
}

void UndoRedoMode::end_one_delay()
{
    --undo_redo_delay_count;

    if (undo_redo_delay_count == 0)
    {
        log ("The State: is no longer in undo/redo mode");
        // Nothing else clears the flag, so enter_undo_redo_mode without a later
        // begin_undo_redo_delay leaves the mode on.
        undo_redo_mode = false;
    }
    else
    {
        log ("The State: redo/undo-delay finished with count=" + juce::String (undo_redo_delay_count));
    }
}

} // namespace vlmk
