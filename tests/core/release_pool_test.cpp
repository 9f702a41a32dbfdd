/*
 * Checks that objects shared with a realtime reader are never freed by that reader.
 * LockedSharedRef::store() publishes an object and enters it in the ReleasePool, which holds a
 * reference until a sweep finds it unused; load_realtime() keeps a snapshot in the slot, so the
 * object just replaced may live until the next read. The tests sweep by hand or through the pool's
 * timer on the message thread, and count destructions through atomics.
 */
#include <gtest/gtest.h>

#include "core/release_pool.h"

#include "allocation_guard.h"
#include "pump_messages.h"

#include <atomic>
#include <chrono>
#include <thread>

using vlmk::LockedSharedRef;
using vlmk::ReleasePool;

namespace {

// Records on which thread it was destroyed.
struct Tracked
{
    explicit Tracked (std::atomic<int>& destroyed_count, std::thread::id* destroyed_on = nullptr)
        : count (destroyed_count), where (destroyed_on) {}
    // The thread id is written before the counter goes up, so whoever sees the new count also sees
    // the id.
    ~Tracked()
    {
        if (where != nullptr)
            *where = std::this_thread::get_id();
        ++count;
    }
    std::atomic<int>& count;
    std::thread::id* where;
};

// Exposes the slot's lock so a test can play a writer that holds it.
template <typename T>
struct ProbeRef : LockedSharedRef<T>
{
    using LockedSharedRef<T>::LockedSharedRef;
    // The lock belongs to a base class that depends on T, so the name is found only through
    // "this".
    juce::SpinLock& writer_lock() { return this->lock; }
};

class ReleasePoolTest : public ::testing::Test
{
protected:
    // Declared before the pool: objects parked at the end of a test refer to
    // them and may be destroyed with the pool.
    std::atomic<int> destroyed { 0 };
    std::atomic<int> second_destroyed { 0 };
    std::thread::id destroyed_on;
    std::thread::id reader_id;
    std::atomic<int> destroyed_on_reader { 0 };

    // Holds the shared pool for the whole test, so parked objects stay parked until a sweep.
    juce::SharedResourcePointer<ReleasePool> pool;

    // The test's slots are gone: release what refers to this fixture.
    void TearDown() override { sweep_all(); }

    // Sweeps until nothing more is released (objects that held others free
    // them on later sweeps).
    void sweep_all()
    {
        // One round is not enough when a released object held the last other reference to a parked
        // one: that one becomes free in a later round.
        while (pool->sweep() > 0) {}
    }
};

} // namespace

TEST_F (ReleasePoolTest, ReplacedObjectSurvivesReaderAndDiesInSweep)
{
    auto first = std::make_shared<Tracked> (destroyed, &destroyed_on);
    std::weak_ptr<Tracked> watch = first;

    LockedSharedRef<Tracked> slot;
    slot.store (first);
    // Gives up the test's own reference, so that the weak pointer shows what the slot and the pool
    // keep alive.
    first.reset();
    // The returned pointer is gone after this line, but the slot keeps its snapshot until a later
    // realtime read replaces it.
    EXPECT_EQ (slot.load_realtime().get(), watch.lock().get());  // reader's snapshot holds it

    slot.store (std::make_shared<Tracked> (second_destroyed));
    sweep_all();
    EXPECT_EQ (destroyed.load(), 0) << "the reader's snapshot still holds the first object";

    {
        // The reader moves on: the first object loses its last reader
        // reference without being freed, and nothing is allocated.
        vlmk::test::AllocationGuard guard;
        auto now = slot.load_realtime();
        const bool got_object = now != nullptr;
        now.reset();
        // Counting stops before the checks, as the test framework may allocate memory itself.
        guard.disarm();
        EXPECT_TRUE (got_object);
        EXPECT_EQ (guard.allocations(), 0u);
        EXPECT_EQ (guard.frees(), 0u);
    }
    EXPECT_EQ (destroyed.load(), 0);
    EXPECT_FALSE (watch.expired());

    // The snapshot has moved on, so the pool has the last reference to the first object. The count
    // is a lower limit, since other objects may be in the shared pool as well.
    EXPECT_GE (pool->sweep(), 1);
    EXPECT_EQ (destroyed.load(), 1);
    EXPECT_EQ (destroyed_on, std::this_thread::get_id());
    EXPECT_EQ (second_destroyed.load(), 0) << "the slot still holds the current object";
}

TEST_F (ReleasePoolTest, UnchangedSlotReadAllocatesNothing)
{
    LockedSharedRef<Tracked> slot { std::make_shared<Tracked> (destroyed) };

    int non_empty = 0;
    vlmk::test::AllocationGuard guard;
    // The result is summed up and checked afterwards, which keeps the test framework out of the
    // guarded part.
    for (int i = 0; i < 100; ++i)
        non_empty += slot.load_realtime() != nullptr ? 1 : 0;
    guard.disarm();
    EXPECT_EQ (non_empty, 100);
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
}

TEST_F (ReleasePoolTest, WaitingLoadBacksOffWhileAWriterHoldsTheLock)
{
    ProbeRef<Tracked> slot { std::make_shared<Tracked> (destroyed) };
    std::atomic<bool> held { false };
    std::atomic<bool> release { false };
    std::thread writer ([&]
    {
        const juce::SpinLock::ScopedLockType sl (slot.writer_lock());
        held = true;
        while (! release)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });
    // The reader may start only when the writer has the lock; otherwise load() could succeed at
    // once without backing off.
    while (! held)
        std::this_thread::yield();

    const auto before = vlmk::ScopedSpinWait::get_backoff_count();
    std::thread releaser ([&]
    {
        // Let go once the reader has started to back off (or after a while).
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        // The reader is stuck in load() on the main thread, so a third thread has to watch the
        // counter. If the reader never backs off, the time limit frees the lock, and the last
        // check fails instead of the test hanging.
        while (vlmk::ScopedSpinWait::get_backoff_count() == before && std::chrono::steady_clock::now() < give_up)
            std::this_thread::yield();
        release = true;
    });
    const auto got = slot.load();
    writer.join();
    releaser.join();
    EXPECT_NE (got, nullptr);
    EXPECT_GT (vlmk::ScopedSpinWait::get_backoff_count(), before);
}

TEST_F (ReleasePoolTest, ObjectStoredTwiceIsReleasedOnceUnused)
{
    auto object = std::make_shared<Tracked> (destroyed);
    const auto before = pool->get_num_entries();

    LockedSharedRef<Tracked> slot;
    slot.store (object);
    slot.store (object);
    ReleasePool::add (object);
    // Two stores and a direct add of the same object make one entry, not three.
    EXPECT_EQ (pool->get_num_entries(), before + 1);

    object.reset();
    // After this the pool's reference is the last one, so the sweep may destroy the object, and
    // must do so exactly once.
    slot.store (nullptr);
    sweep_all();
    EXPECT_EQ (destroyed.load(), 1);
}

TEST_F (ReleasePoolTest, StoringEmptyPointerEmptiesSlotAndParksNothing)
{
    LockedSharedRef<Tracked> slot;
    slot.store (std::make_shared<Tracked> (destroyed));
    const auto before = pool->get_num_entries();

    slot.store ({});
    EXPECT_EQ (slot.load(), nullptr);
    EXPECT_EQ (slot.load_realtime(), nullptr);
    // The count does not rise although an object was replaced: it had its entry since it was
    // stored, and the empty pointer gets none.
    EXPECT_EQ (pool->get_num_entries(), before);
}

// The realtime read does not wait for the lock. While a writer has it, the read returns the
// previous snapshot, here a, which the slot has held since its construction; the next read with a
// free lock gets b.
TEST_F (ReleasePoolTest, BusyLockKeepsPreviousSnapshot)
{
    auto a = std::make_shared<int> (1);
    auto b = std::make_shared<int> (2);
    ProbeRef<int> slot { a };
    slot.store (b);

    {
        const juce::SpinLock::ScopedLockType writer (slot.writer_lock());
        EXPECT_EQ (slot.load_realtime(), a);
    }
    EXPECT_EQ (slot.load_realtime(), b);
    EXPECT_EQ (slot.load(), b);
}

// The destructor runs inside sweep() and calls back into the pool through store(). Were the pool's
// lock still held at that point, the thread would wait for itself.
TEST_F (ReleasePoolTest, DestructorThatPublishesDuringSweepDoesNotDeadlock)
{
    // An object whose destructor publishes a replacement into another slot.
    struct Publisher
    {
        explicit Publisher (LockedSharedRef<int>* t) : target (t) {}
        LockedSharedRef<int>* target;
        ~Publisher() { target->store (std::make_shared<int> (42)); }
    };

    // Declared before the slot and its object, because the publisher's destructor still writes to
    // it.
    LockedSharedRef<int> target;
    {
        LockedSharedRef<Publisher> slot;
        slot.store (std::make_shared<Publisher> (&target));
    }
    // The publisher is already counted here. The sweep takes it out and its replacement comes in,
    // so the number stays the same.
    const auto before = pool->get_num_entries();
    EXPECT_GE (pool->sweep(), 1);
    ASSERT_NE (target.load(), nullptr);
    EXPECT_EQ (*target.load(), 42);
    EXPECT_EQ (pool->get_num_entries(), before) << "publisher left, its replacement was parked";
}

TEST_F (ReleasePoolTest, TimerSweepsOnMessageThread)
{
    {
        LockedSharedRef<Tracked> slot;
        slot.store (std::make_shared<Tracked> (destroyed, &destroyed_on));
    }
    // The slot is gone, but the pool still has the object; nothing below calls sweep(), so its
    // release must come from the timer.
    EXPECT_EQ (destroyed.load(), 0);
    ASSERT_TRUE (vlmk::test::pump_messages ([&] { return destroyed.load() == 1; }, 5000));
    EXPECT_EQ (destroyed_on, std::this_thread::get_id());
    EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
}

TEST_F (ReleasePoolTest, ConcurrentReaderNeverDestroysAnObject)
{
    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 };

    struct Value
    {
        Value (std::atomic<int>* o, std::thread::id* r, std::atomic<int>* c) : on_reader (o), reader (r), count (c) {}
        std::atomic<int>* on_reader;
        std::thread::id* reader;
        std::atomic<int>* count;
        ~Value()
        {
            // Runs on whichever thread drops the last reference, and counts the case that must not
            // happen.
            if (std::this_thread::get_id() == *reader)
                ++*on_reader;
            ++*count;
        }
    };

    LockedSharedRef<Value> slot { std::make_shared<Value> (&destroyed_on_reader, &reader_id, &destroyed) };
    std::atomic<bool> reader_ready { false };
    std::thread reader ([&] {
        reader_id = std::this_thread::get_id();
        reader_ready = true;
        while (! stop)
        {
            auto v = slot.load_realtime();
            if (v != nullptr)
                ++reads;
        }
    });
    // The reader's id has to be set before the first store, since the destructors compare against
    // it.
    while (! reader_ready)
        std::this_thread::yield();

    for (int i = 0; i < 2000; ++i)
    {
        slot.store (std::make_shared<Value> (&destroyed_on_reader, &reader_id, &destroyed));
        // Sweeps 20 times in 2000 rounds, so objects are released while the reader is still
        // running.
        if (i % 100 == 0)
            pool->sweep();
    }
    // The writer may finish before the reader has had a turn. Waiting for one read makes sure that
    // the two really met.
    while (reads.load() == 0)
        std::this_thread::yield();
    stop = true;
    reader.join();

    slot.store (nullptr);
    sweep_all();
    EXPECT_EQ (destroyed_on_reader.load(), 0);
}

// Not part of the fixture, because the fixture's own pointer would keep the pool alive. The pool
// has to end with the holder at the closing brace and release both parked objects there.
TEST (ReleasePoolLifetime, LastHolderReleasesParkedObjectsAndAddWithoutPoolReleasesAtOnce)
{
    std::atomic<int> destroyed { 0 };
    {
        juce::SharedResourcePointer<ReleasePool> holder;
        ASSERT_EQ (holder.getReferenceCount(), 1) << "another holder keeps the pool alive";
        ReleasePool::add (std::make_shared<Tracked> (destroyed));
        ReleasePool::add (std::make_shared<Tracked> (destroyed));
        EXPECT_EQ (destroyed.load(), 0);
    }
    EXPECT_EQ (destroyed.load(), 2);

    // Without a pool the reference is dropped at once.
    ReleasePool::add (std::make_shared<Tracked> (destroyed));
    EXPECT_EQ (destroyed.load(), 3);
}

TEST (ReleasePoolLifetime, DestructorThatPublishesWhileLastPoolCloses)
{
    struct Publisher
    {
        explicit Publisher (std::atomic<int>* c) : count (c) {}
        std::atomic<int>* count;
        // Calls add() while the last pool is being destroyed. The new object must not be parked in
        // a pool that is about to vanish, so it is released at once and counted.
        ~Publisher() { ReleasePool::add (std::make_shared<Tracked> (*count)); }
    };

    std::atomic<int> destroyed { 0 };
    {
        juce::SharedResourcePointer<ReleasePool> holder;
        ASSERT_EQ (holder.getReferenceCount(), 1);
        ReleasePool::add (std::make_shared<Publisher> (&destroyed));
    }
    EXPECT_EQ (destroyed.load(), 1) << "the object published while closing was released at once";
}
