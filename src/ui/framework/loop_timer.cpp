#include "ui/framework/loop_timer.h"

#include <algorithm>
#include <cstdint>

#if JUCE_LINUX
 #include <sys/timerfd.h>
 #include <unistd.h>
#endif

namespace vlmk {

LoopTimer::LoopTimer()
{
#if JUCE_LINUX
    timer_file = timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timer_file >= 0)
    {
        self = std::make_shared<LoopTimer*> (this);
        // The loop keeps a copy of the callback while it runs it: the timer
        // may be gone by then (destroyed by another callback of the same pass).
        juce::LinuxEventLoop::registerFdCallback (timer_file, [state = self] (int)
        {
            if (auto* timer = *state)
                timer->on_timer_file();
        });
        return;
    }
#endif
    fallback = std::make_unique<Fallback> (*this);
}

LoopTimer::~LoopTimer()
{
    stop_loop_timer();
    if (self != nullptr)
        *self = nullptr;
#if JUCE_LINUX
    if (timer_file >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (timer_file);
        close (timer_file);
    }
#endif
}

void LoopTimer::start_loop_timer (int interval_ms)
{
    interval = std::max (1, interval_ms);
    if (fallback != nullptr)
    {
        fallback->startTimer (interval);
        return;
    }
#if JUCE_LINUX
    itimerspec spec {};
    spec.it_interval.tv_sec = interval / 1000;
    spec.it_interval.tv_nsec = static_cast<long> (interval % 1000) * 1000000L;
    spec.it_value = spec.it_interval;
    timerfd_settime (timer_file, 0, &spec, nullptr);
#endif
}

void LoopTimer::stop_loop_timer()
{
    if (interval == 0)
        return;
    interval = 0;
    if (fallback != nullptr)
    {
        fallback->stopTimer();
        return;
    }
#if JUCE_LINUX
    const itimerspec disarmed {};
    timerfd_settime (timer_file, 0, &disarmed, nullptr);
#endif
}

void LoopTimer::on_timer_file()
{
#if JUCE_LINUX
    std::uint64_t expirations = 0;
    // Nothing to read: the timer was stopped or changed since the loop looked.
    if (read (timer_file, &expirations, sizeof (expirations)) != static_cast<ssize_t> (sizeof (expirations))
        || interval == 0)
        return;
#endif
    loop_timer_callback();   // may destroy the timer
}

} // namespace vlmk
