/*
 * Exercises the undo manager's named transactions and the UndoRedoMode that stays on for a while
 * after an undo or redo. The transaction tests write ValueTree properties through the manager and
 * check the steps, the depth counter and the log. The mode tests and the action signal depend on
 * the message loop, so they pump it until a condition holds or a time has passed. The number given
 * to each object's constructor reappears as the prefix of its log lines, such as "7: ", which the
 * assertions match on.
 */
#include "assertion_counter.h"
#include <gtest/gtest.h>

#include "log_capture.h"
#include "pump_messages.h"
#include "core/ids.h"
#include "state/undo.h"

#include <atomic>
#include <memory>
#include <thread>

namespace vlmk {
namespace {

struct Listener : Receiver {};

TEST (StateUndo, TransactionIsOneNamedStep)
{
    test::LogCapture log;
    VlmkUndoManager undo (7);
    juce::ValueTree parts (PARTS);
    // The starting values are written without the undo manager, so the undo history is empty when
    // the transaction begins.
    parts.setProperty (dirty, false, nullptr);
    parts.setProperty (PATCH_NAME, "OLD", nullptr);

    Listener listener;
    juce::StringArray begun;
    int actions = 0;
    undo._on_new_transaction.connect (&listener, [&] (juce::String name) { begun.add (name); });
    undo._on_action.connect (&listener, [&] { ++actions; });

    undo.begin_transaction ("Change patchname");
    parts.setProperty (PATCH_NAME, "NEW", &undo);
    parts.setProperty (dirty, true, &undo);
    undo.end_transaction();

    EXPECT_EQ (begun, juce::StringArray ("Change patchname"));
    EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), 2);
    EXPECT_EQ (undo.getUndoDescription(), "Change patchname");
    // The action signal arrives through the message loop, not during setProperty, so the loop has
    // to run before it can be seen.
    EXPECT_TRUE (test::pump_messages ([&] { return actions > 0; }));

    EXPECT_TRUE (undo.undo());
    EXPECT_EQ (parts[PATCH_NAME].toString(), "OLD");
    EXPECT_FALSE ((bool) parts[dirty]);
    // A single undo has restored both properties and left nothing to undo, so the two writes
    // formed one step.
    EXPECT_FALSE (undo.canUndo());
    EXPECT_EQ (undo.getRedoDescription(), "Change patchname");

    EXPECT_TRUE (undo.redo());
    EXPECT_EQ (parts[PATCH_NAME].toString(), "NEW");
    EXPECT_TRUE ((bool) parts[dirty]);

    for (const auto* line : { "7: VlmkUndoManager: transaction started: Change patchname",
                              "7: New UNDO transaction: Change patchname",
                              "7: VlmkUndoManager: transaction ended: Change patchname" })
        EXPECT_TRUE (log.has (line)) << line << "\n" << log.lines().joinIntoString ("\n");
}

TEST (StateUndo, BeginsWithoutWritesLeaveNoEmptyStep)
{
    VlmkUndoManager undo (1);
    juce::ValueTree tree ("T");

    undo.begin_transaction ("first");
    // Nothing was written under "first", so it leaves no step, and the write to x goes into a step
    // named "second".
    undo.begin_transaction ("second");
    tree.setProperty ("x", 1, &undo);
    undo.end_transaction();
    tree.setProperty ("y", 2, &undo);   // joins the open transaction
    undo.begin_transaction ("third");
    undo.end_transaction();

    // "third" was begun but had no write, so the newest real step is still "second"; it holds both
    // x and y, and one undo removes them together.
    EXPECT_EQ (undo.getUndoDescription(), "second");
    EXPECT_TRUE (undo.undo());
    EXPECT_FALSE (tree.hasProperty ("x"));
    EXPECT_FALSE (tree.hasProperty ("y"));
    EXPECT_FALSE (undo.canUndo());
}

TEST (StateUndo, TransactionBookkeeping)
{
    test::LogCapture log;
    VlmkUndoManager undo (3);

    for (const auto* name : { "a", "b", "c" })
        undo.begin_transaction (name);
    undo.end_transaction();
    undo.end_transaction();
    // Three begins and two ends leave 3 - 2 = 1, while the name is already gone after the first
    // end: nested transactions do not get their outer name back.
    EXPECT_EQ (undo.transaction_depth, 1);
    EXPECT_EQ (undo.transaction_name, "");

    undo.end_transaction();
    undo.end_transaction();   // unbalanced: only the depth goes below zero
    // Two more ends take the depth from 1 to 0 and then to -1.
    EXPECT_EQ (undo.transaction_depth, -1);
    EXPECT_TRUE (log.has ("3: VlmkUndoManager: transaction ended: c"));
    EXPECT_TRUE (log.has ("3: VlmkUndoManager: transaction ended: "));

    // With tracking off, begin and end leave the depth at -1 and the name alone, and with logging
    // off as well "quiet" must not turn up in the log.
    undo.tracking = false;
    undo.log_new_transactions = false;
    undo.begin_transaction ("quiet");
    undo.end_transaction();
    EXPECT_EQ (undo.transaction_depth, -1);
    EXPECT_EQ (undo.transaction_name, "");
    EXPECT_FALSE (log.lines().joinIntoString ("\n").contains ("quiet"));

    undo.enable_tracking();
    undo.begin_transaction ("loud");
    // Turning tracking on again does not reset the depth: this begin counts from -1 up to 0.
    EXPECT_EQ (undo.transaction_depth, 0);
    EXPECT_EQ (undo.transaction_name, "loud");
}

TEST (StateUndo, UndoRedoModeLastsUntilTheLastDelayEnds)
{
    test::LogCapture log;
    UndoRedoMode mode (5);
    EXPECT_FALSE (mode.is_undo_redo_mode());

    // An undo, then a redo before the first delay has run out.
    mode.enter_undo_redo_mode();
    mode.begin_undo_redo_delay();
    // Waiting half the delay keeps the first one pending, so the second starts later and the two
    // end at different moments.
    test::pump_for (UndoRedoMode::delay_ms / 2);
    ASSERT_EQ (mode.get_undo_redo_delay_count(), 1);
    mode.enter_undo_redo_mode();
    mode.begin_undo_redo_delay();
    EXPECT_TRUE (mode.is_undo_redo_mode());
    EXPECT_EQ (mode.get_undo_redo_delay_count(), 2);

    // Here the first delay has ended and the count fell from 2 to 1. The mode must hold until the
    // second ends too, since leaving at the first would cut short the time granted to the redo.
    ASSERT_TRUE (test::pump_messages ([&] { return mode.get_undo_redo_delay_count() < 2; }, 5000));
    EXPECT_TRUE (mode.is_undo_redo_mode());
    ASSERT_TRUE (test::pump_messages ([&] { return ! mode.is_undo_redo_mode(); }, 5000));
    EXPECT_EQ (mode.get_undo_redo_delay_count(), 0);

    const auto lines = log.lines();
    const int started_1 = lines.indexOf ("5: initiate undo/redo delay with count=1");
    const int started_2 = lines.indexOf ("5: initiate undo/redo delay with count=2");
    const int finished = lines.indexOf ("5: The State: redo/undo-delay finished with count=1");
    const int ended = lines.indexOf ("5: The State: is no longer in undo/redo mode");
    // indexOf gives -1 for a missing line. Checking the first index against 0 and then demanding a
    // rising order therefore also proves that all four lines exist.
    EXPECT_TRUE (started_1 >= 0 && started_1 < started_2 && started_2 < finished && finished < ended)
        << lines.joinIntoString ("\n");
}

TEST (StateUndo, PendingDelayOutlivingTheModeDoesNothing)
{
    test::LogCapture log;
    auto mode = std::make_unique<UndoRedoMode> (1);
    mode->enter_undo_redo_mode();
    mode->begin_undo_redo_delay();
    // Makes sure that a delay really was started; otherwise the silence checked below would prove
    // nothing.
    ASSERT_TRUE (log.has ("1: initiate undo/redo delay with count=1"));
    mode.reset();

    // Long enough for the delay to end had it stayed pending: its end, which
    // logs either line, never runs.
    test::pump_for (UndoRedoMode::delay_ms + 200);
    // The prefix covers both endings: "redo/undo-delay finished" and "is no longer in undo/redo
    // mode".
    for (const auto& line : log.lines())
        EXPECT_FALSE (line.startsWith ("1: The State:")) << line;
}

// A host makes and ends its instances on a thread of its own, not the
// plug-in's message thread.
TEST (StateUndo, AManagerMadeAndEndedOnAHostThreadStillReportsItsActions)
{
    struct Case
    {
        const char* name;
        bool ended_at_once;   // before the message thread gets to it
    };
    for (const auto& c : { Case { "kept", false }, Case { "ended at once", true } })
    {
        SCOPED_TRACE (c.name);
        test::LogCapture log;
        // Counts assertions from before the manager is made until after it is destroyed, on
        // whichever thread they occur.
        test::AssertionCounter asserts;
        std::unique_ptr<VlmkUndoManager> undo;
        // join() returns after the host thread is done, so the test thread can use the undo
        // pointer without a race.
        std::thread ([&]
        {
            undo = std::make_unique<VlmkUndoManager> (4);
            if (c.ended_at_once)
                undo.reset();
        }).join();

        // What was posted before this has run when it runs.
        std::atomic<bool> reached { false };
        juce::MessageManager::callAsync ([&] { reached = true; });
        ASSERT_TRUE (test::pump_messages ([&] { return reached.load(); }));

        // Null in the "ended at once" case, where surviving the messages already posted without an
        // assertion is the whole test.
        if (undo != nullptr)
        {
            Listener listener;
            int actions = 0;
            undo->_on_action.connect (&listener, [&] { ++actions; });
            juce::ValueTree tree ("T");
            undo->begin_transaction ("edit");
            tree.setProperty ("x", 1, undo.get());
            undo->end_transaction();
            EXPECT_TRUE (test::pump_messages ([&] { return actions > 0; }));
            // Destroyed on another thread as well, while the listener connected to it is still in
            // scope.
            std::thread ([&] { undo.reset(); }).join();
        }
        EXPECT_EQ (asserts.count.load(), 0);
    }
}

} // namespace
} // namespace vlmk
