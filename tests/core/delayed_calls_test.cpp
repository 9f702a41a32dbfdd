/*
 * Runs short delayed callbacks through a pumped message loop and checks their order, their end
 * with the owner, and an owner destroyed by its own callback.
 */
#include <gtest/gtest.h>

#include "core/delayed_calls.h"
#include "pump_messages.h"

#include <vector>

using namespace vlmk;

TEST (DelayedCalls, RunInDueOrderAndMayScheduleMore)
{
    DelayedCalls later;
    std::vector<int> order;
    later.call_after (60, [&] { order.push_back (3); });
    later.call_after (10, [&] { order.push_back (1); later.call_after (10, [&] { order.push_back (2); }); });
    // Shares its delay with the first call, so the tie must keep scheduling order.
    later.call_after (60, [&] { order.push_back (4); });
    EXPECT_EQ (later.get_num_pending(), 3);
    EXPECT_TRUE (test::pump_messages ([&] { return order.size() == 4; }, 2000));
    EXPECT_EQ (order, (std::vector<int> { 1, 2, 3, 4 }));
    EXPECT_EQ (later.get_num_pending(), 0);
}

TEST (DelayedCalls, PendingCallsDieWithTheirOwner)
{
    bool ran = false;
    {
        DelayedCalls later;
        later.call_after (20, [&] { ran = true; });
    }
    test::pump_for (100);
    EXPECT_FALSE (ran);
}

TEST (DelayedCalls, ACallMayDestroyTheOwner)
{
    auto later = std::make_unique<DelayedCalls>();
    int runs = 0;
    // Resetting the owner from inside its running callback must also drop the second call, which
    // is due at the same time.
    later->call_after (10, [&] { ++runs; later.reset(); });
    later->call_after (10, [&] { ++runs; });
    EXPECT_TRUE (test::pump_messages ([&] { return later == nullptr; }, 2000));
    test::pump_for (50);
    EXPECT_EQ (runs, 1);
}
