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

namespace {

void* counted_alloc (std::size_t size)
{
    vlmk::test::AllocationGuard::note_allocation();
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* counted_aligned_alloc (std::size_t size, std::size_t align)
{
    vlmk::test::AllocationGuard::note_allocation();
    if (align < sizeof (void*))
        align = sizeof (void*);
    void* p = nullptr;
    if (posix_memalign (&p, align, size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return p;
}

void counted_free (void* p) noexcept
{
    if (p != nullptr)
        vlmk::test::AllocationGuard::note_free();
    std::free (p);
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
