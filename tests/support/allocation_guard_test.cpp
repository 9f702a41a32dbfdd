// The allocation guard sees every kind of allocation and free, in every
// build (the replaced allocators, or the sanitizer's hooks).
#include "allocation_guard.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace vlmk {
namespace {

// Keeps the compiler from dropping an allocation whose result is unused.
void escape (void* p)
{
    // The empty asm takes p as an input and clobbers memory, so the compiler must produce the
    // pointer and assume that the block behind it is used here.
    asm volatile ("" : : "g" (p) : "memory");
}

TEST (AllocationGuard, SeesEachAllocatorAndItsFree)
{
    struct Case
    {
        const char* name;
        std::function<void*()> allocate;
        std::function<void (void*)> release;
    };
    // Every size is 48 bytes except for aligned_alloc, which gets 64 so that the size is a
    // multiple of the alignment. Each release matches its allocator: the aligned new, for one,
    // goes back through the aligned delete.
    const Case cases[] = {
        { "operator new", [] { return ::operator new (48); }, [] (void* p) { ::operator delete (p); } },
        { "operator new[]", [] { return static_cast<void*> (new char[48]); },
          [] (void* p) { delete[] static_cast<char*> (p); } },
        { "nothrow operator new", [] { return ::operator new (48, std::nothrow); },
          [] (void* p) { ::operator delete (p); } },
        { "aligned operator new", [] { return ::operator new (48, std::align_val_t (64)); },
          [] (void* p) { ::operator delete (p, std::align_val_t (64)); } },
        { "malloc", [] { return std::malloc (48); }, [] (void* p) { std::free (p); } },
        { "calloc", [] { return std::calloc (6, 8); }, [] (void* p) { std::free (p); } },
        { "posix_memalign",
          []
          {
              void* p = nullptr;
              // posix_memalign reports failure through its return code, so that is turned into the
              // null which the loop below checks for.
              return posix_memalign (&p, 64, 48) == 0 ? p : nullptr;
          },
          [] (void* p) { std::free (p); } },
        { "aligned_alloc", [] { return std::aligned_alloc (64, 64); }, [] (void* p) { std::free (p); } },
        { "memalign", [] { return memalign (64, 48); }, [] (void* p) { std::free (p); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        void* p = nullptr;
        {
            // Allocation and release each get a guard in a scope of their own, so a free counted
            // as an allocation, or the reverse, shows up as a wrong count in one of them.
            test::AllocationGuard guard;
            p = c.allocate();
            escape (p);
            // Disarmed before the checks, so that whatever the test framework allocates in them
            // stays out of the counts.
            guard.disarm();
            EXPECT_EQ (guard.allocations(), 1u);
            EXPECT_EQ (guard.frees(), 0u);
        }
        // A failed allocation ends the test here, before the null would reach the release step.
        ASSERT_NE (p, nullptr);
        {
            test::AllocationGuard guard;
            c.release (p);
            guard.disarm();
            EXPECT_EQ (guard.allocations(), 0u);
            EXPECT_EQ (guard.frees(), 1u);
        }
    }

    // realloc moves or grows a block: one allocation and one free.
    void* block = std::malloc (16);
    escape (block);
    // Armed after the malloc, so that the counts hold the realloc alone.
    test::AllocationGuard guard;
    block = std::realloc (block, 4096);
    escape (block);
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 1u);
    EXPECT_EQ (guard.frees(), 1u);
    // The guard is already disarmed and its counts are checked, so this free plays no part in
    // them.
    std::free (block);
}

TEST (AllocationGuard, SeesTheContainersAudioCodeMightGrow)
{
    struct Case
    {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        { "juce::Array",
          []
          {
              juce::Array<int> values;
              values.add (1);
              escape (values.data());
          } },
        { "juce::String",
          []
          {
              juce::String text ("a text longer than any small-string buffer");
              text << 42;
              escape (const_cast<char*> (text.toRawUTF8()));
          } },
        { "juce::HeapBlock",
          []
          {
              juce::HeapBlock<float> samples (256, true);
              escape (samples.get());
          } },
        { "std::vector",
          []
          {
              std::vector<double> values (64);
              escape (values.data());
          } },
        { "std::string",
          []
          {
              std::string text (100, 'x');
              escape (text.data());
          } },
        { "FFT plan", [] { juce::dsp::FFT fft (10); escape (&fft); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::AllocationGuard guard;
        c.run();
        guard.disarm();
        // At least one, not exactly one: how many blocks a container takes is up to its library.
        // Each object dies inside run(), so its free also falls within the armed span.
        EXPECT_GE (guard.allocations(), 1u);
        EXPECT_GE (guard.frees(), 1u);
    }
}

TEST (AllocationGuard, CountsOnlyItsOwnThreadWhileArmed)
{
    std::atomic<bool> go { false }, done { false };
    // The thread is created before the guard is armed, since starting it may allocate on this
    // thread.
    std::thread other ([&]
    {
        // Waits for the flag so that the new and delete below happen while the main thread's guard
        // is armed.
        while (! go)
            std::this_thread::yield();
        auto* value = new int (3);
        escape (value);
        delete value;
        done = true;
    });

    test::AllocationGuard guard;
    go = true;
    // Keeps the guard armed until the other thread has finished its pair; the loop itself
    // allocates nothing.
    while (! done)
        std::this_thread::yield();
    guard.disarm();
    // This pair is on the guard's own thread but after disarm(), so it covers the other half of
    // the rule.
    auto* late = new int (4);
    escape (late);
    delete late;
    other.join();

    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
}

} // namespace
} // namespace vlmk
