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

void* map_pages (std::size_t bytes)
{
   #if JUCE_WINDOWS
    return VirtualAlloc (nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
   #else
    // Populated at once: the audio thread that writes the block later must
    // not take the page faults (each one waits for the process's memory map).
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
   #ifdef MAP_POPULATE
    flags |= MAP_POPULATE;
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

} // namespace

ZeroedPages::ZeroedPages (std::size_t n) : count (n), bytes (juce::jmax ((std::size_t) 1, n) * sizeof (float))
{
    if (auto* pages = map_pages (bytes))
    {
        samples = static_cast<float*> (pages);
        mapped = true;
        return;
    }
    samples = static_cast<float*> (std::calloc (juce::jmax ((std::size_t) 1, n), sizeof (float)));
    if (samples == nullptr)
        throw std::bad_alloc();
}

ZeroedPages::~ZeroedPages()
{
    if (mapped)
        unmap_pages (samples, bytes);
    else
        std::free (samples);
}

} // namespace vlmk
