#include "dsp/effects/phaser.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace vlmk {
namespace {

constexpr double pi = 3.14159265358979323846;

struct PhaserRun
{
    PhaserRun (double r, float depth, float centre, float feedback, float rate_hz = 0.5f) : sample_rate (r)
    {
        phaser.depth = depth;
        phaser.centre_hz = centre;
        phaser.feedback = feedback;
        phaser.rate = rate_hz;
        phaser.prepare (r);
    }
    // Wet output for the input, in sub-blocks of `sub`.
    std::vector<float> run (const std::vector<float>& in, int sub = 32)
    {
        std::vector<float> out;
        for (std::size_t start = 0; start < in.size(); start += (std::size_t) sub)
        {
            const int n = (int) std::min<std::size_t> ((std::size_t) sub, in.size() - start);
            std::copy_n (in.begin() + (long) start, n, input.left.data);
            std::copy_n (in.begin() + (long) start, n, input.right.data);
            phaser.process (input, output, n);
            out.insert (out.end(), output.left.data, output.left.data + n);
        }
        return out;
    }
    double sample_rate;
    Phaser phaser;
    StereoBuffer input { 32 }, output { 32 };
};

std::vector<float> sine (double hz, double r, int n)
{
    std::vector<float> x ((size_t) n);
    for (int k = 0; k < n; ++k)
        x[(size_t) k] = (float) std::sin (2.0 * pi * hz * k / r);
    return x;
}

// With depth 0 the chain is six equal allpasses at the centre frequency,
// each shifting the phase by -2 atan (tan (pi f / rate) / tan (pi fc / rate)).
// Dry plus wet cancels where the six add up to an odd multiple of -180
// degrees (-30, -90 and -150 per stage) and doubles at multiples of -360.
TEST (Phaser, StaticChainPutsItsNotchesWhereTheAllpassPhaseIsOddMultiplesOfPi)
{
    const double r = 48000.0;
    for (double centre : { 500.0, 1200.0 })
    {
        const double g = std::tan (pi * centre / r);
        auto frequency_for_stage_phase = [&] (double degrees) {
            return r / pi * std::atan (g * std::tan (degrees * pi / 360.0));
        };
        struct Case { double stage_degrees; double gain; };
        for (const auto& c : { Case { 30.0, 0.0 }, Case { 90.0, 0.0 }, Case { 150.0, 0.0 }, Case { 60.0, 1.0 }, Case { 120.0, 1.0 } })
        {
            const double hz = frequency_for_stage_phase (c.stage_degrees);
            PhaserRun run (r, 0.0f, (float) centre, 0.0f);
            const int n = 48000;
            const auto in = sine (hz, r, n);
            const auto wet = run.run (in);
            double energy = 0.0, in_energy = 0.0;
            for (int k = n / 2; k < n; ++k)
            {
                const double mixed = 0.5 * (in[(size_t) k] + wet[(size_t) k]);
                energy += mixed * mixed;
                in_energy += (double) in[(size_t) k] * in[(size_t) k];
            }
            EXPECT_NEAR (std::sqrt (energy / in_energy), c.gain, 0.01) << centre << " Hz centre, " << hz << " Hz";
        }
    }
}

// At DC every allpass passes the input unchanged, so the feedback loop
// settles at 1 / (1 + feedback): negative feedback adds the previous output.
TEST (Phaser, FeedbackIsSubtractedFromTheInput)
{
    struct Case { float feedback; };
    for (const auto& c : { Case { 0.0f }, Case { 0.5f }, Case { -0.5f }, Case { 0.9f }, Case { -0.9f } })
    {
        PhaserRun run (48000.0, 0.3f, 800.0f, c.feedback, 2.0f);
        const auto out = run.run (std::vector<float> (96000, 0.25f));
        EXPECT_NEAR (out.back(), 0.25 / (1.0 + c.feedback), 1e-3) << c.feedback;
    }
}

TEST (Phaser, SweepStaysBetweenTwentyHertzAndTheTopOfTheRange)
{
    struct Case { double rate; float centre; float depth; double low, high; };
    const Case cases[] = {
        { 44100.0, 20000.0f, 1.0f, std::pow (10.0, 0.5 * (std::log10 (20.0) + std::log10 (20000.0))), 20000.0 },
        { 48000.0, 20.0f, 0.4f, 20.0, std::pow (10.0, std::log10 (20.0) + 0.2 * (std::log10 (20000.0) - std::log10 (20.0))) },
        { 32000.0, 15680.0f, 0.0f, 15680.0, 15680.0 },
    };
    for (const auto& c : cases)
    {
        PhaserRun run (c.rate, c.depth, c.centre, 0.0f, 5.0f);
        double lo = 1e9, hi = 0.0;
        StereoBuffer buffer { 32 };
        for (int b = 0; b < (int) (c.rate / 32); ++b)
        {
            run.phaser.process (buffer, buffer, 32);
            if (b > (int) (c.rate * 0.1 / 32))
            {
                lo = std::min (lo, (double) run.phaser.get_kernel().get_cutoff());
                hi = std::max (hi, (double) run.phaser.get_kernel().get_cutoff());
            }
        }
        EXPECT_NEAR (lo, c.low, c.low * 2e-3) << c.rate;
        EXPECT_NEAR (hi, c.high, c.high * 2e-3) << c.rate;
    }
}

// The LFO grid of four samples runs on across calls of any length.
TEST (Phaser, SubBlocksOfAnyLengthGiveTheSameOutput)
{
    juce::Random random (11);
    std::vector<float> in (4000);
    for (auto& x : in)
        x = random.nextFloat() - 0.5f;
    PhaserRun whole (48000.0, 0.8f, 700.0f, 0.6f, 3.0f);
    const auto reference = whole.run (in, 32);
    for (int sub : { 1, 5, 7, 13, 31 })
    {
        PhaserRun run (48000.0, 0.8f, 700.0f, 0.6f, 3.0f);
        EXPECT_EQ (run.run (in, sub), reference) << sub;
    }
}

// After a reset the stages and the feedback are empty (silence in gives
// exact silence out) and the LFO starts again at the centre frequency.
TEST (Phaser, ResetClearsTheChainAndRestartsTheLfo)
{
    juce::Random random (12);
    std::vector<float> in (2000);
    for (auto& x : in)
        x = random.nextFloat() - 0.5f;
    PhaserRun run (48000.0, 0.8f, 700.0f, 0.6f, 3.0f);
    run.run (in);
    EXPECT_GT (std::abs (run.phaser.get_kernel().get_cutoff() - 700.0f), 1.0f);
    run.phaser.reset();
    const auto out = run.run (std::vector<float> (1, 0.0f));
    EXPECT_NEAR (run.phaser.get_kernel().get_cutoff(), 700.0f, 0.05f);
    EXPECT_EQ (out[0], 0.0f);
    for (float x : run.run (std::vector<float> (500, 0.0f)))
        ASSERT_EQ (x, 0.0f);
}

} // namespace
} // namespace vlmk
