#pragma once
// CircularBuffer: a power-of-two ring of float samples addressed with a bit
// mask. SlewedDelayTime: a delay length in samples that moves toward its
// target by at most `slew` samples per step and keeps the whole and
// fractional parts an interpolating read needs.
//
//     CircularBuffer ring (rate, 50.0);           // prepare: 50 ms + 32 samples
//     SlewedDelayTime delay (480.0f);
//     delay.set_target (t);                       // per sub-block
//     float a = ring.samples[(ring.write_index - delay.whole) & ring.mask];
//     float b = ring.samples[(ring.write_index - delay.whole - 1) & ring.mask];
//     float y = a + delay.fraction * (b - a);
//     ring.samples.getReference (ring.write_index) = x;
//     ring.write_index = (ring.write_index + 1) & ring.mask;
//     delay.next();
//
// Sizing allocates (message thread), except within what reserve() made room
// for; everything else is audio-thread safe.

#include "platform/zeroed_pages.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <memory>

namespace vlmk {

// A run of floats held in one block of exactly the length it was grown to.
// A block made by reserve() is resident only as far as values were kept in
// it or make_resident() asked (the rest reads as zeros and takes no memory
// until written).
class FloatStore
{
public:
    int size() const noexcept { return length; }
    float* begin() noexcept { return values; }
    float* end() noexcept { return values + length; }
    const float* begin() const noexcept { return values; }
    const float* end() const noexcept { return values + length; }
    float* getRawDataPointer() noexcept { return values; }
    const float* getRawDataPointer() const noexcept { return values; }
    float& getReference (int i) noexcept { return values[(size_t) i]; }
    float operator[] (int i) const noexcept { return values[(size_t) i]; }
    void set (int i, float v) noexcept { values[(size_t) i] = v; }

    // Allocates exactly n floats when n is more than it holds: the old values
    // stay in front, the new ones are 0.
    void grow_to (int n)
    {
        if (n <= length)
            return;
        auto bigger = std::make_unique<float[]> ((size_t) n);
        std::copy (begin(), end(), bigger.get());
        adopt (std::move (bigger), nullptr, n);
    }

    // grow_to, in pages that become resident only when written or made
    // resident (those of the values kept: none while all are zeros).
    void reserve (int n)
    {
        if (n <= length)
            return;
        const bool keeps_values = std::any_of (begin(), end(), [] (float v) { return v != 0.0f; });
        auto bigger = std::make_unique<ZeroedPages> ((size_t) n, keeps_values ? (size_t) length : 0);
        if (keeps_values)
            std::copy (begin(), end(), bigger->data());
        adopt (nullptr, std::move (bigger), n);
    }

    // Makes the first n floats resident (not on the audio thread; safe while
    // it uses the resident part).
    void make_resident (int n) noexcept
    {
        if (pages != nullptr && n > 0)
            pages->make_resident ((size_t) n);
    }

    // The floats from fresh_from() on were never handed out for use (the
    // owner says how far it uses the store): they still read as zeros.
    int fresh_from() const noexcept { return used; }
    void mark_used (int n) noexcept { used = std::max (used, n); }

private:
    void adopt (std::unique_ptr<float[]> heap_block, std::unique_ptr<ZeroedPages> page_block, int n) noexcept
    {
        heap = std::move (heap_block);
        pages = std::move (page_block);
        values = heap != nullptr ? heap.get() : pages->data();
        length = n;
    }

    std::unique_ptr<float[]> heap;
    std::unique_ptr<ZeroedPages> pages;
    float* values = nullptr;
    int length = 0;
    int used = 0;
};

struct CircularBuffer
{
    CircularBuffer() { set_size (4); }
    explicit CircularBuffer (int n) { set_size (n); }
    // rate * ms / 1000 + 32 samples, formed in double and truncated.
    CircularBuffer (double rate, double ms) { set_size ((int) (rate * ms * 0.001 + 32.0)); }

    // The smallest power of two >= n (1 for n <= 1). Samples that stay keep
    // their values; the write index returns to 0. Allocates only to grow
    // beyond the largest size so far (samples may hold more than size).
    void set_size (int n);
    // Message thread: room for set_size (n) without allocating, in pages
    // that take memory only once in use; make_resident (n) then makes the
    // pages a set_size (n) will use resident, so that the audio thread can
    // switch to that size without faulting them in. The size stays.
    void reserve (int n) { samples.reserve (power_of_two_at_least (n)); }
    void make_resident (int n) noexcept { samples.make_resident (power_of_two_at_least (n)); }

    static int power_of_two_at_least (int n) noexcept;
    void clear() noexcept { juce::FloatVectorOperations::clear (samples.getRawDataPointer(), size); }

    int size = 0;
    int mask = 0;
    float largest_delay = 0.0f;
    int write_index = 0;
    FloatStore samples;
};

struct SlewedDelayTime
{
    explicit SlewedDelayTime (float initial_length = 0.0f) noexcept { set_length (initial_length); }

    // One step toward the target; called once per sample after the read.
    void next() noexcept
    {
        if (current == target)
            return;
        const float distance = target - current;
        if (std::abs (distance) <= slew)
            current = target;   // the last, shorter step lands exactly
        else
        {
            const float moved = distance > 0.0f ? current + slew : current - slew;
            // Rounding may carry past the target.
            current = (distance > 0.0f) == (moved > target) ? target : moved;
        }
        if (std::abs (current) != length)
            set_length (current);
    }

    // An unset delay jumps to its first target.
    void set_target (float t) noexcept
    {
        target = t;
        if (current == -1.0f)
        {
            current = t;
            set_length (t);
        }
    }

    void set_length (float x) noexcept
    {
        length = std::abs (x);
        whole = (int) length;
        fraction = length - (float) whole;
    }
    void set_length_ms (double rate, double ms) noexcept { set_length ((float) (rate * ms * 0.001)); }
    void shift (float x) noexcept { set_length (length + x); }
    void init() noexcept { current = target = -1.0f; }

    float length = 0.0f;
    float fraction = 0.0f;
    int whole = 0;
    float current = -1.0f;
    float target = -1.0f;
    float slew = 0.3f;
};

} // namespace vlmk
