/*
 * Waits by running the message loop in 5 ms slices between checks of a condition.
 */
#include "pump_messages.h"

#include <juce_events/juce_events.h>

namespace vlmk::test {

bool pump_messages (const std::function<bool()>& until, int timeout_ms)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeout_ms;
    auto* mm = juce::MessageManager::getInstance();
    for (;;)
    {
        if (until && until())
            return true;
        // One last check at the deadline; with no condition, running out of time counts as
        // success.
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return until ? until() : true;
        mm->runDispatchLoopUntil (5);
    }
}

void pump_for (int ms)
{
    pump_messages ({}, ms);
}

} // namespace vlmk::test
