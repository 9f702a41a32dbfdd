#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "allocation_guard.h"
#include "core/async_relay.h"
#include "pump_messages.h"

namespace vlmk {
namespace {

TEST (AsyncRelay, CoalescesPostsFromAnotherThreadIntoTheLatestValue)
{
    AsyncRelay<int> relay;
    Receiver r;
    std::vector<int> got;
    relay._on_value.connect (&r, [&] (int v)
    {
        EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
        got.push_back (v);
    });

    // Deliveries run on this (the message) thread, so none can happen before
    // the loop is pumped.
    std::thread ([&] { for (int i = 1; i <= 1000; ++i) relay.post (i); }).join();
    EXPECT_TRUE (got.empty());
    EXPECT_EQ (relay.get_latest(), 1000);

    ASSERT_TRUE (test::pump_messages ([&] { return ! got.empty(); }));
    std::thread ([&] { relay.post (-7); }).join();
    ASSERT_TRUE (test::pump_messages ([&] { return got.size() >= 2; }));
    EXPECT_EQ (got, (std::vector<int> { 1000, -7 }));
    EXPECT_EQ (relay._on_value.debug_name, "AsyncRelay::_on_value");
}

TEST (AsyncRelay, ConcurrentPostsArriveInOrderAndEndWithTheLast)
{
    AsyncRelay<int> relay;
    Receiver r;
    std::vector<int> got;
    std::atomic<int> deliveries { 0 };
    relay._on_value.connect (&r, [&] (int v) { got.push_back (v); ++deliveries; });

    // Posts keep coming while the message thread delivers.
    std::atomic<int> last { 0 };
    std::thread producer ([&]
    {
        int i = 0;
        while (deliveries < 20 && i < 100000000)
        {
            relay.post (++i);
            std::this_thread::yield();
        }
        last = i;
    });
    ASSERT_TRUE (test::pump_messages ([&] { return last != 0 && ! got.empty() && got.back() == last; }, 10000));
    producer.join();

    // Latest value wins: never an older value after a newer one.
    for (size_t i = 1; i < got.size(); ++i)
        EXPECT_LE (got[i - 1], got[i]);
}

TEST (AsyncRelay, PostAndFollowedEmitDoNotAllocate)
{
    Signal<float> source ("FloatValue::_on_value01_changed");
    AsyncRelay<float> relay ("FloatValue::_on_value01_changed");
    AsyncRelay<bool> flag;
    relay.follow (source);

    Receiver r;
    float got = -1.0f;
    relay._on_value.connect (&r, [&] (float v) { got = v; });

    std::size_t allocations = 1, frees = 1;
    std::thread audio ([&]
    {
        test::AllocationGuard guard;
        for (int i = 0; i <= 100; ++i)
        {
            source.emit ((float) i / 100.0f);
            flag.post ((i & 1) != 0);
        }
        guard.disarm();
        allocations = guard.allocations();
        frees = guard.frees();
    });
    audio.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
    ASSERT_TRUE (test::pump_messages ([&] { return got == 1.0f; }));
}

TEST (AsyncRelay, DestroyedRelayIsNotDelivered)
{
    auto doomed = std::make_unique<AsyncRelay<int>>();
    AsyncRelay<int> marker;
    Receiver r;
    int doomed_calls = 0, marker_calls = 0;
    doomed->_on_value.connect (&r, [&] (int) { ++doomed_calls; });
    marker._on_value.connect (&r, [&] (int) { ++marker_calls; });

    std::thread ([&] { marker.post (1); doomed->post (2); }).join();
    doomed.reset();

    ASSERT_TRUE (test::pump_messages ([&] { return marker_calls == 1; }));
    EXPECT_EQ (doomed_calls, 0);
}

TEST (AsyncRelay, ListenerMayDestroyRelaysDuringDelivery)
{
    auto first = std::make_unique<AsyncRelay<int>>();
    auto second = std::make_unique<AsyncRelay<int>>();
    auto third = std::make_unique<AsyncRelay<int>>();
    Receiver r;
    std::vector<int> got;
    first->_on_value.connect (&r, [&] (int v) { got.push_back (v); second.reset(); first.reset(); });
    second->_on_value.connect (&r, [&] (int v) { got.push_back (v); });
    third->_on_value.connect (&r, [&] (int v) { got.push_back (v); third.reset(); });

    std::thread ([&] { first->post (1); second->post (2); third->post (3); }).join();
    ASSERT_TRUE (test::pump_messages ([&] { return third == nullptr; }));
    EXPECT_EQ (got, (std::vector<int> { 1, 3 }));

    // A relay made afterwards still delivers.
    AsyncRelay<int> later;
    int later_value = 0;
    later._on_value.connect (&r, [&] (int v) { later_value = v; });
    later.post (9);
    EXPECT_TRUE (test::pump_messages ([&] { return later_value == 9; }));
}

} // namespace
} // namespace vlmk
