#pragma once
// Resident memory as the system counts it: the process's resident MB from
// /proc/self/statm (0 when it cannot be read), the pages of a block that are
// resident (mincore), and the page faults the calling thread has taken.
#include "sanitizers.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace vlmk::test {

inline double resident_mb()
{
    long pages_total = 0, pages_resident = 0;
    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages_total, &pages_resident) != 2)
            pages_resident = 0;
        std::fclose (f);
    }
    return (double) pages_resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// Whether each page the bytes from start touch is resident; empty when the
// system does not say.
inline std::vector<bool> resident_pages (const void* start, std::size_t bytes)
{
    const auto page = (std::uintptr_t) sysconf (_SC_PAGESIZE);
    const auto first = (std::uintptr_t) start / page * page;
    const auto end = ((std::uintptr_t) start + bytes + page - 1) / page * page;
    std::vector<unsigned char> flags ((end - first) / page);
    if (mincore ((void*) first, end - first, flags.data()) != 0)
        return {};
    std::vector<bool> resident;
    for (auto f : flags)
        resident.push_back ((f & 1) != 0);
    return resident;
}

// Whether thread_page_faults counts only the faults the code takes: the
// kernel's NUMA balancing adds hinting faults of its own, and a sanitizer's
// shadow memory takes faults wherever the code touches memory it had not.
inline bool page_faults_are_exact()
{
    if (under_address_sanitizer() || under_thread_sanitizer())
        return false;
    int balancing = 0;
    if (auto* f = std::fopen ("/proc/sys/kernel/numa_balancing", "r"))
    {
        if (std::fscanf (f, "%d", &balancing) != 1)
            balancing = 0;
        std::fclose (f);
    }
    return balancing == 0;
}

// Minor and major page faults of the calling thread so far.
inline long thread_page_faults()
{
    rusage usage {};
    if (getrusage (RUSAGE_THREAD, &usage) != 0)
        return 0;
    return usage.ru_minflt + usage.ru_majflt;
}

} // namespace vlmk::test
