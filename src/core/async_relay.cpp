#include "core/async_relay.h"

#include <juce_events/juce_events.h>

namespace vlmk {

namespace {

// Relays with a delivery pending, last posted first. Pushed from any thread,
// taken whole on the message thread.
std::atomic<AsyncRelayBase*> pending_head { nullptr };

} // namespace

// Delivers the pending relays on the message thread. Lives while relays exist.
class AsyncRelayHub : private juce::Timer
{
public:
    static void add_relay()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (relay_count++ == 0 && hub == nullptr)
            hub = new AsyncRelayHub();
    }

    static void cancel (AsyncRelayBase* relay)
    {
        if (hub != nullptr)
            hub->forget (relay);
        else
            remove_from_pending_list (relay);
    }

    static void remove_relay (AsyncRelayBase* relay)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        cancel (relay);

        if (--relay_count == 0 && hub != nullptr)
        {
            if (hub->delivering_now)
                hub->delete_when_done = true;
            else
                delete std::exchange (hub, nullptr);
        }
    }

private:
    AsyncRelayHub() { startTimer (AsyncRelayBase::delivery_interval_ms); }
    ~AsyncRelayHub() override { stopTimer(); }

    void timerCallback() override
    {
        auto* list = pending_head.exchange (nullptr, std::memory_order_acquire);
        if (list == nullptr)
            return;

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
        while (delivering != nullptr)
        {
            auto* relay = delivering;
            delivering = relay->next_pending;
            relay->next_pending = nullptr;
            // The exchange pairs with the poster's, so the latest value is seen.
            relay->pending.exchange (false, std::memory_order_acq_rel);
            relay->deliver();   // may destroy relay, other relays or the last relay
        }
        delivering_now = false;

        if (delete_when_done)
        {
            hub = nullptr;
            delete this;
        }
    }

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

    // Takes the shared list, unlinks the relay and pushes the rest back.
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
    bool delivering_now = false;
    bool delete_when_done = false;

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
    cancel_delivery();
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
