/*
 * Runs the chorus engine on impulses, silence, noise and sines and checks its voices, fades, reset
 * and output against values worked out independently. ChorusRun sets the controls before it
 * prepares the engine, then passes vectors through one small stereo buffer in place; engine state
 * carries on from one call to the next. Several tests therefore run silence first, so that the
 * voice fades have ended before anything is measured. The strictest test rebuilds the engine from
 * single delay lines and gain ramps and demands equal bits.
 */
#include "dsp/effects/chorus.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace vlmk {
namespace {

constexpr double rate = 48000.0;

// The drand48 sequence from the C library's own generator, seeded with the
// chorus seed's 48 bits.
struct Drand48Reference
{
    // Cuts the seed into three 16-bit words, lowest first, as erand48 expects them: 0x112233445566
    // becomes 0x5566, 0x3344, 0x1122. The whole state comes from the seed, unlike srand48, which
    // fills the low word with a constant.
    Drand48Reference()
    {
        const auto s = (unsigned long long) Chorus::seed;
        state[0] = (unsigned short) (s & 0xffff);
        state[1] = (unsigned short) ((s >> 16) & 0xffff);
        state[2] = (unsigned short) ((s >> 32) & 0xffff);
    }
    // Returns a value from 0 up to but not including 1 and advances state in place, so the order
    // of calls decides which draw goes where.
    double next() { return erand48 (state); }
    unsigned short state[3];
};

struct ChorusRun
{
    explicit ChorusRun (float thickness = 0.0f, float depth = 0.0f, float rate_ = 0.0f, float feedback = 0.0f)
    {
        chorus.thickness = thickness;
        chorus.depth = depth;
        chorus.rate = rate_;
        chorus.feedback = feedback;
        chorus.prepare (rate);
    }
    // n samples of the given input through the engine, one sub-block at a time.
    void run (const std::vector<float>& in_left, const std::vector<float>& in_right,
              std::vector<float>& out_left, std::vector<float>& out_right, int sub = 32)
    {
        // A piece must not exceed the 32 samples the buffer is made for. The last one may be
        // shorter: 100 samples run as 32, 32, 32 and 4.
        for (std::size_t start = 0; start < in_left.size(); start += (std::size_t) sub)
        {
            const int n = (int) std::min<std::size_t> ((std::size_t) sub, in_left.size() - start);
            std::copy_n (in_left.begin() + (long) start, n, buffer.left.data);
            std::copy_n (in_right.begin() + (long) start, n, buffer.right.data);
            chorus.process (buffer, buffer, n);
            // Output is copied out before the next piece overwrites the shared buffer. It is
            // appended, so a vector that already holds samples keeps them.
            out_left.insert (out_left.end(), buffer.left.data, buffer.left.data + n);
            out_right.insert (out_right.end(), buffer.right.data, buffer.right.data + n);
        }
    }
    // Moves the ramps and LFOs on by the given number of samples and throws the output away.
    void run_silence (int samples)
    {
        std::vector<float> zeros ((std::size_t) samples, 0.0f), l, r;
        run (zeros, zeros, l, r);
    }
    Chorus chorus;
    StereoBuffer buffer { 32 };
};

TEST (Chorus, VoicesTakeTheirBaseDelaysAndRatesFromTheSeededSequence)
{
    // The engine is not prepared here: delays and factors must be in place after construction.
    Chorus chorus;
    Drand48Reference reference;
    for (int i = 0; i < Chorus::num_voices; ++i)
    {
        // Each voice takes two draws, first the delay and then the rate factor. Swapping them, or
        // drawing one more in between, would shift the values of the voices that follow.
        const double base_ms = 5.0 * reference.next() + 0.2;
        const double factor = 10.0 * reference.next() + 0.02;
        EXPECT_NEAR (chorus.voice (i).get_base_ms(), base_ms, 1e-5) << "voice " << i;
        EXPECT_NEAR (chorus.rate_factor (i), factor, 1e-5) << "voice " << i;
        EXPECT_GE (chorus.voice (i).get_base_ms(), 0.2f);
        EXPECT_LT (chorus.voice (i).get_base_ms(), 5.2f);
    }
    struct Case { int voice; double base_ms, factor; };
    // The loop above reads the seed from the engine and would follow a changed seed; these fixed
    // numbers do not. Voice 0 gets 3.8115 ms from a first draw of about 0.7223, as 5 * 0.7223 +
    // 0.2.
    for (const auto& c : { Case { 0, 3.8115, 3.7506 }, Case { 1, 3.9013, 9.7852 }, Case { 19, 0.3511, 7.5906 } })
    {
        EXPECT_NEAR (chorus.voice (c.voice).get_base_ms(), c.base_ms, 1e-4);
        EXPECT_NEAR (chorus.rate_factor (c.voice), c.factor, 1e-4);
    }
}

TEST (Chorus, EachVoiceSwingsBetweenBaseTimesOneMinusAndOnePlusDepth)
{
    struct Case { float thickness, depth, rate; };
    for (const auto& c : { Case { 0.0f, 0.3f, 1.0f }, Case { 0.0f, 1.0f, 0.5f }, Case { 1.0f, 0.6f, 0.8f } })
    {
        ChorusRun run (c.thickness, c.depth, c.rate);
        run.run_silence (4800);   // depth ramp and voice fades settled
        const int voices = Chorus::active_voices (c.thickness);
        std::vector<float> lo ((std::size_t) voices, 1e9f), hi ((std::size_t) voices, -1e9f);
        // Longer than the slowest LFO period of the cases.
        for (int k = 0; k < (int) rate * 120 / 10; ++k)
        {
            // One sample per call lets the delay be read after every sample; a longer call would
            // show just its last value.
            run.chorus.process (run.buffer, run.buffer, 1);
            for (int v = 0; v < voices; ++v)
            {
                lo[(size_t) v] = std::min (lo[(size_t) v], run.chorus.voice (v).get_delay_samples());
                hi[(size_t) v] = std::max (hi[(size_t) v], run.chorus.voice (v).get_delay_samples());
            }
        }
        for (int v = 0; v < voices; ++v)
        {
            // The base delay in samples: voice 0 has 3.8115 ms, or 182.95 samples at 48 kHz, so
            // depth 0.3 swings it between about 128.07 and 237.84.
            const double a = run.chorus.voice (v).get_base_ms() * rate / 1000.0;
            // The 100-point table is exact at its points, its peaks lie between them.
            const double tolerance = a * c.depth * 2e-3 + 1e-3;
            EXPECT_NEAR (lo[(size_t) v], a * (1.0 - c.depth), tolerance) << "voice " << v << " depth " << c.depth;
            EXPECT_NEAR (hi[(size_t) v], a * (1.0 + c.depth), tolerance) << "voice " << v << " depth " << c.depth;
            EXPECT_NEAR (run.chorus.voice (v).get_lfo_rate(), c.rate * run.chorus.rate_factor (v), 1e-5);
        }
    }
}

// With depth 0 a voice is a fixed delay of its base delay plus one sample,
// interpolated linearly, and it feeds the opposite channel.
TEST (Chorus, AtDepthZeroAVoiceIsAFixedCrossedDelayAndFeedbackIsSubtracted)
{
    struct Case { float feedback; };
    for (const auto& c : { Case { 0.0f }, Case { 1.0f } })
    {
        for (int side = 0; side < 2; ++side)
        {
            ChorusRun run (0.0f, 0.0f, 0.0f, c.feedback);
            // 960 samples are 20 ms, twice the fade time, so the voices stand at full gain when
            // the impulse arrives.
            run.run_silence (960);
            const int len = 2048;
            std::vector<float> in_left ((size_t) len, 0.0f), in_right ((size_t) len, 0.0f), out_left, out_right;
            (side == 0 ? in_right : in_left)[0] = 1.0f;   // voice 0 reads the right input, voice 1 the left
            run.run (in_left, in_right, out_left, out_right);
            const auto& fed = side == 0 ? out_left : out_right;
            const auto& other = side == 0 ? out_right : out_left;
            // Voice 0 has d = 182.95, so whole is 182 and frac about 0.95. With the extra sample
            // of delay, the impulse returns at index 183 with weight 0.05 and at 184 with 0.95.
            const double d = run.chorus.voice (side).get_base_ms() * (double) (float) (rate / 1000.0);
            const int whole = (int) d;
            const double frac = d - whole;
            EXPECT_NEAR (fed[(size_t) whole + 1], 1.0 - frac, 1e-4) << side;
            EXPECT_NEAR (fed[(size_t) whole + 2], frac, 1e-4) << side;
            for (std::size_t k = 0; k < (std::size_t) whole + 1; ++k)
                ASSERT_EQ (fed[k], 0.0f) << k;
            // At thickness 0 two voices run, each feeding one side, so the other output must be
            // exactly zero and not just small.
            for (float x : other)
                ASSERT_EQ (x, 0.0f);
            // The echo one delay later carries -0.999 feedback.
            double echo = 0.0;
            // The echo has been interpolated twice and spreads over three samples with weights (1
            // - frac)^2, 2 frac (1 - frac) and frac^2. These add up to 1, so the sum shows the
            // feedback factor whatever frac is.
            for (int k = 2 * (whole + 1); k <= 2 * (whole + 1) + 2; ++k)
                echo += fed[(size_t) k];
            EXPECT_NEAR (echo, -0.999 * c.feedback, 1e-4) << side;
        }
    }
}

TEST (Chorus, ThicknessRunsAnEvenNumberOfVoicesAndScalesTheirSum)
{
    struct Case { float thickness; int voices; };
    // The counts equal 20 times the thickness cut down to an even number, with 2 as the least:
    // 0.47 gives 9.4 and so 8 voices, 0.14 gives 2.8 and so 2.
    const Case cases[] = { { 0.0f, 2 }, { 0.14f, 2 }, { 0.2f, 4 }, { 0.47f, 8 }, { 0.99f, 18 }, { 1.0f, 20 } };
    for (const auto& c : cases)
    {
        ChorusRun run (c.thickness, 0.3f, 0.5f);
        run.run_silence (960);
        for (int v = 0; v < Chorus::num_voices; ++v)
            EXPECT_EQ (run.chorus.voice_gain (v), v < c.voices ? 1.0f : 0.0f) << c.thickness << " voice " << v;
    }
    EXPECT_FLOAT_EQ (Chorus::output_scale (2), 1.0f);
    // Comes to about 0.35 for twenty voices, while two voices pass unscaled.
    EXPECT_NEAR (Chorus::output_scale (20), 1.0 / (2.0 * std::pow (0.9, 0.7) + 1.0), 1e-6);
}

// A voice dropped by a lower thickness fades out over 10 ms and then stands
// still; raised again, it fades in from where it stopped.
TEST (Chorus, DroppedVoicesFadeOutThenFreezeAndFadeBackIn)
{
    ChorusRun run (1.0f, 0.5f, 1.0f);
    run.run_silence (960);
    run.chorus.thickness = 0.0f;
    // At 10 ms and 48 kHz the fade is about 480 samples. The first run stops 32 samples short of
    // its end, where the gain must still be above zero; the next 64 samples carry it past the end.
    const int fade = ramp_steps (Chorus::ramp_seconds, rate);
    run.run_silence (fade - 32);
    EXPECT_GT (run.chorus.voice_gain (5), 0.0f);
    run.run_silence (64);
    EXPECT_EQ (run.chorus.voice_gain (5), 0.0f);
    // Taken once the gain is zero. An unchanged value after 4800 more samples shows that the
    // silent voice is not run at all, rather than run and multiplied by zero.
    const float phase = run.chorus.voice (5).get_phase();
    run.run_silence (4800);
    EXPECT_EQ (run.chorus.voice (5).get_phase(), phase);
    EXPECT_NE (run.chorus.voice (1).get_phase(), phase);
    run.chorus.thickness = 1.0f;
    // 32 of some 480 fade samples bring the gain to roughly 0.07, so it must lie strictly between
    // 0 and 1.
    run.run_silence (32);
    EXPECT_GT (run.chorus.voice_gain (5), 0.0f);
    EXPECT_LT (run.chorus.voice_gain (5), 1.0f);
}

TEST (Chorus, ResetClearsTheLinesAndLeavesTheLfos)
{
    ChorusRun run (1.0f, 0.5f, 0.5f, 0.5f);
    std::vector<float> noise (4800), l, r;
    // A fixed seed makes the noise the same in every run.
    juce::Random random (7);
    for (auto& x : noise)
        x = random.nextFloat() - 0.5f;
    run.run (noise, noise, l, r);
    const float phase = run.chorus.voice (3).get_phase();
    run.chorus.reset();
    EXPECT_EQ (run.chorus.voice (3).get_phase(), phase);
    // At depth 0.5 a base delay below 5.2 ms reaches less than 375 samples at 48 kHz. 512 samples
    // of silence are thus long enough for old signal left in a line to come out.
    std::vector<float> zeros (512, 0.0f), out_left, out_right;
    run.run (zeros, zeros, out_left, out_right);
    for (std::size_t k = 0; k < zeros.size(); ++k)
        ASSERT_TRUE (out_left[k] == 0.0f && out_right[k] == 0.0f) << k;
}

// The whole engine against the voices' formula written sample by sample: per
// sample every voice with a gain above zero runs its own line on the other
// channel's input, its output times the gain is panned by 1 or 0 to the
// left and by the rest to the right, the voices summed in order, the sum
// scaled. Thickness steps make voices fade out, rest and fade back in.
TEST (Chorus, OutputIsThePannedSumOfItsVoicesBitForBit)
{
    ChorusRun run (1.0f, 0.5f, 0.7f, 0.6f);
    SineTable table;
    std::vector<std::unique_ptr<ChorusDelayLine>> lines;
    std::vector<LinearRamp> gains ((std::size_t) Chorus::num_voices);
    const int steps = ramp_steps (Chorus::ramp_seconds, rate);
    for (int v = 0; v < Chorus::num_voices; ++v)
    {
        // The reference lines take their base delays from the engine but have their own sine
        // table, rings and phases, so running one side does not move the other.
        lines.push_back (std::make_unique<ChorusDelayLine> (&table, run.chorus.voice (v).get_base_ms(), 0.0f));
        lines.back()->prepare (rate);
        gains[(std::size_t) v].reset (steps);
    }
    const float thickness_steps[] { 1.0f, 0.3f, 0.0f, 0.65f, 1.0f };
    int sample = 0;
    for (float thickness : thickness_steps)
    {
        run.chorus.thickness = thickness;
        const int active = Chorus::active_voices (thickness);
        // The 60 blocks hold 51 of 32 and 9 of 13 samples, 1749 in all or about 36 ms, so a fade
        // ends well before the next thickness step.
        for (int block = 0; block < 60; ++block)
        {
            // The odd length of 13 shifts the block boundaries. The sample counter runs on across
            // blocks and steps, which keeps the sines continuous.
            const int n = block % 7 == 3 ? 13 : 32;
            std::vector<float> left ((std::size_t) n), right ((std::size_t) n), out_left, out_right;
            for (int k = 0; k < n; ++k, ++sample)
            {
                left[(std::size_t) k] = (float) std::sin (0.031 * sample) * 0.5f;
                right[(std::size_t) k] = (float) std::sin (0.017 * sample + 1.0) * 0.4f;
            }
            // Passing n as the piece length makes this one engine call, so a new thickness takes
            // effect at the same sample in the engine and in the reference.
            run.run (left, right, out_left, out_right, n);
            for (int v = 0; v < Chorus::num_voices; ++v)
            {
                auto& line = *lines[(std::size_t) v];
                line.feedback = run.chorus.feedback * 0.999f;
                line.set_lfo_rate (run.chorus.rate * run.chorus.rate_factor (v));
                // The depth is constant from the first sample on, matching an engine whose depth
                // was set before prepare.
                line.depth_scale = 0.5f;
                gains[(std::size_t) v].setTargetValue (v < active ? 1.0f : 0.0f);
            }
            // The scale follows the new voice count at once, while dropped voices are still
            // fading.
            const float scale = Chorus::output_scale (active);
            for (int k = 0; k < n; ++k)
            {
                float sum_left = 0.0f, sum_right = 0.0f;
                for (int v = 0; v < Chorus::num_voices; ++v)
                {
                    // The ramp advances for each voice and sample, even when the voice is then
                    // skipped.
                    const float g = gains[(std::size_t) v].getNextValue();
                    // Skipping leaves the line's ring and phase where they were. Running it and
                    // adding zero would give the same sum now but another phase when the voice
                    // fades back in.
                    if (g == 0.0f)
                        continue;
                    const float pan = v % 2 == 0 ? 1.0f : 0.0f;
                    // Odd voices read the left input and have pan 0, so they sound on the right;
                    // even voices do the reverse.
                    const float out = lines[(std::size_t) v]->process (v % 2 == 1 ? left[(std::size_t) k] : right[(std::size_t) k]) * g;
                    // The voices are added in index order, because float addition in another order
                    // can round differently and the check is exact.
                    sum_left += out * pan;
                    sum_right += out * (1.0f - pan);
                }
                ASSERT_EQ (out_left[(std::size_t) k], sum_left * scale) << "thickness " << thickness << " block " << block << " sample " << k;
                ASSERT_EQ (out_right[(std::size_t) k], sum_right * scale) << "thickness " << thickness << " block " << block << " sample " << k;
            }
        }
    }
}

TEST (Chorus, RingsHoldTheLongestSwingAtTheirRate)
{
    for (double r : { 44100.0, 48000.0, 96000.0 })
    {
        Chorus chorus;
        chorus.prepare (r);
        for (int v = 0; v < Chorus::num_voices; ++v)
        {
            // Full depth doubles the base delay, and two samples come on top. Voice 1 with 3.9013
            // ms needs about 751 samples at 96 kHz, so a power of two must be at least 1024.
            const double longest = 2.0 * chorus.voice (v).get_base_ms() * r / 1000.0 + 2.0;
            EXPECT_GE (chorus.voice (v).get_ring_size(), longest);
            // A size equals its next power of two only when it is one itself.
            EXPECT_EQ (juce::nextPowerOfTwo (chorus.voice (v).get_ring_size()), chorus.voice (v).get_ring_size());
        }
    }
}

} // namespace
} // namespace vlmk
