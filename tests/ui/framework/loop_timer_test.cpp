// The message loop's own timer: callbacks at the interval, none once
// stopped, one (not a burst) after a stall, and a timer may go in its own
// callback or in another's of the same pass.
#include "ui/framework/loop_timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "pump_messages.h"

namespace vlmk {
namespace {

struct Counter : public LoopTimer
{
    void loop_timer_callback() override
    {
        ++calls;
        if (on_call != nullptr)
            (*on_call)();   // may destroy this counter: nothing is touched after it
    }
    int calls = 0;
    // Held outside, so that a call that destroys the counter outlives it.
    const std::function<void()>* on_call = nullptr;
};

TEST (LoopTimer, CallsAtItsIntervalUntilStopped)
{
    Counter timer;
    timer.start_loop_timer (20);
    EXPECT_EQ (timer.get_loop_timer_interval(), 20);
    ASSERT_TRUE (test::pump_messages ([&] { return timer.calls >= 5; }, 2000));
    // Changed: the new interval holds (from 20 ms to a whole second).
    timer.start_loop_timer (1000);
    const int at_change = timer.calls;
    test::pump_for (300);
    EXPECT_LE (timer.calls - at_change, 1);

    timer.stop_loop_timer();
    EXPECT_EQ (timer.get_loop_timer_interval(), 0);
    const int at_stop = timer.calls;
    test::pump_for (150);
    EXPECT_EQ (timer.calls, at_stop);
}

TEST (LoopTimer, AStalledLoopGetsOneCallbackNotABurst)
{
    Counter timer;
    timer.start_loop_timer (5);
    ASSERT_TRUE (test::pump_messages ([&] { return timer.calls >= 1; }, 2000));
    std::this_thread::sleep_for (std::chrono::milliseconds (200));   // forty intervals
    const int before = timer.calls;
    test::pump_for (3);
    EXPECT_LE (timer.calls - before, 2);
}

TEST (LoopTimer, MayBeDestroyedByItsOwnOrAnotherCallback)
{
    auto first = std::make_unique<Counter>();
    auto second = std::make_unique<Counter>();
    // Both are due in the same pass of the loop; whichever comes first
    // destroys both.
    const std::function<void()> destroy_both = [&] { first.reset(); second.reset(); };
    first->on_call = &destroy_both;
    second->on_call = &destroy_both;
    first->start_loop_timer (10);
    second->start_loop_timer (10);
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    ASSERT_TRUE (test::pump_messages ([&] { return first == nullptr; }, 2000));
    EXPECT_EQ (second, nullptr);
    test::pump_for (50);   // nothing is called on them
}

} // namespace
} // namespace vlmk
