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
// kept under one lock; posting off the message thread does not take it.
//
// The poll (the timer) finds what other threads posted; it slows down to
// idle_interval_ms after idle_polls empty polls and speeds up again at the
// first one that finds a relay. A post on the message thread asks for a
// delivery through a posted message instead (the async update).
class AsyncRelayHub : private juce::Timer,
                      private juce::AsyncUpdater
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
            // thread, its next poll) finds no relay left.
            if (--relay_count == 0 && hub != nullptr && ! hub->delivering_now
                && juce::MessageManager::existsAndIsCurrentThread())
                unused = std::exchange (hub, nullptr);
        }
        delete unused;
    }

    // Message thread: the pending relays go out with the next message.
    static void deliver_soon()
    {
        const juce::ScopedLock sl (lock());
        if (hub != nullptr)
            hub->triggerAsyncUpdate();
    }

    static juce::int64 poll_count() { return polls.load (std::memory_order_relaxed); }

    static void hold_poll (bool held)
    {
        const juce::ScopedLock sl (lock());
        poll_held = held;
        if (hub == nullptr)
            return;
        if (held)
        {
            hub->stopTimer();
        }
        else
        {
            hub->pace.restart();
            hub->startTimer (hub->pace.interval());
        }
    }

    // Message thread: the hub goes only on this thread, so it outlives the
    // lock here.
    static bool poll_now()
    {
        if (pending_head.load (std::memory_order_acquire) == nullptr)
            return false;
        AsyncRelayHub* current = nullptr;
        {
            const juce::ScopedLock sl (lock());
            current = hub;
        }
        if (current == nullptr)
            return false;
        current->take_pending();
        current->deliver_taken();
        return true;
    }

    static int poll_interval()
    {
        const juce::ScopedLock sl (lock());
        return hub != nullptr ? hub->getTimerInterval() : 0;
    }

private:
    // Under the lock.
    AsyncRelayHub()
    {
        if (! poll_held)
            startTimer (pace.interval());
    }
    ~AsyncRelayHub() override
    {
        stopTimer();
        cancelPendingUpdate();
    }

    // Never destroyed: relays with static storage may go after it otherwise.
    static juce::CriticalSection& lock()
    {
        static auto* const cs = new juce::CriticalSection();
        return *cs;
    }

    void timerCallback() override
    {
        polls.fetch_add (1, std::memory_order_relaxed);
        if (pace.note (take_pending()))
            startTimer (pace.interval());
        deliver_taken();
    }

    void handleAsyncUpdate() override
    {
        take_pending();
        deliver_taken();
    }

    // Moves the shared list, oldest first, behind the relays still to be
    // delivered; whether it held any.
    bool take_pending()
    {
        const juce::ScopedLock sl (lock());
        auto* list = pending_head.exchange (nullptr, std::memory_order_acquire);
        if (list == nullptr)
            return false;

        AsyncRelayBase* in_order = nullptr;
        while (list != nullptr)
        {
            auto* next = list->next_pending;
            list->next_pending = in_order;
            in_order = list;
            list = next;
        }
        auto** tail = &delivering;
        while (*tail != nullptr)
            tail = &(*tail)->next_pending;
        *tail = in_order;
        return true;
    }

    // Emits the taken relays; may delete the hub. A listener that runs the
    // message loop finds the outer delivery running and leaves the rest to it.
    void deliver_taken()
    {
        {
            const juce::ScopedLock sl (lock());
            if (delivering_now)
                return;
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
            delete this;   // the framework touches neither the timer nor the update after its callback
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
    AsyncRelayBase::PollPace pace { false };

    static inline AsyncRelayHub* hub = nullptr;
    static inline int relay_count = 0;
    static inline bool poll_held = false;
    static inline std::atomic<juce::int64> polls { 0 };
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

void AsyncRelayBase::request_delivery (bool soon) noexcept
{
    if (pending.exchange (true, std::memory_order_acq_rel))
        return;   // already queued: the delivery will read the latest value

    auto* head = pending_head.load (std::memory_order_relaxed);
    do
        next_pending = head;
    while (! pending_head.compare_exchange_weak (head, this, std::memory_order_release, std::memory_order_relaxed));

    if (soon && juce::MessageManager::existsAndIsCurrentThread())
        AsyncRelayHub::deliver_soon();
}

void AsyncRelayBase::cancel_delivery() noexcept
{
    AsyncRelayHub::cancel (this);
}

juce::int64 AsyncRelayBase::get_poll_count() { return AsyncRelayHub::poll_count(); }

int AsyncRelayBase::get_poll_interval() { return AsyncRelayHub::poll_interval(); }

void AsyncRelayBase::hold_poll (bool held) { AsyncRelayHub::hold_poll (held); }

bool AsyncRelayBase::poll_now() { return AsyncRelayHub::poll_now(); }

} // namespace vlmk
