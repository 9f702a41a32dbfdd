#include "osc_test_signals.h"

#include "dsp/oscillators/amplitude_modulator.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

using namespace test;
constexpr double rate = 48000.0;

// One second of a 1 kHz sine of amplitude 0.5 through the engine.
std::vector<float> render (float depth, float ratio, float fine, float base, float added)
{
    auto left = sine (1000.0, rate, 48000, 0.5);
    auto right = left;
    AmplitudeModulator am;
    am.prepare (rate);
    run_stereo (left, right, [&] (float* l, float* r, int n) { am.process (l, r, n); },
                [&] { am.set (depth, ratio, fine, base, added); });
    return left;
}

TEST (AmplitudeModulator, SidebandsFollowDepthRatioAndFlux)
{
    // Level of a component after the 5/12 two-tap stage at four times the rate.
    const double through = 0.5 * 2.0 * std::cos (pi * 1000.0 / (4 * rate)) * 5.0 / 12.0;
    const double sine_peak = 0.9975;   // the parabolic sine's fundamental, within 0.3 %
    struct Case { float depth, ratio, fine, base, added; std::vector<std::pair<double, double>> lines; };
    const Case cases[] = {
        // Depth 0: the input inverted at 5/6 of its level.
        { 0.0f, 0.0f, 0.0f, 440.0f, 0.0f, { { 1000.0, through }, { 560.0, 0.0 }, { 1440.0, 0.0 } } },
        // Depth 1: ring modulation by a sine at the note.
        { 1.0f, 0.0f, 0.0f, 440.0f, 0.0f,
          { { 1000.0, 0.0 }, { 560.0, 0.5 * sine_peak * through }, { 1440.0, 0.5 * sine_peak * through } } },
        // Depth 0.5: m = 0.5 s - 0.5.
        { 0.5f, 0.0f, 0.0f, 440.0f, 0.0f,
          { { 1000.0, 0.5 * through }, { 560.0, 0.25 * sine_peak * through }, { 1440.0, 0.25 * sine_peak * through } } },
        // Ratio 0.5: the note and its octave in equal parts.
        { 1.0f, 0.5f, 0.0f, 440.0f, 0.0f,
          { { 560.0, 0.25 * sine_peak * through }, { 1440.0, 0.25 * sine_peak * through },
            { 120.0, 0.25 * sine_peak * through }, { 1880.0, 0.25 * sine_peak * through } } },
        // Inharm one octave up; Flux -1 takes 100 Hz off.
        { 1.0f, 0.0f, 1.0f, 220.0f, 0.0f, { { 560.0, 0.5 * sine_peak * through }, { 1000.0, 0.0 } } },
        { 1.0f, 0.0f, 0.0f, 440.0f, -100.0f,
          { { 660.0, 0.5 * sine_peak * through }, { 1340.0, 0.5 * sine_peak * through }, { 560.0, 0.0 } } },
        // A modulator below zero turns backwards: the same lines.
        { 1.0f, 0.0f, 0.0f, 40.0f, -100.0f, { { 940.0, 0.5 * sine_peak * through }, { 1060.0, 0.5 * sine_peak * through } } },
    };
    for (const auto& c : cases)
    {
        const auto out = render (c.depth, c.ratio, c.fine, c.base, c.added);
        for (const auto& [f, level] : c.lines)
            EXPECT_NEAR (amplitude_at (out, f, rate, 9600), level, 0.01 * through)
                << c.depth << " " << c.ratio << " " << c.base << " at " << f;
    }
}

TEST (AmplitudeModulator, RunsAtFourTimesTheRateWithTheHighpassCornerAt2Point5Hz)
{
    AmplitudeModulator am;
    am.prepare (rate);
    EXPECT_EQ (am.get_oversampled_rate(), 4 * rate);
    EXPECT_EQ (am.get_phasor().get_sample_rate(), 4 * rate);
    EXPECT_EQ (am.get_phasor().get_pitch_ramp().get_steps_to_target(), 3839);

    // Designed for 10 Hz at 4R and run at R: the corner lies near 2.5 Hz at
    // the base rate.
    auto hp = am.get_highpass();
    EXPECT_EQ (hp.cutoff, 10.0f);
    EXPECT_EQ (hp.sample_rate, 4 * rate);
    EXPECT_NEAR (biquad_response (hp, 2.5, rate), std::sqrt (0.5), 0.04);
    EXPECT_GT (biquad_response (hp, 10.0, rate), 0.95);
    for (const double f : { 2.5, 10.0 })
    {
        auto x = sine (f, rate, 48000 * 8);
        for (size_t start = 0; start < x.size(); start += 32)
            hp.process (x.data() + start, 32);
        EXPECT_NEAR (amplitude_at (x, f, rate, 48000 * 4), biquad_response (hp, f, rate), 3e-3) << f;
    }
}

TEST (AmplitudeModulator, ResetClearsThePhasesAndTheFilters)
{
    AmplitudeModulator a, b;
    a.prepare (rate);
    b.prepare (rate);
    auto left = sine (300.0, rate, 960, 0.7);
    auto right = left;
    run_stereo (left, right, [&] (float* l, float* r, int n) { a.process (l, r, n); },
                [&] { a.set (0.7f, 0.3f, 0.0f, 440.0f, 0.0f); });
    a.reset();

    auto la = sine (300.0, rate, 960, 0.7), ra = la, lb = la, rb = la;
    run_stereo (la, ra, [&] (float* l, float* r, int n) { a.process (l, r, n); },
                [&] { a.set (1.0f, 1.0f, 0.0f, 440.0f, 0.0f); });
    run_stereo (lb, rb, [&] (float* l, float* r, int n) { b.process (l, r, n); },
                [&] { b.set (1.0f, 1.0f, 0.0f, 440.0f, 0.0f); });
    // Only the two-tap memory (one sample at 4R) carries over.
    double worst = 0.0;
    for (size_t k = 32; k < la.size(); ++k)
        worst = std::fmax (worst, std::abs (la[k] - lb[k]));
    EXPECT_LT (worst, 1e-3);
}

} // namespace
} // namespace vlmk
