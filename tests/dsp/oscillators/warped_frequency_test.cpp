/*
 * Checks the oscillator's rotation against the library sine and cosine, its coefficients against
 * their closed formulas, and the frequency clamp inside, at and beyond its limits.
 */
#include "dsp/oscillators/warped_frequency.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vlmk {
namespace {

constexpr double pi = 3.141592653589793;

TEST (WarpedFrequency, RotatesExactlyAndKeepsUnitLength)
{
    WarpedFrequency osc;
    osc.set_sample_rate (48000.0);
    osc.set (1000.0f);
    for (int i = 0; i < 48; ++i)
    {
        const float c = osc.rotate();
        // At 48 steps to a cycle, step i is compared with phase i + 1 because rotate() advances
        // before it returns.
        ASSERT_NEAR (c, std::cos (2 * pi * (i + 1) / 48.0), 1e-6) << i;
        ASSERT_NEAR (osc.s, std::sin (2 * pi * (i + 1) / 48.0), 1e-12) << i;
    }
    EXPECT_NEAR (osc.c, 1.0, 1e-12);
    EXPECT_NEAR (osc.s, 0.0, 1e-12);

    osc.set (440.0f);
    for (int i = 0; i < 10000000; ++i)
        osc.rotate();
    EXPECT_NEAR (std::hypot (osc.c, osc.s), 1.0, 1e-9);
    // The phase after ten million steps.
    const double expected = std::fmod (10000000.0 * 440.0, 48000.0) / 48000.0 * 2 * pi;
    // The run starts at phase zero, where the full cycle above ended, and stops 32000 / 48000, two
    // thirds of a turn, further on. atan2 gives that as minus one third, so remainder drops the
    // whole turn between them.
    EXPECT_NEAR (std::remainder (std::atan2 (osc.s, osc.c) - expected, 2 * pi), 0.0, 1e-5);

    osc.reset();
    EXPECT_EQ (osc.c, 1.0);
    EXPECT_EQ (osc.s, 0.0);
}

TEST (WarpedFrequency, CoefficientsFollowFrequencyAndRate)
{
    WarpedFrequency osc;
    osc.set_sample_rate (44100.0);
    osc.set (5000.0f);
    EXPECT_NEAR (osc.t, std::tan (pi * 5000.0 / 44100.0), 1e-15);
    EXPECT_NEAR (osc.k, std::sin (2 * pi * 5000.0 / 44100.0), 1e-15);
    // Only the rate changes here, so the coefficient has to be derived again from the frequency
    // set before.
    osc.set_sample_rate (96000.0);
    EXPECT_NEAR (osc.k, std::sin (2 * pi * 5000.0 / 96000.0), 1e-15);

    struct Case { float hz, expected; };
    for (const auto& c : { Case { 5.0f, 20.0f }, Case { 30000.0f, 20000.0f }, Case { -100.0f, 20.0f },
                           Case { std::nanf (""), 20.0f }, Case { 440.0f, 440.0f }, Case { 20000.0f, 20000.0f } })
        EXPECT_EQ (clamp_frequency (c.hz, 20.0f, 20000.0f), c.expected) << c.hz;
}

} // namespace
} // namespace vlmk
