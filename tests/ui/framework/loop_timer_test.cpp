// The message loop's own timer: callbacks at the interval, none once
// stopped, one (not a burst) after a stall, and a timer may go in its own
// callback or in another's of the same pass. And the framework's windows,
// whose refresh stops while they have nothing to paint: a repaint, a move
// or a refresh listener still gets what it asked for.
#include "ui/framework/loop_timer.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "pump_messages.h"
#include "x_errors.h"

namespace vlmk {
namespace {

struct Counter : public LoopTimer
{
    void loop_timer_callback() override
    {
        ++calls;
        if (on_call)
            on_call();
    }
    int calls = 0;
    std::function<void()> on_call;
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
    const auto destroy_both = [&] { first.reset(); second.reset(); };
    first->on_call = destroy_both;
    second->on_call = destroy_both;
    first->start_loop_timer (10);
    second->start_loop_timer (10);
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    ASSERT_TRUE (test::pump_messages ([&] { return first == nullptr; }, 2000));
    EXPECT_EQ (second, nullptr);
    test::pump_for (50);   // nothing is called on them
}

//==============================================================================
struct Painted : public juce::Component
{
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::black);
    }
    int paints = 0;
};

struct Window
{
    Window()
    {
        test::forgive_x_errors();
        content.setBounds (40, 40, 200, 120);
        content.addToDesktop (0);
        content.setVisible (true);
    }
    ~Window() { content.removeFromDesktop(); }
    Painted content;
};

TEST (WindowRefresh, AnIdleWindowPaintsWhatItIsAskedTo)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";
    Window window;
    auto& content = window.content;
    ASSERT_TRUE (test::pump_messages ([&] { return content.paints > 0; }, 2000));
    for (int round = 0; round < 3; ++round)
    {
        test::pump_for (250);   // nothing to paint: the refresh has stopped
        const int before = content.paints;
        if (round == 1)
            content.setBounds (content.getBounds().translated (10, 0).withSizeKeepingCentre (220, 130));
        else
            content.repaint();
        EXPECT_TRUE (test::pump_messages ([&] { return content.paints > before; }, 1000)) << "round " << round;
    }

    // A refresh listener of a window whose refresh has stopped is called
    // from the window's next repaint on, and for as long as it listens.
    test::pump_for (250);
    int beats = 0;
    {
        juce::VBlankAttachment listener (&content, [&] { ++beats; });
        content.repaint();
        ASSERT_TRUE (test::pump_messages ([&] { return beats >= 3; }, 1000));
        const int before = beats;
        test::pump_for (200);
        EXPECT_GT (beats, before) << "nothing to paint, but a listener";
    }
    const int painted = content.paints;
    content.repaint();
    EXPECT_TRUE (test::pump_messages ([&] { return content.paints > painted; }, 1000));
}

} // namespace
} // namespace vlmk
