#include "allocation_guard.h"

#include <cstdlib>
#include <new>

namespace vlmk::test {

namespace {
thread_local AllocationGuard* current_guard = nullptr;
}

AllocationGuard::AllocationGuard() : previous (current_guard)
{
    current_guard = this;
}

AllocationGuard::~AllocationGuard()
{
    disarm();
}

void AllocationGuard::disarm()
{
    if (armed)
    {
        armed = false;
        current_guard = previous;
    }
}

void AllocationGuard::note_allocation() noexcept
{
    if (auto* g = current_guard)
        ++g->alloc_count;
}

void AllocationGuard::note_free() noexcept
{
    if (auto* g = current_guard)
        ++g->free_count;
}

} // namespace vlmk::test

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define VLMK_COUNT_MALLOC 0
#else
 #define VLMK_COUNT_MALLOC 1
#endif

#if VLMK_COUNT_MALLOC
// glibc's own entry points, so that the C allocator can be counted too: the
// framework's containers allocate with malloc/realloc, not operator new.
extern "C" {
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

extern "C" {

void* malloc (std::size_t size)
{
    vlmk::test::AllocationGuard::note_allocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t n, std::size_t size)
{
    vlmk::test::AllocationGuard::note_allocation();
    return __libc_calloc (n, size);
}

void* realloc (void* p, std::size_t size)
{
    vlmk::test::AllocationGuard::note_allocation();
    if (p != nullptr)
        vlmk::test::AllocationGuard::note_free();
    return __libc_realloc (p, size);
}

void* memalign (std::size_t align, std::size_t size)
{
    vlmk::test::AllocationGuard::note_allocation();
    return __libc_memalign (align, size);
}

void* aligned_alloc (std::size_t align, std::size_t size)
{
    vlmk::test::AllocationGuard::note_allocation();
    return __libc_memalign (align, size);
}

int posix_memalign (void** out, std::size_t align, std::size_t size)
{
    vlmk::test::AllocationGuard::note_allocation();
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
#endif

namespace {

void* raw_alloc (std::size_t size)
{
   #if VLMK_COUNT_MALLOC
    return __libc_malloc (size);
   #else
    return std::malloc (size);
   #endif
}

void* raw_aligned_alloc (std::size_t size, std::size_t align)
{
   #if VLMK_COUNT_MALLOC
    return __libc_memalign (align, size);
   #else
    void* p = nullptr;
    return posix_memalign (&p, align, size) == 0 ? p : nullptr;
   #endif
}

void raw_free (void* p) noexcept
{
   #if VLMK_COUNT_MALLOC
    __libc_free (p);
   #else
    std::free (p);
   #endif
}

void* counted_alloc (std::size_t size)
{
    vlmk::test::AllocationGuard::note_allocation();
    if (void* p = raw_alloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* counted_aligned_alloc (std::size_t size, std::size_t align)
{
    vlmk::test::AllocationGuard::note_allocation();
    if (align < sizeof (void*))
        align = sizeof (void*);
    if (void* p = raw_aligned_alloc (size == 0 ? 1 : size, align))
        return p;
    throw std::bad_alloc();
}

void counted_free (void* p) noexcept
{
    if (p != nullptr)
        vlmk::test::AllocationGuard::note_free();
    raw_free (p);
}

} // namespace
void* operator new (std::size_t size) { return counted_alloc (size); }
void* operator new[] (std::size_t size) { return counted_alloc (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return counted_alloc (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return counted_alloc (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return counted_aligned_alloc (size, static_cast<std::size_t> (a)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return counted_aligned_alloc (size, static_cast<std::size_t> (a)); }

void operator delete (void* p) noexcept { counted_free (p); }
void operator delete[] (void* p) noexcept { counted_free (p); }
void operator delete (void* p, std::size_t) noexcept { counted_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { counted_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { counted_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { counted_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { counted_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { counted_free (p); }
