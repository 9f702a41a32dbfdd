/*
 * Checks a power-of-two ring buffer for its sizing, its kept contents and its memory use, and a
 * delay time that glides towards its target. The ring tests fill samples directly, change the
 * size, and then look at which samples survived and what was allocated. Allocation guards are
 * disarmed before the expectations run, so that only the ring's own work is counted. The delay
 * tests step the glide by hand and follow the current value, the length and its split into whole
 * and fraction.
 */
#include "dsp/primitives/circular_buffer.h"

#include "allocation_guard.h"
#include "resident_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace vlmk {
namespace {

TEST (CircularBuffer, SizesToPowersOfTwo)
{
    struct Case { int n, size; };
    // Sizes round up to the next power of two and exact powers stay. A request for 0 still gives
    // one sample, which keeps the mask at 0 rather than -1.
    for (const auto& c : { Case { 2205, 4096 }, Case { 4096, 4096 }, Case { 4097, 8192 }, Case { 1, 1 },
                           Case { 0, 1 }, Case { 3, 4 } })
    {
        CircularBuffer ring (c.n);
        EXPECT_EQ (ring.size, c.size) << c.n;
        EXPECT_EQ (ring.mask, c.size - 1) << c.n;
        EXPECT_EQ (ring.largest_delay, (float) (c.size - 1)) << c.n;
        EXPECT_EQ (ring.samples.size(), c.size) << c.n;
    }
    EXPECT_EQ (CircularBuffer().size, 4);
    // The length in milliseconds gets 32 samples on top: 50 ms at 48 kHz is 2400 + 32 = 2432,
    // rounded up to 4096.
    EXPECT_EQ (CircularBuffer (48000.0, 50.0).size, 4096);   // 2432 samples
    EXPECT_EQ (CircularBuffer (48000.0, 100.0).size, 8192);  // 4832 samples
}

TEST (CircularBuffer, ShrinkingKeepsTheFirstSamples)
{
    CircularBuffer ring (4096);
    for (int i = 0; i < 4096; ++i)
        ring.samples.set (i, (float) i);
    ring.write_index = 77;
    ring.set_size (1024);
    // Resizing sends the write position back to the start, since the old one may lie outside the
    // new size.
    EXPECT_EQ (ring.write_index, 0);
    ASSERT_EQ (ring.size, 1024);
    EXPECT_EQ (ring.samples[1023], 1023.0f);
    {
        // Growing back within the largest size so far (a rate switch on the
        // audio thread) takes no memory.
        test::AllocationGuard guard;
        ring.set_size (2048);
        guard.disarm();
        EXPECT_EQ (guard.allocations(), 0u);
        EXPECT_EQ (guard.frees(), 0u);
    }
    EXPECT_EQ (ring.size, 2048);
    EXPECT_EQ (ring.samples[1000], 1000.0f);
    // This slot held 1500 before the shrink; growing back must show silence there, not the old
    // sample.
    EXPECT_EQ (ring.samples[1500], 0.0f);
    ring.clear();
    EXPECT_EQ (ring.samples[1000], 0.0f);
}

TEST (CircularBuffer, ReservedRoomTakesMemoryOnlyOnceInUse)
{
    // Room for a size far above the one in use: the samples stay, growing
    // into the room allocates nothing, and only what is made resident (or
    // written) is resident.
    CircularBuffer ring (4096);
    for (int i = 0; i < 4096; ++i)
        ring.samples.set (i, (float) i + 1.0f);
    ring.reserve (65536 - 100);
    ASSERT_EQ (ring.size, 4096);
    ASSERT_EQ (ring.samples.size(), 65536);
    EXPECT_EQ (ring.samples[4095], 4096.0f);
    ring.make_resident (16384 - 100);
    // 65536 floats are 262144 bytes, or 64 pages of 4 KiB. The 16284 samples made resident need
    // 65136 bytes, which reach into the 16th page.
    const auto pages = test::resident_pages (ring.samples.getRawDataPointer(), 65536 * sizeof (float));
    ASSERT_EQ (pages.size(), 64u);
    EXPECT_EQ (std::count (pages.begin(), pages.begin() + 16, true), 16);
    EXPECT_EQ (std::count (pages.begin() + 16, pages.end(), true), 0);

    test::AllocationGuard guard;
    ring.set_size (16384);
    ring.set_size (65536);
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (ring.samples[4095], 4096.0f);
    EXPECT_EQ (ring.samples[40000], 0.0f);
}

// A ring takes exactly the floats its size needs, whether new or grown.
TEST (CircularBuffer, AllocatesExactlyItsSize)
{
    struct Case { int first, then; };
    for (const auto& c : { Case { 0, 4097 }, Case { 0, 262144 }, Case { 1024, 8192 }, Case { 4, 2'097'152 } })
    {
        std::size_t bytes = 0;
        std::unique_ptr<CircularBuffer> ring;
        {
            test::AllocationGuard guard;
            ring = std::make_unique<CircularBuffer> (c.first);
            guard.disarm();
            // The guard also counted the ring object made by make_unique, so its size is taken off
            // to leave the sample storage.
            bytes = guard.bytes() - sizeof (CircularBuffer);
        }
        EXPECT_EQ (bytes, sizeof (float) * (size_t) ring->size) << c.first;
        test::AllocationGuard guard;
        ring->set_size (c.then);
        guard.disarm();
        EXPECT_EQ (guard.bytes(), sizeof (float) * (size_t) ring->size) << c.then;
        EXPECT_EQ (guard.allocations(), 1u) << c.then;
    }
}

TEST (SlewedDelayTime, MovesAtMostTheSlewPerStep)
{
    SlewedDelayTime delay (100.0f);
    delay.set_target (100.0f);
    delay.set_target (101.0f);
    // The slew is 0.3 per step: 100.3, 100.6, 100.9. The fourth step is cut short to land on 101
    // instead of reaching 101.2.
    for (int i = 0; i < 3; ++i)
        delay.next();
    EXPECT_NEAR (delay.current, 100.9f, 1e-4f);
    EXPECT_EQ (delay.whole, 100);
    EXPECT_NEAR (delay.fraction, 0.9f, 1e-4f);
    delay.next();
    EXPECT_EQ (delay.current, 101.0f);
    EXPECT_EQ (delay.length, 101.0f);
    EXPECT_EQ (delay.fraction, 0.0f);
    delay.next();   // at the target nothing moves
    EXPECT_EQ (delay.current, 101.0f);

    // Downward, and onto negative targets (the length is the magnitude).
    delay.set_target (-0.5f);
    int steps = 0;
    while (delay.current != delay.target && steps < 1000)
    {
        const float before = delay.current;
        delay.next();
        ASSERT_LE (before - delay.current, 0.3f + 1e-5f);
        ++steps;
    }
    // From 101 down to -0.5 is 101.5, and 101.5 / 0.3 = 338.3, so 339 steps with a shorter last
    // one.
    EXPECT_EQ (steps, 339);
    EXPECT_EQ (delay.length, 0.5f);
}

TEST (SlewedDelayTime, FirstTargetAndDirectLengths)
{
    SlewedDelayTime delay;
    EXPECT_EQ (delay.current, -1.0f);
    // The first target after construction is taken at once, with no glide up from the -1 start
    // value.
    delay.set_target (480.25f);
    EXPECT_EQ (delay.whole, 480);
    EXPECT_EQ (delay.fraction, 0.25f);
    EXPECT_EQ (delay.current, 480.25f);

    delay.set_length_ms (48000.0, 10.0);
    EXPECT_EQ (delay.whole, 480);
    EXPECT_EQ (delay.current, 480.25f);   // untouched
    // The shift starts from the direct length of 480, not from the current 480.25: 480 - 481.5 =
    // -1.5, whose magnitude is 1.5.
    delay.shift (-481.5f);
    EXPECT_EQ (delay.length, 1.5f);
    EXPECT_EQ (delay.whole, 1);
    delay.init();
    EXPECT_EQ (delay.target, -1.0f);
    EXPECT_EQ (SlewedDelayTime (-3.5f).length, 3.5f);
}

} // namespace
} // namespace vlmk
