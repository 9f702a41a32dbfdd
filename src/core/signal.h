#pragma once
// Signal: the multi-listener event of the observer framework.
//
// A Signal over Args... is owned by the object that raises the event; any
// number of receivers connect to it. emit() calls the connections
// synchronously, in connection order, on the calling thread.
//
//     Signal<int> _on_selection { "StripWidget::_on_selection" };
//     _on_selection.connect (this, [this] (int index) { select (index); });
//     if (_on_selection.emit (3))
//         return;   // a callback destroyed the signal (and maybe its owner)
//
// Rules of an emission:
// - a connection made during the emission is not called by it;
// - a connection removed during the emission is not called if its turn had
//   not yet come;
// - an emit of a signal that is already emitting is dropped (returns false);
// - a callback may destroy the signal: emit() then returns true and touches
//   nothing of the signal any more.
//
// There is no way to drop a single connection: a receiver leaves every signal
// with Receiver::disconnect_all() or by being destroyed.
//
// Not thread-safe. Connections are made, dropped and signals destroyed on the
// message thread. A signal may be emitted on another thread only while no
// connection changes can happen at the same time; emit() itself does not
// allocate or lock. Values the audio thread produces for message-thread
// listeners go through AsyncRelay (core/async_relay.h), not through
// emit_on_message_thread(), which posts (and allocates) once per call.

#include <memory>
#include <tuple>
#include <type_traits>

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include "core/linkable.h"

namespace vlmk {

template <typename... Args>
class Signal : public Linkable
{
public:
    using Callback = std::function<void (Args...)>;

    Signal() : Signal ("w/o debug name") {}

    explicit Signal (const juce::String& name) : debug_name (name)
    {
        on_unlink = [this] (Linkable* peer) { remove_connections_of (peer); };
    }

    ~Signal() override;

    Signal (const Signal&) = delete;
    Signal& operator= (const Signal&) = delete;

    // Adds a connection and links receiver and signal. Connecting the same
    // receiver twice gives two connections. Neither argument may be empty.
    void connect (Receiver* receiver, const Callback& callback);

    // Calls the connections present when the emission began, in order.
    // Returns true exactly when a callback destroyed the signal; false
    // otherwise, also when the call was dropped as nested.
    bool emit (Args... args);

    // On the message thread: emit() at once and return its result.
    // Elsewhere: posts the emission to the message thread (skipped if the
    // signal is gone by then) and returns true.
    bool emit_on_message_thread (Args... args);

    // Connects a callback that always runs on the message thread and only
    // while the receiver object exists. Emitted off the message thread, the
    // call is posted; a posted call checks only that the receiver still
    // exists, not that it is still connected.
    void connect_on_message_thread (Receiver* receiver, const Callback& callback);

    int num_connections() const noexcept { return connections.size(); }
    // The id the next connection gets: ids start at 0 and are never reused.
    int get_next_id() const noexcept { return next_id; }
    bool is_emitting() const noexcept { return emitting; }

    // For inspection only; owners may overwrite it.
    juce::String debug_name;

private:
    struct Connection
    {
        // Shared so that a running callback survives the removal of its
        // connection or the growth of the list.
        std::shared_ptr<const Callback> callback;
        Receiver* receiver = nullptr;
        Linkable* peer = nullptr;   // the receiver as a link-graph node
        int id = 0;
    };

    // Connections are kept in id order (appended with growing ids).
    int first_index_with_id_at_least (int id) const noexcept;
    void remove_connections_of (Linkable* peer);

    juce::Array<Connection> connections;
    bool emitting = false;
    int next_id = 0;
    // Points at the running emission's flag; set by the destructor.
    bool* destroyed_flag = nullptr;

    typename juce::WeakReference<Signal>::Master masterReference;
    friend class juce::WeakReference<Signal>;
};

//==============================================================================
template <typename... Args>
Signal<Args...>::~Signal()
{
    if (destroyed_flag != nullptr)
        *destroyed_flag = true;

    masterReference.clear();

    // Receivers forget the signal while it is still whole; the callbacks are
    // destroyed last, after every link is gone.
    auto old_connections = std::move (connections);
    connections.clear();
    Linkable::unlink_all();
    on_unlink = nullptr;
}

template <typename... Args>
void Signal<Args...>::connect (Receiver* receiver, const Callback& callback)
{
    jassert (receiver != nullptr && callback);
    const int id = next_id++;
    Connection connection;
    connection.callback = std::make_shared<const Callback> (callback);
    connection.receiver = receiver;
    connection.peer = receiver;
    connection.id = id;
    connections.add (std::move (connection));
    Linkable::link (receiver, this);
}

template <typename... Args>
bool Signal<Args...>::emit (Args... args)
{
    if (emitting)
        return false;

    emitting = true;
    bool destroyed = false;
    destroyed_flag = &destroyed;

    // Ids below end_id form the snapshot of this emission; since the list is
    // in id order, walking it by growing id needs no copy.
    const int end_id = next_id;
    int wanted_id = 0;

    for (;;)
    {
        const int index = first_index_with_id_at_least (wanted_id);
        if (index >= connections.size())
            break;

        const auto& connection = connections.getReference (index);
        if (connection.id >= end_id)
            break;

        wanted_id = connection.id + 1;
        const auto callback = connection.callback;
        (*callback) (args...);

        if (destroyed)
            return true;
    }

    destroyed_flag = nullptr;
    emitting = false;
    return false;
}

template <typename... Args>
bool Signal<Args...>::emit_on_message_thread (Args... args)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        return emit (args...);

    juce::WeakReference<Signal> weak (this);
    juce::MessageManager::callAsync (
        [weak, values = std::make_tuple (std::decay_t<Args> (args)...)]() mutable
        {
            if (auto* signal = weak.get())
                std::apply ([signal] (auto&... v) { signal->emit (v...); }, values);
        });
    return true;
}

template <typename... Args>
void Signal<Args...>::connect_on_message_thread (Receiver* receiver, const Callback& callback)
{
    jassert (receiver != nullptr && callback);
    juce::WeakReference<Receiver> weak (receiver);

    connect (receiver,
             [weak, callback] (Args... args)
             {
                 if (juce::MessageManager::existsAndIsCurrentThread())
                 {
                     if (weak.get() != nullptr)
                         callback (args...);
                     return;
                 }

                 juce::MessageManager::callAsync (
                     [weak, callback, values = std::make_tuple (std::decay_t<Args> (args)...)]() mutable
                     {
                         if (weak.get() != nullptr)
                             std::apply ([&callback] (auto&... v) { callback (v...); }, values);
                     });
             });
}

template <typename... Args>
int Signal<Args...>::first_index_with_id_at_least (int id) const noexcept
{
    int low = 0, high = connections.size();
    while (low < high)
    {
        const int mid = (low + high) / 2;
        if (connections.getReference (mid).id < id)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

template <typename... Args>
void Signal<Args...>::remove_connections_of (Linkable* peer)
{
    // Removed callbacks are destroyed only after the list is consistent again:
    // their destructors may run arbitrary code.
    juce::Array<std::shared_ptr<const Callback>> removed;

    for (int i = connections.size(); --i >= 0;)
    {
        auto& connection = connections.getReference (i);
        if (connection.peer == peer)
        {
            removed.add (std::move (connection.callback));
            connections.remove (i);
        }
    }
}

} // namespace vlmk
