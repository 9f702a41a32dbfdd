/*
 * Pins down how AudioThread marks a thread as audio code and how operations that may wait react to
 * the mark. A Scope and an armed AllocationGuard both set it for the calling thread. A table of
 * operations is run under each of the two, where it must report a test failure, and then unmarked,
 * where the wait count must stay as it was.
 */
#include "core/audio_thread.h"

#include "core/release_pool.h"
#include "state/lock_with_counter.h"

#include "allocation_guard.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace vlmk {
namespace {

TEST (AudioThread, ScopesMarkTheCallingThreadOnly)
{
    EXPECT_FALSE (AudioThread::is_current());
    {
        const AudioThread::Scope outer;
        EXPECT_TRUE (AudioThread::is_current());
        {
            const AudioThread::Scope inner;
            EXPECT_TRUE (AudioThread::is_current());
        }
        EXPECT_TRUE (AudioThread::is_current());

        // Starts as true, so the expectation below holds only if the other thread ran and read its
        // own mark.
        bool other_marked = true;
        std::thread other ([&] { other_marked = AudioThread::is_current(); });
        other.join();
        EXPECT_FALSE (other_marked);
    }
    EXPECT_FALSE (AudioThread::is_current());

    // The allocation guard marks its thread while armed.
    test::AllocationGuard guard;
    EXPECT_TRUE (AudioThread::is_current());
    guard.disarm();
    EXPECT_FALSE (AudioThread::is_current());
}

TEST (AudioThread, WaitingOperationsOnTheAudioThreadFailTheTest)
{
    juce::SharedResourcePointer<ReleasePool> pool;
    LockedSharedRef<int> slot { std::make_shared<int> (1) };
    LockWithCounter model_lock;

    struct Case
    {
        const char* what;
        std::function<void()> run;
    };
    const Case cases[] = {
        { "LockedSharedRef::load", [&] { (void) slot.load(); } },
        { "LockedSharedRef::store", [&] { slot.store (nullptr); } },
        { "ReleasePool::add", [&] { ReleasePool::add (std::make_shared<int> (2)); } },
        { "ReleasePool::sweep", [&] { pool->sweep(); } },
        { "the model lock", [&] { const LockWithCounter::ScopedLock sl (model_lock); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = AudioThread::get_wait_count();
        // Passes only if the statement gives exactly one non-fatal failure whose text contains
        // c.what, so the names in the table must match the reported ones.
        EXPECT_NONFATAL_FAILURE ({ test::AllocationGuard guard; c.run(); }, c.what);
        EXPECT_GT (AudioThread::get_wait_count(), before);

        // A marked thread without a guard fails as well.
        EXPECT_NONFATAL_FAILURE ({ const AudioThread::Scope audio; c.run(); }, c.what);

        // Off the audio thread the same operation is no fault.
        const auto off = AudioThread::get_wait_count();
        c.run();
        EXPECT_EQ (AudioThread::get_wait_count(), off);
    }

    // The audio thread's own reads never wait.
    slot.store (std::make_shared<int> (3));
    test::AllocationGuard guard;
    // The store case left the slot null, so the new 3 stored above is needed before these
    // dereferences; 3 + 3 gives 6.
    const int read = *slot.load_realtime() + *slot.get_realtime();
    guard.disarm();
    EXPECT_EQ (guard.waits(), 0u);
    EXPECT_EQ (read, 6);
}

} // namespace
} // namespace vlmk
