#include "assertion_counter.h"
#include "dsp/effects/multiband_compressor.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace {

using namespace vlmk;

// Output over input level of a quiet tone with only the mid band compressed
// (amount 1: about +27 dB at this level); the other bands and the final sine
// clip's small-signal slope 3 pi / 4 are left as they are.
double tone_gain_db (MultiBandCompressor& mbc, double rate, double hz)
{
    mbc.reset();
    mbc.use_low = mbc.use_high = true;
    mbc.low_amount = mbc.high_amount = 0.0f;
    mbc.mid_amount = 1.0f;
    const double amplitude = std::pow (10.0, -50.0 / 20.0);
    const int total = (int) (1.5 * rate) / 32 * 32;
    std::vector<float> out;
    out.reserve ((size_t) total);
    float left[32], right[32];
    for (int done = 0; done < total; done += 32)
    {
        for (int i = 0; i < 32; ++i)
            left[i] = right[i] = (float) (amplitude * std::sin (2.0 * M_PI * hz * (done + i) / rate));
        mbc.process (left, right, 32);
        out.insert (out.end(), left, left + 32);
    }
    // Whole periods of the tone over the second half.
    const int periods = (int) (0.5 * (total / rate) * hz);
    const int count = (int) std::round (periods * rate / hz);
    double s = 0.0, c = 0.0;
    for (int k = total - count; k < total; ++k)
    {
        s += out[(size_t) k] * std::sin (2.0 * M_PI * hz * k / rate);
        c += out[(size_t) k] * std::cos (2.0 * M_PI * hz * k / rate);
    }
    const double level = 2.0 * std::hypot (s, c) / count;
    return 20.0 * std::log10 (level / (amplitude * 2.3561945));
}

// At any rate the two splits keep their order below half the rate: a tone
// between them is the mid band's, a tone below the low one is not. Rates
// come in a row, as a host changes them, and no framework check fires.
TEST (MultiBandCompressor, SplitsStayInOrderBelowHalfTheRate)
{
    struct Case { double rate, between_hz, below_hz; };
    const Case cases[] = {
        { 48000.0, 1200.0, 100.0 },
        { 1234.5678, 470.0, 100.0 },
        { 12345.678, 1200.0, 100.0 },
        { 8000.0, 1200.0, 100.0 },
        { 3000.0, 700.0, 100.0 },
    };
    test::AssertionCounter assertions;
    MultiBandCompressor reused;
    for (const auto& c : cases)
    {
        MultiBandCompressor fresh;
        for (auto* mbc : { &fresh, &reused })
        {
            mbc->prepare (c.rate);
            EXPECT_GT (tone_gain_db (*mbc, c.rate, c.between_hz), 15.0) << c.rate;
            EXPECT_NEAR (tone_gain_db (*mbc, c.rate, c.below_hz), 0.0, 1.5) << c.rate;
        }
    }
    EXPECT_EQ (assertions.count, 0);
}

// Downward: the envelope deepens a reduction with one time constant and eases
// it with the other, each a one-pole step toward the static curve's gain.
TEST (BandCompressor, ReductionAndRecoveryTimesDriveTheirOwnDirection)
{
    constexpr double rate = 48000.0;
    struct Case { float reduction_ms, recovery_ms; };
    for (const auto c : { Case { 60.0f, 20.0f }, Case { 5.0f, 80.0f } })
    {
        BandCompressor band;
        band.sample_rate = rate;
        band.amount = 1.0f;
        band.reduction_ms = c.reduction_ms;
        band.recovery_ms = c.recovery_ms;
        auto run = [&] (double level_db, int samples) {
            const float x = (float) std::pow (10.0, level_db / 20.0);
            float left[32], right[32];
            for (int done = 0; done < samples; done += 32)
            {
                for (int i = 0; i < 32; ++i)
                    left[i] = right[i] = x;
                band.process (left, right, 32);
            }
        };
        // -20 dB: 40 dB over T = -60, slope -1/2: settles at -20 dB.
        const double loud = 0.5 * (-20.0 - -60.0) * -1.0;
        const int n = 960;   // 20 ms
        run (-20.0, n);
        const double down = std::exp (-1.0 / (rate * c.reduction_ms * 0.001));
        EXPECT_NEAR (band.envelope, loud * (1.0 - std::pow (down, n)), 0.01) << c.reduction_ms;
        run (-20.0, 48000);
        EXPECT_NEAR (band.envelope, loud, 0.01);
        // Below the knee the curve gives 0: the reduction eases.
        run (-80.0, n);
        const double up = std::exp (-1.0 / (rate * c.recovery_ms * 0.001));
        EXPECT_NEAR (band.envelope, loud * std::pow (up, n), 0.01) << c.recovery_ms;
    }
}

} // namespace
