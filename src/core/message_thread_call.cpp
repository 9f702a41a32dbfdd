#include "core/message_thread_call.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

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

    // A thread that holds the message manager's lock has the message thread
    // parked: the call runs here, as it would there.
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        call();
        return MessageThreadCall::ran;
    }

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

MessageThreadHold::MessageThreadHold (int timeout_ms)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (timeout_ms <= 0 || mm == nullptr || mm->isThisTheMessageThread() || mm->currentThreadHasLockedMessageManager())
        return;

    // The lock's wait has no limit of its own: a watch ends it.
    std::mutex m;
    std::condition_variable settled_cv;
    bool settled = false;
    std::thread watch ([&]
    {
        std::unique_lock<std::mutex> guard (m);
        if (! settled_cv.wait_for (guard, std::chrono::milliseconds (timeout_ms), [&] { return settled; }))
            lock.abort();
    });
    held = lock.tryEnter();
    {
        const std::lock_guard<std::mutex> guard (m);
        settled = true;
    }
    settled_cv.notify_one();
    watch.join();
}

MessageThreadHold::~MessageThreadHold()
{
    if (held)
        lock.exit();
}

} // namespace vlmk
