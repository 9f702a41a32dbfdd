/*
 * Checks how a worker thread parks the message thread, how long it waits for that, and that the
 * message loop still works afterwards. The test body itself is the message thread: it serves
 * requests while it pumps messages, and is busy while it sleeps.
 */
#include "core/message_thread_call.h"

#include "pump_messages.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vlmk {
namespace {

using namespace std::chrono_literals;

TEST (MessageThreadHold, AMessagePostedWhileHeldRunsOnlyAfterTheHoldEnds)
{
    std::atomic<bool> held { false }, ending { false }, ran { false }, ran_while_held { false }, called_here { false };
    std::thread worker ([&]
    {
        const MessageThreadHold hold (5000);
        held = hold.holds();
        // A call for the parked message thread runs here at once.
        const auto thread = std::this_thread::get_id();
        bool on_this_thread = false;
        const auto call = call_on_message_thread ([&] { on_this_thread = std::this_thread::get_id() == thread; }, 5000);
        called_here = call == MessageThreadCall::ran && on_this_thread;
        juce::MessageManager::callAsync ([&]
        {
            // The flag is set as the last step inside the hold's scope, so a message that still
            // finds it false ran too early.
            ran_while_held = ! ending.load();
            ran = true;
        });
        // Gives the posted message time to run wrongly while the hold lasts.
        std::this_thread::sleep_for (100ms);
        ending = true;
    });
    const bool done = test::pump_messages ([&] { return ran.load(); }, 10000);
    worker.join();
    EXPECT_TRUE (done);
    EXPECT_TRUE (held);
    EXPECT_TRUE (called_here);
    EXPECT_FALSE (ran_while_held);
}

TEST (MessageThreadHold, ABusyMessageThreadIsNotWaitedForPastTheLimitAndRunsOnAfterwards)
{
    // Starts as true, so the final check also proves that the worker stored its result.
    std::atomic<bool> held { true };
    std::atomic<double> waited_ms { 0.0 };
    std::thread worker ([&]
    {
        const auto start = std::chrono::steady_clock::now();
        const MessageThreadHold hold (100);
        waited_ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        held = hold.holds();
    });
    // The message thread is busy for longer than the hold waits.
    std::this_thread::sleep_for (600ms);
    worker.join();
    EXPECT_FALSE (held);
    EXPECT_GE (waited_ms.load(), 90.0);
    // An upper limit below the 600 ms sleep shows that the hold gave up by itself and did not wait
    // for the thread to become free.
    EXPECT_LT (waited_ms.load(), 590.0);

    // The hold's late request leaves the loop running.
    bool ran = false;
    juce::MessageManager::callAsync ([&] { ran = true; });
    EXPECT_TRUE (test::pump_messages ([&] { return ran; }, 5000));
}

TEST (MessageThreadHold, OnTheMessageThreadHoldsNothing)
{
    const MessageThreadHold hold (5000);
    EXPECT_FALSE (hold.holds());
    bool ran = false;
    juce::MessageManager::callAsync ([&] { ran = true; });
    EXPECT_TRUE (test::pump_messages ([&] { return ran; }, 5000));
}

} // namespace
} // namespace vlmk
