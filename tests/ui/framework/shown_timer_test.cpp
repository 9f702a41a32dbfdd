// The shared editor tick driven by beats (as a window's vertical blanks
// drive it): each timer keeps its interval on average and never runs in a
// burst, timers of one interval run as one group, callbacks may stop and
// start timers, and while beats come they carry the relays' poll.
#include "ui/framework/shown_timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "core/async_relay.h"
#include "pump_messages.h"

namespace vlmk {
namespace {

struct Probe : public juce::Component, public ShownTimer
{
    explicit Probe (int interval_ms) : ShownTimer (static_cast<juce::Component&> (*this), Runs::always)
    {
        startTimer (interval_ms);
    }
    void timerCallback() override
    {
        times.push_back (juce::Time::getMillisecondCounter());
        if (on_tick)
            on_tick();
    }
    std::vector<juce::uint32> times;
    std::function<void()> on_tick;
};

// Beats every few milliseconds for the given time, as a window does.
juce::uint32 beat_for (int ms, int every_ms = 10)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (juce::Time::getMillisecondCounter() - start < static_cast<juce::uint32> (ms))
    {
        EditorTick::beat();
        std::this_thread::sleep_for (std::chrono::milliseconds (every_ms));
    }
    return juce::Time::getMillisecondCounter() - start;
}

TEST (EditorTick, BeatsKeepEachIntervalWithoutBursts)
{
    Probe fast (33), mid (50), slow (100), mid_too (50);
    auto* tick = EditorTick::get_instance();
    ASSERT_NE (tick, nullptr);
    EXPECT_EQ (tick->get_group_count(), 3);
    EXPECT_EQ (tick->get_period(), 33);

    const auto elapsed = beat_for (600);
    EXPECT_TRUE (tick->is_beating());
    for (const auto* probe : { &fast, &mid, &slow, &mid_too })
    {
        const auto interval = static_cast<juce::uint32> (probe->getTimerInterval());
        EXPECT_GE (probe->times.size(), 1u) << interval;
        // Never more often than asked, on average or from one call to the next.
        EXPECT_LE (probe->times.size(), elapsed / interval + 1) << interval;
        for (size_t i = 1; i < probe->times.size(); ++i)
            EXPECT_GE (probe->times[i] - probe->times[i - 1], interval / 2 - EditorTick::early_ms) << interval;
    }
    // Timers of one interval run at the same beats.
    ASSERT_EQ (mid.times.size(), mid_too.times.size());
}

TEST (EditorTick, CallbacksMayStopAndRestartTimers)
{
    auto doomed = std::make_unique<Probe> (33);
    Probe changer (33), later (50);
    changer.on_tick = [&]
    {
        doomed.reset();
        if (changer.getTimerInterval() == 33)
            changer.startTimer (50);   // into another group, during the walk
    };
    beat_for (400);
    EXPECT_EQ (doomed, nullptr);
    EXPECT_EQ (changer.getTimerInterval(), 50);
    EXPECT_GE (changer.times.size(), 2u) << "it runs on in its new group";
    EXPECT_EQ (EditorTick::get_instance()->get_group_count(), 1);
    EXPECT_FALSE (later.times.empty());
}

// While beats come, the relays' own timer is off and the beats deliver; when
// they stop, the tick's watch gives the poll back.
TEST (EditorTick, BeatsCarryTheRelayPollWhileTheyCome)
{
    AsyncRelay<int> relay;
    Receiver r;
    int got = 0;
    relay._on_value.connect (&r, [&] (int v) { got = v; });
    Probe probe (33);

    EditorTick::beat();
    EXPECT_EQ (AsyncRelayBase::get_poll_interval(), 0);
    std::thread ([&] { relay.post (3); }).join();
    EditorTick::beat();
    EXPECT_EQ (got, 3) << "delivered by the beat itself";

    // Beats falter: the watch delivers before it ends the beating.
    bool beating_at_delivery = false;
    relay._on_value.connect (&r, [&] (int) { beating_at_delivery = EditorTick::get_instance()->is_beating(); });
    std::thread ([&] { relay.post (5); }).join();
    ASSERT_TRUE (test::pump_messages ([&] { return got == 5; }));
    EXPECT_TRUE (beating_at_delivery);

    ASSERT_TRUE (test::pump_messages ([] { return ! EditorTick::get_instance()->is_beating(); }, 3000));
    EXPECT_EQ (AsyncRelayBase::get_poll_interval(), AsyncRelayBase::delivery_interval_ms);
    std::thread ([&] { relay.post (4); }).join();
    EXPECT_TRUE (test::pump_messages ([&] { return got == 4; }));
}

} // namespace
} // namespace vlmk
