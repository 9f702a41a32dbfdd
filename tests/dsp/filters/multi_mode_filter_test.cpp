/*
 * Checks MultiModeFilter against a closed-form model of its linear behaviour, then against limits
 * that must hold when it is driven hard. ideal_gain computes the expected gain, and measured_gain
 * sends a quiet sine through the real filter in place, in blocks of 32, so the two can be compared
 * in decibels. The later tests cover parameter targets, bounded output, clearing on a mode change,
 * and paired against single processing. Each filter gets its sample rate before any other setting.
 */
#include "dsp/filters/multi_mode_filter.h"
#include "../oscillators/osc_test_signals.h"

#include <gtest/gtest.h>

#include <complex>

namespace vlmk {
namespace {

using test::pi;
constexpr double rate = 48000.0;

// The linearised filter in closed form: stage H = (A + B z^-1) / (1 - p z^-1)
// with A = 10/13 (1 - p), B = 3/13 (1 - p); loop u = x (1 + 4 q c) - 4 q z^-1 H^4 u;
// output 1.2 sum a_k H^k u.
double ideal_gain (const float* taps, double c, double cutoff, double r, double f)
{
    const double p = std::exp (-2.0 * pi * cutoff / rate);
    // Resonance 0 does not open the loop: r 0 gives q 0.1 and a loop gain 4q of 0.4, r 0.6 gives q
    // 0.64 and 2.56.
    const double q = 0.9 * r + 0.1;
    const auto z1 = std::polar (1.0, -2.0 * pi * f / rate);
    // At 0 Hz z1 is 1 and the weights 10/13 and 3/13 add up to 1, so each stage passes DC at unity
    // gain.
    const auto h = ((1.0 - p) * (10.0 / 13.0) + (1.0 - p) * (3.0 / 13.0) * z1) / (1.0 - p * z1);
    const auto u = (1.0 + 4.0 * q * c) / (1.0 + 4.0 * q * z1 * std::pow (h, 4));
    // hk starts as H^0, so taps[0] weights the loop input u itself and taps[4] the output of the
    // fourth stage.
    std::complex<double> mix = 0.0, hk = 1.0;
    for (int k = 0; k < 5; ++k, hk *= h)
        mix += (double) taps[k] * hk;
    return std::abs (1.2 * mix * u);
}

double measured_gain (MultiModeFilter& filter, double cutoff, double r, double f)
{
    // Clearing the state here lets one filter be measured several times without the tail of the
    // previous sine.
    filter.set_and_clear ((float) cutoff, (float) r);
    const double amplitude = 0.01;
    auto x = test::sine (f, rate, 24000, amplitude);
    for (size_t s = 0; s < x.size(); s += 32)
        filter.process (x.data() + s, x.data() + s, 32);
    return test::amplitude_at (x, f, rate, 12000) / amplitude;
}

TEST (MultiModeFilter, EveryModeMatchesItsClosedFormResponse)
{
    // With drive 1 the curves are the identity for small signals, so the
    // filter is the linear loop above; every tap set is checked at and
    // around the cutoff, with and without resonance.
    for (int mode = 0; mode < 8; ++mode)
    {
        MultiModeFilter filter;
        filter.set_sample_rate ((float) rate);
        filter.set_drive (1.0f);
        filter.set_mode (mode);
        for (const double r : { 0.0, 0.6 })
        {
            for (const double f : { 250.0, 1000.0, 4000.0 })
            {
                const double expected = ideal_gain (MultiModeFilter::mode_taps[mode],
                                                    MultiModeFilter::mode_compensation[mode], 1000.0, r, f);
                const double measured = measured_gain (filter, 1000.0, r, f);
                // The 1e-9 keeps the logarithm finite: a gain of zero reads as -180 dB on both
                // sides.
                EXPECT_NEAR (20.0 * std::log10 (measured + 1e-9), 20.0 * std::log10 (expected + 1e-9), 0.1)
                    << "mode " << mode << " r " << r << " f " << f;
            }
        }
    }
}

TEST (MultiModeFilter, OrdersSetTheSlopesOfLowAndHighPass)
{
    struct Case { int mode; double f_far, f_near; double slope_db; };
    const Case cases[] = {
        { MultiModeFilter::lp12, 8000.0, 4000.0, -12.0 },
        { MultiModeFilter::lp24, 8000.0, 4000.0, -24.0 },
        { MultiModeFilter::hp12, 62.5, 125.0, -12.0 },
        { MultiModeFilter::hp24, 62.5, 125.0, -24.0 },
    };
    for (const auto& c : cases)
    {
        MultiModeFilter filter;
        filter.set_sample_rate ((float) rate);
        filter.set_drive (1.0f);
        filter.set_mode (c.mode);
        // The two frequencies are an octave apart, so the level difference is directly the slope
        // in dB per octave. f_far lies further from the 1000 Hz cutoff, which makes the slope
        // negative for low and high pass alike.
        const double slope = 20.0 * std::log10 (measured_gain (filter, 1000.0, 0.0, c.f_far)
                                                / measured_gain (filter, 1000.0, 0.0, c.f_near));
        EXPECT_NEAR (slope, c.slope_db, 2.5) << c.mode;
    }
}

TEST (MultiModeFilter, ResonanceTargetsAndIgnoredCutoffs)
{
    MultiModeFilter filter;
    filter.set_sample_rate ((float) rate);
    struct Case { float r; float target; };
    // The target follows 0.9 r + 0.1, so 0.96 gives 0.864 + 0.1 = 0.964.
    for (const auto& c : { Case { 0.0f, 0.1f }, Case { 0.96f, 0.964f } })
    {
        filter.set_resonance (c.r);
        EXPECT_NEAR (filter.get_resonance_target(), c.target, 1e-6f);
    }
    filter.set_cutoff (2000.0f);
    const float before = filter.get_coefficient_target();
    // A rejected cutoff must leave both values as they were. A stored NaN would fail too, since
    // NaN equals nothing.
    for (const float bad : { 0.0f, -5.0f, std::nanf ("") })
    {
        filter.set_cutoff (bad);
        EXPECT_EQ (filter.get_coefficient_target(), before);
        EXPECT_EQ (filter.get_cutoff(), 2000.0f);
    }
    EXPECT_NEAR (before, std::exp (-2.0 * pi * 2000.0 / rate), 1e-6);
}

TEST (MultiModeFilter, FullResonanceAndFullScaleStayBoundedAndModeChangeClears)
{
    MultiModeFilter filter;
    filter.set_sample_rate ((float) rate);
    filter.set_drive (1.0f);
    for (int mode = 0; mode < 8; ++mode)
    {
        filter.set_mode (mode);
        filter.set_and_clear (20500.0f, 0.96f);
        auto x = test::sine (3000.0, rate, 9600, 1.0);
        for (size_t s = 0; s < x.size(); s += 32)
            filter.process (x.data() + s, x.data() + s, 32);
        for (float v : x)
            ASSERT_TRUE (std::isfinite (v) && std::abs (v) < 40.0f) << mode;
        // A mode change leaves no ring-out: silence in, silence out.
        filter.set_mode ((mode + 1) % 8);
        // The comparison below is with exact zero, so even a tiny remainder of the loud sine in
        // the filter state fails.
        std::vector<float> quiet (64, 0.0f);
        filter.process (quiet.data(), quiet.data(), 32);
        filter.process (quiet.data() + 32, quiet.data() + 32, 32);
        for (float v : quiet)
            ASSERT_EQ (v, 0.0f) << mode;
    }
}

TEST (MultiModeFilter, PairProcessingEqualsOneChannelAtATime)
{
    MultiModeFilter f[4];
    for (auto& x : f)
    {
        x.set_sample_rate ((float) rate);
        x.set_ramp_time (0.01f);
        x.set_drive (1.0f);
        x.set_mode (MultiModeFilter::bp24);
    }
    // The channels differ in frequency and level, so swapped or leaking channels in process_pair
    // would show.
    auto left = test::sine (300.0, rate, 3200, 0.9), right = test::sine (170.0, rate, 3200, 0.7);
    auto pl = left, pr = right;
    for (size_t s = 0; s < left.size(); s += 32)
    {
        // All four filters get the same moving targets before each block; the comparison at the
        // end is exact, with no tolerance.
        for (auto& x : f)
        {
            x.set_cutoff (100.0f + (float) s);
            x.set_resonance ((float) (s % 960) / 1000.0f);
        }
        f[0].process (left.data() + s, left.data() + s, 32);
        f[1].process (right.data() + s, right.data() + s, 32);
        MultiModeFilter::process_pair (f[2], f[3], pl.data() + s, pr.data() + s, 32);
    }
    EXPECT_EQ (left, pl);
    EXPECT_EQ (right, pr);
}

} // namespace
} // namespace vlmk
