/*
 * Keeps a per-thread mark that a Scope sets and restores, and a process-wide count of the waits
 * reported while that mark is set. ScopedSpinWait runs the check before it first tries its lock,
 * so a marked thread is reported even when the lock turns out to be free.
 */
#include "core/audio_thread.h"

#include "platform/system_info.h"

namespace vlmk {

namespace {

thread_local bool on_audio_thread = false;
std::atomic<AudioThread::WaitHook> wait_hook { nullptr };
std::atomic<std::uint64_t> wait_count { 0 };
std::atomic<std::uint64_t> backoff_count { 0 };

} // namespace

bool AudioThread::is_current() noexcept
{
    return on_audio_thread;
}

AudioThread::Scope::Scope() noexcept : previous (on_audio_thread)
{
    // The constructor has saved the earlier mark, so an inner scope ends without clearing the
    // outer one's.
    on_audio_thread = true;
}

AudioThread::Scope::~Scope()
{
    on_audio_thread = previous;
}

AudioThread::WaitHook AudioThread::set_wait_hook (WaitHook hook) noexcept
{
    return wait_hook.exchange (hook);
}

std::uint64_t AudioThread::get_wait_count() noexcept
{
    return wait_count.load (std::memory_order_relaxed);
}

void AudioThread::report_wait (const char* what) noexcept
{
    wait_count.fetch_add (1, std::memory_order_relaxed);
    if (auto* hook = wait_hook.load())
    {
        // The hook replaces the debug assertion below.
        hook (what);
        return;
    }
   #if JUCE_DEBUG
    jassertfalse;   // a waiting operation on the audio thread
   #endif
    juce::ignoreUnused (what);
}

ScopedSpinWait::ScopedSpinWait (const juce::SpinLock& lock, const char* what) noexcept : held (lock)
{
    AudioThread::check_may_wait (what);
    for (int tries = 0; ! held.tryEnter(); ++tries)
    {
        // Tries 0 to 19 retry at once; from the 21st failure on, each one backs off.
        if (tries >= spins_before_backoff)
        {
            backoff_count.fetch_add (1, std::memory_order_relaxed);
            spin_backoff();
        }
    }
}

std::uint64_t ScopedSpinWait::get_backoff_count() noexcept
{
    return backoff_count.load (std::memory_order_relaxed);
}

} // namespace vlmk
