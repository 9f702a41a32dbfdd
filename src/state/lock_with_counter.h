#pragma once
// LockWithCounter: the model lock of one instance.
//
// A re-entrant critical section with a count of the holds in force, shared by
// every part that writes the state tree (the state's load, save, dirty flag,
// patch name and part registration, the modulation registry, the block and
// mod strips, undo and redo). Writers take it on the message thread around
// their writes; a holder may call another operation that takes it again.
// The audio thread never takes it: what it reads is published copy-on-write
// (a hold taken there is reported, see core/audio_thread.h).
//
//     const LockWithCounter::ScopedLock sl (*model_lock);
//     tree.setProperty (PATCH_NAME, name, undo_manager);
//
// The count is raised right after the section is entered and lowered right
// before it is left; nothing decides anything on it. The model root makes the
// lock; it is declared with the state, the lowest layer that takes it.

#include <juce_core/juce_core.h>

#include <atomic>

#include "core/audio_thread.h"

namespace vlmk {

class LockWithCounter
{
public:
    LockWithCounter() = default;

    void enter() const noexcept
    {
        AudioThread::check_may_wait ("the model lock");
        section.enter();
        holders.fetch_add (1);
    }

    // Enters only when no other thread holds the section; never waits.
    bool try_enter() const noexcept
    {
        if (! section.tryEnter())
            return false;
        holders.fetch_add (1);
        return true;
    }

    void exit() const noexcept
    {
        holders.fetch_sub (1);
        section.exit();
    }

    // The nested holds in force, on any thread.
    int get_holder_count() const noexcept { return holders.load(); }

    using ScopedLock = juce::GenericScopedLock<LockWithCounter>;

private:
    juce::CriticalSection section;
    mutable std::atomic<int> holders { 0 };

    JUCE_DECLARE_NON_COPYABLE (LockWithCounter)
};

} // namespace vlmk
