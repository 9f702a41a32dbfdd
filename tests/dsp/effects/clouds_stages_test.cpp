/*
 * Checks the delay, diffuser, allpass and feedback stage of a reverb, first by properties such as
 * delay length, energy and capacity, then by exact comparison with reference code that handles one
 * sample at a time. The references rebuild the modulation, the rings and the arithmetic, while the
 * tested classes get blocks of up to 64 samples. A comparison holds only if both sides draw their
 * start phases from equally seeded generators in the same order, get the same settings and see the
 * same input. Equality is exact, so the order of floating-point operations in a reference matters.
 */
#include "dsp/effects/clouds_stages.h"

#include "dsp/effects/random_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vlmk {
namespace {

TEST (CloudsStages, FixedDelayLineDelaysBySizeWhateverTheBlockSizes)
{
    FixedDelayLine line (8192);
    ASSERT_EQ (line.get_size(), 8192);
    EXPECT_EQ (FixedDelayLine (32).get_size(), 32);
    // 32 and 8192 are kept while 33 becomes 64. The delay equals the ring size, so a request that
    // is rounded up also delays longer.
    EXPECT_EQ (FixedDelayLine (33).get_size(), 64);
    const int sizes[] { 1, 32, 7, 64, 13, 50 };
    std::vector<float> written, read;
    int value = 1;
    // The six sizes add up to 167 samples, so 900 rounds make 25050, about three trips round the
    // ring. The values stay far below 2^24, where a float still holds whole numbers exactly, so
    // each sample is identified by its number.
    for (int round = 0; round < 900; ++round)
    {
        const int n = sizes[round % 6];
        // Every other round a block at a time, which wraps at other places.
        if (round % 2 == 1)
        {
            float block[64];
            // Both branches read before they write: the slots read here are the ones written next,
            // which makes the delay exactly the ring size. Writing first would overwrite samples
            // not yet read.
            line.read_block (block, n);
            read.insert (read.end(), block, block + n);
            for (int i = 0; i < n; ++i)
                written.push_back (block[i] = (float) value++);
            line.write_block (block, n);
            continue;
        }
        for (int i = 0; i < n; ++i)
            read.push_back (line.read_next());
        for (int i = 0; i < n; ++i)
        {
            written.push_back ((float) value);
            line.write_next ((float) value++);
        }
    }
    ASSERT_GT (read.size(), 8192u + 100u);
    // Reads before index 8192 return what the line held at the start, so they are skipped. Read
    // 8192 has to give the first value written, 1.
    for (std::size_t k = 8192; k < read.size(); ++k)
        ASSERT_EQ (read[k], written[k - 8192]) << k;
}

// The diffuser's impulse response is its taps: the first at 1 - gain, the
// others random-signed echoes that decay by 40 * decay dB over the length.
TEST (CloudsStages, DiffuserTapsFollowCountGainAndDecay)
{
    // norm is the expected scale of the echoes: 1.0 in the cases up to 49 taps, 0.5 at 50. A count
    // of 0 has to behave as one tap.
    struct Case { int taps; double gain; double decay; double norm; };
    const Case cases[] { { 1, 0.3, 0.0, 1.0 }, { 25, 0.5, 0.5, 1.0 }, { 49, 0.8, 1.0, 1.0 }, { 50, 1.0, 0.5, 0.5 }, { 0, 0.4, 0.0, 1.0 } };
    for (const auto& c : cases)
    {
        CloudsDiffuser d;
        d.seed = 1150000000;
        d.taps = c.taps;
        d.length = 15435;
        d.gain = c.gain;
        d.decay = c.decay;
        d.reseed();
        const int n = std::max (1, c.taps);
        ASSERT_EQ (d.tap_count(), n);
        // 100 entries are just enough, because tap k takes entry n + k: with 50 taps the last one,
        // k = 49, uses entry 99.
        const auto table = blended_random_table (widen_seed (1150000000), 100, 0.0);
        const auto& p = d.tap_positions();
        EXPECT_EQ (p[0], 0);
        EXPECT_LT (p.back(), 15435);
        EXPECT_EQ (d.coefficients()[0], 1.0 - c.gain);
        for (int k = 1; k < n; ++k)
        {
            EXPECT_GT (p[(std::size_t) k], p[(std::size_t) k - 1]);
            // 2 * t - 1 maps 0..1 to -1..1, which gives the random sign. With decay 0.5, a tap
            // halfway along gets 10^-0.5, about 0.316 or -10 dB. The + 1.0 keeps the last tap just
            // short of the full drop.
            const double expected = (2 * table[(std::size_t) (n + k)] - 1) * c.norm
                                  * std::pow (10.0, -2.0 * c.decay * p[(std::size_t) k] / (p.back() + 1.0)) * c.gain;
            EXPECT_NEAR (d.coefficients()[(std::size_t) k], expected, 1e-12) << c.taps << " " << k;
        }

        // Impulse in, chunks of 64: the response has the coefficients at the positions.
        std::vector<double> response;
        std::vector<double> in (64, 0.0);
        in[0] = 1.0;
        // 260 chunks of 64 give 16640 samples, more than the length of 15435, so the last echo is
        // inside the response.
        for (int block = 0; block < 260; ++block)
        {
            d.process (in.data(), 64);
            response.insert (response.end(), d.output(), d.output() + 64);
            in[0] = 0.0;
        }
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR (response[(std::size_t) p[(std::size_t) k]], d.coefficients()[(std::size_t) k], 1e-12) << c.taps << " " << k;
    }
}

TEST (CloudsStages, AllpassIsLosslessAndClampsItsDepth)
{
    ensure_lookup_tables();
    Lcg48 rng (5);
    for (bool modulated : { false, true })
    {
        CloudsAllpass ap (rng);
        ap.delay = 37;
        ap.g = 0.6;
        ap.depth = modulated ? 80.0 : 0.0;
        ap.rate = 2.0 / 48000.0;
        // A lossless filter turns a unit impulse into an output whose squares sum to 1. The 12800
        // samples below are about 345 trips through a delay of 37, so what still rings afterwards
        // is negligible at g = 0.6.
        double energy = 0.0;
        std::vector<double> in (64, 0.0);
        in[0] = 1.0;
        for (int block = 0; block < 200; ++block)
        {
            if (modulated)
                ap.process_modulated (in.data(), 64);
            else
                ap.process (in.data(), 64);
            for (int i = 0; i < 64; ++i)
                energy += ap.output()[i] * ap.output()[i];
            in[0] = 0.0;
        }
        if (modulated)
        {
            // Interpolated reads lose a little, never add.
            EXPECT_LT (energy, 1.0 + 1e-9);
            EXPECT_GT (energy, 0.2);
            // Processing writes the clamped value back to the field: 80 is not below the delay of
            // 37, so it becomes delay - 1.
            EXPECT_EQ (ap.depth, 36.0);
        }
        else
            EXPECT_NEAR (energy, 1.0, 1e-9);
    }
}

// The stage's delay reaches its full length at every rate: the buffer
// follows the rate instead of wrapping above two seconds at 44.1 kHz.
TEST (CloudsStages, DelayStageHoldsItsLongestDelayAtEveryRate)
{
    ensure_lookup_tables();
    for (int rate : { 44100, 48000, 96000, 192000 })
    {
        Lcg48 rng (9);
        CloudsDelayStage stage (rng);
        stage.resize_for_rate (rate);
        ASSERT_GE (stage.get_capacity(), 2 * rate);
        // With the delay ahead of the allpass chain, first_stage_output() is the plain delayed
        // signal, so the impulse arrives as one clear peak instead of being spread by the chain.
        stage.allpass_first = false;
        // At 192 kHz this is 288100 samples, well over the 88200 of two seconds at 44.1 kHz, yet
        // inside the 2 * rate samples searched below.
        stage.delay = (int) (1.5 * rate) + 100;
        stage.depth = 0.0;
        stage.update_modulation();
        std::vector<double> in (64, 0.0);
        in[0] = 1.0;
        int arrival = -1;
        for (int block = 0; arrival < 0 && block < (2 * rate) / 64; ++block)
        {
            stage.process (in.data(), 64);
            for (int i = 0; i < 64 && arrival < 0; ++i)
                if (std::abs (stage.first_stage_output()[i]) > 0.5)
                    arrival = block * 64 + i;
            in[0] = 0.0;
        }
        EXPECT_EQ (arrival, stage.delay) << rate;
    }
}

TEST (CloudsStages, AllpassRoomCoversTheLongestModulatedLength)
{
    for (int rate : { 44100, 96000, 192000, 384000 })
    {
        const double longest = 0.1 * rate;                  // 100 ms chain size
        const double deepest = 2.5e-3 * 1.15 * rate;       // 2.5 ms depth, largest spread
        // At 96 kHz the sum is 9600 + 276 + 2 = 9878. An interpolated read also touches the sample
        // one beyond the whole length, so the bare maximum would not be enough.
        EXPECT_GT (CloudsAllpass::capacity_for_rate (rate), longest + deepest + 2.0) << rate;
    }
}

} // namespace
} // namespace vlmk

namespace vlmk {
namespace {

// The modulated allpass and the stage's modulated delay written sample by
// sample, every index taken modulo the ring, as a reference for the
// processing in runs.
struct ReferenceModulation
{
    double phase = 0.0;
    double rate = 0.0;
    int counter = 0;
    int whole = 0;
    double fraction = 0.0;

    // Advances the LFO by eight samples and splits the new length for interpolation. rate is in
    // cycles per sample: 1.3 Hz at 48 kHz adds about 0.000217 per update. Length 2425, depth 30
    // and a sine value of 0.25 give 2432.5, so whole is 2432 and fraction 0.5. The caller counts
    // samples and decides when the next update is due.
    void update (double depth, double length) noexcept
    {
        phase += 8 * rate;
        if (phase > 1.0)
            phase = std::fmod (phase, 1.0);
        const double m = depth * lfo_sine (phase) + length;
        whole = (int) m;
        fraction = m - whole;
        counter = 0;
    }
};

// Holds one allpass with its own ring, w being the next slot to write. The ring starts as zeros,
// so the output does not depend on where w starts. The generator passed in must be in the same
// state as the one given to the tested object, or the LFO phases differ.
struct ReferenceAllpass
{
    ReferenceAllpass (Lcg48& rng, int size_) : size (size_), ring ((std::size_t) size_, 0.0), w (size_ - 1)
    {
        mod.phase = clouds::start_phase (rng);
        // next() recomputes the length only once the counter reaches 8, so the first eight samples
        // run at 100 whatever delay is set after construction.
        mod.update (0.0, 100.0);   // as constructed: length 100, no depth
    }

    double next (double x) noexcept
    {
        if (mod.counter >= 8)
        {
            // Depth 80 on a delay of 40 becomes 39, so a sine within -1..1 moves the length
            // between 1 and 79.
            if (depth >= delay)
                depth = delay - 1;
            mod.update (depth, delay);
            if (mod.whole + mod.fraction <= 0.0)
            {
                mod.whole = 1;
                mod.fraction = 0.0;
            }
            mod.whole = std::min (mod.whole, size - 1);
        }
        // Read before the write below: slot w still holds the oldest sample, and w - whole is the
        // one written whole samples ago.
        const double d = (1.0 - mod.fraction) * ring[(std::size_t) clouds::wrap_index (w - mod.whole, size)]
                       + mod.fraction * ring[(std::size_t) clouds::wrap_index (w - mod.whole - 1, size)];
        // At a constant length and g = 0.6, a unit impulse comes out as -0.6 at once, 0.64 after
        // one delay, 0.384 after two, and so on by 0.6. The squares sum to 0.36 + 0.64 = 1.
        const double v = d * g + x;
        ring[(std::size_t) w] = v;
        w = (w + 1) % size;
        ++mod.counter;
        return d - v * g;
    }

    int size;
    std::vector<double> ring;
    int w;
    ReferenceModulation mod;
    int delay = 100;
    double depth = 0.0;
    double g = 0.0;
};

// Calls of uneven length, so that runs start anywhere between updates.
const int call_lengths[] { 32, 7, 64, 1, 31, 9, 32, 16 };

TEST (CloudsStages, ModulatedAllpassMatchesTheSampleBySampleFormula)
{
    ensure_lookup_tables();
    struct Case { int rate; int delay; double depth; double hz; double g; bool whole_line = false; };
    // Lengths below a run (reads of this run's writes), long ones with deep
    // modulation (reads that wrap), a depth clamped to the length, fast LFOs.
    // whole_line: the reference ring is the whole line, not the span, at the
    // longest length and deepest modulation the controls reach (100 ms,
    // 2.5 ms x 1.15): the shorter wrap reads the same samples.
    const Case cases[] { { 48000, 3, 2.5, 3.0, 0.5 },      { 48000, 2425, 30.0, 1.3, 0.7 },
                         { 192000, 19000, 900.0, 0.4, -0.6 }, { 44100, 40, 80.0, 40.0, 0.3 },
                         { 96000, 9, 1.0, 5.0, 0.9 },
                         { 48000, 4800, 138.0, 1.3, 0.7, true }, { 44100, 4410, 126.8, 4.0, -0.5, true },
                         { 96000, 9600, 276.0, 0.5, 0.6, true } };
    for (const auto& c : cases)
    {
        // Equal seeds give both constructors the same start phase. One shared generator would hand
        // the second object a later draw.
        Lcg48 rng (31), reference_rng (31);
        CloudsAllpass ap (rng);
        ap.resize_for_rate (c.rate);
        ReferenceAllpass ref (reference_rng, c.whole_line ? ap.get_capacity() : ap.get_span());
        ap.delay = ref.delay = c.delay;
        ap.depth = ref.depth = c.depth;
        ap.rate = ref.mod.rate = c.hz / c.rate;
        ap.g = ref.g = c.g;
        ap.modulated = true;

        juce::Random random (7);
        int done = 0;
        for (int call = 0; done < 3 * ap.get_capacity(); ++call)
        {
            // No call length may exceed 64, the size of the local arrays in the tests that use
            // this table.
            const int n = call_lengths[call % 8];
            double in[64];
            for (int i = 0; i < n; ++i)
                in[i] = random.nextDouble() - 0.5;
            ap.process_modulated (in, n);
            if (call % 3 == 0)
                ap.prefetch_next (32, call % 2 == 0);   // changes nothing
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (ap.output()[i], ref.next (in[i])) << c.rate << " " << c.delay << " at " << done + i;
            done += n;
        }
    }
}

// The delay stage's loop: chain, modulated delay, DC blocker and the fixed
// return path, with the chain a copy of the stage's (checked above).
TEST (CloudsStages, DelayStageMatchesTheSampleBySampleLoop)
{
    ensure_lookup_tables();
    struct Case { int rate; int delay; double depth; double hz; double feedback; bool allpass_first; };
    const Case cases[] { { 48000, 4000, 300.0, 1.1, 0.6, true }, { 48000, 5, 2.0, 2.0, 0.3, false },
                         { 192000, 290000, 20000.0, 0.3, 0.8, true }, { 44100, 12, 4.0, 9.0, 0.5, true } };
    for (const auto& c : cases)
    {
        Lcg48 rng (12), reference_rng (12);
        CloudsDelayStage stage (rng);
        CloudsAllpassChain chain (reference_rng);
        ReferenceModulation mod;
        // Drawn after the chain has taken its phases, which has to be the order the stage's
        // constructor uses.
        mod.phase = clouds::start_phase (reference_rng);
        chain.seed = 1;
        chain.reseed();

        stage.resize_for_rate (c.rate);
        chain.resize_for_rate (c.rate);
        for (auto* ch : { &stage.chain, &chain })
        {
            ch->active_stages = 3;
            ch->sample_rate = c.rate;
            ch->size_scale = c.rate / 100;
            ch->set_lengths();
            ch->set_feedback (0.5);
            ch->set_modulated (true);
            ch->set_mod_depth (12.0);
            ch->set_mod_rate (0.7);
        }
        // The longest read, 290000 + 20000 samples at 192 kHz, fits in the 384000 this gives.
        const int length = 2 * std::max (44100, c.rate);
        std::vector<double> ring ((std::size_t) length, 0.0);
        int w = 0;
        FixedDelayLine return_path (CloudsDelayStage::return_length);
        DcBlocker dc;
        dc.set_sample_rate (c.rate);
        stage.delay = c.delay;
        stage.depth = c.depth;
        stage.rate = mod.rate = c.hz / c.rate;
        stage.feedback = c.feedback;
        stage.allpass_first = c.allpass_first;
        stage.update_modulation();
        // Pairs with stage.update_modulation(): each side advances its phase once before the first
        // sample. Without this call the reference LFO would lag by one update.
        mod.update (c.depth, c.delay);

        const auto run_delay = [&] (const double* in, double* out, int n) {
            for (int i = 0; i < n; ++i)
            {
                if (mod.counter == 8)
                    mod.update (c.depth, c.delay);
                ring[(std::size_t) w] = in[i];
                out[i] = ring[(std::size_t) clouds::wrap_index (w - mod.whole - 1, length)] * mod.fraction
                       + ring[(std::size_t) clouds::wrap_index (w - mod.whole, length)] * (1.0 - mod.fraction);
                w = (w + 1) % length;
                ++mod.counter;
            }
        };

        juce::Random random (3);
        int done = 0;
        // Past the longest delay, so that the loop returns.
        for (int call = 0; done < c.delay + (int) c.depth + 30000; ++call)
        {
            const int n = call_lengths[call % 8];
            double in[64], loop_in[64], delayed[64];
            // Noise for 20000 samples, then silence, so from there on the output comes from the
            // delays and the feedback alone.
            for (int i = 0; i < n; ++i)
                in[i] = done + i < 20000 ? random.nextDouble() - 0.5 : 0.0;
            stage.process (in, n);

            // All n return samples are read before this call writes its own, which is right only
            // while the return path is at least n samples long. The feedback is subtracted.
            for (int i = 0; i < n; ++i)
                loop_in[i] = in[i] - return_path.read_next() * c.feedback;
            const double* source;
            if (c.allpass_first)
            {
                chain.process (loop_in, n);
                run_delay (chain.output(), delayed, n);
                source = delayed;
            }
            else
            {
                run_delay (loop_in, delayed, n);
                chain.process (delayed, n);
                source = chain.output();
            }
            float returned[64];
            // The return path carries float while the chain and the delay work in double. The
            // rounding has to happen here, ahead of the DC blocker, for the results to match
            // exactly.
            for (int i = 0; i < n; ++i)
                returned[i] = (float) source[i];
            dc.process (returned, n);
            for (int i = 0; i < n; ++i)
                return_path.write_next (returned[i]);

            // Only the first of the two stages is compared directly. An error in the second shows
            // once its output has come back through the return path.
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (stage.first_stage_output()[i], c.allpass_first ? chain.output()[i] : delayed[i])
                    << c.rate << " " << c.delay << " at " << done + i;
            done += n;
        }
    }
}

// The diffuser against its formula, sample by sample: y = sum over taps of
// c_k x buffer[(w + p_k) mod capacity], the taps in order.
TEST (CloudsStages, DiffuserMatchesTheSampleBySampleFormula)
{
    struct Case { int rate; int taps; double length; };
    // The longest length reads nearly a whole ring back.
    const Case cases[] { { 48000, 1, 1.0 },        { 48000, 25, 33600.0 }, { 192000, 50, 96000.0 },
                         { 44100, 7, 3.0 },        { 44100, 50, 44099.0 } };
    for (const auto& c : cases)
    {
        CloudsDiffuser diffuser;
        diffuser.resize_for_rate (c.rate);
        diffuser.seed = 1150;
        diffuser.taps = c.taps;
        diffuser.length = c.length;
        diffuser.gain = 0.7;
        diffuser.decay = 0.4;
        diffuser.reseed();
        const int capacity = std::max (44100, c.rate);
        std::vector<double> ring ((std::size_t) capacity, 0.0);
        int w = 0;
        juce::Random random (11);
        int done = 0;
        for (int call = 0; done < 2 * capacity + 100; ++call)
        {
            const int n = call_lengths[call % 8];
            double in[64];
            for (int i = 0; i < n; ++i)
                in[i] = random.nextDouble() - 0.5;
            diffuser.process (in, n);
            for (int i = 0; i < n; ++i)
            {
                // w runs downwards, so a sample p steps old sits p slots above it: with w = 10,
                // the one from three samples ago is at 13. The wrap waits for the next sample,
                // which turns -1 into capacity - 1.
                if (w < 0)
                    w += capacity;
                // Stored before the sum, so that a tap at position 0 reads the current input.
                ring[(std::size_t) w] = in[i];
                double y = 0.0;
                for (int k = 0; k < diffuser.tap_count(); ++k)
                    y += diffuser.coefficients()[(std::size_t) k]
                       * ring[(std::size_t) ((w + diffuser.tap_positions()[(std::size_t) k]) % capacity)];
                --w;
                ASSERT_EQ (diffuser.output()[i], y) << c.rate << " " << c.taps << " at " << done + i;
            }
            done += n;
        }
    }
}

} // namespace
} // namespace vlmk
