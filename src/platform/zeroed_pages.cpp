#include "platform/zeroed_pages.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <new>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <sys/mman.h>
#endif

namespace vlmk {

namespace {

std::size_t page_bytes() noexcept
{
    static const std::size_t bytes = (std::size_t) juce::jmax (1, juce::SystemStats::getPageSize());
    return bytes;
}

void* map_pages (std::size_t bytes, bool populate)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (populate);
    return VirtualAlloc (nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
   #else
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
   #ifdef MAP_POPULATE
    if (populate)
        flags |= MAP_POPULATE;
   #else
    juce::ignoreUnused (populate);
   #endif
    void* pages = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
    return pages == MAP_FAILED ? nullptr : pages;
   #endif
}

void unmap_pages (void* pages, std::size_t bytes)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (bytes);
    VirtualFree (pages, 0, MEM_RELEASE);
   #else
    munmap (pages, bytes);
   #endif
}

// Asks the system to fault the pages in for writing without changing them.
bool populate_for_writing (void* start, std::size_t length) noexcept
{
   #if defined (MADV_POPULATE_WRITE)
    return madvise (start, length, MADV_POPULATE_WRITE) == 0;
   #else
    juce::ignoreUnused (start, length);
    return false;
   #endif
}

// Writes one value of each page back unchanged: an atomic exchange of the
// value with itself faults the page in for writing and cannot lose a store
// another thread makes meanwhile.
void touch_pages (float* block, std::size_t from_byte, std::size_t to_byte) noexcept
{
    const auto touch = [block] (std::size_t index) noexcept
    {
        std::atomic_ref<float> value (block[index]);
        float seen = value.load (std::memory_order_relaxed);
        while (! value.compare_exchange_weak (seen, seen, std::memory_order_relaxed))
        {
        }
    };
    for (std::size_t byte = from_byte; byte < to_byte; byte += page_bytes())
        touch (byte / sizeof (float));
    touch (to_byte / sizeof (float) - 1);
}

} // namespace

ZeroedPages::ZeroedPages (std::size_t n, std::size_t resident)
    : count (n), bytes (juce::jmax ((std::size_t) 1, n) * sizeof (float))
{
    const bool populate = resident >= n;
    if (auto* pages = map_pages (bytes, populate))
    {
        samples = static_cast<float*> (pages);
        mapped = true;
       #if defined (MAP_POPULATE) && ! JUCE_WINDOWS
        if (populate)
            resident_bytes.store (bytes, std::memory_order_relaxed);
       #endif
       #if defined (MADV_NOHUGEPAGE) && ! JUCE_WINDOWS
        // Page by page: a huge page would make 2 MB resident at the first write.
        if (! populate)
            madvise (pages, bytes, MADV_NOHUGEPAGE);
       #endif
    }
    else
    {
        samples = static_cast<float*> (std::calloc (juce::jmax ((std::size_t) 1, n), sizeof (float)));
        if (samples == nullptr)
            throw std::bad_alloc();
    }
    make_resident (resident);
}

ZeroedPages::~ZeroedPages()
{
    if (mapped)
        unmap_pages (samples, bytes);
    else
        std::free (samples);
}

void ZeroedPages::make_resident (std::size_t floats) noexcept
{
    const std::size_t wanted = juce::jmin (floats, count) * sizeof (float);
    std::size_t done = resident_bytes.load (std::memory_order_acquire);
    if (wanted <= done)
        return;
    // Whole pages from the last resident one on (mapped blocks start on a page).
    const std::size_t page = page_bytes();
    const std::size_t to = juce::jmin (bytes, (wanted + page - 1) / page * page);
    const std::size_t from = done / page * page;
    if (! mapped || ! populate_for_writing (reinterpret_cast<char*> (samples) + from, to - from))
        touch_pages (samples, from, to);
    while (done < to && ! resident_bytes.compare_exchange_weak (done, to, std::memory_order_acq_rel))
    {
    }
}

} // namespace vlmk
