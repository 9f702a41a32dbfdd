/*
 * Exercises Signal and Receiver: the order of calls, changes to the connections while an emission
 * runs, the death of either side, and delivery on the message thread. The fixture tests record
 * each call as a name plus its value in one shared list, so a single comparison checks both order
 * and arguments. The threaded tests join their worker first and then pump messages, because a
 * posted call runs only once the message thread handles its queue.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>

#include "allocation_guard.h"
#include "core/signal.h"
#include "pump_messages.h"

namespace vlmk {
namespace {

// Members are destroyed in reverse order, so the receivers go while the signal still exists and
// can unlink from it.
struct SignalFixture : ::testing::Test
{
    Signal<int> signal;
    Receiver a, b, c;
    std::vector<std::string> calls;

    void connect (Receiver& r, const std::string& name, std::function<void (int)> extra = {})
    {
        // The name and extra are captured by copy because they are parameters that end with this
        // function. The call is recorded before extra runs, so a callback that disconnects itself
        // still shows up in the list.
        signal.connect (&r, [this, name, extra] (int v)
        {
            calls.push_back (name + std::to_string (v));
            if (extra)
                extra (v);
        });
    }

    using Calls = std::vector<std::string>;
};

TEST_F (SignalFixture, CallsConnectionsInOrder)
{
    connect (a, "A");
    connect (b, "B");
    connect (c, "C");
    // The result does not say whether anyone was called: it is false here with three connections
    // and also with none. It turns true when a callback destroys the signal.
    EXPECT_FALSE (signal.emit (1));
    EXPECT_EQ (calls, (Calls { "A1", "B1", "C1" }));
}

TEST_F (SignalFixture, WithoutConnectionsEmitReturnsFalse)
{
    EXPECT_FALSE (signal.emit (1));
    EXPECT_EQ (signal.debug_name, "w/o debug name");
    EXPECT_EQ (Signal<> ("TabbedLayout::_on_tab_change").debug_name, "TabbedLayout::_on_tab_change");
}

TEST_F (SignalFixture, ReceiverDisconnectedByEarlierCallbackIsSkipped)
{
    // B is removed after the emission has begun but before its turn. C must keep its turn, and the
    // count drops from three to two.
    connect (a, "A", [this] (int) { b.disconnect_all(); });
    connect (b, "B");
    connect (c, "C");
    signal.emit (1);
    EXPECT_EQ (calls, (Calls { "A1", "C1" }));
    EXPECT_EQ (signal.num_connections(), 2);
}

TEST_F (SignalFixture, ConnectionMadeDuringEmissionRunsFromTheNextOne)
{
    Receiver d;
    bool connected = false;
    connect (a, "A", [&] (int)
    {
        // std::exchange returns the old value, so D is connected by the first call only. Without
        // this, emit (2) would connect D again and a later emission would call it twice.
        if (! std::exchange (connected, true))
            connect (d, "D");
    });
    connect (b, "B");
    signal.emit (1);
    signal.emit (2);
    EXPECT_EQ (calls, (Calls { "A1", "B1", "A2", "B2", "D2" }));
}

TEST_F (SignalFixture, ReceiverThatLeavesAndReconnectsIsNotCalledAgain)
{
    connect (a, "A", [&] (int v)
    {
        if (v == 1)
        {
            // This removes the connection whose callback is running, and the next line still uses
            // the lambda's captures, so emit must keep the callable alive until it returns.
            a.disconnect_all();
            connect (a, "A");
        }
    });
    connect (b, "B");
    signal.emit (1);
    EXPECT_EQ (calls, (Calls { "A1", "B1" }));
    signal.emit (2);
    // The new connection went to the end of the list, so A now runs after B.
    EXPECT_EQ (calls, (Calls { "A1", "B1", "B2", "A2" }));
}

TEST_F (SignalFixture, NestedEmissionIsDropped)
{
    // Starts as true so that the false checked below can only come from the nested emit. Had that
    // call gone through, entries ending in 9 would appear in the list.
    bool inner_result = true;
    connect (a, "A", [&] (int v)
    {
        if (v == 1)
            inner_result = signal.emit (9);
    });
    connect (b, "B");
    connect (c, "C");
    EXPECT_FALSE (signal.emit (1));
    EXPECT_FALSE (inner_result);
    EXPECT_EQ (calls, (Calls { "A1", "B1", "C1" }));
    EXPECT_FALSE (signal.is_emitting());
}

TEST_F (SignalFixture, SameReceiverTwiceIsCalledTwice)
{
    connect (a, "A");
    connect (a, "A");
    signal.emit (1);
    EXPECT_EQ (calls, (Calls { "A1", "A1" }));
}

TEST_F (SignalFixture, DestroyedReceiverLeavesNoConnection)
{
    {
        // Sits between A and C in the list and dies at the end of this block, so its neighbours on
        // both sides must stay connected.
        Receiver gone;
        connect (a, "A");
        connect (gone, "G");
        connect (c, "C");
    }
    signal.emit (1);
    EXPECT_EQ (calls, (Calls { "A1", "C1" }));
    EXPECT_EQ (signal.num_connections(), 2);
}

TEST_F (SignalFixture, IdsAreNeverReused)
{
    Receiver x, y;
    connect (a, "A");
    connect (x, "X");
    connect (y, "Y");
    x.disconnect_all();
    y.disconnect_all();
    // Three connections used ids 0 to 2, so the next is 3. Removing X and Y does not lower it, and
    // connecting B moves it to 4.
    EXPECT_EQ (signal.get_next_id(), 3);
    connect (b, "B");
    EXPECT_EQ (signal.get_next_id(), 4);
}

TEST_F (SignalFixture, ValueArgumentsAreCopiedPerCall)
{
    Signal<juce::String> text;
    juce::StringArray seen;
    // The first callback overwrites its own argument. If both callbacks shared one string, the
    // second would see "changed".
    text.connect (&a, [&] (juce::String s) { seen.add (s); s = "changed"; });
    text.connect (&b, [&] (juce::String s) { seen.add (s); });
    text.emit ("original");
    EXPECT_EQ (seen, juce::StringArray ({ "original", "original" }));

    // Reference arguments refer to the caller's object.
    Signal<juce::ValueTree&> tree_signal;
    juce::ValueTree tree ("A");
    // Addresses are compared because copies of a ValueTree share their data and compare equal, so
    // == would not reveal a copy.
    tree_signal.connect (&a, [&] (juce::ValueTree& t) { EXPECT_EQ (&t, &tree); });
    tree_signal.emit (tree);
}

TEST (Signal, DestroyedByCallbackStopsAndReportsIt)
{
    auto signal = std::make_unique<Signal<int>>();
    Receiver a, b, c;
    std::vector<std::string> calls;
    signal->connect (&a, [&] (int) { calls.push_back ("A"); });
    // The signal is destroyed while its own emit is still on the stack. The last push_back reads
    // the lambda's captures afterwards, so the callable must outlive the signal. C is never
    // reached.
    signal->connect (&b, [&] (int) { calls.push_back ("B"); signal.reset(); calls.push_back ("B after"); });
    signal->connect (&c, [&] (int) { calls.push_back ("C"); });

    EXPECT_TRUE (signal->emit (1));
    EXPECT_EQ (calls, (std::vector<std::string> { "A", "B", "B after" }));
    // Receivers forgot the destroyed signal.
    EXPECT_TRUE (a.get_links().isEmpty());
    EXPECT_TRUE (c.get_links().isEmpty());
}

TEST (Signal, CallbackSurvivesRemovalOfItsOwnConnection)
{
    Signal<> signal;
    auto* receiver = new Receiver();
    // At 200 characters the text is too long for a string's internal buffer, so reading the
    // capture after its destruction would touch freed memory.
    const std::string captured (200, 'x');   // heap-held capture
    std::string copy_after_delete;
    signal.connect (receiver, [&, captured]
    {
        delete receiver;                    // removes this very connection
        copy_after_delete = captured;       // the capture must still be alive
    });
    EXPECT_FALSE (signal.emit());
    EXPECT_EQ (copy_after_delete, captured);
    EXPECT_EQ (signal.num_connections(), 0);
}

TEST (Signal, CallbackSurvivesGrowthOfTheConnectionList)
{
    Signal<> signal;
    Receiver a;
    std::vector<std::unique_ptr<Receiver>> added;
    const std::string captured (200, 'y');
    std::string copy_after_growth;
    signal.connect (&a, [&, captured]
    {
        // A hundred new connections force contiguous storage to grow and move its elements while
        // the first callback is still running from it.
        for (int i = 0; i < 100; ++i)
        {
            added.push_back (std::make_unique<Receiver>());
            signal.connect (added.back().get(), [] {});
        }
        copy_after_growth = captured;
    });
    signal.emit();
    EXPECT_EQ (copy_after_growth, captured);
}

TEST (Signal, DestroyedSignalLeavesReceiverUnlinked)
{
    Receiver r;
    {
        Signal<bool> s;
        s.connect (&r, [] (bool) {});
        s.connect (&r, [] (bool) {});
        // Links are counted per connection, not per signal, so the destructor has two to remove.
        EXPECT_EQ (r.get_links().size(), 2);
    }
    EXPECT_TRUE (r.get_links().isEmpty());
    EXPECT_FALSE (r.is_dead());
}

TEST (Signal, EmitDoesNotAllocate)
{
    Signal<float> signal;
    Receiver a, b, c;
    float sum = 0.0f;
    for (auto* r : { &a, &b, &c })
        signal.connect (r, [&sum] (float v) { sum += v; });

    // Armed only after connecting, since storing callbacks may allocate, and disarmed before the
    // expectations, which may allocate as well.
    test::AllocationGuard guard;
    for (int i = 0; i < 100; ++i)
        signal.emit (1.0f);
    guard.disarm();

    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
    // 3 receivers * 100 emissions * 1.0 is exact in float, and it proves that the callbacks really
    // ran.
    EXPECT_EQ (sum, 300.0f);
}

TEST (Signal, EmitOnMessageThreadRunsAtOnceOnTheMessageThread)
{
    Signal<int> signal;
    Receiver r;
    int got = 0;
    signal.connect (&r, [&] (int v) { got = v; });
    EXPECT_FALSE (signal.emit_on_message_thread (5));
    EXPECT_EQ (got, 5);
}

TEST (Signal, EmitOnMessageThreadFromAnotherThreadIsPosted)
{
    Signal<int> signal;
    Receiver r;
    std::vector<int> got;
    signal.connect (&r, [&] (int v)
    {
        EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
        got.push_back (v);
    });

    bool result = false;
    std::thread worker ([&]
    {
        result = signal.emit_on_message_thread (1);
        signal.emit_on_message_thread (2);
    });
    // Joining makes the plain bool result readable here without further locking, and both
    // emissions have been posted by then.
    worker.join();
    EXPECT_TRUE (result);
    EXPECT_TRUE (got.empty());
    EXPECT_TRUE (test::pump_messages ([&] { return got.size() == 2; }));
    EXPECT_EQ (got, (std::vector<int> { 1, 2 }));
}

TEST (Signal, PostedEmissionIsSkippedWhenSignalIsGone)
{
    auto signal = std::make_unique<Signal<juce::File>>();
    Receiver r;
    int calls = 0;
    signal->connect (&r, [&] (juce::File) { ++calls; });

    std::thread worker ([&] { signal->emit_on_message_thread (juce::File ("/tmp/x")); });
    worker.join();
    // The emission is already queued at this point, so the pending call has to notice that its
    // signal is gone.
    signal.reset();

    // A marker posted after the emission runs after it.
    bool marker = false;
    juce::MessageManager::callAsync ([&] { marker = true; });
    EXPECT_TRUE (test::pump_messages ([&] { return marker; }));
    EXPECT_EQ (calls, 0);
}

TEST (Signal, ConnectOnMessageThread)
{
    Signal<float> signal;
    auto receiver = std::make_unique<Receiver>();
    std::vector<float> got;
    // Here the connection, not the emitter, asks for the message thread: the emissions below are
    // plain emit calls from either thread.
    signal.connect_on_message_thread (receiver.get(), [&] (float v)
    {
        EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
        got.push_back (v);
    });

    // From the message thread: at once.
    signal.emit (1.0f);
    EXPECT_EQ (got, (std::vector<float> { 1.0f }));

    // From another thread: later, on the message thread.
    std::thread ([&] { signal.emit (2.0f); }).join();
    EXPECT_EQ (got.size(), 1u);
    EXPECT_TRUE (test::pump_messages ([&] { return got.size() == 2; }));
    EXPECT_EQ (got.back(), 2.0f);

    // Receiver destroyed before the posted call runs: nothing.
    std::thread ([&] { signal.emit (3.0f); }).join();
    receiver.reset();
    bool marker = false;
    juce::MessageManager::callAsync ([&] { marker = true; });
    EXPECT_TRUE (test::pump_messages ([&] { return marker; }));
    // Only 1.0 and 2.0 arrived; the queued 3.0 was dropped together with its receiver.
    EXPECT_EQ (got.size(), 2u);
    EXPECT_EQ (signal.num_connections(), 0);
}

} // namespace
} // namespace vlmk
