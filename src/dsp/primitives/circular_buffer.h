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
// Sizing allocates (message thread); everything else is audio-thread safe.

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <memory>

namespace vlmk {

// A run of floats held in one block of exactly the length it was grown to.
class FloatStore
{
public:
    int size() const noexcept { return length; }
    float* begin() noexcept { return data.get(); }
    float* end() noexcept { return data.get() + length; }
    const float* begin() const noexcept { return data.get(); }
    const float* end() const noexcept { return data.get() + length; }
    float* getRawDataPointer() noexcept { return data.get(); }
    const float* getRawDataPointer() const noexcept { return data.get(); }
    float& getReference (int i) noexcept { return data[(size_t) i]; }
    float operator[] (int i) const noexcept { return data[(size_t) i]; }
    void set (int i, float v) noexcept { data[(size_t) i] = v; }

    // Allocates exactly n floats when n is more than it holds: the old values
    // stay in front, the new ones are 0.
    void grow_to (int n)
    {
        if (n <= length)
            return;
        auto bigger = std::make_unique<float[]> ((size_t) n);
        std::copy (begin(), end(), bigger.get());
        data = std::move (bigger);
        length = n;
    }

private:
    std::unique_ptr<float[]> data;
    int length = 0;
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
