#pragma once
// Undo of state edits, grouped into named transactions.
//
// `VlmkUndoManager` is the framework's undo manager with the bookkeeping of
// the open transaction, log lines and two signals. One per plug-in instance.
// An edit runs:
//
//     undo.begin_transaction ("Change patchname");
//     tree.setProperty (PATCH_NAME, name, &undo);     // under the model lock
//     undo.end_transaction();
//
// A write through the manager without a begin of its own joins the
// transaction that is open; a transaction stays open until the next begin.
//
// `UndoRedoMode` is the state's undo/redo mode: on while undos and redos are
// applied and until 500 ms after the last of a series, so that the tree
// changes they cause do not mark the state dirty. An undo or redo runs:
//
//     mode.enter_undo_redo_mode();  undo.undo();  mode.begin_undo_redo_delay();
//
// Message thread only, except construction and destruction, which a host
// may run on its own thread: the manager then starts listening to its own
// change messages once the message thread gets to it.

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "core/delayed_calls.h"
#include "core/logging.h"
#include "core/signal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace vlmk {

class VlmkUndoManager : public juce::UndoManager,
                        private juce::ChangeListener,
                        public Logging
{
public:
    // Keeps 30000 units and at least 500 transactions.
    explicit VlmkUndoManager (int instance_number);
    ~VlmkUndoManager() override;

    // Starts a new transaction named name; the next performed action opens it.
    void begin_transaction (const juce::String& name);
    // Closes the books of the transaction begun last; the transaction itself
    // stays open until the next begin_transaction.
    void end_transaction();
    void enable_tracking() { tracking = true; }

    // Writes changes still on their way to the state (host parameters reach
    // it on a timer), so that each joins the transaction it was made in:
    // called before a transaction begins, when its books close and before an
    // undo or redo. Set by the model; message thread only.
    std::function<void()> flush_pending_changes;
    void flush_pending();

    // The number of transactions begun so far. A caller that notes it after
    // its begin can later ask whether that transaction is still the one that
    // takes new actions (nothing begun since, no undo or redo, and it holds
    // an action), so that a continuation of its edit may join it.
    std::uint64_t get_transaction_serial() const noexcept { return transaction_serial; }
    bool is_current_transaction (std::uint64_t serial) const;

    // Every change broadcast: an action performed, undone or redone, history cleared.
    Signal<> _on_action { "VlmkUndoManager::_on_action" };
    // begin_transaction, with the transaction's name.
    Signal<juce::String> _on_new_transaction { "VlmkUndoManager::_on_new_transaction" };

    bool log_new_transactions = true;
    bool tracking = true;
    int transaction_depth = 0;
    juce::String transaction_name;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    std::uint64_t transaction_serial = 0;

    // Shared with a registration posted to the message thread, which finds
    // no owner once the manager is gone.
    struct Registration
    {
        std::mutex lock;
        VlmkUndoManager* owner = nullptr;
        bool listening = false;
    };
    std::shared_ptr<Registration> registration = std::make_shared<Registration>();

    JUCE_DECLARE_NON_COPYABLE (VlmkUndoManager)
};

class UndoRedoMode : public Logging
{
public:
    static constexpr int delay_ms = 500;

    explicit UndoRedoMode (int instance_number);
    ~UndoRedoMode();

    void enter_undo_redo_mode() { undo_redo_mode = true; }
    // Counts one more pending delay; the mode ends delay_ms after the last.
    void begin_undo_redo_delay();

    bool is_undo_redo_mode() const noexcept { return undo_redo_mode; }
    int get_undo_redo_delay_count() const noexcept { return undo_redo_delay_count; }

private:
    void end_one_delay();

    bool undo_redo_mode = false;
    int undo_redo_delay_count = 0;
    DelayedCalls later;

    JUCE_DECLARE_NON_COPYABLE (UndoRedoMode)
};

} // namespace vlmk
