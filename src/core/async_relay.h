#pragma once
// AsyncRelay: carries a value produced on any thread (the audio thread
// included) to message-thread listeners, coalescing bursts.
//
// post() stores the value in an atomic and, when no delivery is pending yet,
// queues the relay on a lock-free list. It never allocates, locks or makes a
// system call. On the message thread the pending relays are delivered at the
// next tick (every delivery_interval_ms): _on_value is emitted once with the
// latest value, however many posts came in between.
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

    AsyncRelayBase (const AsyncRelayBase&) = delete;
    AsyncRelayBase& operator= (const AsyncRelayBase&) = delete;

protected:
    AsyncRelayBase();
    virtual ~AsyncRelayBase();

    // Any thread; lock-free and allocation-free.
    void request_delivery() noexcept;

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
        request_delivery();
    }

    // Message thread: relays every emission of source (on whatever thread
    // source is emitted).
    void follow (Signal<T>& source)
    {
        source.connect (this, [this] (T v) { post (v); });
    }

    T get_latest() const noexcept { return latest.load (std::memory_order_acquire); }

    // Emitted on the message thread with the latest posted value.
    Signal<T> _on_value;

private:
    void deliver() override { _on_value.emit (get_latest()); }

    std::atomic<T> latest;
};

} // namespace vlmk
