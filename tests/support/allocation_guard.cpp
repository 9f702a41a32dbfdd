/*
 * Counts allocations, frees and waits for the guard armed on the calling thread. Each replaced
 * allocator or sanitizer hook calls a static note function, which finds the guard through a
 * thread-local pointer and raises its counters. Guards nest: a new one remembers the previous one
 * and puts it back when disarmed, so they must be disarmed in reverse order and on the thread that
 * made them. The preprocessor picks one of two routes: hooks registered with a sanitizer, or
 * replacements that forward to glibc's own entry points.
 */
#include "allocation_guard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace vlmk::test {

namespace {
// Null means that no guard is armed on this thread. Being thread-local, it keeps the allocations
// of other threads out of the counts.
thread_local AllocationGuard* current_guard = nullptr;
}

// The thread is marked before the guard becomes current, so anything the marking itself allocates
// is not charged to this guard.
AllocationGuard::AllocationGuard (Mode mode) : previous (current_guard)
{
    if (mode == Mode::audio_thread)
        audio_thread.emplace();
    current_guard = this;
}

AllocationGuard::~AllocationGuard()
{
    disarm();
}

// Runs at most once, since the destructor calls it again after an explicit disarm. The previous
// guard is restored and the mark removed before the failure is reported, because building that
// message allocates and must not count here.
void AllocationGuard::disarm()
{
    if (! armed)
        return;
    armed = false;
    current_guard = previous;
    audio_thread.reset();
    if (wait_count > 0)
        ADD_FAILURE() << "waited on the audio thread: " << first_wait << " (" << wait_count << " waiting operations)";
}

// Runs inside malloc and operator new, so it must not allocate: that would lead straight back
// here. Just the innermost guard counts; an outer one sees nothing until the inner is disarmed.
void AllocationGuard::note_allocation (std::size_t size) noexcept
{
    if (auto* g = current_guard)
    {
        ++g->alloc_count;
        g->byte_count += size;
    }
}

void AllocationGuard::note_free() noexcept
{
    if (auto* g = current_guard)
        ++g->free_count;
}

// With a guard the failure waits until disarm, so many waits give one report that names the first.
// The pointer is stored, not the text, so the string must live until then.
void AllocationGuard::note_wait (const char* what) noexcept
{
    if (auto* g = current_guard)
    {
        if (g->wait_count++ == 0)
            g->first_wait = what;
        return;
    }
    // A thread marked as the audio thread without a guard.
    ADD_FAILURE() << "waited on the audio thread: " << what;
}

namespace {

// Every wait on a thread marked as the audio thread reaches the guard.
[[maybe_unused]] const bool wait_hook_installed = (AudioThread::set_wait_hook (&AllocationGuard::note_wait), true);

} // namespace

} // namespace vlmk::test

#if defined(__SANITIZE_THREAD__)
 // The nested form is needed because a compiler without __has_feature could not parse the call
 // within the same condition as the defined() test.
 #define VLMK_THREAD_SANITIZER 1
#elif defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define VLMK_THREAD_SANITIZER 1
 #endif
#endif
#ifndef VLMK_THREAD_SANITIZER
 // Always defined as 0 or 1, so later conditions can test the value directly.
 #define VLMK_THREAD_SANITIZER 0
#endif

#if defined(__SANITIZE_ADDRESS__) || VLMK_THREAD_SANITIZER
 // ThreadSanitizer builds take the hook route too and add wrappers for the aligned allocators
 // further down.
 #define VLMK_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define VLMK_SANITIZER_ALLOCATOR 1
 #endif
#endif
#ifndef VLMK_SANITIZER_ALLOCATOR
 #define VLMK_SANITIZER_ALLOCATOR 0
#endif

#if VLMK_SANITIZER_ALLOCATOR
// The sanitizer owns malloc and operator new; its hooks see every allocation
// and free, aligned ones and operator new included, on the calling thread.
// Declared here: GCC ships no <sanitizer/allocator_interface.h>, while both
// sanitizer runtimes export the call.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*malloc_hook) (const volatile void*, std::size_t),
                                                          void (*free_hook) (const volatile void*));

namespace {

void on_sanitizer_malloc (const volatile void*, std::size_t size) { vlmk::test::AllocationGuard::note_allocation (size); }

// Freeing null releases nothing, so it is not counted; the glibc route follows the same rule.
void on_sanitizer_free (const volatile void* p)
{
    if (p != nullptr)
        vlmk::test::AllocationGuard::note_free();
}

// The variable exists for its initialiser, which registers both hooks with the sanitizer runtime
// at start-up.
[[maybe_unused]] const bool sanitizer_hooks_installed
    = __sanitizer_install_malloc_and_free_hooks (&on_sanitizer_malloc, &on_sanitizer_free) != 0;

} // namespace

#if VLMK_THREAD_SANITIZER
// ThreadSanitizer's aligned allocators skip the hooks: these count and hand
// on to the runtime's own entry points (its names for the same calls), so
// the runtime still owns the memory.
extern "C" {
int __interceptor_posix_memalign (void**, std::size_t, std::size_t);
void* __interceptor_memalign (std::size_t, std::size_t);
void* __interceptor_aligned_alloc (std::size_t, std::size_t);

void* aligned_alloc (std::size_t align, std::size_t size)
{
    vlmk::test::AllocationGuard::note_allocation (size);
    return __interceptor_aligned_alloc (align, size);
}

// The runtime's result code is passed on unchanged, so callers see its errors as they would
// without the wrapper.
int posix_memalign (void** out, std::size_t align, std::size_t size)
{
    vlmk::test::AllocationGuard::note_allocation (size);
    return __interceptor_posix_memalign (out, align, size);
}

void* memalign (std::size_t align, std::size_t size)
{
    vlmk::test::AllocationGuard::note_allocation (size);
    return __interceptor_memalign (align, size);
}
} // extern "C"
#endif

#else
// glibc's own entry points, so that the C allocator can be counted too: the
// framework's containers allocate with malloc/realloc, not operator new.
extern "C" {
// The replacements below must call these names: calling malloc from within malloc would recurse
// without end.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

extern "C" {

void* malloc (std::size_t size)
{
    vlmk::test::AllocationGuard::note_allocation (size);
    return __libc_malloc (size);
}

// One allocation of the whole block: calloc (4, 16) adds 64 bytes. glibc gets the two factors
// separately, so it can refuse a product that overflows.
void* calloc (std::size_t n, std::size_t size)
{
    vlmk::test::AllocationGuard::note_allocation (n * size);
    return __libc_calloc (n, size);
}

// Counted as a new block plus the release of the old one, even if glibc grows the block in place.
// With a null p it is a plain allocation, so no free is noted.
void* realloc (void* p, std::size_t size)
{
    vlmk::test::AllocationGuard::note_allocation (size);
    if (p != nullptr)
        vlmk::test::AllocationGuard::note_free();
    return __libc_realloc (p, size);
}

void* memalign (std::size_t align, std::size_t size)
{
    vlmk::test::AllocationGuard::note_allocation (size);
    return __libc_memalign (align, size);
}

void* aligned_alloc (std::size_t align, std::size_t size)
{
    vlmk::test::AllocationGuard::note_allocation (size);
    return __libc_memalign (align, size);
}

// Reports failure through the return value, as its contract asks, and leaves *out untouched in
// that case.
int posix_memalign (void** out, std::size_t align, std::size_t size)
{
    vlmk::test::AllocationGuard::note_allocation (size);
    void* p = __libc_memalign (align, size);
    if (p == nullptr)
        return 12; // ENOMEM
    *out = p;
    return 0;
}

void free (void* p)
{
    if (p != nullptr)
        vlmk::test::AllocationGuard::note_free();
    __libc_free (p);
}

} // extern "C"

namespace {

// Calls glibc directly, not the malloc above, so that one new counts once. operator new may not
// return null for size 0, so one byte is requested while 0 bytes are counted.
void* counted_alloc (std::size_t size)
{
    vlmk::test::AllocationGuard::note_allocation (size);
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* counted_aligned_alloc (std::size_t size, std::size_t align)
{
    vlmk::test::AllocationGuard::note_allocation (size);
    // Raises small alignments to the size of a pointer: with 8-byte pointers, 4 becomes 8.
    if (align < sizeof (void*))
        align = sizeof (void*);
    if (void* p = __libc_memalign (align, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Serves plain and aligned blocks alike, since __libc_free releases what either glibc allocator
// returned.
void counted_free (void* p) noexcept
{
    if (p != nullptr)
        vlmk::test::AllocationGuard::note_free();
    __libc_free (p);
}

} // namespace

// These replace the global operators for the whole program. The new and delete forms belong
// together: a block from counted_alloc has to end in counted_free for the counts to match.
void* operator new (std::size_t size) { return counted_alloc (size); }
void* operator new[] (std::size_t size) { return counted_alloc (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow form turns bad_alloc into null. The request has been counted by then, so failed
    // attempts show up in the totals as well.
    try { return counted_alloc (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return counted_alloc (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return counted_aligned_alloc (size, static_cast<std::size_t> (a)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return counted_aligned_alloc (size, static_cast<std::size_t> (a)); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return counted_aligned_alloc (size, static_cast<std::size_t> (a)); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return counted_aligned_alloc (size, static_cast<std::size_t> (a)); } catch (...) { return nullptr; }
}

// All delete forms lead to one function; the size and alignment they receive are not needed to
// release the block.
void operator delete (void* p) noexcept { counted_free (p); }
void operator delete[] (void* p) noexcept { counted_free (p); }
void operator delete (void* p, std::size_t) noexcept { counted_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { counted_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { counted_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { counted_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { counted_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { counted_free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { counted_free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { counted_free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { counted_free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { counted_free (p); }

#endif
