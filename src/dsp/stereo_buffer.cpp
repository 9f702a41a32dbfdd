#include "dsp/stereo_buffer.h"

#include "core/simd.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace vlmk {

StereoBuffer::StereoBuffer (int n)
    : left (n), right (n), channels { left.data, right.data }
{
}

StereoBuffer::StereoBuffer (StereoBuffer& source, int offset) noexcept
    : left (source.left.data + offset, source.left.size - offset),
      right (source.right.data + offset, source.right.size - offset),
      channels { left.data, right.data }
{
}

void StereoBuffer::mix (StereoBuffer& destination, const StereoBuffer& a, const StereoBuffer& b,
                        float gain_a, float gain_b, int n) noexcept
{
    mix_channels (destination.left, a.left, b.left, gain_a, gain_b, n);
    mix_channels (destination.right, a.right, b.right, gain_a, gain_b, n);
}

bool StereoBuffer::has_signal (const StereoBuffer& buffer, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        if (! (buffer.left.data[i] == 0.0f) || ! (buffer.right.data[i] == 0.0f))
            return true;
    return false;
}

// The loops below are written so that the compiler may vectorise them; an
// index loop in increasing order keeps the plain-loop result for overlaps
// because each element is read before it is written at the same index.
void copy_channel (FloatBuffer& destination, const FloatBuffer& source, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        destination.data[i] = source.data[i];
}

void copy_samples_into (const FloatBuffer& source, FloatBuffer& destination, int n) noexcept
{
    copy_channel (destination, source, n);
}

void add_float_arrays (FloatBuffer& destination, const FloatBuffer& source, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        destination.data[i] += source.data[i];
}

void apply_gain (FloatBuffer& channel, float gain, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        channel.data[i] *= gain;
}

void mix_channels (FloatBuffer& destination, const FloatBuffer& a, const FloatBuffer& b,
                   float gain_a, float gain_b, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        destination.data[i] = gain_a * a.data[i] + gain_b * b.data[i];
}

void sanitize_channel (FloatBuffer& channel, int n) noexcept
{
    int i = 0;
#if VLMK_SIMD_SSE
    // Kept where FLT_MIN <= |x| <= 1024, which is isnormal and the bound
    // together (a NaN fails both comparisons); the rest becomes +0.
    float* x = channel.data;
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 smallest = _mm_set1_ps (FLT_MIN);
    const __m128 limit = _mm_set1_ps (1024.0f);
    for (; i + 4 <= n; i += 4)
    {
        const __m128 v = _mm_loadu_ps (x + i);
        const __m128 a = _mm_and_ps (v, magnitude);
        const __m128 keep = _mm_and_ps (_mm_cmpge_ps (a, smallest), _mm_cmple_ps (a, limit));
        _mm_storeu_ps (x + i, _mm_and_ps (v, keep));
    }
#endif
    for (; i < n; ++i)
    {
        const float x = channel.data[i];
        if (! std::isnormal (x) || std::abs (x) > 1024.0f)
            channel.data[i] = 0.0f;
    }
}

} // namespace vlmk
