#pragma once
// Counts heap allocations made on the current thread while armed.
//
//     AllocationGuard guard;
//     run_audio_code();
//     EXPECT_EQ (guard.allocations(), 0);
//
// The test program replaces the global operator new/delete and, outside the
// sanitizer builds, malloc/calloc/realloc/free too (the framework's containers
// use the C allocator). Frees are counted as well: the audio thread may
// neither allocate nor free.

#include <cstddef>

namespace vlmk::test {

class AllocationGuard
{
public:
    AllocationGuard();
    ~AllocationGuard();

    std::size_t allocations() const { return alloc_count; }
    std::size_t frees() const { return free_count; }

    // Stops counting before the guard goes out of scope.
    void disarm();

    // Used by the replaced operators.
    static void note_allocation() noexcept;
    static void note_free() noexcept;

private:
    AllocationGuard* previous = nullptr;
    std::size_t alloc_count = 0;
    std::size_t free_count = 0;
    bool armed = true;
};

} // namespace vlmk::test
