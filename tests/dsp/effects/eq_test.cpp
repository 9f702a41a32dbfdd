#include "dsp/effects/eq.h"

#include "allocation_guard.h"
#include "effect_test_signals.h"

#include <gtest/gtest.h>

#include <complex>
#include <cmath>

namespace {

using namespace vlmk;

constexpr double rate = 48000.0;

// Runs a ChannelEQ on raw channel arrays through its buffer interface.
test::StereoProcess channel_eq_process (ChannelEQ& eq)
{
    auto buffer = std::make_shared<StereoBuffer> (32);
    return [&eq, buffer] (float* left, float* right, int n)
    {
        std::copy (left, left + n, buffer->left.data);
        std::copy (right, right + n, buffer->right.data);
        eq.process (*buffer, *buffer, n);
        std::copy (buffer->left.data, buffer->left.data + n, left);
        std::copy (buffer->right.data, buffer->right.data + n, right);
    };
}

// Steady output / input for a constant (hz 0) or an alternating (Nyquist) input.
double dc_or_nyquist_gain (const test::StereoProcess& process, bool nyquist)
{
    float left[32], right[32];
    for (int b = 0; b < 3000; ++b)
    {
        for (int i = 0; i < 32; ++i)
            left[i] = right[i] = nyquist && (i % 2) ? -0.01f : 0.01f;
        process (left, right, 32);
    }
    return std::abs (left[31]) / 0.01;
}

// Shelves are at half their gain (in dB) at the corner, peaks at full gain at
// the centre, the Butterworth high-pass 3 dB down at its corner.
TEST (ChannelEQ, BandGainsAtTheirCentreFrequencies)
{
    enum Band { hp, ls, p1, p2, hs };
    struct Case { Band band; float hz; float db; double at_hz; double expected_db; };
    const Case cases[] = {
        { p1, 500.0f, 12.0f, 500.0, 12.0 },
        { p1, 500.0f, -12.0f, 500.0, -12.0 },
        { p2, 3000.0f, 6.0f, 3000.0, 6.0 },
        { ls, 200.0f, -24.0f, 200.0, -12.0 },
        { ls, 200.0f, 24.0f, 200.0, 12.0 },
        { hs, 2000.0f, 12.0f, 2000.0, 6.0 },
        { hs, 2000.0f, -12.0f, 2000.0, -6.0 },
        { hp, 120.0f, 0.0f, 120.0, -10.0 * std::log10 (2.0) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.band << " " << c.hz << " " << c.db);
        ChannelEQ eq;
        eq.prepare (rate);
        switch (c.band)
        {
            case hp: eq.high_pass_on = 1.0f; eq.high_pass_hz = c.hz; break;
            case ls: eq.low_shelf_on = 1.0f; eq.low_shelf_hz = c.hz; eq.low_shelf_db = c.db; break;
            case p1: eq.peak1_on = 1.0f; eq.peak1_hz = c.hz; eq.peak1_db = c.db; break;
            case p2: eq.peak2_on = 1.0f; eq.peak2_hz = c.hz; eq.peak2_db = c.db; break;
            case hs: eq.high_shelf_on = 1.0f; eq.high_shelf_hz = c.hz; eq.high_shelf_db = c.db; break;
        }
        EXPECT_NEAR (test::to_db (test::sine_gain (channel_eq_process (eq), rate, c.at_hz)), c.expected_db, 0.02);
    }
}

// The shelves reach their full gain at 0 Hz and at the Nyquist frequency; at
// or below -100 dB the gain factor is 0 and the design's floor keeps it finite.
TEST (ChannelEQ, ShelvesReachTheirFullGainAndMinus100DbIsSilence)
{
    struct Case { bool high; float db; double expected_db; };
    for (const auto c : { Case { false, -24.0f, -24.0 }, Case { false, 24.0f, 24.0 }, Case { true, 12.0f, 12.0 },
                          Case { true, -12.0f, -12.0 }, Case { false, -60.0f, -60.0 } })
    {
        ChannelEQ eq;
        eq.prepare (rate);
        (c.high ? eq.high_shelf_on : eq.low_shelf_on) = 1.0f;
        (c.high ? eq.high_shelf_db : eq.low_shelf_db) = c.db;
        eq.low_shelf_hz = 200.0f;
        eq.high_shelf_hz = 2000.0f;
        EXPECT_NEAR (test::to_db (dc_or_nyquist_gain (channel_eq_process (eq), c.high)), c.expected_db, 0.05)
            << c.high << " " << c.db;
    }
    for (const float db : { -100.0f, -300.0f })
    {
        ChannelEQ eq;
        eq.prepare (rate);
        eq.low_shelf_on = 1.0f;
        eq.low_shelf_db = db;
        const double g = dc_or_nyquist_gain (channel_eq_process (eq), false);
        EXPECT_TRUE (std::isfinite (g));
        EXPECT_LT (g, 1e-6) << db;
    }
}

// A gain change glides over 10 ms (the engine's ramps): halfway through the
// first sub-block of the change the gain is far from its target.
TEST (ChannelEQ, GainChangesGlideOverTenMilliseconds)
{
    ChannelEQ eq;
    eq.prepare (rate);
    eq.low_shelf_on = 1.0f;
    eq.low_shelf_hz = 200.0f;
    auto process = channel_eq_process (eq);
    dc_or_nyquist_gain (process, false);
    eq.low_shelf_db = -24.0f;
    const int steps = ramp_steps (0.01f, rate);
    float left[32], right[32];
    std::vector<float> out;
    for (int done = 0; done < steps + 3 * 32; done += 32)
    {
        std::fill (left, left + 32, 0.01f);
        std::fill (right, right + 32, 0.01f);
        process (left, right, 32);
        out.push_back (left[0] / 0.01f);
    }
    // Monotonic descent that has not arrived after 5 ms.
    EXPECT_GT (out[(size_t) (steps / 2 / 32)], 0.3f);
    for (size_t i = 1; i < out.size(); ++i)
        EXPECT_LE (out[i], out[i - 1] + 1e-6f) << i;
    EXPECT_LT (out.back(), 0.1f);
}

// The textbook peaking design evaluated in double at f: an independent
// reference for the two sections of un-mud in series.
double peak_response_db (double f0, double q, double gain, double f)
{
    const double a = std::sqrt (gain), w0 = 2 * M_PI * f0 / rate, alpha = std::sin (w0) / (2 * q);
    const double b0 = 1 + alpha * a, b1 = -2 * std::cos (w0), b2 = 1 - alpha * a;
    const double a0 = 1 + alpha / a, a1 = b1, a2 = 1 - alpha / a;
    const std::complex<double> z1 = std::polar (1.0, -2 * M_PI * f / rate), z2 = z1 * z1;
    return test::to_db (std::abs ((b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2)));
}

struct MagicRig
{
    explicit MagicRig (std::array<float, MagicEqState::num_stages> a) : amounts (a)
    {
        left.prepare (rate);
        right.prepare (rate);
        left.reset();
        right.reset();
    }
    test::StereoProcess process()
    {
        return [this] (float* l, float* r, int n)
        {
            left.set_params (amounts);
            right.set_params (amounts);
            left.process (l, n);
            right.process (r, n);
        };
    }
    std::array<float, MagicEqState::num_stages> amounts;
    MagicEqState left, right;
};

TEST (MagicEqState, EachCurveAtFullAmount)
{
    using S = MagicEqState;
    const double six = 20.0 * 0.3;
    struct Case { S::Stage stage; double hz; double expected_db; };
    const Case cases[] = {
        { S::presence, 4000.0, six },
        { S::warmth, 150.0, six },
        { S::air, 12000.0, 20.0 * 0.4 / 2.0 },                 // a shelf: half its gain at the corner
        { S::unrumble, 40.0, -20.0 * std::log10 (2.0) },       // two Butterworth sections, -3 dB each
        { S::unmud, 250.0, peak_response_db (250.0, 1.65, std::pow (10.0, -0.3), 250.0)
                               + peak_response_db (80.0, 0.89, std::pow (10.0, 0.2), 250.0) },
        { S::unmud, 80.0, peak_response_db (250.0, 1.65, std::pow (10.0, -0.3), 80.0)
                              + peak_response_db (80.0, 0.89, std::pow (10.0, 0.2), 80.0) },
        { S::unmud, 1000.0, peak_response_db (250.0, 1.65, std::pow (10.0, -0.3), 1000.0)
                                + peak_response_db (80.0, 0.89, std::pow (10.0, 0.2), 1000.0) },
    };
    for (const auto& c : cases)
    {
        std::array<float, S::num_stages> amounts {};
        amounts[(size_t) c.stage] = 1.0f;
        MagicRig rig (amounts);
        const double settle = c.hz < 100.0 ? 2.0 : 0.5;
        EXPECT_NEAR (test::to_db (test::sine_gain (rig.process(), rate, c.hz, 0.1, settle)), c.expected_db, 0.03)
            << c.stage << " " << c.hz;
    }

    // The air shelf reaches its +8 dB at the Nyquist frequency.
    MagicRig air ({ 0.0f, 0.0f, 0.0f, 0.0f, 1.0f });
    EXPECT_NEAR (test::to_db (dc_or_nyquist_gain (air.process(), true)), 8.0, 0.05);
}

TEST (MagicEqState, ZeroAmountsPassTheInputUnchanged)
{
    MagicRig rig ({ 0.0f, 0.0f, 0.0f, 0.0f, 0.0f });
    auto process = rig.process();
    juce::Random random (2);
    test::AllocationGuard guard;
    for (int b = 0; b < 100; ++b)
    {
        float left[32], right[32], in[32];
        for (int i = 0; i < 32; ++i)
            in[i] = left[i] = right[i] = random.nextFloat() * 2.0f - 1.0f;
        process (left, right, 32);
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ (left[i], in[i]);
    }
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0u);
}

// A half amount is the linear blend of dry and wet: at the presence centre
// |0.5 + 0.5 * 10^0.3| (the peak has zero phase at its centre).
TEST (MagicEqState, AmountBlendsDryAndWet)
{
    MagicRig rig ({ 0.0f, 0.0f, 0.0f, 0.5f, 0.0f });
    EXPECT_NEAR (test::sine_gain (rig.process(), rate, 4000.0), 0.5 + 0.5 * std::pow (10.0, 0.3), 0.003);
}

// The fixed curves follow a new sample rate although no amount moved, and
// designs above the Nyquist frequency of a low rate stay stable.
TEST (MagicEqState, CurvesFollowTheSampleRate)
{
    MagicRig rig ({ 0.0f, 0.0f, 0.0f, 1.0f, 0.0f });
    ASSERT_NEAR (test::to_db (test::sine_gain (rig.process(), rate, 4000.0)), 6.0, 0.03);
    struct Case { double rate; double hz; };
    for (const auto c : { Case { 96000.0, 4000.0 }, Case { 44100.0, 4000.0 } })
    {
        rig.left.prepare (c.rate);
        rig.right.prepare (c.rate);
        EXPECT_NEAR (test::to_db (test::sine_gain (rig.process(), c.rate, c.hz)), 6.0, 0.03) << c.rate;
    }

    MagicRig low_rate ({ 0.0f, 0.0f, 0.0f, 0.0f, 1.0f });
    low_rate.left.prepare (22050.0);
    low_rate.right.prepare (22050.0);
    const double g = test::sine_gain (low_rate.process(), 22050.0, 5000.0);
    EXPECT_TRUE (std::isfinite (g));
    EXPECT_LT (g, 4.0);
}

// The stereo pass (what the block runs) equals the two channels alone, also
// while the amounts glide.
TEST (MagicEqState, StereoPassEqualsTheChannelsAlone)
{
    MagicEqState a_left, a_right, b_left, b_right;
    for (auto* s : { &a_left, &a_right, &b_left, &b_right })
    {
        s->prepare (rate);
        s->reset();
    }
    juce::Random random (4);
    std::array<float, MagicEqState::num_stages> amounts {};
    for (int b = 0; b < 300; ++b)
    {
        if (b % 50 == 0)   // new amounts, then 20 ms glides
            for (auto& a : amounts)
                a = random.nextFloat();
        float l[32], r[32], l2[32], r2[32];
        for (int i = 0; i < 32; ++i)
        {
            l[i] = l2[i] = random.nextFloat() - 0.5f;
            r[i] = r2[i] = random.nextFloat() - 0.5f;
        }
        for (auto* s : { &a_left, &a_right, &b_left, &b_right })
            s->set_params (amounts);
        MagicEqState::process_stereo (a_left, a_right, l, r, 32);
        b_left.process (l2, 32);
        b_right.process (r2, 32);
        for (int i = 0; i < 32; ++i)
        {
            ASSERT_EQ (l[i], l2[i]);
            ASSERT_EQ (r[i], r2[i]);
        }
    }
}

} // namespace
