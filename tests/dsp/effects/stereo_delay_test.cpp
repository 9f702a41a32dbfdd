/*
 * Feeds bumps, noise and silence through the stereo delay in 32-sample blocks and checks echo
 * times, levels and sides, the limits and glide of the delay time, filter stability and what a
 * reset clears. Most tests take a ready-set delay from one helper, send a bump through it with
 * another and read the echoes off the recorded output with a third. Parameters are plain fields
 * that take effect in the next process call, so they are written before it.
 */
#include "dsp/effects/stereo_delay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vlmk {
namespace {

constexpr int sub = 32;

struct Output
{
    std::vector<float> left, right;
};

// A smooth 1 ms bump (well inside both feedback filters' pass band) into the
// chosen channels at sample 0, then silence.
Output run_bump (StereoDelay2& delay, double rate, int total, float gain_left, float gain_right)
{
    // At 48 kHz the bump is 48 samples wide, starts at 0 and reaches 1 at sample 24, so echo peaks
    // can be read directly as levels. The output is rounded up to whole blocks, so it can be
    // longer than total.
    const int width = (int) (rate * 0.001);
    StereoBuffer buffer (sub);
    Output out;
    for (int start = 0; start < total; start += sub)
    {
        for (int i = 0; i < sub; ++i)
        {
            const int k = start + i;
            const float bump = k < width ? (float) (0.5 - 0.5 * std::cos (2.0 * M_PI * k / width)) : 0.0f;
            buffer.left[i] = bump * gain_left;
            buffer.right[i] = bump * gain_right;
        }
        delay.process (buffer, buffer, sub);
        out.left.insert (out.left.end(), buffer.left.data, buffer.left.data + sub);
        out.right.insert (out.right.end(), buffer.right.data, buffer.right.data + sub);
    }
    return out;
}

// The signed extreme of x within +-radius samples of centre.
float peak_near (const std::vector<float>& x, int centre, int radius = 8)
{
    // Sizes are compared without sign but the sample is returned with it, so a flipped echo reads
    // as negative. A window of zeros, or one outside x, gives 0.
    float best = 0.0f;
    for (int i = std::max (0, centre - radius); i <= std::min ((int) x.size() - 1, centre + radius); ++i)
        if (std::abs (x[(size_t) i]) > std::abs (best))
            best = x[(size_t) i];
    return best;
}

// The two modes are float switches, 1 for on and 0 for off. The corners at 1 Hz and 20 kHz leave
// the bump almost unshaped, so echo levels depend on the feedback alone.
StereoDelay2 make_delay (double rate, float ms, float feedback, bool ping_pong, bool symmetric)
{
    StereoDelay2 delay (5000.0f);
    delay.prepare (rate);
    delay.delay_ms = ms;
    delay.feedback = feedback;
    delay.ping_pong = ping_pong ? 1.0f : 0.0f;
    delay.ping_pong_symmetric = symmetric ? 1.0f : 0.0f;
    delay.highpass_hz = 1.0f;
    delay.lowpass_hz = 20000.0f;
    return delay;
}

// Echo k (k = 1, 2, ...) leaves a line one delay time (plus the one-sample
// write-read step) after the one before, with the polarity flipped at each
// pass and the level set by the feedback.
TEST (StereoDelay2, EchoesAtTheSetTimesWithAlternatingSigns)
{
    struct Echo { bool right; float level; };
    struct Case { const char* name; bool ping_pong; bool symmetric; float feedback; std::vector<Echo> echoes; };
    const float g = 0.6f;
    // The ping-pong input is the mono sum x 0.7; the bump goes into both channels.
    const Case cases[] = {
        { "plain", false, false, g, { { false, 1.0f }, { false, -g }, { false, g * g }, { false, -g * g * g } } },
        { "ping-pong", true, false, g, { { true, 1.4f }, { false, -1.4f * g }, { true, 1.4f * g * g }, { false, -1.4f * g * g * g } } },
        { "symmetric", true, true, g, { { true, 1.4f }, { false, -1.4f }, { true, 0.7f * g }, { false, -0.7f * g } } },
        { "plain, no feedback", false, false, 0.0f, { { false, 1.0f }, { false, 0.0f } } },
        { "ping-pong, no feedback", true, false, 0.0f, { { true, 1.4f }, { false, 0.0f }, { true, 0.0f } } },
        { "symmetric, no feedback", true, true, 0.0f, { { true, 1.4f }, { false, -1.4f }, { true, 0.0f } } },
    };
    for (const double rate : { 44100.0, 48000.0 })
        for (const auto& c : cases)
        {
            const float ms = 50.0f;
            auto delay = make_delay (rate, ms, c.feedback, c.ping_pong, c.symmetric);
            // At 48 kHz this is 2400 + 1 = 2401 samples, so echo 2 is expected at 24 + 4802 =
            // 4826. Running for six delay times leaves room for four echoes.
            const double d = rate * ms * 0.001 + 1.0;
            const int bump_centre = (int) (rate * 0.0005);
            // Plain mode gets the bump on the left only, so the right output must stay silent and
            // any crosstalk shows.
            const auto out = run_bump (delay, rate, (int) (d * 6), 1.0f, c.ping_pong ? 1.0f : 0.0f);
            for (size_t k = 0; k < c.echoes.size(); ++k)
            {
                const int at = bump_centre + (int) std::lround (d * (double) (k + 1));
                const auto& echo = c.echoes[k];
                const float seen = peak_near (echo.right ? out.right : out.left, at);
                EXPECT_NEAR (seen, echo.level, 0.02f) << c.name << " echo " << k + 1 << " at " << rate;
                // Nothing on the other side at that time.
                EXPECT_NEAR (peak_near (echo.right ? out.left : out.right, at), 0.0f, 0.02f) << c.name << " " << k + 1;
            }
            // Nothing between echoes but the high-pass's slight undershoot.
            const auto& first = c.echoes[0].right ? out.right : out.left;
            EXPECT_NEAR (peak_near (first, bump_centre + (int) (d * 1.5), 20), 0.0f, 0.01f) << c.name;
        }
}

TEST (StereoDelay2, DelayTimeIsLimitedAndGlidesAfterTheFirstBlock)
{
    const double rate = 48000.0;
    struct Case { float ms; float samples; };
    // The outer cases hit the limits: 0.5 ms would be 24 samples but is raised to 48 (1 ms), and
    // 9000 ms is cut to the constructor's 5000 ms, 240000 samples. Each case needs a new delay,
    // since only the first block jumps straight to its time.
    for (const auto c : { Case { 0.5f, 48.0f }, Case { 200.0f, 9600.0f }, Case { 9000.0f, 240000.0f } })
    {
        StereoDelay2 delay (5000.0f);
        delay.prepare (rate);
        StereoBuffer buffer (sub);
        delay.delay_ms = c.ms;
        delay.process (buffer, buffer, sub);
        EXPECT_FLOAT_EQ (delay.get_left_delay_samples(), c.samples) << c.ms;

        // A new time moves 0.3 samples per sample.
        delay.delay_ms = 100.0f;
        delay.process (buffer, buffer, sub);
        // The target is 4800 samples, and one block moves 32 * 0.3 = 9.6 towards it: 48 becomes
        // 57.6 and 9600 becomes 9590.4. The tolerance is below one 0.3 step, so a step too many or
        // too few fails.
        EXPECT_NEAR (delay.get_left_delay_samples(), c.samples + (c.samples < 4800.0f ? 0.3f : -0.3f) * sub, 0.25f) << c.ms;
    }
    StereoDelay2 delay (5000.0f);
    delay.prepare (rate);
    // The longest delay needs 240000 samples, and the next power of two is 2^18 = 262144.
    EXPECT_EQ (delay.get_line_size(), 262144);
}

// Designs near or above Nyquist must stay stable: at 32 kHz the 20 kHz
// low-pass default lies above Nyquist.
TEST (StereoDelay2, FeedbackFiltersStayStableAtEveryRate)
{
    // Both poles of a second-order section with a leading coefficient of 1 lie inside the unit
    // circle exactly when these two conditions hold.
    const auto stable = [] (const StereoDelay2::Section& s) {
        return std::abs (s.a2) < 1.0 && std::abs (s.a1) < 1.0 + s.a2;
    };
    for (const double rate : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (const double hz : { 10.0, 1000.0, 20000.0, 40000.0, 100000.0 })
        {
            EXPECT_TRUE (stable (StereoDelay2::make_lowpass (hz, rate))) << hz << " Hz at " << rate;
            EXPECT_TRUE (stable (StereoDelay2::make_highpass (hz, rate))) << hz << " Hz at " << rate;
        }

        // Block defaults with a high feedback: loud noise in, then silence.
        auto delay = make_delay (rate, 20.0f, 0.9f, false, false);
        juce::Random random (3);
        StereoBuffer buffer (sub);
        float loud = 0.0f, tail = 0.0f;
        // Of the 3 s, the first 0.5 s is noise. The loud peak is taken over the first second and
        // the tail over the other two. By then 0.5 s of silence has given about 25 passes of 20
        // ms, and 0.9^25 is about 0.07, under the limit of 0.1.
        const int blocks = (int) (rate * 3.0) / sub;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < sub; ++i)
                buffer.left[i] = buffer.right[i] = b < blocks / 6 ? random.nextFloat() * 2.0f - 1.0f : 0.0f;
            delay.process (buffer, buffer, sub);
            for (int i = 0; i < sub; ++i)
            {
                ASSERT_TRUE (std::isfinite (buffer.left[i])) << rate;
                (b < blocks / 3 ? loud : tail) = std::max (b < blocks / 3 ? loud : tail, std::abs (buffer.left[i]));
            }
        }
        EXPECT_LT (tail, loud * 0.1f) << rate;
    }
}

TEST (StereoDelay2, CutoffChangeKeepsTheFilterStateAndResetClearsIt)
{
    auto delay = make_delay (48000.0, 10.0f, 0.5f, false, false);
    const auto out = run_bump (delay, 48000.0, 64, 1.0f, 1.0f);
    const double s1 = delay.get_left_lowpass().s1;
    // The state must be non-zero here, or the check that it survives the cutoff change would prove
    // nothing.
    ASSERT_NE (s1, 0.0);
    delay.lowpass_hz = 3000.0f;
    StereoBuffer silence (sub);
    // A block of zero samples takes up the new cutoff without running the filter, so the state can
    // be compared exactly.
    delay.process (silence, silence, 0);
    EXPECT_EQ (delay.get_left_lowpass().s1, s1);
    EXPECT_EQ (delay.get_left_lowpass().b0, StereoDelay2::make_lowpass (3000.0, 48000.0).b0);
    delay.reset();
    EXPECT_EQ (delay.get_left_lowpass().s1, 0.0);
    delay.process (silence, silence, sub);
    for (int i = 0; i < sub; ++i)
        EXPECT_EQ (silence.left[i], 0.0f);
}

} // namespace
} // namespace vlmk
