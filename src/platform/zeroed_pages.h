#pragma once
// ZeroedPages: a large block of floats that reads as zeros and takes memory
// from the system only for the pages written to. For long buffers of which
// a run may use little (a recording buffer): the zeros cost no time and no
// resident memory when the block is made.
//
//     ZeroedPages samples (1440000);   // message thread
//     samples.data()[i] = x;           // any thread; touches one page
//
// Falls back to the C allocator's zero-filled memory where the system gives
// no pages.

#include <cstddef>

namespace vlmk {

class ZeroedPages
{
public:
    explicit ZeroedPages (std::size_t count);
    ~ZeroedPages();

    float* data() const noexcept { return samples; }
    std::size_t size() const noexcept { return count; }

    ZeroedPages (const ZeroedPages&) = delete;
    ZeroedPages& operator= (const ZeroedPages&) = delete;

private:
    float* samples = nullptr;
    std::size_t count = 0;
    std::size_t bytes = 0;
    bool mapped = false;
};

} // namespace vlmk
