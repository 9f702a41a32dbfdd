#include "dsp/effects/clouds_stages.h"

#include "dsp/effects/random_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vlmk {
namespace {

TEST (CloudsStages, FixedDelayLineDelaysBySizeWhateverTheBlockSizes)
{
    FixedDelayLine line (8192);
    ASSERT_EQ (line.get_size(), 8192);
    EXPECT_EQ (FixedDelayLine (32).get_size(), 32);
    EXPECT_EQ (FixedDelayLine (33).get_size(), 64);
    const int sizes[] { 1, 32, 7, 64, 13, 50 };
    std::vector<float> written, read;
    int value = 1;
    for (int round = 0; round < 900; ++round)
    {
        const int n = sizes[round % 6];
        for (int i = 0; i < n; ++i)
            read.push_back (line.read_next());
        for (int i = 0; i < n; ++i)
        {
            written.push_back ((float) value);
            line.write_next ((float) value++);
        }
    }
    ASSERT_GT (read.size(), 8192u + 100u);
    for (std::size_t k = 8192; k < read.size(); ++k)
        ASSERT_EQ (read[k], written[k - 8192]) << k;
}

// The diffuser's impulse response is its taps: the first at 1 - gain, the
// others random-signed echoes that decay by 40 * decay dB over the length.
TEST (CloudsStages, DiffuserTapsFollowCountGainAndDecay)
{
    struct Case { int taps; double gain; double decay; double norm; };
    const Case cases[] { { 1, 0.3, 0.0, 1.0 }, { 25, 0.5, 0.5, 1.0 }, { 49, 0.8, 1.0, 1.0 }, { 50, 1.0, 0.5, 0.5 }, { 0, 0.4, 0.0, 1.0 } };
    for (const auto& c : cases)
    {
        CloudsDiffuser d;
        d.seed = 1150000000;
        d.taps = c.taps;
        d.length = 15435;
        d.gain = c.gain;
        d.decay = c.decay;
        d.reseed();
        const int n = std::max (1, c.taps);
        ASSERT_EQ (d.tap_count(), n);
        const auto table = blended_random_table (widen_seed (1150000000), 100, 0.0);
        const auto& p = d.tap_positions();
        EXPECT_EQ (p[0], 0);
        EXPECT_LT (p.back(), 15435);
        EXPECT_EQ (d.coefficients()[0], 1.0 - c.gain);
        for (int k = 1; k < n; ++k)
        {
            EXPECT_GT (p[(std::size_t) k], p[(std::size_t) k - 1]);
            const double expected = (2 * table[(std::size_t) (n + k)] - 1) * c.norm
                                  * std::pow (10.0, -2.0 * c.decay * p[(std::size_t) k] / (p.back() + 1.0)) * c.gain;
            EXPECT_NEAR (d.coefficients()[(std::size_t) k], expected, 1e-12) << c.taps << " " << k;
        }

        // Impulse in, chunks of 64: the response has the coefficients at the positions.
        std::vector<double> response;
        std::vector<double> in (64, 0.0);
        in[0] = 1.0;
        for (int block = 0; block < 260; ++block)
        {
            d.process (in.data(), 64);
            response.insert (response.end(), d.output(), d.output() + 64);
            in[0] = 0.0;
        }
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR (response[(std::size_t) p[(std::size_t) k]], d.coefficients()[(std::size_t) k], 1e-12) << c.taps << " " << k;
    }
}

TEST (CloudsStages, AllpassIsLosslessAndClampsItsDepth)
{
    ensure_lookup_tables();
    Lcg48 rng (5);
    for (bool modulated : { false, true })
    {
        CloudsAllpass ap (rng);
        ap.delay = 37;
        ap.g = 0.6;
        ap.depth = modulated ? 80.0 : 0.0;
        ap.rate = 2.0 / 48000.0;
        double energy = 0.0;
        std::vector<double> in (64, 0.0);
        in[0] = 1.0;
        for (int block = 0; block < 200; ++block)
        {
            if (modulated)
                ap.process_modulated (in.data(), 64);
            else
                ap.process (in.data(), 64);
            for (int i = 0; i < 64; ++i)
                energy += ap.output()[i] * ap.output()[i];
            in[0] = 0.0;
        }
        if (modulated)
        {
            // Interpolated reads lose a little, never add.
            EXPECT_LT (energy, 1.0 + 1e-9);
            EXPECT_GT (energy, 0.2);
            EXPECT_EQ (ap.depth, 36.0);
        }
        else
            EXPECT_NEAR (energy, 1.0, 1e-9);
    }
}

// The stage's delay reaches its full length at every rate: the buffer
// follows the rate instead of wrapping above two seconds at 44.1 kHz.
TEST (CloudsStages, DelayStageHoldsItsLongestDelayAtEveryRate)
{
    ensure_lookup_tables();
    for (int rate : { 44100, 48000, 96000, 192000 })
    {
        Lcg48 rng (9);
        CloudsDelayStage stage (rng);
        stage.resize_for_rate (rate);
        ASSERT_GE (stage.get_capacity(), 2 * rate);
        stage.allpass_first = false;
        stage.delay = (int) (1.5 * rate) + 100;
        stage.depth = 0.0;
        stage.update_modulation();
        std::vector<double> in (64, 0.0);
        in[0] = 1.0;
        int arrival = -1;
        for (int block = 0; arrival < 0 && block < (2 * rate) / 64; ++block)
        {
            stage.process (in.data(), 64);
            for (int i = 0; i < 64 && arrival < 0; ++i)
                if (std::abs (stage.first_stage_output()[i]) > 0.5)
                    arrival = block * 64 + i;
            in[0] = 0.0;
        }
        EXPECT_EQ (arrival, stage.delay) << rate;
    }
}

TEST (CloudsStages, AllpassRoomCoversTheLongestModulatedLength)
{
    for (int rate : { 44100, 96000, 192000, 384000 })
    {
        const double longest = 0.1 * rate;                  // 100 ms chain size
        const double deepest = 2.5e-3 * 1.15 * rate;       // 2.5 ms depth, largest spread
        EXPECT_GT (CloudsAllpass::capacity_for_rate (rate), longest + deepest + 2.0) << rate;
    }
}

} // namespace
} // namespace vlmk
