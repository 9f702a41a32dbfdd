#include "dsp/filters/comb_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vlmk {
namespace {

constexpr double rate = 48000.0;

std::vector<float> impulse_response (CombFilter& comb, int samples)
{
    std::vector<float> x ((size_t) samples, 0.0f);
    x[0] = 1.0f;
    for (size_t s = 0; s < x.size(); s += 32)
        comb.process (x.data() + s, x.data() + s, (int) std::min<size_t> (32, x.size() - s));
    return x;
}

// The loop's DC blocker (r = 0.995 at 44.1 kHz, the same corner at 48 kHz)
// and its response to a unit impulse, at lag k.
const double dc_r = 1.0 - 0.005 * 44100.0 / rate;
double dc_blocker_impulse (int k) { return k == 0 ? 1.0 : -(1.0 - dc_r) * std::pow (dc_r, k - 1); }

TEST (CombFilter, ClassicEchoesAtThePeriodWithTheFifthRootFeedback)
{
    // Tuned to 480 Hz at 48 kHz without allpass and low-pass: delay 99
    // samples, loop 100 (read before write adds one, which the delay leaves
    // out). Echo m sits at m * 100 with height comp * h^(m - 1),
    // h = sign (b) |b|^0.2, comp = 1 - 0.75 b^2 (each pass through the DC
    // blocker adds its small tail, hence the tolerance).
    for (const float fb : { 0.0f, 0.5f, -0.5f, 0.9f })
    {
        CombFilter comb;
        comb.set_sample_rate (rate);
        comb.clear();
        comb.forget_frequency();
        comb.set_frequency (480.0f);
        comb.set_feedback (fb, true);
        const auto y = impulse_response (comb, 1024);
        const double h = std::copysign (std::pow (std::abs ((double) fb), 0.2), (double) fb);
        const double comp = 1.0 - 0.75 * fb * fb;
        for (int m = 1; m <= 4; ++m)
        {
            const double expected = m == 1 ? comp : comp * std::pow (h, m - 1);
            EXPECT_NEAR (y[(size_t) (100 * m)], expected, 0.02 * m) << "fb " << fb << " echo " << m;
        }
        for (int k = 0; k < 100; ++k)
            ASSERT_EQ (y[(size_t) k], 0.0f) << k;
        // Between the first two echoes only the DC blocker's tail.
        EXPECT_NEAR (y[150], comp * dc_blocker_impulse (50), 1e-4) << fb;
    }
}

TEST (CombFilter, FractionalDelaysInterpolateBetweenNeighbours)
{
    CombFilter comb;
    comb.set_sample_rate (rate);
    comb.clear();
    comb.set_frequency ((float) (rate / 100.25));
    comb.set_feedback (0.0f, true);
    const auto y = impulse_response (comb, 256);
    EXPECT_NEAR (y[100], 0.75, 1e-4);
    EXPECT_NEAR (y[101], 0.25 + 0.75 * dc_blocker_impulse (1), 1e-4);
}

TEST (CombFilter, RingSizeDampingClampAndPhysisOffset)
{
    CombFilter comb;
    EXPECT_EQ (comb.get_buffer_size(), 4096);   // 44100 / 20, rounded up
    EXPECT_NEAR (comb.get_delay_target(), 440.0f, 1e-3f);   // 100 Hz: one period less the extra sample
    comb.set_damping (22000.0f);
    EXPECT_NEAR (comb.get_damping_cutoff(), 21609.0f, 0.01f);   // 0.49 x 44.1 kHz
    comb.set_sample_rate (192000.0);
    EXPECT_EQ (comb.get_buffer_size(), 16384);
    comb.physis = true;
    comb.forget_frequency();
    comb.set_frequency (1000.0f);
    EXPECT_NEAR (comb.get_delay_target(), 192.0f - CombFilter::physis_delay_offset, 1e-3f);
}

TEST (CombFilter, SwitchingTheModeAtOneTuningMovesTheDelay)
{
    // 1000 Hz at 48 kHz without loop filters: CLASSIC 47 (one sample goes to
    // read before write), PHYSIS 48 less the Hilbert pair's share.
    CombFilter comb;
    comb.set_sample_rate (rate);
    comb.set_frequency (1000.0f);
    std::vector<float> block (32, 0.0f);
    for (const bool physis : { true, false, true })
    {
        comb.physis = physis;
        comb.set_frequency (1000.0f);
        comb.process (block.data(), block.data(), 32);
        EXPECT_NEAR (comb.get_delay_target(), physis ? 48.0f - CombFilter::physis_delay_offset : 47.0f, 1e-4f) << physis;
    }
}

TEST (CombFilter, ANewRateDesignsTheLoopFiltersAgain)
{
    // A comb that ran at 48 kHz and is then set to 96 kHz, with the same
    // settings given again as its block gives them every sub-block, answers
    // an impulse as one made at 96 kHz.
    auto configure = [] (CombFilter& comb)
    {
        comb.lowpass_on = true;
        comb.set_allpass (1000.0f);
        comb.set_damping (10000.0f);
        comb.set_frequency (330.0f);
        comb.set_feedback (0.8f, true);
    };
    // As the block starts a note: settings, then a clear comb at the note.
    auto start = [&] (CombFilter& comb)
    {
        configure (comb);
        comb.clear();
        comb.forget_frequency();
        comb.set_frequency (330.0f);
        comb.set_feedback (0.8f, true);
    };
    CombFilter moved, fresh;
    moved.set_sample_rate (48000.0);
    start (moved);
    impulse_response (moved, 512);
    moved.set_sample_rate (96000.0);
    start (moved);
    fresh.set_sample_rate (96000.0);
    start (fresh);
    EXPECT_EQ (moved.get_delay_target(), fresh.get_delay_target());
    EXPECT_EQ (impulse_response (moved, 4096), impulse_response (fresh, 4096));
}

TEST (CombFilter, EveryModeAndSettingStaysBoundedAndFinite)
{
    for (const bool physis : { false, true })
    {
        for (const float fb : { -1.0f, 0.0f, 1.0f })
        {
            CombFilter comb;
            comb.set_sample_rate (rate);
            comb.physis = physis;
            comb.lowpass_on = true;
            comb.loop_gain = 0.99f;
            comb.clear();
            comb.set_frequency (25.0f);
            comb.set_feedback (fb, true);
            comb.set_allpass (20000.0f);
            comb.set_damping (20.0f);
            std::vector<float> x (48000);
            for (size_t k = 0; k < x.size(); ++k)
                x[k] = (float) std::sin (0.03 * (double) k);
            for (size_t s = 0; s < x.size(); s += 32)
            {
                comb.set_frequency (25.0f + (float) (s % 9000));
                comb.process (x.data() + s, x.data() + s, 32);
            }
            for (float v : x)
                ASSERT_TRUE (std::isfinite (v) && std::abs (v) < 3.0f) << physis << " " << fb;
        }
    }
}

} // namespace
} // namespace vlmk
