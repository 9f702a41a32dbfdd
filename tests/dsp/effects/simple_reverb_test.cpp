/*
 * Drives the stereo reverb with seeded noise and a constant signal, and checks it against the
 * framework's own reverb, for leftover output and for channel spread. One fixture sets the
 * parameters, prepares the reverb and feeds it in blocks, appending what comes out to the caller's
 * vectors. The reverb keeps its state between blocks, so each test case builds a fresh fixture.
 */
#include "dsp/effects/simple_reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vlmk {
namespace {

constexpr double rate = 48000.0;

struct ReverbRun
{
    // The defaults match the reference comparison below, which uses a width of 0.5 and scales by
    // 0.7.
    explicit ReverbRun (float width = 0.5f, float gain = 0.7f)
    {
        reverb.width = width;
        reverb.output_gain = gain;
        reverb.prepare (rate);
    }
    // The length of l alone sets the loop, so r must be at least as long. A last block may be
    // short: 70 samples go in as 32, 32 and 6.
    void run (const std::vector<float>& l, const std::vector<float>& r, std::vector<float>& out_l, std::vector<float>& out_r)
    {
        for (std::size_t start = 0; start < l.size(); start += 32)
        {
            const int n = (int) std::min<std::size_t> (32, l.size() - start);
            std::copy_n (l.begin() + (long) start, n, input.left.data);
            std::copy_n (r.begin() + (long) start, n, input.right.data);
            reverb.process (input, output, n);
            out_l.insert (out_l.end(), output.left.data, output.left.data + n);
            out_r.insert (out_r.end(), output.right.data, output.right.data + n);
        }
    }
    SimpleReverb reverb;
    StereoBuffer input { 32 }, output { 32 };
};

// Noise from -0.5 up to 0.5 fills the first eighth and the rest stays silent, so the tail is heard
// alone: n = 24000 gives 3000 noisy samples. Equal seeds give equal bursts.
std::vector<float> noise_burst (int n, int seed)
{
    juce::Random random (seed);
    std::vector<float> x ((size_t) n, 0.0f);
    for (int k = 0; k < n / 8; ++k)
        x[(size_t) k] = random.nextFloat() - 0.5f;
    return x;
}

// The output is the framework reverb at wet 0.66 and dry 0, fed through a
// one-pole DC blocker (the pole of 0.995 at 44.1 kHz, kept in seconds) and
// scaled by the output gain.
TEST (SimpleReverb, IsTheDcBlockedFreeverbWetSignalTimesTheOutputGain)
{
    const auto l = noise_burst (24000, 1), r = noise_burst (24000, 2);
    ReverbRun run;
    std::vector<float> out_l, out_r;
    run.run (l, r, out_l, out_r);

    juce::Reverb reference;
    // The rate is set before the parameters because setting it ends any running gain ramp. In the
    // other order the ramp would be lost and the first 10 ms would not match.
    reference.setSampleRate (rate);
    juce::Reverb::Parameters p;
    p.roomSize = 0.5f;
    p.damping = 0.5f;
    p.wetLevel = 0.66f;
    p.dryLevel = 0.0f;
    p.width = 0.5f;
    p.freezeMode = 0.0f;
    reference.setParameters (p);
    std::vector<float> ref_l = l, ref_r = r;
    // At 48 kHz this is 1 - 0.005 * 0.91875, about 0.9954.
    const float pole = (float) (1.0 - 0.005 * 44100.0 / rate);
    float xl = 0, yl = 0, xr = 0, yr = 0;
    for (std::size_t k = 0; k < l.size(); ++k)
    {
        yl = pole * yl + l[k] - xl;
        xl = l[k];
        ref_l[k] = yl;
        yr = pole * yr + r[k] - xr;
        xr = r[k];
        ref_r[k] = yr;
    }
    for (std::size_t start = 0; start < l.size(); start += 32)
        reference.processStereo (ref_l.data() + start, ref_r.data() + start, 32);
    double peak = 0.0;
    for (std::size_t k = 0; k < l.size(); ++k)
    {
        ASSERT_NEAR (out_l[k], 0.7f * ref_l[k], 1e-6) << k;
        ASSERT_NEAR (out_r[k], 0.7f * ref_r[k], 1e-6) << k;
        peak = std::max (peak, (double) std::abs (out_l[k]));
    }
    // Two silent outputs would also pass the comparison above, so require an audible peak.
    EXPECT_GT (peak, 0.01);
}

TEST (SimpleReverb, ConstantInputLeavesNoLastingOutput)
{
    ReverbRun run;
    const int n = (int) rate * 3;
    std::vector<float> dc ((size_t) n, 0.8f), out_l, out_r;
    run.run (dc, dc, out_l, out_r);
    double energy = 0.0;
    // The last half second holds 24000 samples on each of two channels, 48000 values in all, so
    // dividing by the rate gives the mean square over both.
    for (int k = n - (int) rate / 2; k < n; ++k)
        energy += (double) out_l[(size_t) k] * out_l[(size_t) k] + (double) out_r[(size_t) k] * out_r[(size_t) k];
    EXPECT_LT (std::sqrt (energy / rate), 1e-3);
}

TEST (SimpleReverb, WidthZeroGivesTheSameTailOnBothChannels)
{
    const auto l = noise_burst (9600, 3), r = noise_burst (9600, 4);
    struct Case { float width; bool mono; };
    // Full width is the counter-case: it shows that the exact equality at width 0 does not come
    // from the input, whose channels use different seeds.
    for (const auto& c : { Case { 0.0f, true }, Case { 1.0f, false } })
    {
        ReverbRun run (c.width);
        std::vector<float> out_l, out_r;
        run.run (l, r, out_l, out_r);
        // Past the framework's 10 ms gain ramps from its own defaults.
        const std::vector<float> tail_l (out_l.begin() + 960, out_l.end()), tail_r (out_r.begin() + 960, out_r.end());
        EXPECT_EQ (tail_l == tail_r, c.mono) << c.width;
    }
}

} // namespace
} // namespace vlmk
