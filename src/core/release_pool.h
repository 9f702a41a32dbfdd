#pragma once
// Copy-on-write publication to the audio thread.
//
// Objects the audio thread reads are immutable and replaced as a whole.
// `LockedSharedRef` is the slot through which they are published; the
// `ReleasePool` keeps an extra reference to every stored object and drops it
// on the message thread once nobody else holds the object, so the final
// release (and the destructor) never runs on the audio thread.
//
//     LockedSharedRef<Table> table { std::make_shared<Table>() };
//     // message thread
//     auto next = std::make_shared<Table> (*table.load());
//     next->change();
//     table.store (next);
//     // audio thread
//     auto current = table.load_realtime();   // never waits, allocates or frees
//
// The pool lives while at least one `juce::SharedResourcePointer<ReleasePool>`
// exists (each processor holds one); it sweeps once a second.

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include "core/audio_thread.h"

#include <atomic>
#include <memory>
#include <set>
#include <utility>

namespace vlmk {

class ReleasePool : private juce::Timer
{
public:
    ReleasePool();
    ~ReleasePool() override;

    // Keeps a reference to the object until a sweep finds the pool its only
    // holder. Any thread except the audio thread (locks and allocates: a call
    // there is reported as a wait, see core/audio_thread.h). When
    // no pool exists the reference is dropped at once.
    template <typename T>
    static void add (const std::shared_ptr<T>& object)
    {
        if (object != nullptr)
            add_entry (std::static_pointer_cast<void> (std::const_pointer_cast<std::remove_const_t<T>> (object)));
    }

    // Releases every parked object that only the pool still holds and returns
    // how many were released. The objects are destroyed after the pool's lock
    // is left, so their destructors may store into slots again.
    int sweep();

    // Number of distinct objects parked in the pool.
    int get_num_entries() const;

private:
    void timerCallback() override;
    static void add_entry (std::shared_ptr<void> object);

    // One reference per object: an object handed in twice is held once, so it
    // is still released once nobody else holds it.
    using Entries = std::set<std::shared_ptr<void>, std::owner_less<std::shared_ptr<void>>>;

    Entries entries;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (ReleasePool)
};

// A slot publishing one shared object to a single real-time reader.
template <typename T>
class LockedSharedRef
{
public:
    LockedSharedRef() = default;

    // Publishes the first object as both the latest value and the reader's
    // snapshot (before any reader can see the slot).
    explicit LockedSharedRef (const std::shared_ptr<T>& initial)
        : snapshot (initial), latest (initial)
    {
        ReleasePool::add (initial);
    }

    // Makes the value the latest one; a non-empty value is handed to the pool
    // first. Any thread but the audio thread.
    void store (const std::shared_ptr<T>& value)
    {
        ReleasePool::add (value);
        auto replaced = value;
        {
            const ScopedSpinWait sl (lock, "LockedSharedRef::store");
            std::swap (latest, replaced);
            news.store (true, std::memory_order_release);
        }
        // `replaced` (the former latest) is let go here, outside the lock.
    }

    // A copy of the latest value; waits for the lock, so not on the audio
    // thread (load_realtime / get_realtime are its reads).
    std::shared_ptr<T> load() const
    {
        const ScopedSpinWait sl (lock, "LockedSharedRef::load");
        return latest;
    }

    // Audio thread only, one thread per slot: one attempt at the lock to move
    // the snapshot to the latest value; keeps the previous snapshot when the
    // lock is busy. Never waits, allocates or frees (the pool holds whatever
    // the snapshot drops).
    std::shared_ptr<T> load_realtime()
    {
        refresh_realtime();
        return snapshot;
    }

    // Audio thread only, like load_realtime, without copying the pointer: the
    // object stays alive until the next load_realtime / get_realtime of this
    // slot (the snapshot holds it), so use it at once and do not keep it.
    T* get_realtime()
    {
        refresh_realtime();
        return snapshot.get();
    }

protected:
    // Moves the snapshot to the latest value when a store has happened since
    // the last move; without news it costs one atomic load.
    void refresh_realtime()
    {
        if (! news.load (std::memory_order_acquire))
            return;
        std::shared_ptr<T> dropped;
        if (lock.tryEnter())
        {
            news.store (false, std::memory_order_relaxed);
            if (snapshot != latest)
            {
                dropped = std::move (snapshot);
                snapshot = latest;
            }
            lock.exit();
        }
    }

    std::shared_ptr<T> snapshot;
    std::shared_ptr<T> latest;
    mutable juce::SpinLock lock;
    std::atomic<bool> news { false };

private:
    JUCE_DECLARE_NON_COPYABLE (LockedSharedRef)
};

} // namespace vlmk
