#pragma once
// LoopTimer: a periodic callback on the message thread that the message loop
// wakes itself, for something that ticks as long as an editor is open.
//
// A juce::Timer wakes the framework's timer thread, which posts a message to
// the message thread and waits until it is delivered: three threads woken for
// each callback. On Linux a LoopTimer is a timer file that the message loop
// (or a host's run loop) polls along with the window system's and the
// message queue's, so each callback wakes one thread. Where no timer file
// can be had it is a juce::Timer. A late callback brings no burst: one comes,
// however many intervals went by.
//
//     class Tick : private LoopTimer
//     {
//         Tick() { start_loop_timer (33); }
//         void loop_timer_callback() override { ... }   // may delete the Tick
//     };
//
// Message thread only.

#include <juce_events/juce_events.h>

#include <memory>

namespace vlmk {

class LoopTimer
{
public:
    LoopTimer();
    virtual ~LoopTimer();

    virtual void loop_timer_callback() = 0;

    // Starts or changes the interval; the first callback comes after it.
    void start_loop_timer (int interval_ms);
    void stop_loop_timer();
    int get_loop_timer_interval() const noexcept { return interval; }

    LoopTimer (const LoopTimer&) = delete;
    LoopTimer& operator= (const LoopTimer&) = delete;

private:
    struct Fallback : public juce::Timer
    {
        explicit Fallback (LoopTimer& t) : owner (t) {}
        void timerCallback() override { owner.loop_timer_callback(); }
        LoopTimer& owner;
    };

    void on_timer_file();

    int interval = 0;
    int timer_file = -1;
    // What the loop's callback reaches the timer by; null once it is gone.
    std::shared_ptr<LoopTimer*> self;
    std::unique_ptr<Fallback> fallback;
};

} // namespace vlmk
