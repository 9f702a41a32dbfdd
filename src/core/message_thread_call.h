#pragma once
// A call that another thread hands to the message thread and waits for, at
// most timeout_ms; the answer says whether it ran. By default a wait that
// runs out withdraws the call (one that has started by then is waited for to
// its end): it runs there whole before call_on_message_thread returns, or
// never, so nothing of it lands later and it may use the caller's frame. A
// call that may still run after the wait (IfLate::run_later) must own what
// it uses.
//
//     if (call_on_message_thread ([&] { apply (state); }, 1000) != MessageThreadCall::ran)
//         report_failure();
//
// Called off the message thread (on it, the call would wait for itself).
// A thread that holds the message manager's lock runs the call itself.
// The caller must hold no lock that the call takes while it waits.

#include <juce_events/juce_events.h>

#include <functional>

namespace vlmk {

enum class MessageThreadCall
{
    ran,          // on the message thread, to its end
    not_posted,   // no message loop took it: it did not run
    withdrawn,    // not started in time: it never runs
    runs_later    // not done in time: it runs, or ends, when the message thread gets to it
};

enum class IfLate
{
    withdraw,
    run_later
};

MessageThreadCall call_on_message_thread (std::function<void()> call, int timeout_ms, IfLate if_late = IfLate::withdraw);

// Keeps the message thread parked (this thread holds the message manager's
// lock) while it lives, so that what another thread builds (an instance a
// host makes on its own thread) races with none of the timers, deliveries
// and posted calls its parts start. Waits at most timeout_ms for the message
// thread to park: one that is busy for longer, or runs no loop, is not held.
// On the message thread, or with the lock held already, it does nothing.
class MessageThreadHold
{
public:
    explicit MessageThreadHold (int timeout_ms);
    ~MessageThreadHold();

    bool holds() const noexcept { return held; }

private:
    juce::MessageManager::Lock lock;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadHold)
};

} // namespace vlmk
