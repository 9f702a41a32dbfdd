#pragma once
// AudioThread: which thread is rendering audio, and the check that keeps
// waiting operations off it.
//
// The thread that renders marks itself for the length of a block; every
// operation of ours that may wait (a lock entered by waiting, the release
// pool, the model lock) reports itself through `check_may_wait` first.
//
//     const AudioThread::Scope audio;          // audio callback
//     AudioThread::check_may_wait ("the model lock");   // before a waiting lock
//
// A wait on a marked thread is a fault. It is counted; the installed hook
// (the tests install one that fails the running test) or, without a hook, an
// assertion in debug builds reports it. Release builds without a hook only
// count, so that the audio thread never logs.
//
// `ScopedSpinWait` enters a spin lock by waiting: it checks, tries a few
// times and then backs off with spin_backoff() between tries.

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace vlmk {

class AudioThread
{
public:
    using WaitHook = void (*) (const char* what);

    // Whether the calling thread is marked as the audio thread.
    static bool is_current() noexcept;

    // Marks the calling thread for its lifetime; scopes nest.
    class Scope
    {
    public:
        Scope() noexcept;
        ~Scope();

    private:
        bool previous;

        JUCE_DECLARE_NON_COPYABLE (Scope)
    };

    // Reports `what` (a static text naming the wait) when the calling
    // thread is the audio thread; nothing otherwise.
    static void check_may_wait (const char* what) noexcept
    {
        if (is_current())
            report_wait (what);
    }

    // The hook called for each wait on the audio thread; null for none.
    // Returns the previous hook.
    static WaitHook set_wait_hook (WaitHook hook) noexcept;

    // Waits reported on any thread since the program started.
    static std::uint64_t get_wait_count() noexcept;

private:
    static void report_wait (const char* what) noexcept;
};

// A spin lock held for the scope, entered by waiting (never on the audio
// thread: the wait is reported).
class ScopedSpinWait
{
public:
    ScopedSpinWait (const juce::SpinLock& lock, const char* what) noexcept;
    ~ScopedSpinWait() { held.exit(); }

    // Tries before the waiting side starts to back off.
    static constexpr int spins_before_backoff = 20;

    // Times any waiting side has backed off since the program started.
    static std::uint64_t get_backoff_count() noexcept;

private:
    const juce::SpinLock& held;

    JUCE_DECLARE_NON_COPYABLE (ScopedSpinWait)
};

} // namespace vlmk
