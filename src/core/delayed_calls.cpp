/*
 * Keeps the waiting calls sorted by due time and one timer set for the earliest. Adding a call and
 * running the due ones both end in schedule_next, which sets the timer again or stops it.
 */
#include "core/delayed_calls.h"

#include <algorithm>

namespace vlmk {

namespace {

bool is_due (juce::uint32 due, juce::uint32 now)
{
    // The signed difference holds across the counter's wrap: due 0xFFFFFFF0 and now 0x10 differ by
    // 32, so the call is due.
    return (juce::int32) (now - due) >= 0;
}

} // namespace

DelayedCalls::~DelayedCalls()
{
    *alive = false;
    stopTimer();
}

void DelayedCalls::call_after (int delay_ms, std::function<void()> call)
{
    const auto now = juce::Time::getMillisecondCounter();
    const auto due = now + (juce::uint32) juce::jmax (0, delay_ms);
    auto later = std::find_if (pending.begin(), pending.end(),
                               [&] (const Entry& e) { return (juce::int32) (e.due - due) > 0; });
    pending.insert (later, Entry { due, std::move (call) });
    schedule_next (now);
}

void DelayedCalls::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    std::vector<std::function<void()>> due_calls;
    while (! pending.empty() && is_due (pending.front().due, now))
    {
        due_calls.push_back (std::move (pending.front().call));
        pending.erase (pending.begin());
    }

    // A call may schedule more calls or destroy the owner.
    const auto still_alive = alive;
    for (auto& call : due_calls)
    {
        call();
        // The local copy of the flag outlives the object; once it reads false, no member may be
        // touched.
        if (! *still_alive)
            return;
    }
    schedule_next (juce::Time::getMillisecondCounter());
}

void DelayedCalls::schedule_next (juce::uint32 now)
{
    if (pending.empty())
    {
        stopTimer();
        return;
    }
    const auto first = pending.front().due;
    startTimer (is_due (first, now) ? 1 : (int) (first - now));
}

} // namespace vlmk
