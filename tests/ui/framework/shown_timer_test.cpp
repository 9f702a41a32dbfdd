// The shared editor tick: each timer keeps its interval on average and never
// runs in a burst, timers of one interval run as one group, callbacks may
// stop and start timers, and the tick carries the relays' poll.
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

// Runs the message loop for the given time; returns the time it took.
juce::uint32 run_for (int ms)
{
    const auto start = juce::Time::getMillisecondCounter();
    test::pump_for (ms);
    return juce::Time::getMillisecondCounter() - start;
}

TEST (EditorTick, KeepsEachIntervalWithoutBursts)
{
    Probe fast (33), mid (50), slow (100), mid_too (50);
    auto* tick = EditorTick::get_instance();
    ASSERT_NE (tick, nullptr);
    EXPECT_EQ (tick->get_group_count(), 3);
    EXPECT_EQ (tick->get_period(), 33);

    EXPECT_EQ (tick->get_interval(), 33) << "one wake-up per period of the fastest";
    const auto elapsed = run_for (600);
    for (const auto* probe : { &fast, &mid, &slow, &mid_too })
    {
        const auto interval = static_cast<juce::uint32> (probe->getTimerInterval());
        EXPECT_GE (probe->times.size(), 1u) << interval;
        // Never more often than asked, on average or from one call to the next.
        EXPECT_LE (probe->times.size(), elapsed / interval + 1) << interval;
        for (size_t i = 1; i < probe->times.size(); ++i)
            EXPECT_GE (probe->times[i] - probe->times[i - 1], interval / 2 - EditorTick::early_ms) << interval;
    }
    // Timers of one interval run at the same ticks.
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
    run_for (400);
    EXPECT_EQ (doomed, nullptr);
    EXPECT_EQ (changer.getTimerInterval(), 50);
    EXPECT_GE (changer.times.size(), 2u) << "it runs on in its new group";
    EXPECT_EQ (EditorTick::get_instance()->get_group_count(), 1);
    EXPECT_FALSE (later.times.empty());
}

// While the tick runs, the relays' own timer is off and the tick delivers:
// at the relays' pace after a delivery, at its own once they are quiet; when
// the tick ends, the relays' timer is back.
TEST (EditorTick, CarriesTheRelayPoll)
{
    AsyncRelay<int> relay;
    Receiver r;
    int got = 0;
    relay._on_value.connect (&r, [&] (int v) { got = v; });
    auto probe = std::make_unique<Probe> (33);
    auto* tick = EditorTick::get_instance();
    EXPECT_EQ (AsyncRelayBase::get_poll_interval(), 0);

    std::thread ([&] { relay.post (3); }).join();
    ASSERT_TRUE (test::pump_messages ([&] { return got == 3; }, 1000));
    EXPECT_EQ (tick->get_interval(), AsyncRelayBase::delivery_interval_ms) << "after a delivery";
    EXPECT_EQ (AsyncRelayBase::get_poll_interval(), 0);
    ASSERT_TRUE (test::pump_messages ([&] { return tick->get_interval() == 33; }, 2000)) << "quiet again";

    // A delivery that stops the last timer ends the tick.
    relay._on_value.connect (&r, [&] (int) { probe.reset(); });
    std::thread ([&] { relay.post (5); }).join();
    ASSERT_TRUE (test::pump_messages ([&] { return got == 5; }, 1000));
    EXPECT_EQ (EditorTick::get_instance(), nullptr);
    EXPECT_EQ (AsyncRelayBase::get_poll_interval(), AsyncRelayBase::delivery_interval_ms);
    std::thread ([&] { relay.post (4); }).join();
    EXPECT_TRUE (test::pump_messages ([&] { return got == 4; }));
}

} // namespace
} // namespace vlmk
