/*
 * Checks the grain engine at two levels: the implementation is stepped by single samples or single
 * grain starts so that its state can be read in between, and the wrapping effect is run in
 * sub-blocks of 32. Engines are prepared for a sample rate first and given their settings
 * afterwards. Expected values are worked out from those settings: grain rate and overlap give a
 * grain's length and the number alive at once, and the transposition gives its reading speed.
 * Fixed seeds keep the random parts repeatable.
 */
#include "dsp/effects/grain_fx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vlmk {
namespace {

constexpr int sub = 32;

// Pan spread and detune are at 1 here, so a test that needs an exact pitch or level has to set
// them to 0 afterwards.
GrainFxImpl::Settings settings (float rate, float overlap, float transpose = 0.0f, float jitter = 0.0f)
{
    GrainFxImpl::Settings s;
    s.grain_rate = rate;
    s.overlap = overlap;
    s.base_transpose = transpose;
    s.jitter = jitter;
    s.pan_spread = 1.0f;
    s.detune = 1.0f;
    return s;
}

// The length a grain needs in samples and the offset its end reaches.
double grain_end (const GrainFxImpl::Grain& g)
{
    // Both parts of a grain last 1 / increment samples, each rounded up. With both increments at
    // 0.25, an offset increment of 2 and a start offset of 10, the end is (4 + 4) * 2 + 10 = 26.
    const double length = std::ceil (1.0 / g.second_increment) + std::ceil (1.0 / g.first_increment);
    return length * g.offset_increment + g.offset;
}

TEST (GrainFx, NeverMoreGrainsThanTheCapacityAndAFullEngineWaitsAgain)
{
    struct Case { int capacity; float rate, overlap; int expected_peak; };
    // 100 grains a second of 0.02 s keep about two alive; 100 a second of
    // 0.2 s would need twenty.
    const Case cases[] = { { 20, 100.0f, 2.0f, 3 }, { 3, 100.0f, 20.0f, 3 }, { 20, 100.0f, 30.0f, 20 }, { 1, 50.0f, 5.0f, 1 } };
    // A grain lasts overlap / rate seconds, so the overlap is also the number of grains wanted at
    // once: 30 for the third case, which has room for 20.
    for (const auto& c : cases)
    {
        const double rate = 48000.0;
        GrainFxImpl grains (c.capacity, 10.0f, 7);
        grains.prepare (rate);
        grains.reset();
        grains.settings = settings (c.rate, c.overlap);
        int peak = 0, waits_restarted = 0, full_starts = 0;
        float x = 0.5f, y = 0.0f, z = 0.0f;
        // Two seconds in steps of one sample, so that the state before and after each possible
        // grain start can be compared.
        for (int i = 0; i < (int) rate * 2; ++i)
        {
            const int before = grains.get_active_count();
            // Read before the call: a wait of 1 or less means that this very sample is due to
            // start a grain.
            const bool start_due = grains.get_samples_to_next_grain() <= 1;
            grains.process (&x, &x, &y, &z, 1);
            peak = std::max (peak, grains.get_active_count());
            ASSERT_LE (grains.get_active_count(), c.capacity);
            if (start_due && before == c.capacity)
            {
                ++full_starts;
                // With every slot taken the start is given up and a whole new wait begins, 48000 /
                // 100 = 480 samples. Without jitter that number is exact.
                if (grains.get_samples_to_next_grain() == (int) (rate / c.rate))
                    ++waits_restarted;
            }
        }
        EXPECT_LE (peak, c.expected_peak) << c.capacity << " " << c.overlap;
        // A case that should fill the engine must really do so; otherwise the comparison of the
        // two counters below would pass as 0 == 0.
        if (c.expected_peak == c.capacity)
        {
            EXPECT_EQ (peak, c.capacity);
            EXPECT_GT (full_starts, 0);
        }
        EXPECT_EQ (waits_restarted, full_starts);
    }
}

TEST (GrainFx, GrainsFitTheirRingBufferAndStartBehindTheWriter)
{
    struct Case { float seconds; float transpose, overlap, jitter; };
    const Case cases[] = {
        { 0.1f, 24.0f, 20.0f, 3.0f }, { 0.1f, -24.0f, 20.0f, 0.0f }, { 0.5f, 12.0f, 12.0f, 3.0f },
        { 10.0f, 0.0f, 12.0f, 3.0f }, { 10.0f, 24.0f, 20.0f, 3.0f }, { 10.0f, 0.0f, 2.0f, 0.0f },
    };
    for (const double rate : { 44100.0, 192000.0 })
        for (const auto& c : cases)
        {
            GrainFxImpl grains (20, c.seconds, 11);
            grains.prepare (rate);
            // At one grain a second the overlap is the wanted length in seconds, so 20 s are asked
            // of a buffer of 0.1 s and the engine has to shorten the grain.
            grains.settings = settings (1.0f, c.overlap, c.transpose, c.jitter);
            const int length = grains.get_buffer_length();
            EXPECT_GE (length, (int) (std::max (0.1f, c.seconds) * rate));
            // True for powers of two alone. For 0.1 s at 44.1 kHz at least 4410 samples are
            // needed, so 8192 is the smallest length that passes.
            EXPECT_EQ (length & (length - 1), 0);
            for (int k = 0; k < 20; ++k)
            {
                // Grains are started directly, without processing in between, so each offset read
                // below is still the one the grain started with.
                grains.start_grain();
                const auto& g = grains.get_grain (grains.get_active_count() - 1);
                // An end at or past the buffer length would bring the read position round to the
                // writer again.
                EXPECT_LT (grain_end (g), (double) length) << c.seconds << " " << c.transpose << " at " << rate;
                EXPECT_GE (g.offset, (float) GrainFxImpl::guard_samples);
                if (c.jitter == 0.0f)
                {
                    // Jitter can only push the start further back; without it the grain starts
                    // exactly at the guard distance.
                    EXPECT_EQ (g.offset, (float) GrainFxImpl::guard_samples);
                }
                EXPECT_GE (g.left_gain, 0.0f);
                EXPECT_LE (std::max (g.left_gain, g.right_gain), 1.0f);
                if (grains.get_active_count() == grains.get_capacity())
                    break;
            }
        }
}

// A grain reads the recording backwards: the offset behind the writer
// grows by 1 + pitch ratio per sample. On a rising ramp the output of one
// grain falls while its window is near the top.
TEST (GrainFx, GrainsPlayTheRecordingBackwardsAtTheirPitch)
{
    struct Case { float transpose; double ratio; };
    for (const auto c : { Case { 0.0f, 1.0 }, Case { 12.0f, 2.0 }, Case { -12.0f, 0.5 } })
    {
        GrainFxImpl grains (1, 10.0f, 3);
        grains.prepare (48000.0);
        grains.reset();
        // Grains of 0.5 / 0.5 = 1 s start every 2 s, so they never overlap and a single slot is
        // enough.
        auto s = settings (0.5f, 0.5f, c.transpose);
        s.detune = 0.0f;
        s.pan_spread = 0.0f;
        grains.settings = s;
        std::vector<float> out;
        int second_start = -1;
        float last_offset = 0.0f;
        for (int i = 0; i < 48000 * 4; ++i)
        {
            // The input rises by 1e-5 per sample, so the output's slope divided by 1e-5 is the
            // reading speed in samples per sample.
            const float x = (float) i * 1e-5f;
            float l = 0.0f, r = 0.0f;
            grains.process (&x, &x, &l, &r, 1);
            out.push_back (l);
            if (grains.get_active_count() == 1)
            {
                const float offset = grains.get_grain (0).offset;
                // The offset grows throughout a grain's life, so a fall means that a new one has
                // begun. The last offset is kept over the pause between the grains.
                if (i > 0 && offset < last_offset && second_start < 0)
                    second_start = i;
                last_offset = offset;
                EXPECT_FLOAT_EQ (grains.get_grain (0).offset_increment, (float) (1.0 + c.ratio));
            }
        }
        // The first grain reads back into the silence before the input
        // began; the second has a recording behind it. Around its window's
        // peak (half way through its second) the read position moves back by
        // `ratio` input steps per sample.
        ASSERT_GT (second_start, 0);
        const int peak = second_start + 24000;
        // The window is flat at its peak, so over these 100 samples the slope comes almost wholly
        // from the read position.
        const double slope = (out[(size_t) peak + 50] - out[(size_t) peak - 50]) / 100.0;
        // The slope is negative as the ramp is read backwards. The tolerance grows with the ratio:
        // 0.12 at ratio 2, 0.045 at 0.5.
        EXPECT_NEAR (slope / 1e-5, -c.ratio, 0.05 * c.ratio + 0.02) << c.transpose;
    }
}

TEST (GrainFx, ResetSilencesAndTheEngineRendersFiniteOutputAtEveryRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        GrainFx engine (20, 10.0f, 21);
        engine.prepare (rate);
        engine.reset();
        engine.get_impl().settings = settings (100.0f, 2.0f, 12.0f, 1.0f);
        StereoBuffer buffer (sub);
        juce::Random random (9);
        for (int b = 0; b < 2000; ++b)
        {
            for (int i = 0; i < sub; ++i)
                buffer.left[i] = buffer.right[i] = random.nextFloat() - 0.5f;
            // The same buffer serves as input and output, so the engine must cope with its input
            // being overwritten.
            engine.process (buffer, buffer, sub);
            for (int i = 0; i < sub; ++i)
                ASSERT_TRUE (std::isfinite (buffer.left[i]) && std::isfinite (buffer.right[i])) << rate;
        }
        engine.reset();
        EXPECT_EQ (engine.get_impl().get_active_count(), 0);
        buffer.clear (sub);
        engine.process (buffer, buffer, sub);
        // Exactly 0 shows that neither an old grain nor the old recording is heard after the
        // reset.
        for (int i = 0; i < sub; ++i)
            EXPECT_EQ (buffer.left[i], 0.0f);
    }
}

// Each engine draws from its own generator: two engines of one seed render
// alike however they are interleaved, and other seeds differ.
TEST (GrainFx, EachEngineHasItsOwnRandomSequence)
{
    GrainFx a (20, 1.0f, 77), b (20, 1.0f, 77), c (20, 1.0f, 78);
    for (auto* e : { &a, &b, &c })
    {
        e->prepare (48000.0);
        e->reset();
        e->get_impl().settings = settings (200.0f, 4.0f, 0.0f, 0.5f);
    }
    // Each engine needs a buffer of its own, because processing in place replaces the shared
    // input.
    StereoBuffer x (sub), y (sub), z (sub);
    bool differs = false;
    for (int block = 0; block < 300; ++block)
    {
        for (int i = 0; i < sub; ++i)
            x.left[i] = x.right[i] = y.left[i] = y.right[i] = z.left[i] = z.right[i]
                = std::sin ((float) (block * sub + i) * 0.01f);
        a.process (x, x, sub);
        // The engine with the other seed runs between the two equal ones: with a shared generator
        // it would use up numbers and b would no longer match a.
        c.process (z, z, sub);
        b.process (y, y, sub);
        for (int i = 0; i < sub; ++i)
        {
            ASSERT_EQ (x.left[i], y.left[i]) << block;
            ASSERT_EQ (x.right[i], y.right[i]) << block;
            // One differing sample in the whole run is enough, since the engines may agree until
            // their first grains sound.
            differs = differs || x.left[i] != z.left[i];
        }
    }
    EXPECT_TRUE (differs);
}

} // namespace
} // namespace vlmk
