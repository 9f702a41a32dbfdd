/*
 * Checks a two-channel sample buffer and the functions that work on its channels against values
 * worked out by plain loops or by hand. The tests cover ownership (a view borrows the memory of
 * the buffer it was made from), processing in place, and the handling of NaN, infinity and tiny
 * values. Samples are compared exactly, so a faster loop has to round as the plain one does.
 */
#include "dsp/stereo_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

namespace vlmk {
namespace {

void fill (FloatBuffer& b, float start, float step)
{
    for (int i = 0; i < b.size; ++i)
        b[i] = start + step * (float) i;
}

TEST (StereoBuffer, FreshBufferIsSilentAndViewsBorrow)
{
    StereoBuffer buffer (32);
    EXPECT_FALSE (StereoBuffer::has_signal (buffer, 32));
    EXPECT_EQ (buffer.channels[0], buffer.left.data);
    EXPECT_EQ (buffer.channels[1], buffer.right.data);
    EXPECT_TRUE (buffer.left.owns);

    {
        // Offset 5 into 32 samples leaves 27, and index 0 of the view is index 5 of the buffer.
        StereoBuffer view (buffer, 5);
        EXPECT_EQ (view.get_size(), 27);
        EXPECT_FALSE (view.left.owns);
        EXPECT_EQ (view.left.data, buffer.left.data + 5);
        view.right[0] = 1.0f;
    }
    // The view freed nothing and wrote through.
    EXPECT_EQ (buffer.right[5], 1.0f);
    EXPECT_TRUE (StereoBuffer::has_signal (buffer, 32));
    // The count is exclusive: samples 0 to 4 are still zero, and the 1 at index 5 lies outside.
    EXPECT_FALSE (StereoBuffer::has_signal (buffer, 5));
    EXPECT_FALSE (StereoBuffer::has_signal (buffer, 0));

    // NaN counts as signal, though a comparison such as x > 0 is false for it.
    buffer.right[2] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (StereoBuffer::has_signal (buffer, 3));
    buffer.clear (32);
    EXPECT_FALSE (StereoBuffer::has_signal (buffer, 32));
}

TEST (StereoBuffer, CopiesTakeOppositeArgumentOrders)
{
    FloatBuffer a (8), b (8), c (8);
    fill (a, 1.0f, 0.5f);
    copy_channel (b, a, 8);
    copy_samples_into (a, c, 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (b[i], a[i]);
        EXPECT_EQ (c[i], a[i]);
    }
}

TEST (StereoBuffer, ArithmeticMatchesThePlainLoop)
{
    FloatBuffer a (32), b (32), d (32);
    fill (a, 0.1f, 0.01f);
    fill (b, -0.3f, 0.02f);
    fill (d, 2.0f, -0.05f);

    std::vector<float> expect_add (32), expect_gain (32), expect_mix (32);
    for (int i = 0; i < 32; ++i)
    {
        // Worked out before the calls, because add_float_arrays overwrites d and apply_gain
        // overwrites a.
        expect_add[(size_t) i] = d[i] + a[i];
        expect_gain[(size_t) i] = 0.7f * a[i];
        expect_mix[(size_t) i] = 0.25f * a[i] + 0.75f * b[i];
    }

    add_float_arrays (d, a, 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (d[i], expect_add[(size_t) i]);

    // d still holds the sum from above, so this also shows that mixing replaces the destination.
    mix_channels (d, a, b, 0.25f, 0.75f, 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (d[i], expect_mix[(size_t) i]);

    apply_gain (a, 0.7f, 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (a[i], expect_gain[(size_t) i]);

    // n <= 0 does nothing.
    const float before = a[0];
    apply_gain (a, 0.0f, 0);
    apply_gain (a, 0.0f, -3);
    EXPECT_EQ (a[0], before);
}

TEST (StereoBuffer, OverlappingCopyFollowsIncreasingIndices)
{
    // Destination one ahead of the source: the plain loop smears the first value.
    float storage[16];
    for (int i = 0; i < 16; ++i)
        storage[i] = (float) i;
    FloatBuffer source (storage, 15), destination (storage + 1, 15);
    // Each step reads what the step before wrote: storage[0] goes to storage[1], then storage[1]
    // to storage[2], until the 0 fills all 16. A memmove would leave 0, 0, 1, 2 and so on.
    copy_channel (destination, source, 15);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (storage[i], 0.0f);
}

TEST (StereoBuffer, SanitizeZeroesNonNormalAndLoudSamples)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float smallest = std::numeric_limits<float>::min();
    float input[] = { 0.5f, -1024.0f, 1024.5f, inf, std::numeric_limits<float>::quiet_NaN(), 1e-40f, -inf, 1024.0f,
                      smallest, -smallest, smallest * 0.5f, 0.0f, -1.0e-30f };
    // The limit is inclusive: 1024 stays, 1024.5 becomes 0. The smallest normal float stays as
    // well, while half of it and 1e-40 are subnormal and become 0.
    const float expected[] = { 0.5f, -1024.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1024.0f,
                               smallest, -smallest, 0.0f, 0.0f, -1.0e-30f };
    constexpr int count = (int) std::size (input);
    FloatBuffer channel (input, count);
    sanitize_channel (channel, count);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ (input[i], expected[i]) << i;
}

TEST (StereoBuffer, MixRunsBothChannels)
{
    StereoBuffer a (4), b (4), out (4);
    for (int i = 0; i < 4; ++i)
    {
        a.left[i] = 1.0f; a.right[i] = 2.0f;
        b.left[i] = 3.0f; b.right[i] = 5.0f;
    }
    // Different values per channel expose a swap: left is 0.5 * 1 + 2 * 3 = 6.5, right is 0.5 * 2
    // + 2 * 5 = 11.
    StereoBuffer::mix (out, a, b, 0.5f, 2.0f, 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (out.left[i], 0.5f + 6.0f);
        EXPECT_EQ (out.right[i], 1.0f + 10.0f);
    }
}

} // namespace
} // namespace vlmk
