#include "core/message_thread_call.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace vlmk {

namespace {

// Shared by the waiting thread and the posted message; whichever ends last frees it.
struct PendingCall
{
    enum Stage { waiting, running, withdrawn };

    explicit PendingCall (std::function<void()> c) : call (std::move (c)) {}

    std::function<void()> call;
    std::atomic<int> stage { waiting };
    juce::WaitableEvent done { true };
};

} // namespace

MessageThreadCall call_on_message_thread (std::function<void()> call, int timeout_ms, IfLate if_late)
{
    jassert (! juce::MessageManager::existsAndIsCurrentThread());

    auto pending = std::make_shared<PendingCall> (std::move (call));
    const bool posted = juce::MessageManager::callAsync ([pending]
    {
        int expected = PendingCall::waiting;
        if (! pending->stage.compare_exchange_strong (expected, PendingCall::running))
            return;
        pending->call();
        pending->done.signal();
    });
    if (! posted)
        return MessageThreadCall::not_posted;

    if (pending->done.wait (timeout_ms))
        return MessageThreadCall::ran;
    if (if_late == IfLate::run_later)
        return MessageThreadCall::runs_later;

    int expected = PendingCall::waiting;
    if (pending->stage.compare_exchange_strong (expected, PendingCall::withdrawn))
        return MessageThreadCall::withdrawn;

    // It started just as the wait ran out: it ends on its own.
    pending->done.wait (-1);
    return MessageThreadCall::ran;
}

} // namespace vlmk
