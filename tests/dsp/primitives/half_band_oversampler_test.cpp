// Both channels' half-band filters in one loop give the framework's
// polyphase IIR oversampling to the bit, up and down, at 2x and 4x.

#include "dsp/oversampler.h"
#include "dsp/primitives/half_band_oversampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vlmk {
namespace {

// Gives a repeatable test signal from the sample index and channel alone, so both sides can be fed
// the same bits. Twenty harmonics with amplitudes 1 / h and staggered phases form the tonal part,
// and channel 1 sits 10 percent higher so that swapped channels would show.
float rich_input (int i, int channel)
{
    double y = 0.0;
    for (int h = 1; h <= 20; ++h)
        y += std::sin (0.0123 * (1.0 + 0.1 * channel) * h * i + h) / h;
    // The fractional part of a large scaled sine serves as noise without a generator to seed;
    // centred and scaled by 0.2 it stays within 0.1 either way.
    const double noise = std::sin (i * 12.9898 + channel * 78.233) * 43758.5453;
    // Quiet stretches let the filters' states fall to where the framework snaps them to zero.
    const double envelope = (i / 4000) % 3 == 2 ? 1.0e-9 : 0.5;
    return (float) (envelope * (y + 0.2 * (noise - std::floor (noise) - 0.5)));
}

TEST (HalfBandOversampler, MatchesTheFrameworksOversamplingBitForBit)
{
    struct Case
    {
        int exponent, block;
        bool mono;
    };
    // Blocks of 7 and 19 check that the filter state carries over odd block lengths, and the mono
    // cases pass one object as both channels.
    const Case cases[] = { { 1, 32, false }, { 2, 32, false }, { 2, 7, false }, { 2, 32, true }, { 1, 19, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "exponent " << c.exponent << ", block " << c.block << (c.mono ? ", mono" : ""));
        HalfBandOversampler l, r;
        l.set_exponent (c.exponent);
        r.set_exponent (c.exponent);
        Oversampler ref_l, ref_r;
        for (auto* o : { &ref_l, &ref_r })
        {
            o->set_sample_rate (48000.0);
            o->set_factor (c.exponent);
        }
        int up_mismatches = 0, down_mismatches = 0;
        std::vector<float> left ((size_t) c.block), right ((size_t) c.block), exp_l ((size_t) c.block), exp_r ((size_t) c.block);
        // Each block is processed in full, so the last may run a little past 48000; with blocks of
        // 7 it starts at 47999.
        for (int base = 0; base < 48000; base += c.block)
        {
            for (int i = 0; i < c.block; ++i)
            {
                left[(size_t) i] = exp_l[(size_t) i] = rich_input (base + i, 0);
                right[(size_t) i] = exp_r[(size_t) i] = c.mono ? left[(size_t) i] : rich_input (base + i, 1);
            }
            auto up_l = ref_l.up (exp_l.data(), c.block);
            auto up_r = ref_r.up (exp_r.data(), c.block);
            // With the same object on both sides the state must advance once per sample, as it
            // does in the single reference, and not twice.
            if (c.mono)
                HalfBandOversampler::up_pair (l, l, left.data(), left.data(), c.block);
            else
                HalfBandOversampler::up_pair (l, r, left.data(), right.data(), c.block);
            float* mine_l = l.up_data();
            float* mine_r = c.mono ? l.up_data() : r.up_data();
            for (int i = 0; i < up_l.size; ++i)
            {
                // Mismatches are counted before the buffers are overwritten below. Counting keeps
                // a failure to one message per case instead of one per sample.
                up_mismatches += mine_l[i] != up_l.data[i] || mine_r[i] != up_r.data[i];
                // Some memoryless work at the high rate, the same on both sides.
                up_l.data[i] = mine_l[i] = std::tanh (3.0f * up_l.data[i]);
                up_r.data[i] = mine_r[i] = std::tanh (3.0f * up_r.data[i]);
            }
            ref_l.down (exp_l.data(), c.block);
            ref_r.down (exp_r.data(), c.block);
            if (c.mono)
                HalfBandOversampler::down_pair (l, l, left.data(), left.data(), c.block);
            else
                HalfBandOversampler::down_pair (l, r, left.data(), right.data(), c.block);
            for (int i = 0; i < c.block; ++i)
                down_mismatches += left[(size_t) i] != exp_l[(size_t) i] || (! c.mono && right[(size_t) i] != exp_r[(size_t) i]);
        }
        EXPECT_EQ (up_mismatches, 0);
        EXPECT_EQ (down_mismatches, 0);
    }
}

TEST (HalfBandOversampler, ResetClearsEveryState)
{
    HalfBandOversampler used, fresh;
    used.set_exponent (2);
    fresh.set_exponent (2);
    float x[32], y[32];
    for (int i = 0; i < 32; ++i)
        x[i] = y[i] = (float) std::sin (0.3 * i);
    // One pass up and down leaves both sets of filters with history; anything the reset missed
    // would alter the next block.
    HalfBandOversampler::up_pair (used, used, x, x, 32);
    HalfBandOversampler::down_pair (used, used, x, x, 32);
    used.reset();
    // The first pass wrote its output over x, so the input is made again for both.
    for (int i = 0; i < 32; ++i)
        x[i] = y[i] = (float) std::sin (0.3 * i);
    HalfBandOversampler::up_pair (used, used, x, x, 32);
    HalfBandOversampler::up_pair (fresh, fresh, y, y, 32);
    HalfBandOversampler::down_pair (used, used, x, x, 32);
    HalfBandOversampler::down_pair (fresh, fresh, y, y, 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (x[i], y[i]) << i;
}

} // namespace
} // namespace vlmk
