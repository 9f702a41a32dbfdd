#include <gtest/gtest.h>

#include <atomic>
#include <functional>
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

// Nothing posted: the poll for other threads' posts slows down, so an idle
// process is woken seldom; the next post is still delivered, and the poll
// is quick again while posts come in.
TEST (AsyncRelay, IdlePollSlowsDownAndAPostSpeedsItUp)
{
    AsyncRelay<int> relay;
    Receiver r;
    int got = 0;
    relay._on_value.connect (&r, [&] (int v) { got = v; });

    std::thread ([&] { relay.post (1); }).join();
    ASSERT_TRUE (test::pump_messages ([&] { return got == 1; }));
    EXPECT_EQ (AsyncRelayBase::get_poll_interval(), AsyncRelayBase::delivery_interval_ms);

    ASSERT_TRUE (test::pump_messages ([&] { return AsyncRelayBase::get_poll_interval() == AsyncRelayBase::idle_interval_ms; },
                                      4000));
    const auto before = AsyncRelayBase::get_poll_count();
    constexpr int idle_ms = 400;
    test::pump_for (idle_ms);
    EXPECT_LE (AsyncRelayBase::get_poll_count() - before, idle_ms / AsyncRelayBase::idle_interval_ms + 2);

    std::thread ([&] { relay.post (2); }).join();
    ASSERT_TRUE (test::pump_messages ([&] { return got == 2; }));
    EXPECT_EQ (AsyncRelayBase::get_poll_interval(), AsyncRelayBase::delivery_interval_ms);
}

// On the message thread a post() asks for a message of its own, so it is
// delivered with the next messages even while nothing polls; a post from
// audio code (which a host may run on the message thread) and a followed
// emission post no message: the next poll delivers them.
TEST (AsyncRelay, OnlyAPlainPostOnTheMessageThreadPostsAMessage)
{
    struct Case
    {
        const char* name;
        std::function<void (AsyncRelay<int>&, Signal<int>&)> send;
        bool with_the_messages;
    };
    const Case cases[] = {
        { "post", [] (AsyncRelay<int>& relay, Signal<int>&) { relay.post (7); }, true },
        { "post_from_audio", [] (AsyncRelay<int>& relay, Signal<int>&) { relay.post_from_audio (7); }, false },
        { "followed emission", [] (AsyncRelay<int>&, Signal<int>& source) { source.emit (7); }, false },
    };
    for (const auto& c : cases)
    {
        Signal<int> source ("AsyncRelayTest::source");
        AsyncRelay<int> relay;
        relay.follow (source);
        Receiver r;
        int got = 0;
        relay._on_value.connect (&r, [&] (int v) { got = v; });

        AsyncRelayBase::hold_poll (true);   // nothing polls
        c.send (relay, source);
        test::pump_for (100);
        EXPECT_EQ (got == 7, c.with_the_messages) << c.name;
        AsyncRelayBase::hold_poll (false);
        EXPECT_TRUE (test::pump_messages ([&] { return got == 7; })) << c.name;
    }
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

TEST (AsyncRelay, RelayMadeWhileTheLastOneIsDestroyedInADeliveryIsDelivered)
{
    auto last = std::make_unique<AsyncRelay<int>>();
    std::unique_ptr<AsyncRelay<int>> successor;
    Receiver r;
    int got = 0;
    last->_on_value.connect (&r, [&] (int)
    {
        last.reset();   // no relay left: the hub is due to go
        successor = std::make_unique<AsyncRelay<int>>();
        successor->_on_value.connect (&r, [&] (int v) { got = v; });
        successor->post (5);
    });

    last->post (1);
    ASSERT_TRUE (test::pump_messages ([&] { return successor != nullptr; }));
    EXPECT_TRUE (test::pump_messages ([&] { return got == 5; }));

    // And the relays after it are delivered as well.
    AsyncRelay<int> later;
    int later_value = 0;
    later._on_value.connect (&r, [&] (int v) { later_value = v; });
    later.post (9);
    EXPECT_TRUE (test::pump_messages ([&] { return later_value == 9; }));
}

TEST (AsyncRelay, RelaysMadeAndDestroyedOnOtherThreadsKeepTheHubRight)
{
    // Loads on a host thread make and drop relays while the message thread
    // delivers; the last one of a burst may go on any thread.
    Receiver r;
    std::atomic<int> delivered { 0 };
    std::atomic<bool> stop { false };
    std::vector<std::thread> loaders;
    for (int t = 0; t < 4; ++t)
        loaders.emplace_back ([&, t]
        {
            for (int i = 0; i < 300; ++i)
            {
                auto relay = std::make_unique<AsyncRelay<int>>();
                if ((i % 3) == 0)
                    relay->post (t);   // destroyed with the delivery pending
                if (stop)
                    break;
            }
        });

    auto steady = std::make_unique<AsyncRelay<int>>();
    steady->_on_value.connect (&r, [&] (int) { ++delivered; });
    std::thread poster ([&]
    {
        while (! stop)
        {
            steady->post (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    EXPECT_TRUE (test::pump_messages ([&] { return delivered >= 3; }, 10000));
    for (auto& t : loaders)
        t.join();
    stop = true;
    poster.join();

    // The last relay goes on another thread, and the next one is made there.
    std::thread ([&] { steady.reset(); }).join();
    test::pump_for (30);
    std::unique_ptr<AsyncRelay<int>> fresh;
    std::thread ([&] { fresh = std::make_unique<AsyncRelay<int>>(); }).join();
    int fresh_value = 0;
    fresh->_on_value.connect (&r, [&] (int v) { fresh_value = v; });
    std::thread ([&] { fresh->post (4); }).join();
    EXPECT_TRUE (test::pump_messages ([&] { return fresh_value == 4; }));
}

} // namespace
} // namespace vlmk
