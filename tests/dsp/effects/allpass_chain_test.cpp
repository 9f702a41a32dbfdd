/*
 * Checks the allpass chain in two ways: against properties that can be worked out by hand, such as
 * buffer sizes, seeded factors and impulse responses, and against ReferenceStage, a plain
 * sample-by-sample version of one stage. Inputs are seeded noise, so runs repeat exactly and most
 * comparisons are for equality, not closeness. Blocks are part of the behaviour: rate, depth and
 * the delay's target are taken once per block, so two runs match only if they are cut into the
 * same blocks. The last tests feed stages, chains and pairs of chains with the reference's own
 * block lengths for that reason.
 */
#include "dsp/effects/allpass_chain.h"
#include "dsp/primitives/shapers.h"

#include "allocation_guard.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace vlmk;

// Values lie from -1 up to 1, and the same seed gives the same samples.
std::vector<float> noise (int n, int seed)
{
    juce::Random random (seed);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = random.nextFloat() * 2.0f - 1.0f;
    return v;
}

// Runs the chain over `data` in sub-blocks of `block` samples.
void run (AllpassChain& chain, std::vector<float>& data, int block = 32)
{
    // The last block is shorter when the length is no multiple of block: 9000 samples make 281
    // blocks of 32 and one of 8.
    for (size_t i = 0; i < data.size(); i += (size_t) block)
        chain.process (data.data() + i, (int) std::min ((size_t) block, data.size() - i));
}

// Sets the parameters after the reset, so the first block starts on them without a glide. The
// tests with exact impulse responses depend on this.
AllpassChain prepared_chain (int stages, float ms, int seed, double rate, float rate_hz, float depth, float feedback)
{
    AllpassChain chain (stages, ms, seed);
    chain.prepare (rate);
    chain.reset();
    chain.set_params (rate_hz, depth, feedback);
    return chain;
}

TEST (AllpassChain, BufferIsThePowerOfTwoAboveTheDelayPlus32Samples)
{
    struct Case { double rate; float ms; int size; };
    // 48000 Hz and 50 ms need 2400 + 32 = 2432 samples, so 4096. 192000 Hz and 65 ms need 12480 +
    // 32 = 12512, so 16384.
    for (const auto c : { Case { 48000.0, 50.0f, 4096 }, Case { 44100.0, 50.0f, 4096 }, Case { 96000.0, 50.0f, 8192 },
                          Case { 48000.0, 65.0f, 4096 }, Case { 22050.0, 50.0f, 2048 }, Case { 192000.0, 65.0f, 16384 } })
    {
        AllpassChain chain (2, c.ms, 1);
        chain.prepare (c.rate);
        for (int s = 0; s < 2; ++s)
            EXPECT_EQ (chain.get_stage (s).get_size(), c.size) << c.rate << " " << c.ms;
    }
}

// The factors come from drand48's generator with the seed as its raw state:
// the C library's jrand48 on that state is the reference.
TEST (AllpassChain, StageFactorsFollowTheSeededDrand48Sequence)
{
    for (const int seed : { 27893172, 27893172 + 247126, 7218371, 9568508, 2763812, -5 })
    {
        // Widening to 64 bits carries the sign along, so for -5 the third word is 0xffff and not
        // 0.
        const std::int64_t state = seed;
        unsigned short xsubi[3] = { (unsigned short) (state & 0xffff), (unsigned short) ((state >> 16) & 0xffff),
                                    (unsigned short) ((state >> 32) & 0xffff) };
        auto draw = [&xsubi]
        {
            // jrand48 returns a signed number; the cast keeps its 32 bits and reads them as 0 to
            // 4294967295.
            const auto bits = (std::uint32_t) jrand48 (xsubi);
            // The largest draws round to 1.0f when narrowed to float, and the fmin holds them just
            // below it.
            return std::fmin ((float) ((double) bits / 4294967296.0), 0.99999988f);
        };
        AllpassChain chain (3, 50.0f, seed);
        for (int s = 0; s < 3; ++s)
        {
            const float depth = draw() * 0.3f + 0.7f;
            const float rate = draw() * 0.3f + 0.7f;
            // Each stage takes three draws. The third is not checked here but must still be
            // consumed, or the factors of the next stage would be one draw early.
            draw();
            EXPECT_FLOAT_EQ (chain.get_depth_factor (s), depth) << seed << " stage " << s;
            EXPECT_FLOAT_EQ (chain.get_rate_factor (s), rate) << seed << " stage " << s;
            EXPECT_GE (chain.get_rate_factor (s), 0.7f);
            EXPECT_LT (chain.get_rate_factor (s), 1.0f);
        }
    }
}

TEST (AllpassChain, SameSeedSameOutputAndTheRightChainIsSeededHigher)
{
    const int seed = 27893172;
    auto a = prepared_chain (2, 50.0f, seed, 48000.0, 0.25f, 0.9f, -0.25f);
    auto b = prepared_chain (2, 50.0f, seed, 48000.0, 0.25f, 0.9f, -0.25f);
    // A seed one higher is enough to change the output.
    auto other = prepared_chain (2, 50.0f, seed + 1, 48000.0, 0.25f, 0.9f, -0.25f);
    auto x = noise (48000, 1), y = x, z = x;
    run (a, x);
    run (b, y);
    run (other, z);
    EXPECT_EQ (x, y);
    EXPECT_NE (x, z);

    StereoDiffuser diffuser (2, 50.0f, seed);
    diffuser.prepare (48000.0);
    diffuser.reset();
    diffuser.set_params (0.25f, 0.9f, -0.25f);
    auto right_alone = prepared_chain (2, 50.0f, seed + StereoDiffuser::right_seed_offset, 48000.0, 0.25f, 0.9f, -0.25f);
    // Left and right get different noise, so swapped or mixed channels would show.
    auto l = noise (48000, 2), r = noise (48000, 3), r_alone = r, l_alone = l;
    // Runs blocks of a fixed 32, so the length has to be a multiple of 32; run cuts the single
    // chains the same way.
    for (size_t i = 0; i < l.size(); i += 32)
        diffuser.process (l.data() + i, r.data() + i, 32);
    run (right_alone, r_alone);
    auto left_alone = prepared_chain (2, 50.0f, seed, 48000.0, 0.25f, 0.9f, -0.25f);
    run (left_alone, l_alone);
    EXPECT_EQ (r, r_alone);
    EXPECT_EQ (l, l_alone);
}

// Depth 0: every stage a fixed allpass of 0.5 size + 1 samples; feedback 0
// makes it a pure delay. Feedback g: h[0] = -g, h[D] = 1 - g^2, energy 1.
TEST (AllpassChain, WithoutModulationEachStageIsAFixedAllpassOfHalfTheBufferPlusOne)
{
    struct Case { double rate; int stages; float g; };
    for (const auto c : { Case { 48000.0, 2, 0.0f }, Case { 96000.0, 1, 0.0f }, Case { 48000.0, 1, 0.5f },
                          Case { 44100.0, 1, -0.25f }, Case { 48000.0, 1, 0.7f } })
    {
        SCOPED_TRACE (c.g);
        auto chain = prepared_chain (c.stages, 50.0f, 11, c.rate, 0.25f, 0.0f, c.g);
        // With a buffer of 4096 this is 2049: half the buffer, plus one because a sample is read
        // before the current one is written.
        const int delay = chain.get_stage (0).get_size() / 2 + 1;
        // Sixty passes are enough for the echoes to die out. With g = 0.7 they are 0.51, 0.357 and
        // so on, each 0.7 times the one before, so the energy cut off at the end is far below the
        // tolerance.
        std::vector<float> h ((size_t) (delay * 60), 0.0f);
        h[0] = 1.0f;
        run (chain, h, 32);
        if (c.g == 0.0f)
        {
            // Exact equality holds because half the buffer is a whole number, so interpolation
            // does not smear the pulse. Two stages of 2049 put it at sample 4098.
            for (size_t i = 0; i < h.size(); ++i)
                ASSERT_EQ (h[i], i == (size_t) (delay * c.stages) ? 1.0f : 0.0f) << i;
            continue;
        }
        EXPECT_FLOAT_EQ (h[0], -c.g);
        EXPECT_FLOAT_EQ (h[(size_t) delay], 1.0f - c.g * c.g);
        EXPECT_FLOAT_EQ (h[1], 0.0f);
        double energy = 0.0;
        for (const float v : h)
            energy += (double) v * v;
        EXPECT_NEAR (energy, 1.0, 1e-5);
    }
}

TEST (AllpassChain, RepeatedEqualParametersLeaveTheRampsRunning)
{
    auto once = prepared_chain (2, 50.0f, 5, 48000.0, 0.25f, 0.0f, -0.25f);
    auto every_block = prepared_chain (2, 50.0f, 5, 48000.0, 0.25f, 0.0f, -0.25f);
    auto x = noise (4800, 4), y = x;
    // Both chains run at depth 0 first, so the change below is a real glide and not a start value.
    run (once, x);
    run (every_block, y);
    // A new depth glides over 100 ms in both; re-applying it must not restart.
    once.set_params (0.3f, 0.9f, -0.25f);
    every_block.set_params (0.3f, 0.9f, -0.25f);
    auto a = noise (24000, 5), b = a;
    run (once, a);
    for (size_t i = 0; i < b.size(); i += 32)
    {
        // Called 750 times over half a second, well past the end of the 100 ms glide.
        every_block.set_params (0.3f, 0.9f, -0.25f);
        every_block.process (b.data() + i, 32);
    }
    EXPECT_EQ (a, b);
}

// After a reset the chain behaves as a fresh one: silence out for silence
// in, phases at their start, ramps on their targets without a glide.
TEST (AllpassChain, ResetReturnsToTheStateOfAFreshChain)
{
    auto used = prepared_chain (2, 50.0f, 9, 48000.0, 0.2f, 0.4f, 0.3f);
    auto x = noise (30000, 6);
    run (used, x);
    // No block runs between this and the reset, so the new targets can only have been reached by
    // the reset itself.
    used.set_params (0.25f, 0.8f, -0.25f);
    used.reset();
    // The starting phase of a stage is its own rate factor, which keeps the stages of a chain
    // apart.
    for (int s = 0; s < 2; ++s)
        EXPECT_EQ (used.get_stage (s).get_phase(), (double) used.get_rate_factor (s));

    // 9000 samples outlast the two 4096-sample buffers together, so anything left in either would
    // come out.
    std::vector<float> silence (9000, 0.0f);
    run (used, silence);
    for (const float v : silence)
        ASSERT_EQ (v, 0.0f);

    // Needed again because the silent run has moved the phases on.
    used.reset();
    auto fresh = prepared_chain (2, 50.0f, 9, 48000.0, 0.25f, 0.8f, -0.25f);
    auto a = noise (30000, 7), b = a;
    run (used, a);
    run (fresh, b);
    EXPECT_EQ (a, b);
}

TEST (AllpassChain, ModulationMovesTheDelayAndProcessingAllocatesNothing)
{
    auto still = prepared_chain (1, 50.0f, 3, 48000.0, 0.25f, 0.0f, 0.0f);
    // The same seed as the still chain, and feedback 0 in both, so the outputs can differ only
    // through the moving delay.
    auto moving = prepared_chain (1, 50.0f, 3, 48000.0, 5.0f, 0.99f, 0.0f);
    auto a = noise (48000, 8), b = a;
    run (still, a);
    {
        test::AllocationGuard guard;
        run (moving, b);
        guard.disarm();
        EXPECT_EQ (guard.allocations(), 0u);
    }
    EXPECT_NE (a, b);
    for (const float v : b)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (AllpassChain, NoStagesPassesAudioThrough)
{
    // Works without reset or set_params, as there is no stage to set up.
    AllpassChain chain (0, 50.0f, 1);
    chain.prepare (48000.0);
    auto a = noise (320, 9), b = a;
    run (chain, b);
    EXPECT_EQ (a, b);
}

} // namespace

namespace {

// One stage sample by sample, as plainly as it reads: the reference the
// stage's block path must match to the bit.
struct ReferenceStage
{
    // The mask indexing in process relies on the ring having a power-of-two size, which may exceed
    // the length asked for here.
    explicit ReferenceStage (float ms, double rate, double start) : ring ((int) ((double) ms * rate * 0.001 + 32.0)), sample_rate (rate), phase (start)
    {
        ring.clear();
        rate_ramp.reset_for (rate, 0.02f);
        depth_ramp.reset_for (rate, 0.1f);
        delay_ramp.reset_for (rate, 0.02f);
    }

    // Takes one block. Rate and depth are read once at its start and skipped on by n at its end,
    // while the delay ramp moves with each sample. The result therefore depends on how the data is
    // cut into blocks.
    void process (float* data, int n, float target_rate, float target_depth, float g)
    {
        rate_ramp.assign (target_rate);
        const float r = rate_ramp.getNextValue();
        if (r != cached_rate)
        {
            cached_rate = r;
            increment = (double) r / sample_rate;
        }
        depth_ramp.assign (target_depth);
        const float depth = depth_ramp.getNextValue();
        // The phase moves over the whole block before it is used, so the delay glides towards the
        // value for the block's end.
        phase += (double) n * increment;
        // At depth 1 and a sine of -1 the factor is 0.05, or 204.8 samples of 4096. Above a depth
        // of about 1.11 it can fall below zero: depth 2.2 gives 0.5 - 0.99 = -0.49.
        delay_ramp.assign ((0.5f + 0.45f * depth * parabolic_sine ((float) phase)) * (float) ring.size);
        float* s = ring.samples.getRawDataPointer();
        for (int i = 0; i < n; ++i)
        {
            // Folds a negative delay back to a positive one, so the read position stays behind the
            // writer.
            const float d = std::abs (delay_ramp.getNextValue());
            const int whole = (int) d;
            // A delay of 10.25 mixes three quarters of the sample 11 back with a quarter of the
            // one 12 back. The mask wraps negative indices: -1 & 4095 is 4095.
            const float a = s[(ring.write_index - whole - 1) & ring.mask];
            const float b = s[(ring.write_index - whole - 2) & ring.mask];
            const float v = a + (b - a) * (d - (float) whole);
            const float x = data[i] + g * v;
            // Written after both reads, so even a delay of 0 reads the previous sample and not
            // this one.
            s[ring.write_index] = x;
            ring.write_index = (ring.write_index + 1) & ring.mask;
            data[i] = v - g * x;
        }
        rate_ramp.skip (n);
        depth_ramp.skip (n);
    }

    CircularBuffer ring;
    double sample_rate;
    double phase;
    double increment = 0.0;
    // Starts at 0 together with increment, so a rate of 0 is right without any division.
    float cached_rate = 0.0f;
    ParamRamp rate_ramp, depth_ramp, delay_ramp;
};

} // namespace

// Blocks of every length, parameters that move, and depths deep enough to
// bring the delay within a block of the writer: the same samples as the
// sample-by-sample reference, bit for bit.
TEST (AllpassChain, StageEqualsTheSampleBySampleReference)
{
    struct Case
    {
        double rate;
        float depth, rate_hz;
    };
    const Case cases[] { { 48000.0, 0.3f, 0.25f }, { 44100.0, 1.0f, 3.0f }, { 96000.0, 2.2f, 9.0f }, { 192000.0, 0.8f, 0.1f } };
    // Includes a single sample, lengths that are no multiple of two or four, and blocks longer
    // than 32.
    const int blocks[] { 32, 17, 1, 64, 100, 5, 63, 32 };
    for (const auto& c : cases)
    {
        ModulatedAllpass stage (50.0f);
        // Set before the reset, which puts the phase at this start.
        stage.start_phase = 0.37;
        stage.prepare (c.rate);
        stage.reset();
        ReferenceStage reference (50.0f, c.rate, 0.37);
        auto data = noise ((int) c.rate, 5);
        auto expected = data;
        for (size_t at = 0, b = 0; at < data.size(); ++b)
        {
            const int n = (int) std::min ((size_t) blocks[b % 8], data.size() - at);
            // A change of every parameter now and then.
            const float wobble = (b / 200) % 2 == 0 ? 1.0f : 0.5f;
            // The factor flips every 200 blocks, which is 7850 samples. At 192000 Hz that is about
            // 41 ms, so the 100 ms depth ramp gets a new target while it is still running.
            stage.feedback = 0.4f * wobble;
            stage.target_rate = c.rate_hz * wobble;
            stage.target_depth = c.depth * wobble;
            stage.process (data.data() + at, n);
            reference.process (expected.data() + at, n, c.rate_hz * wobble, c.depth * wobble, 0.4f * wobble);
            at += (size_t) n;
        }
        for (size_t i = 0; i < data.size(); ++i)
            ASSERT_EQ (data[i], expected[i]) << c.rate << " " << c.depth << " at " << i;
    }
}

// A chain runs its stages' delay ramps two at a time, a pair of chains four
// at a time: the output is still each stage's sample-by-sample reference in
// turn, bit for bit, for an even and an odd number of stages and blocks of
// every length.
TEST (AllpassChain, ChainEqualsItsStagesReferencesInTurn)
{
    const int blocks[] { 32, 17, 1, 64, 100, 5, 63, 32 };
    // Chains of two and three stages alone, and a stereo pair of two-stage
    // chains run side by side.
    for (int count : { 2, 3 })
        for (bool pair : { false, true })
        {
            // process_pair is tried with two-stage chains only; three stages run alone.
            if (pair && count != 2)
                continue;
            constexpr double rate = 48000.0;
            // Different seeds give the chains different factors and phases, so a mix-up between
            // the two would show.
            AllpassChain chains[2] { { count, 50.0f, 7218371 }, { count, 65.0f, 9568508 } };
            const float ms[2] { 50.0f, 65.0f };
            std::vector<std::unique_ptr<ReferenceStage>> references[2];
            std::vector<float> data[2], expected[2];
            for (int c = 0; c < 2; ++c)
            {
                chains[c].prepare (rate);
                chains[c].reset();
                // Start phases are copied from the chain, since they depend on its seed.
                for (int i = 0; i < count; ++i)
                    references[c].push_back (std::make_unique<ReferenceStage> (ms[c], rate, chains[c].get_stage (i).start_phase));
                data[c] = expected[c] = noise ((int) rate, 9 + c);
            }
            for (size_t at = 0, b = 0; at < data[0].size(); ++b)
            {
                const int n = (int) std::min ((size_t) blocks[b % 8], data[0].size() - at);
                // Moving parameters, and now and then a depth deep enough to
                // bring a delay within a block of the writer.
                const float wobble = (b / 150) % 2 == 0 ? 1.0f : 0.4f;
                // Scaled by a depth factor of 0.7 to 1, 1.6 stays above 1.11, so the delay can
                // pass through zero.
                const float hz = 0.7f * wobble, depth = 1.6f * wobble, g = -0.25f * wobble;
                for (auto& chain : chains)
                    chain.set_params (hz, depth, g);
                if (pair)
                    AllpassChain::process_pair (chains[0], data[0].data() + at, chains[1], data[1].data() + at, n);
                else
                    for (int c = 0; c < 2; ++c)
                        chains[c].process (data[c].data() + at, n);
                // The stages run in order on the same buffer, the output of one being the input of
                // the next. Rate and depth are scaled by the stage's factors, feedback is not.
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < count; ++i)
                        references[c][(size_t) i]->process (expected[c].data() + at, n, hz * chains[c].get_rate_factor (i),
                                                            depth * chains[c].get_depth_factor (i), g);
                at += (size_t) n;
            }
            for (int c = 0; c < 2; ++c)
                for (size_t i = 0; i < data[c].size(); ++i)
                    ASSERT_EQ (data[c][i], expected[c][i]) << count << " stages, pair " << pair << ", chain " << c << " at " << i;
        }
}
