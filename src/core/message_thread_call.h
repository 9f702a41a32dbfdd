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
// The caller must hold no lock that the call takes while it waits.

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

} // namespace vlmk
