/*
 * Runs the stereo reverb and its channels to check decay time, control mapping, channel
 * separation, memory use and reset. ReverbRun prepares an engine with a fixed seed and feeds it
 * vectors in blocks, in place, with the engine's state kept between calls. Controls are plain
 * members set on the engine, and processing a block passes them on to the left and right channels.
 * Tests that compare two engines give both the same seed and demand equal bits.
 */
#include "dsp/effects/clouds_reverb.h"

#include "../../support/allocation_guard.h"
#include "dsp/effects/random_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace vlmk {
namespace {

struct ReverbRun
{
    // The default seed is fixed, so an engine made without one behaves the same in every run.
    ReverbRun (double rate, std::int64_t phase_seed = 77) : reverb (phase_seed) { reverb.prepare (rate); }

    // Runs in calls of `block` samples; returns left and right.
    void run (const std::vector<float>& l, const std::vector<float>& r, std::vector<float>& out_l,
              std::vector<float>& out_r, int block = 32)
    {
        // The buffer is as long as one block and made anew per call; the reverb itself outlives
        // the call, so a second run continues the same tail.
        StereoBuffer buffer (block);
        for (std::size_t start = 0; start < l.size(); start += (std::size_t) block)
        {
            const int n = (int) std::min<std::size_t> ((std::size_t) block, l.size() - start);
            std::copy_n (l.begin() + (long) start, n, buffer.left.data);
            std::copy_n (r.begin() + (long) start, n, buffer.right.data);
            reverb.process (buffer, buffer, n);
            out_l.insert (out_l.end(), buffer.left.data, buffer.left.data + n);
            out_r.insert (out_r.end(), buffer.right.data, buffer.right.data + n);
        }
    }

    CloudsReverb reverb;
};

// Schroeder's backward integral of the squared response; the time from
// -5 dB to -25 dB, times three.
double measured_rt60 (const std::vector<float>& h, double rate)
{
    // The extra last element stays zero, so the sum can read edc[i + 1] at the last sample.
    std::vector<double> edc (h.size() + 1, 0.0);
    // Testing before decrementing visits size - 1 down to 0 without wrapping the unsigned index.
    for (std::size_t i = h.size(); i-- > 0;)
        edc[i] = edc[i + 1] + (double) h[i] * h[i];
    const double total = edc[0];
    auto crossing = [&] (double db) {
        // The integral does not rise with i, so the first index at or below the level is the
        // crossing. An all-zero response makes the ratio NaN, no index qualifies, both crossings
        // give the length and the result is 0.
        for (std::size_t i = 0; i < h.size(); ++i)
            if (10.0 * std::log10 (edc[i] / total) <= db)
                return (double) i;
        return (double) h.size();
    };
    return 3.0 * (crossing (-25.0) - crossing (-5.0)) / rate;
}

TEST (CloudsReverb, TailDecaysWithTheConfiguredTime)
{
    struct Case { float size; double rate; };
    const Case cases[] { { 0.45f, 48000.0 }, { 0.6f, 48000.0 }, { 0.6f, 96000.0 } };
    for (const auto& c : cases)
    {
        ReverbRun run (c.rate);
        run.reverb.early = 0.0f;
        run.reverb.size = c.size;
        // The same mapping from size to seconds that the control test checks: size 0.7 gives 7.54
        // s.
        const double t60 = 59.95 * curve_lookup (c.size, curve_exp1000) + 0.05;
        // At 1.2 times the decay time the tail has fallen by about 72 dB, so cutting it there
        // hardly moves the -25 dB point.
        const auto n = (std::size_t) (1.2 * t60 * c.rate);
        std::vector<float> in (n, 0.0f), out_l, out_r;
        in[0] = 1.0f;
        run.run (in, in, out_l, out_r);
        const double measured = measured_rt60 (out_l, c.rate);
        EXPECT_NEAR (measured, t60, 0.15 * t60) << "size " << c.size << " at " << c.rate;
        for (float v : out_l)
            ASSERT_TRUE (std::isfinite (v));
    }
}

// The mapping of the four controls, seen in the channels' engine units.
TEST (CloudsReverb, ControlsMapOntoTheChannels)
{
    // A pointer to member lets one table drive the four controls; id is the channel parameter the
    // control ends up in.
    struct Case { float CloudsReverb::*control; float value; int id; double expected; };
    // The middle values show the shape between the ends. Space 0.3 gives 258, where a straight
    // line from 1000 to 20 would give 706. Lush 0.5 lies at 6.5 between 1 and 12 and becomes the
    // whole number 6.
    const Case cases[] {
        { &CloudsReverb::space, 0.0f, 8, 1000.0 },
        { &CloudsReverb::space, 1.0f, 8, 20.0 },
        { &CloudsReverb::space, 0.3f, 8, 258.0 },
        { &CloudsReverb::size, 0.0f, 9, 0.05 },
        { &CloudsReverb::size, 1.0f, 9, 60.0 },
        { &CloudsReverb::size, 0.7f, 9, 7.54 },
        { &CloudsReverb::lush, 0.0f, 7, 1.0 },
        { &CloudsReverb::lush, 1.0f, 7, 12.0 },
        { &CloudsReverb::lush, 0.5f, 7, 6.0 },
        { &CloudsReverb::early, 0.0f, 26, 0.0 },
        { &CloudsReverb::early, 0.5f, 26, 0.0909 },
    };
    for (const auto& c : cases)
    {
        ReverbRun run (48000.0);
        run.reverb.*c.control = c.value;
        std::vector<float> in (32, 0.0f), l, r;
        // One block has to run before the parameters are read, since the control was set after
        // prepare and reaches the channels through process.
        run.run (in, in, l, r);
        for (auto* ch : { &run.reverb.get_controller().left(), &run.reverb.get_controller().right() })
            EXPECT_NEAR (ch->get_param (c.id), c.expected, 0.005 * std::max (1.0, c.expected)) << c.id << " " << c.value;
        if (c.id == 7)
        {
            // The lush parameter is also the number of stages that actually run.
            EXPECT_EQ (run.reverb.get_controller().left().get_active_stages(), (int) c.expected);
        }
    }
    ReverbRun defaults (48000.0);
    // Read without processing a block, so the value must be there after prepare.
    EXPECT_EQ (defaults.reverb.get_controller().left().get_param (27), 1.0);
}

TEST (CloudsReverb, ChannelsStaySeparateAndQuietInputIsSilence)
{
    ReverbRun run (48000.0);
    std::vector<float> l (4800, 0.0f), r (4800, 0.0f), out_l, out_r;
    // An impulse on the left alone: the right output must stay exactly zero, and the energy check
    // afterwards makes sure the left one is not silent too.
    l[0] = 0.5f;
    run.run (l, r, out_l, out_r);
    double left_energy = 0.0;
    for (std::size_t i = 0; i < out_l.size(); ++i)
    {
        left_energy += out_l[i] * out_l[i];
        ASSERT_EQ (out_r[i], 0.0f) << i;
    }
    EXPECT_GT (left_energy, 1e-6);

    // Below about 3.16e-5 the input is treated as silence.
    ReverbRun quiet (48000.0);
    // Sits just under the limit of 3.16e-5, which is -90 dB, so even a steady input must leave
    // exact zeros.
    std::vector<float> tiny (4800, 3.0e-5f), q_l, q_r;
    quiet.run (tiny, tiny, q_l, q_r);
    for (float v : q_l)
        ASSERT_EQ (v, 0.0f);
}

// A request longer than the stage blocks is processed in pieces: the same
// output as the holder's 32-sample calls, nothing written past a buffer.
TEST (CloudsReverb, LongRequestsRunInChunks)
{
    std::vector<float> l (9000), r (9000);
    for (std::size_t i = 0; i < l.size(); ++i)
    {
        // The left input stops after 3000 samples while the right goes on, so the comparison
        // covers both a driven channel and a free tail.
        l[i] = (float) std::sin (0.01 * (double) i) * (i < 3000 ? 0.5f : 0.0f);
        r[i] = (float) std::cos (0.013 * (double) i) * 0.3f;
    }
    ReverbRun a (48000.0, 1234), b (48000.0, 1234);
    std::vector<float> al, ar, bl, br;
    a.run (l, r, al, ar, 9000);
    // The second pass starts from the state the first one left and appends to the same vectors, so
    // 18000 samples are compared.
    a.run (l, r, al, ar, 9000);
    b.run (l, r, bl, br, 32);
    // 9000 samples make 281 calls of 32 and one of 8, so this pass starts off the 32-sample grid
    // and the result must not depend on that.
    b.run (l, r, bl, br, 32);
    ASSERT_EQ (al.size(), bl.size());
    for (std::size_t i = 0; i < al.size(); ++i)
    {
        ASSERT_EQ (al[i], bl[i]) << i;
        ASSERT_EQ (ar[i], br[i]) << i;
    }
}

TEST (CloudsReverb, RendersAtEveryRateWithoutAllocating)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        ReverbRun run (rate);
        StereoBuffer buffer (32);
        bool finite = true;
        double energy = 0.0;
        // Armed after the engine and the buffer are built, so their own allocations do not count.
        // The loop below gathers its results in plain variables.
        test::AllocationGuard guard;
        for (int block = 0; block < 400; ++block)
        {
            // Size, space and lush change while the guard is armed, so the longer delays and added
            // stages must fit in memory that prepare already took.
            if (block == 100)
            {
                run.reverb.size = 0.9f;   // controls change on the audio thread
                run.reverb.space = 0.0f;
                run.reverb.lush = 1.0f;
            }
            for (int i = 0; i < 32; ++i)
            {
                buffer.left[i] = (float) std::sin (0.05 * (block * 32 + i)) * 0.5f;
                buffer.right[i] = buffer.left[i] * -0.5f;
            }
            run.reverb.process (buffer, buffer, 32);
            for (int i = 0; i < 32; ++i)
            {
                finite = finite && std::isfinite (buffer.left[i]) && std::isfinite (buffer.right[i]);
                energy += buffer.left[i] * buffer.left[i];
            }
        }
        // Disarmed before the checks, as a test message may allocate.
        guard.disarm();
        EXPECT_EQ (guard.allocations() + guard.frees(), 0u) << rate;
        EXPECT_TRUE (finite) << rate;
        EXPECT_GT (energy, 1e-3) << rate;
    }
}

TEST (CloudsChannel, StageSeedsWrapAndBlendMovesOnlyTheRightStageTable)
{
    Lcg48 rng (3);
    CloudsChannel fresh (44100, 0, rng);
    fresh.set_sample_rate (48000);
    // Before its parameters are set, a channel has the shortest set-up seen here, delay 2 without
    // feedback, and must still give finite output.
    for (int i = 0; i < CloudsChannel::stage_count; ++i)
    {
        EXPECT_EQ (fresh.stage (i).delay, 2) << i;
        EXPECT_EQ (fresh.stage (i).feedback, 0.0) << i;
    }
    std::vector<double> in (64, 0.25);
    fresh.process (in.data(), 64);
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE (std::isfinite (fresh.output()[i]));

    CloudsChannel left (44100, 0, rng), right (44100, 1, rng);
    for (auto* ch : { &left, &right })
    {
        ch->set_param_and_update (22, 501000000.0);
        ch->set_param_and_update (21, 337000000.0);
    }
    // Stage i gets (i + 1) times parameter 22, wrapped to 32 signed bits. For stage 4 that is 5 *
    // 501000000 = 2505000000, less 4294967296, which is -1789967296.
    EXPECT_EQ (left.stage (4).chain.seed, -1789967296);
    EXPECT_EQ (left.stage (0).chain.seed, 501000000);
    const auto left_before = left.get_stage_table();
    const auto right_before = right.get_stage_table();
    // The tables must be equal first, or the difference found after the blend would say nothing
    // about parameter 23.
    EXPECT_EQ (left_before, right_before);
    for (auto* ch : { &left, &right })
        ch->set_param_and_update (23, 0.5);
    EXPECT_EQ (left.get_stage_table(), left_before);
    EXPECT_NE (right.get_stage_table(), right_before);
    // The blend leaves the diffuser and the input chain alone, so these still agree between the
    // two sides.
    EXPECT_EQ (left.get_diffuser().coefficients(), right.get_diffuser().coefficients());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (left.get_input_chain().stage (i).delay, right.get_input_chain().stage (i).delay);
}

} // namespace
} // namespace vlmk

namespace vlmk {
namespace {

// The buffers follow the rate: two seconds of stage delay per stage and
// channel at every rate, and no more than the size the buffers need at
// 44.1 kHz when prepared below it.
TEST (CloudsReverb, MemoryFollowsTheRate)
{
    struct Case { double rate; double least_mb; double most_mb; };
    const Case cases[] { { 22050.0, 45.0, 55.0 }, { 44100.0, 45.0, 55.0 }, { 96000.0, 65.0, 80.0 }, { 192000.0, 100.0, 120.0 } };
    for (const auto& c : cases)
    {
        CloudsReverb reverb (1);
        reverb.prepare (c.rate);
        const double mb = (double) reverb.memory_bytes() / 1.0e6;
        // Two channels, twelve stages and two seconds of doubles each: 36.9 MB at 96 kHz and 73.7
        // MB at 192 kHz. Below 44.1 kHz the buffers keep their 44.1 kHz size, hence the maximum.
        const double stage_delays = 2.0 * 12.0 * 2.0 * std::max (44100.0, c.rate) * sizeof (double) / 1.0e6;
        EXPECT_GT (mb, stage_delays) << c.rate;
        EXPECT_GT (mb, c.least_mb) << c.rate;
        EXPECT_LT (mb, c.most_mb) << c.rate;
    }
}

} // namespace
} // namespace vlmk

namespace vlmk {
namespace {

TEST (CloudsReverb, APrepareWithoutAUsableRateKeepsTheLastSetUp)
{
    // NaN is in the list because it compares false with everything, so a plain test for zero or
    // less would let it through.
    for (double bad : { 0.0, -1.0, std::nan ("") })
    {
        ReverbRun run (48000.0);
        run.reverb.prepare (bad);
        EXPECT_EQ (run.reverb.get_sample_rate(), 48000.0);
        std::vector<float> in (4800, 0.0f), l, r;
        in[0] = 1.0f;
        run.run (in, in, l, r);
        for (float v : l)
            ASSERT_TRUE (std::isfinite (v)) << bad;
    }
}

// A reset in two parts (the lines a share at a time, then the rest) leaves
// the engine as reset() does, and nothing an engine held before either
// reaches its output: two engines that rang with different signals give the
// same output bit for bit afterwards, also where the delays are longest.
TEST (CloudsReverb, ResetInPartsEqualsAWholeResetAndForgetsTheOldSignal)
{
    for (double rate : { 48000.0, 192000.0 })
    {
        // Equal seeds make the engines alike, so what differs before the reset is just the signal
        // each has heard.
        ReverbRun whole (rate, 5), parts (rate, 5);
        for (auto* run : { &whole, &parts })
        {
            run->reverb.size = 1.0f;
            run->reverb.space = 0.0f;   // the longest stage delays
            run->reverb.lush = 1.0f;
        }
        // 2.5 seconds is longer than the two seconds of stage delay, so the old signal reaches all
        // through the lines before the reset.
        const std::size_t ring = (std::size_t) (2.5 * rate);
        std::vector<float> a (ring), b (ring), out_l, out_r;
        for (std::size_t i = 0; i < ring; ++i)
        {
            a[i] = (float) std::sin (0.03 * (double) i);
            b[i] = (float) std::sin (0.011 * (double) i) * 0.7f;
        }
        whole.run (a, a, out_l, out_r);
        parts.run (b, b, out_l, out_r);

        whole.reverb.reset();
        // The caller clears the spans itself and can spread that work out. Both steps, the spans
        // and reset_except_lines, must be finished before the next process call.
        std::vector<ClearSpan> spans;
        parts.reverb.collect_lines (spans);
        for (const auto& span : spans)
            std::memset (span.data, 0, span.bytes);
        parts.reverb.reset_except_lines();

        // After 2000 samples the input is silent, and the rest of the 2.5 seconds gives a remnant
        // at the longest delay time to come out.
        std::vector<float> burst (ring, 0.0f), whole_l, whole_r, parts_l, parts_r;
        for (std::size_t i = 0; i < 2000; ++i)
            burst[i] = (float) std::sin (0.02 * (double) i);
        whole.run (burst, burst, whole_l, whole_r);
        parts.run (burst, burst, parts_l, parts_r);
        double energy = 0.0;
        for (std::size_t i = 0; i < whole_l.size(); ++i)
        {
            ASSERT_EQ (whole_l[i], parts_l[i]) << rate << " " << i;
            ASSERT_EQ (whole_r[i], parts_r[i]) << rate << " " << i;
            energy += (double) whole_l[i] * whole_l[i];
        }
        // Two silent engines would also match bit for bit, so the output must carry some energy.
        EXPECT_GT (energy, 1e-3) << rate;
    }
}

} // namespace
} // namespace vlmk
