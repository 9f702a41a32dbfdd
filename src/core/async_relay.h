#pragma once
// AsyncRelay: carries a value produced on any thread (the audio thread
// included) to message-thread listeners, coalescing bursts.
//
// post() stores the value in an atomic and, when no delivery is pending yet,
// queues the relay on a lock-free list. Off the message thread it never
// allocates, locks or makes a system call: the message thread looks for
// pending relays on a poll, every delivery_interval_ms while posts come in
// and every idle_interval_ms once idle_polls of them found nothing, so an
// idle process is woken seldom (or on the ticks of whatever holds the poll,
// see hold_poll). A post() on the message thread itself asks for a delivery
// at once (a posted message); audio code, which a host may run on the message
// thread, uses post_from_audio() (and follow() does), which never posts one.
// Either way _on_value is emitted once with the latest value, however many
// posts came in between.
//
//     AsyncRelay<float> relay { "FloatValue::_on_value01_changed" };
//     relay.follow (param._on_value01_changed);      // emitted on the audio thread
//     relay._on_value.connect (this, [this] (float v) { slider.set (v); });
//
// T must be lock-free as a std::atomic (bool, int, float, double...).
// A relay is connected on the message thread. It may be created and
// destroyed on any thread but the audio thread (a load on a host thread makes
// and drops values), and is destroyed only when no other thread can post to
// it any more; destroyed off the message thread, it waits for a delivery of
// its own that is running.

#include <atomic>
#include <type_traits>

#include <juce_core/juce_core.h>

#include "core/linkable.h"
#include "core/signal.h"

namespace vlmk {

// The untyped part: the pending flag and the link of the pending list.
class AsyncRelayBase
{
public:
    static constexpr int delivery_interval_ms = 10;
    static constexpr int idle_interval_ms = 40;
    static constexpr int idle_polls = 25;

    // Message thread: the polls for pending relays made since the process
    // started, and the poll's interval now (0 while no relay exists or while
    // the poll is held).
    static juce::int64 get_poll_count();
    static int get_poll_interval();

    // Message thread. Something that runs often anyway (the editor's tick)
    // may take the poll over: while it holds it, the relays' own timer is off
    // and it calls poll_now() at each of its ticks, which delivers whatever
    // is pending (and costs an atomic load when nothing is) and says whether
    // anything was.
    static void hold_poll (bool held);
    static bool poll_now();

    // The pace of a poll: every delivery_interval_ms after a poll that found
    // a relay pending, every idle_interval_ms once idle_polls in a row found
    // none. The relays' own timer and whatever holds the poll keep one each.
    class PollPace
    {
    public:
        explicit PollPace (bool start_idle) noexcept : empty_polls (start_idle ? idle_polls : 0) {}

        // After a poll; whether the interval changed.
        bool note (bool found) noexcept
        {
            const bool was_fast = is_fast();
            if (found)
                empty_polls = 0;
            else if (was_fast)
                ++empty_polls;
            return was_fast != is_fast();
        }
        void restart() noexcept { empty_polls = 0; }
        int interval() const noexcept { return is_fast() ? delivery_interval_ms : idle_interval_ms; }

    private:
        bool is_fast() const noexcept { return empty_polls < idle_polls; }
        int empty_polls;
    };

    AsyncRelayBase (const AsyncRelayBase&) = delete;
    AsyncRelayBase& operator= (const AsyncRelayBase&) = delete;

protected:
    AsyncRelayBase();
    virtual ~AsyncRelayBase();

    // Any thread; lock-free and allocation-free, except that on the message
    // thread, when `soon`, it posts a message for a delivery at once.
    void request_delivery (bool soon) noexcept;

    // Drops a pending delivery; off the message thread it first waits for a
    // running delivery of this relay. Called by the destructor.
    void cancel_delivery() noexcept;

    // Message thread: emits the latest value.
    virtual void deliver() = 0;

private:
    friend class AsyncRelayHub;

    std::atomic<bool> pending { false };
    AsyncRelayBase* next_pending = nullptr;
};

template <typename T>
class AsyncRelay : public Receiver, private AsyncRelayBase
{
    static_assert (std::is_trivially_copyable_v<T> && std::atomic<T>::is_always_lock_free,
                   "AsyncRelay carries lock-free atomic values only");

public:
    explicit AsyncRelay (const juce::String& debug_name = "AsyncRelay::_on_value", T initial_value = {})
        : _on_value (debug_name), latest (initial_value)
    {
    }

    ~AsyncRelay() override
    {
        cancel_delivery();
        disconnect_all();
    }

    // Any thread: remembers v as the latest value and asks for a delivery.
    void post (T v) noexcept
    {
        latest.store (v, std::memory_order_release);
        request_delivery (true);
    }

    // Audio code, which a host may also run on the message thread: as post(),
    // but never posts a message; the poll delivers it.
    void post_from_audio (T v) noexcept
    {
        latest.store (v, std::memory_order_release);
        request_delivery (false);
    }

    // Message thread: relays every emission of source (on whatever thread
    // source is emitted).
    void follow (Signal<T>& source)
    {
        source.connect (this, [this] (T v) { post_from_audio (v); });
    }

    T get_latest() const noexcept { return latest.load (std::memory_order_acquire); }

    // Emitted on the message thread with the latest posted value.
    Signal<T> _on_value;

private:
    void deliver() override { _on_value.emit (get_latest()); }

    std::atomic<T> latest;
};

} // namespace vlmk
