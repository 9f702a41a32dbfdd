#pragma once
// ZeroedPages: a large block of floats that reads as zeros, taken from the
// system as zeroed pages (no fill by the program) and made resident when the
// block is made, so that writing it later (on the audio thread) takes no
// page fault.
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
