/*
 * Checks that the DC blockers of four audio engines keep the same 50 Hz gain when the sample rate
 * changes. Each engine is prepared at a rate and hands out a copy of its blocker, which is
 * measured alone with a sine, and the gain at 44.1 kHz is the reference for the higher rates.
 */
#include "dsp/effects/clouds_reverb.h"
#include "dsp/effects/shimmer.h"
#include "dsp/effects/simple_reverb.h"
#include "samples/grain_psola_player.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <vector>

namespace vlmk {
namespace {

// Steady-state gain of a 50 Hz tone through a fresh copy of the blocker.
double gain_at_50_hz (DcBlocker blocker, double rate)
{
    blocker.reset();
    const int settle = (int) (0.25 * rate);
    const int measure = (int) (0.2 * rate); // ten whole periods
    std::vector<float> x ((std::size_t) (settle + measure));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 50.0 * (double) i / rate);
    // process() works in place, so x is kept for the input level.
    std::vector<float> y = x;
    blocker.process (y.data(), (int) y.size());
    double in = 0.0, out = 0.0;
    for (std::size_t i = (std::size_t) settle; i < x.size(); ++i)
    {
        in += (double) x[i] * x[i];
        out += (double) y[i] * y[i];
    }
    return std::sqrt (out / in);
}

TEST (EffectDcBlockers, FiftyHertzGainHoldsAtEveryRate)
{
    // The blocker is returned by value because each engine is a local that ends with its lambda.
    struct Case { const char* engine; std::function<DcBlocker (double)> blocker_at; };
    const std::vector<Case> cases {
        { "shimmer", [] (double rate) { Shimmer2 e; e.prepare (rate); return e.get_dc_blocker(); } },
        { "simple reverb", [] (double rate) { SimpleReverb e; e.prepare (rate); return e.get_dc_blocker(); } },
        { "clouds stage", [] (double rate) {
              CloudsReverb e (77);
              e.prepare (rate);
              return e.get_controller().left().stage (0).get_dc_blocker(); } },
        { "grain player", [] (double rate) { Grain4PsolaPlayer p; p.set_sample_rate (rate); return p.get_dc_blocker(); } },
    };
    for (const auto& c : cases)
    {
        const double reference = gain_at_50_hz (c.blocker_at (44100.0), 44100.0);
        EXPECT_NEAR (reference, 0.82, 0.02) << c.engine;
        // A one-pole blocker with a coefficient fixed for 44.1 kHz would fail here: its corner
        // would rise from about 35 to 76 Hz at 96 kHz, and the gain would fall to about 0.55.
        for (double rate : { 96000.0, 192000.0 })
            EXPECT_NEAR (gain_at_50_hz (c.blocker_at (rate), rate), reference, 0.005) << c.engine << " at " << rate;
    }
}

} // namespace
} // namespace vlmk
