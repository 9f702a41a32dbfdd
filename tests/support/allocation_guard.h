#pragma once
// Watches audio-thread code on the current thread while armed: counts heap
// allocations and frees, and marks the thread as the audio thread so that a
// waiting operation (a blocking lock, see core/audio_thread.h) fails the
// running test.
//
//     AllocationGuard guard;
//     run_audio_code();
//     guard.disarm();
//     EXPECT_EQ (guard.allocations(), 0u);   // a wait has already failed the test
//
// What is counted: every operator new/delete, the C allocator (malloc,
// calloc, realloc, free; the framework's containers use it) and the aligned
// allocators (posix_memalign, aligned_alloc, memalign; FFT libraries and
// SIMD buffers use them). Outside the sanitizer builds the test program
// replaces those functions; under AddressSanitizer or ThreadSanitizer it
// installs the sanitizer's allocation hooks instead, which see every
// allocation and free of the sanitizer's allocator. Frees are counted as
// well: the audio thread may neither allocate nor free.

#include "core/audio_thread.h"

#include <cstddef>
#include <optional>

namespace vlmk::test {

class AllocationGuard
{
public:
    // count_only leaves the thread unmarked (waits are no fault): for
    // message-thread code that must not allocate, an editor tick say.
    enum class Mode { audio_thread, count_only };

    explicit AllocationGuard (Mode mode = Mode::audio_thread);
    ~AllocationGuard();

    std::size_t allocations() const { return alloc_count; }
    std::size_t frees() const { return free_count; }
    // Bytes asked for by the allocations counted.
    std::size_t bytes() const { return byte_count; }
    // Waiting operations seen while armed; each one fails the test at disarm.
    std::size_t waits() const { return wait_count; }

    // Stops counting and unmarks the thread before the guard goes out of
    // scope; fails the running test once if a wait was seen.
    void disarm();

    // Used by the replaced allocators, the sanitizer hooks and the wait hook.
    static void note_allocation (std::size_t size = 0) noexcept;
    static void note_free() noexcept;
    static void note_wait (const char* what) noexcept;

private:
    AllocationGuard* previous = nullptr;
    std::size_t alloc_count = 0;
    std::size_t free_count = 0;
    std::size_t byte_count = 0;
    std::size_t wait_count = 0;
    const char* first_wait = nullptr;
    std::optional<AudioThread::Scope> audio_thread;
    bool armed = true;
};

} // namespace vlmk::test
