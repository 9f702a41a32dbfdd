#pragma once
// StereoBuffer: the unit of audio exchange inside the engine.
//
// Voices, chains and blocks hand each other a StereoBuffer and a sample
// count. Almost every buffer is made once with 32 samples per channel (the
// sub-block size) and reused; a borrowed view points into another buffer at
// an offset and frees nothing. Both channels always have the same size and
// no operation checks it: callers pass a count n not above it.
//
//     StereoBuffer work (32);                  // message thread
//     copy_channel (work.left, input.left, n); // audio thread
//     StereoBuffer::mix (out, dry, work, 1.0f - g, g, n);
//
// Every loop runs over indices 0..n-1 in increasing order; n <= 0 does
// nothing. Results equal the plain scalar loop, also for overlapping arrays.
// Channels are `FloatBuffer`s (core/converters.h).

#include "core/converters.h"
#include "core/simd.h"

#include <juce_core/juce_core.h>

namespace vlmk {

struct StereoBuffer
{
    // Two owned zero-filled channels of n samples.
    explicit StereoBuffer (int n);
    // A view of `source` from `offset` on (size = source size - offset).
    StereoBuffer (StereoBuffer& source, int offset) noexcept;
    ~StereoBuffer() = default;

    // Zeroes the first n samples of both channels.
    void clear (int n) noexcept
    {
        zero_floats (left.data, n);
        zero_floats (right.data, n);
    }

    static void mix (StereoBuffer& destination, const StereoBuffer& a, const StereoBuffer& b,
                     float gain_a, float gain_b, int n) noexcept;
    // Any of the first n samples of either channel not exactly 0 (NaN included).
    static bool has_signal (const StereoBuffer& buffer, int n) noexcept;

    int get_size() const noexcept { return left.size; }

    // Members are destroyed in reverse order: the right channel first.
    FloatBuffer left;
    FloatBuffer right;
    float* channels[2];

private:
    JUCE_DECLARE_NON_COPYABLE (StereoBuffer)
};

void copy_channel (FloatBuffer& destination, const FloatBuffer& source, int n) noexcept;
void copy_samples_into (const FloatBuffer& source, FloatBuffer& destination, int n) noexcept;
void add_float_arrays (FloatBuffer& destination, const FloatBuffer& source, int n) noexcept;
void apply_gain (FloatBuffer& channel, float gain, int n) noexcept;
void mix_channels (FloatBuffer& destination, const FloatBuffer& a, const FloatBuffer& b,
                   float gain_a, float gain_b, int n) noexcept;
// Zeroes every sample that is zero, subnormal, infinite, NaN or above 1024 in
// magnitude (1024 itself stays).
void sanitize_channel (FloatBuffer& channel, int n) noexcept;

} // namespace vlmk
