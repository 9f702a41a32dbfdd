#include "core/async_relay.h"

#include <juce_events/juce_events.h>

#include <thread>

namespace vlmk {

namespace {

// Relays with a delivery pending, last posted first. Pushed from any thread,
// taken whole on the message thread.
std::atomic<AsyncRelayBase*> pending_head { nullptr };

} // namespace

// Delivers the pending relays on the message thread. Lives while relays
// exist. Relays are made and destroyed on the message thread and on host
// threads (loads), so the count, the hub and the lists of pending relays are
// kept under one lock; posting does not take it.
class AsyncRelayHub : private juce::Timer
{
public:
    static void add_relay()
    {
        const juce::ScopedLock sl (lock());
        ++relay_count;
        if (hub == nullptr)
            hub = new AsyncRelayHub();
    }

    // Drops a pending delivery. Off the message thread it first waits for a
    // delivery of this relay that is running now.
    static void cancel (AsyncRelayBase* relay)
    {
        for (;;)
        {
            {
                const juce::ScopedLock sl (lock());
                if (hub == nullptr || hub->delivered_now != relay || juce::MessageManager::existsAndIsCurrentThread())
                {
                    if (hub != nullptr)
                        hub->forget (relay);
                    else
                        remove_from_pending_list (relay);
                    return;
                }
            }
            std::this_thread::yield();
        }
    }

    static void remove_relay (AsyncRelayBase* relay)
    {
        cancel (relay);
        AsyncRelayHub* unused = nullptr;
        {
            const juce::ScopedLock sl (lock());

            // A hub without relays goes on the message thread, at once when it
            // is not delivering, else when its delivery (or, from another
            // thread, its next tick) finds no relay left.
            if (--relay_count == 0 && hub != nullptr && ! hub->delivering_now
                && juce::MessageManager::existsAndIsCurrentThread())
                unused = std::exchange (hub, nullptr);
        }
        delete unused;
    }

private:
    AsyncRelayHub() { startTimer (AsyncRelayBase::delivery_interval_ms); }
    ~AsyncRelayHub() override { stopTimer(); }

    // Never destroyed: relays with static storage may go after it otherwise.
    static juce::CriticalSection& lock()
    {
        static auto* const cs = new juce::CriticalSection();
        return *cs;
    }

    void timerCallback() override
    {
        {
            const juce::ScopedLock sl (lock());
            auto* list = pending_head.exchange (nullptr, std::memory_order_acquire);

            // Oldest first.
            AsyncRelayBase* in_order = nullptr;
            while (list != nullptr)
            {
                auto* next = list->next_pending;
                list->next_pending = in_order;
                in_order = list;
                list = next;
            }
            delivering = in_order;
            delivering_now = true;
        }

        for (;;)
        {
            AsyncRelayBase* relay = nullptr;
            {
                const juce::ScopedLock sl (lock());
                relay = delivering;
                if (relay == nullptr)
                    break;
                delivering = relay->next_pending;
                relay->next_pending = nullptr;
                // The exchange pairs with the poster's, so the latest value is seen.
                relay->pending.exchange (false, std::memory_order_acq_rel);
                delivered_now = relay;
            }
            relay->deliver();   // may make or destroy relays, this one and the last one included
            const juce::ScopedLock sl (lock());
            delivered_now = nullptr;
        }

        bool unused = false;
        {
            const juce::ScopedLock sl (lock());
            delivering_now = false;
            // Counted, not flagged: a relay made after the last one went keeps the hub.
            if (relay_count == 0 && hub == this)
            {
                hub = nullptr;
                unused = true;
            }
        }
        if (unused)
            delete this;
    }

    // Under the lock.
    void forget (AsyncRelayBase* relay)
    {
        if (! relay->pending.load (std::memory_order_acquire))
            return;

        for (auto** link = &delivering; *link != nullptr; link = &(*link)->next_pending)
        {
            if (*link == relay)
            {
                *link = relay->next_pending;
                relay->next_pending = nullptr;
                relay->pending.store (false);
                return;
            }
        }
        remove_from_pending_list (relay);
    }

    // Under the lock. Takes the shared list, unlinks the relay and pushes the rest back.
    static void remove_from_pending_list (AsyncRelayBase* relay)
    {
        if (! relay->pending.load (std::memory_order_acquire))
            return;

        auto* list = pending_head.exchange (nullptr, std::memory_order_acquire);
        for (auto** link = &list; *link != nullptr; link = &(*link)->next_pending)
        {
            if (*link == relay)
            {
                *link = relay->next_pending;
                break;
            }
        }
        relay->next_pending = nullptr;
        relay->pending.store (false);

        if (list == nullptr)
            return;

        auto* tail = list;
        while (tail->next_pending != nullptr)
            tail = tail->next_pending;

        auto* head = pending_head.load (std::memory_order_relaxed);
        do
            tail->next_pending = head;
        while (! pending_head.compare_exchange_weak (head, list, std::memory_order_release, std::memory_order_relaxed));
    }

    AsyncRelayBase* delivering = nullptr;
    AsyncRelayBase* delivered_now = nullptr;   // the relay whose listeners run now
    bool delivering_now = false;

    static inline AsyncRelayHub* hub = nullptr;
    static inline int relay_count = 0;
};

//==============================================================================
AsyncRelayBase::AsyncRelayBase()
{
    AsyncRelayHub::add_relay();
}

AsyncRelayBase::~AsyncRelayBase()
{
    AsyncRelayHub::remove_relay (this);
}

void AsyncRelayBase::request_delivery() noexcept
{
    if (pending.exchange (true, std::memory_order_acq_rel))
        return;   // already queued: the delivery will read the latest value

    auto* head = pending_head.load (std::memory_order_relaxed);
    do
        next_pending = head;
    while (! pending_head.compare_exchange_weak (head, this, std::memory_order_release, std::memory_order_relaxed));
}

void AsyncRelayBase::cancel_delivery() noexcept
{
    AsyncRelayHub::cancel (this);
}

} // namespace vlmk
