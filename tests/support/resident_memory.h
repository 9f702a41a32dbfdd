#pragma once
// The resident memory of this process in MB, from /proc/self/statm (0 when
// it cannot be read).
#include <cstdio>
#include <unistd.h>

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

} // namespace vlmk::test
