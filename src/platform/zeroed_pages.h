#pragma once
// ZeroedPages: a large block of floats that reads as zeros, taken from the
// system as zeroed pages (no fill by the program). Pages take resident memory
// only once they are made resident or written: the first `resident` floats
// are made resident when the block is made (all of them by default), more on
// request, so that a block sized for the worst case costs memory only for the
// part in use, and the audio thread that writes that part takes no page fault.
//
//     ZeroedPages samples (1440000, 48000);   // message thread: 1 s resident
//     samples.data()[i] = x;                  // any thread; i < 48000 takes no fault
//     samples.make_resident (96000);          // message thread, while the audio
//                                             // thread may be writing the block
//
// Falls back to the C allocator's zero-filled memory where the system gives
// no pages.

#include <atomic>
#include <cstddef>

namespace vlmk {

class ZeroedPages
{
public:
    explicit ZeroedPages (std::size_t count) : ZeroedPages (count, count) {}
    ZeroedPages (std::size_t count, std::size_t resident);
    ~ZeroedPages();

    float* data() const noexcept { return samples; }
    std::size_t size() const noexcept { return count; }

    // Makes the pages of the first `floats` resident (clamped to the size),
    // leaving every value as it is: safe while other threads read and write
    // the block (they store through std::atomic_ref or, for the part not yet
    // resident, not at all). Not on the audio thread: it may fault pages in.
    void make_resident (std::size_t floats) noexcept;
    // Floats from the start whose pages are resident (whole pages, at least
    // as many as asked for).
    std::size_t get_resident() const noexcept { return resident_bytes.load (std::memory_order_acquire) / sizeof (float); }

    ZeroedPages (const ZeroedPages&) = delete;
    ZeroedPages& operator= (const ZeroedPages&) = delete;

private:
    float* samples = nullptr;
    std::size_t count = 0;
    std::size_t bytes = 0;
    bool mapped = false;
    std::atomic<std::size_t> resident_bytes { 0 };
};

} // namespace vlmk
