/*
 * Checks the stereo delay by the echoes of an impulse, by its time and feedback settings, and
 * against a plain sample-by-sample version that must agree bit for bit. A delay is prepared for
 * its rate before times are set, because times given in milliseconds are turned into samples at
 * that rate. Mix and feedback ramp towards their targets, while delay times jump when first set
 * and glide afterwards. Tests that need settled values therefore run silence first or read the
 * state directly.
 */
#include "dsp/effects/shimmer_delay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vlmk {
namespace {

constexpr double rate = 48000.0;
constexpr int sub = 32;

struct Run
{
    std::vector<float> left, right;
};

// `warm` silent samples (the ramps settle), then a unit impulse into the
// chosen channels, then silence; the output from the impulse on.
Run impulse_response (StereoDelay& delay, int warm, int total, float left_gain, float right_gain)
{
    // One buffer serves as input and output, so it is refilled before each call and read straight
    // after it.
    StereoBuffer buffer (sub);
    Run out;
    for (int start = 0; start < warm + total; start += sub)
    {
        for (int i = 0; i < sub; ++i)
        {
            // The impulse sits at sample index warm, which becomes index 0 of the returned output,
            // so echo positions can be read as delays.
            const bool impulse = start + i == warm;
            buffer.left[i] = impulse ? left_gain : 0.0f;
            buffer.right[i] = impulse ? right_gain : 0.0f;
        }
        delay.process (buffer, buffer, sub);
        for (int i = 0; i < sub; ++i)
            if (start + i >= warm)
            {
                out.left.push_back (buffer.left[i]);
                out.right.push_back (buffer.right[i]);
            }
    }
    return out;
}

// Echo times and signs of an impulse into the left channel, from the
// taps' definitions: an output tap delays by its time, a feedback tap by
// its time plus one sample, and every pass through the feedback inverts.
TEST (ShimmerStereoDelay, EchoTimesAndSignsWithAndWithoutCross)
{
    const int out_l = 480, out_r = 720, fb_l = 960, fb_r = 1200;   // 10, 15, 20, 25 ms
    const float f = 0.5f;
    // Feedback is scaled by 0.95 inside the delay, so a setting of 0.5 gives a loop gain of 0.475
    // per pass.
    const float g = 0.95f * f;
    struct Echo { bool right; int at; float value; };
    struct Case { bool cross; std::vector<Echo> echoes; };
    // With cross on, the second echo comes at 960 + 1 + 720 = 1681 with value -0.475, and the
    // fourth at 3843. The next ones would fall at 4804 with cross and 4324 without, past the 4096
    // samples compared, so these lists are complete.
    const Case cases[] {
        // Left input -> left line; outputs swap lines; feedback crosses.
        { true, { { true, out_l, 1.0f },
                  { false, fb_l + 1 + out_r, -g },
                  { true, fb_l + 1 + fb_r + 1 + out_l, g * g },
                  { false, 2 * (fb_l + 1) + fb_r + 1 + out_r, -g * g * g } } },
        // Each line feeds back into itself; the right output stays silent.
        { false, { { false, out_l, 1.0f },
                   { false, fb_l + 1 + out_l, -g },
                   { false, 2 * (fb_l + 1) + out_l, g * g },
                   { false, 3 * (fb_l + 1) + out_l, -g * g * g } } },
    };
    for (const auto& c : cases)
    {
        StereoDelay delay (1000);
        delay.prepare (rate);
        delay.set_cross (c.cross ? 1.0f : 0.0f);
        delay.set_times (10.0f, 15.0f, 20.0f, 25.0f);
        delay.set_mix_feedback (1.0f, f);
        const auto out = impulse_response (delay, 2048, 4096, 1.0f, 0.0f);
        // Samples that no echo claims are expected to be zero, so a stray echo or leftover dry
        // signal fails as well.
        std::vector<float> expected_left (out.left.size(), 0.0f), expected_right (out.right.size(), 0.0f);
        for (const auto& e : c.echoes)
            (e.right ? expected_right : expected_left)[(size_t) e.at] = e.value;
        for (std::size_t k = 0; k < out.left.size(); ++k)
        {
            ASSERT_NEAR (out.left[k], expected_left[k], 1e-6f) << c.cross << " left " << k;
            ASSERT_NEAR (out.right[k], expected_right[k], 1e-6f) << c.cross << " right " << k;
        }
    }
}

TEST (ShimmerStereoDelay, MixZeroPassesAndFeedbackIsScaled)
{
    StereoDelay delay (1000);
    delay.prepare (rate);
    delay.set_times (100.0f, 100.0f, 100.0f, 100.0f);
    delay.set_mix_feedback (1.0f, 1.0f);
    // Full feedback still ends up below 1, so the loop decays.
    EXPECT_FLOAT_EQ (delay.feedback_left, 0.95f);
    EXPECT_FLOAT_EQ (delay.feedback_right, 0.95f);
    // The right side has its own feedback here: 0.95 * 0.5 = 0.475. The mix target returns to 0
    // before any audio has run, so the earlier target of 1 leaves no trace in the ramp.
    delay.set_mix_feedbacks (0.0f, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ (delay.feedback_right, 0.475f);

    // The mix ramp starts at 0 and stays there.
    StereoBuffer buffer (sub);
    for (int b = 0; b < 100; ++b)
    {
        for (int i = 0; i < sub; ++i)
        {
            buffer.left[i] = std::sin (0.01f * (float) (b * sub + i));
            buffer.right[i] = std::cos (0.02f * (float) (b * sub + i));
        }
        delay.process (buffer, buffer, sub);
        for (int i = 0; i < sub; ++i)
        {
            // The same expression as the input is evaluated again, so the dry signal has to pass
            // through unchanged to the bit.
            ASSERT_EQ (buffer.left[i], std::sin (0.01f * (float) (b * sub + i)));
            ASSERT_EQ (buffer.right[i], std::cos (0.02f * (float) (b * sub + i)));
        }
    }
}

// The first times jump; a later change glides at 0.3 samples per sample;
// times are held within 1 ms .. the maximum.
TEST (ShimmerStereoDelay, TimesJumpFirstThenGlideAndAreClamped)
{
    StereoDelay delay (1000);
    delay.prepare (rate);
    EXPECT_EQ (delay.get_line_size(), 65536);   // 48000 + 32 samples, rounded up
    // A current time of -1 marks that no time has been set yet, which is what makes the next one
    // jump.
    EXPECT_EQ (delay.get_out_left_time().current, -1.0f);
    delay.set_times (200.0f, 200.0f, 200.0f, 200.0f);
    EXPECT_FLOAT_EQ (delay.get_out_left_time().current, 9600.0f);
    // The target moves from 9600 to 14400 samples. At 0.3 per sample the 4800 between them take
    // 16000 steps.
    delay.set_times (300.0f, 300.0f, 300.0f, 300.0f);

    StereoBuffer buffer (sub);
    int steps = 0;
    // One-sample calls count the glide exactly. The glide has to land on its target exactly to end
    // the loop, and the step limit stops a glide that never arrives.
    while (delay.get_out_left_time().current != 14400.0f && steps < 40000)
    {
        delay.process (buffer, buffer, 1);
        ++steps;
    }
    EXPECT_NEAR (steps, 16000, 20);   // float steps round at 10^4 samples

    // A new rate: the next times jump to their samples at that rate.
    delay.prepare (96000.0);
    // 930 ms are 89280 samples at 96 kHz but 41013 at 44.1 kHz. Had prepare kept the old time, the
    // check below would see a glide that had only begun.
    delay.set_times (930.0f, 930.0f, 930.0f, 930.0f);
    delay.prepare (44100.0);
    delay.set_times (930.0f, 930.0f, 930.0f, 930.0f);
    EXPECT_FLOAT_EQ (delay.get_out_left_time().current, 41013.0f);

    struct Case { float ms; float samples; };
    for (const Case& c : { Case { 0.0f, 48.0f }, Case { 5000.0f, 48000.0f } })
    {
        // A fresh delay jumps to its first time, so the clamped value can be read without
        // processing anything.
        StereoDelay fresh (1000);
        fresh.prepare (rate);
        fresh.set_times (c.ms, c.ms, c.ms, c.ms);
        EXPECT_FLOAT_EQ (fresh.get_out_left_time().current, c.samples) << c.ms;
    }
}

// The delay sample by sample as plainly as it reads, with times that jump
// and glide, ramps that run and settle, both modes and blocks of any
// length: the delay's output to the bit.
TEST (ShimmerStereoDelay, EqualsTheSampleBySampleReference)
{
    struct Reference
    {
        explicit Reference (double r) : sample_rate (r)
        {
            for (auto* line : { &left, &right })
            {
                // Room for the longest time, 1000 ms, plus 32 samples.
                line->set_size ((int) (1000.0 * r * 0.001 + 32.0));
                line->clear();
            }
            for (auto* ramp : { &mix, &fl, &fr })
                ramp->reset (ramp_steps (StereoDelay::ramp_seconds, r));
            for (auto* t : times)
                t->init();
        }
        void set_times (const float (&ms)[4])
        {
            // Clamps in milliseconds, converts in double and narrows to float last; another order
            // could round differently and break the exact match.
            for (int t = 0; t < 4; ++t)
                times[t]->set_target ((float) ((double) juce::jlimit (1.0f, 1000.0f, ms[t]) * sample_rate * 0.001));
        }
        void process (float* l, float* r, int n, bool crossed)
        {
            for (int i = 0; i < n; ++i)
            {
                // Whole 0 reads the newest sample, just behind the write index, and the fraction
                // blends towards the next older one. With whole 480 and fraction 0.25 the result
                // is three quarters of the sample 481 back and a quarter of the one 482 back. The
                // mask wraps indices that fall below zero.
                const auto read = [] (const CircularBuffer& line, const SlewedDelayTime& t)
                {
                    const float a = line.samples[(line.write_index - 1 - t.whole) & line.mask];
                    const float b = line.samples[(line.write_index - 2 - t.whole) & line.mask];
                    return a + (b - a) * t.fraction;
                };
                const float m = juce::jlimit (0.0f, 1.0f, mix.getNextValue());
                const float gl = fl.getNextValue(), gr = fr.getNextValue();
                const float xl = l[i], xr = r[i];
                // Ramps and times advance once per sample before the reads, so both taps of a line
                // use this sample's time.
                for (auto* t : times)
                    t->next();
                // Feedback is read before this sample is written, which is where its one extra
                // sample of delay comes from. The subtraction below inverts each pass.
                const float tl = read (left, feedback_left), tr = read (right, feedback_right);
                left.samples.set (left.write_index, xl - (crossed ? tr : tl) * gl);
                right.samples.set (right.write_index, xr - (crossed ? tl : tr) * gr);
                left.write_index = (left.write_index + 1) & left.mask;
                right.write_index = (right.write_index + 1) & right.mask;
                // The write index has already moved on, so an output tap delays by exactly its
                // time.
                const float ol = read (left, out_left), or_ = read (right, out_right);
                l[i] = xl * (1.0f - m) + (crossed ? or_ : ol) * m;
                r[i] = xr * (1.0f - m) + (crossed ? ol : or_) * m;
            }
        }
        double sample_rate;
        CircularBuffer left { 4 }, right { 4 };
        SlewedDelayTime out_left, out_right, feedback_left, feedback_right;
        // These pointers refer to the object's own members, so a copied Reference would still
        // drive the times of the original.
        SlewedDelayTime* times[4] { &out_left, &out_right, &feedback_left, &feedback_right };
        LinearRamp mix, fl, fr;
    };

    // The uneven lengths include 64, which sets the size of the buffer below.
    const int blocks[] { 32, 17, 1, 32, 64, 5 };
    for (const double r : { 44100.0, 96000.0 })
        for (const bool crossed : { false, true })
        {
            StereoDelay delay (1000);
            delay.prepare (r);
            delay.set_cross (crossed ? 1.0f : 0.0f);
            Reference reference (r);
            const int total = (int) r * 3;
            std::vector<float> l ((size_t) total), rr ((size_t) total);
            for (int k = 0; k < total; ++k)
            {
                // Short bursts with long gaps let the echoes ring on into silence, and the
                // different periods keep the two channels from matching.
                l[(size_t) k] = (float) std::sin (0.01 * k) * (k % 9000 < 300 ? 0.8f : 0.0f);
                rr[(size_t) k] = (float) std::sin (0.023 * k) * (k % 7000 < 200 ? 0.7f : 0.0f);
            }
            // The reference needs its own copy of the input, because both versions work in place.
            auto el = l, er = rr;
            StereoBuffer buffer (64);
            for (int at = 0, b = 0; at < total; ++b)
            {
                const int n = std::min (blocks[b % 6], total - at);
                // Times that jump first and then glide; mix and feedback that ramp.
                const float stretch = (b / 700) % 2 == 0 ? 1.0f : 0.9f;
                // Two of the times change every 700 blocks, about 17600 samples, while the other
                // two stay fixed. Mix and feedback switch every 500 and 300 blocks, so glides and
                // ramps overlap in changing combinations.
                const float ms[4] { 550.0f * stretch, 930.0f, 720.0f * stretch, 811.0f };
                delay.set_times (ms[0], ms[1], ms[2], ms[3]);
                reference.set_times (ms);
                const float mix = (b / 500) % 2 == 0 ? 0.45f : 0.6f;
                const float feedback = (b / 300) % 2 == 0 ? 0.5f : 0.7f;
                delay.set_mix_feedback (mix, feedback);
                reference.mix.setTargetValue (mix);
                // The reference has no scaling of its own, so the 0.95 is applied here.
                reference.fl.setTargetValue (0.95f * feedback);
                reference.fr.setTargetValue (0.95f * feedback);
                std::copy_n (l.data() + at, n, buffer.left.data);
                std::copy_n (rr.data() + at, n, buffer.right.data);
                delay.process (buffer, buffer, n);
                std::copy_n (buffer.left.data, n, l.data() + at);
                std::copy_n (buffer.right.data, n, rr.data() + at);
                // The reference runs the same block lengths because new targets take effect at
                // block starts.
                reference.process (el.data() + at, er.data() + at, n, crossed);
                at += n;
            }
            for (int k = 0; k < total; ++k)
            {
                ASSERT_EQ (l[(size_t) k], el[(size_t) k]) << r << " " << crossed << " at " << k;
                ASSERT_EQ (rr[(size_t) k], er[(size_t) k]) << r << " " << crossed << " at " << k;
            }
        }
}

} // namespace
} // namespace vlmk
