#include <gtest/gtest.h>

#include "../support/allocation_guard.h"
#include "samples/nmf_set.h"
#include "samples/wt4_player.h"

#include <cmath>
#include <set>
#include <vector>

namespace vlmk {
namespace {

constexpr double rate = 48000.0;

// Four layers with one partial each at the bin, envelopes of ones.
std::shared_ptr<const Wt4Sample> sine_sample (int bin, double base_pitch, int size = 1024)
{
    auto set = std::make_shared<NMFSet> (true);
    set->base_pitch = base_pitch;
    for (size_t k = 0; k < 4; ++k)
    {
        set->spectra[k] = std::make_shared<WtSpec> (size);
        set->spectra[k]->add_partial (bin, 1.0f, 0.0f);
        set->envelopes[k]->values.insertMultiple (0, 1.0f, 64);
    }
    return std::make_shared<const Wt4Sample> (set);
}

// Zero crossings upwards per second over the second half of the output.
double measured_frequency (const std::vector<float>& out)
{
    int ups = 0, first = -1, last = -1;
    for (size_t i = out.size() / 2 + 1; i < out.size(); ++i)
    {
        if (out[i - 1] < 0.0f && out[i] >= 0.0f)
        {
            if (first < 0)
                first = (int) i;
            last = (int) i;
            ++ups;
        }
    }
    return ups > 1 ? (ups - 1) * rate / (last - first) : 0.0;
}

std::vector<float> play (Wt4Player& player, float hz, int samples, float weight = 0.5f)
{
    std::vector<float> out ((size_t) samples);
    for (int done = 0; done < samples; done += 32)
    {
        player.set_params (0.3f, 0.0f, weight, 1.0f);
        player.render (out.data() + done, std::min (32, samples - done), hz);
    }
    return out;
}

TEST (Wt4Player, BandLevelFollowsSpeedWithHysteresis)
{
    struct Step { double speed; int level; };
    // Each run starts with choose (first step), then follows.
    const std::vector<std::vector<Step>> runs = {
        // Level l serves speeds up to 2^l and is kept down to 0.375 * 2^l.
        { { 1.0, 0 } },
        { { 1.005, 1 }, { 0.8, 1 }, { 0.75, 1 }, { 0.745, 0 } },
        { { 0.25, 0 }, { 2.25, 2 }, { 1.55, 2 }, { 1.45, 1 }, { 1.995, 1 }, { 4.005, 3 } },
        { { 64.5, 7 }, { 1.0e6, 7 }, { 48.5, 7 }, { 47.5, 6 } },
    };
    for (const auto& run : runs)
    {
        BandLevelChooser band;
        band.choose (run[0].speed);
        EXPECT_EQ (band.level, run[0].level) << run[0].speed;
        for (size_t i = 1; i < run.size(); ++i)
        {
            band.follow (run[i].speed);
            EXPECT_EQ (band.level, run[i].level) << run[i].speed;
        }
    }
}

TEST (Wt4Player, LayerWeights)
{
    struct Case { float x; Wt4Gains w; };
    const Case cases[] = {
        { 0.0f, { 0, 0, 0, 0 } },     { 0.25f, { 1, 1, 0, 0 } },    { 0.5f, { 1, 1, 1, 1 } },
        { 0.75f, { 0, 0, 1, 1 } },    { 1.0f, { 0, 0, 0, 0 } },     { 0.0625f, { 0.5f, 0, 0, 0 } },
        { 0.5625f, { 0.5f, 1, 1, 1 } }, { -1.0f, { 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        const auto w = iris_layer_weights (c.x);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ (w[k], c.w[k]) << c.x << " layer " << k;
    }
}

TEST (Wt4Player, CrossfadeGlidesThroughNeighbouringPairs)
{
    TableCrossfade fade;
    fade.position.size_for (rate);
    fade.start (1.0f);
    EXPECT_EQ (fade.index_a, 7);
    EXPECT_EQ (fade.index_b, 7);
    EXPECT_EQ (fade.weight_a (1.0f), 1.0f);

    fade.start (0.0f);
    fade.set_target (1.0f);   // the first target jumps, inside the pair
    EXPECT_EQ (fade.index_a, 0);
    EXPECT_FLOAT_EQ (fade.position.getCurrentValue(), 1.0f / 7.0f);
    int previous = 0;
    for (int block = 0; block < 400; ++block)
    {
        fade.set_target (1.0f);
        EXPECT_LE (fade.index_a - previous, 1);   // one entry at a time
        EXPECT_GE (fade.position.getCurrentValue(), fade.t_a);
        EXPECT_LE (fade.position.getCurrentValue(), fade.t_b);
        previous = fade.index_a;
        fade.position.skip (256);
    }
    // At the top the last pair stays, all of its weight on the last entry.
    EXPECT_EQ (fade.index_a, 6);
    EXPECT_EQ (fade.index_b, 7);
    EXPECT_EQ (fade.weight_a (fade.position.getCurrentValue()), 0.0f);

    // Between two entries the weight is linear.
    fade.start (0.5f);
    EXPECT_EQ (fade.index_a, 3);
    EXPECT_NEAR (fade.weight_a (0.5f), 0.5f, 1e-5f);
}

TEST (Wt4Player, ScanTakesTheShortWayRound)
{
    struct Case { float from, to; };
    for (const auto& c : { Case { 0.9f, 0.1f }, Case { 0.1f, 0.9f } })
    {
        Wt4Player player;
        player.set_sample_rate (rate);
        player.start (sine_sample (1, 110.0), 0.0f, 110.0f);
        player.set_params (c.from, 0.0f, 0.5f, 1.0f);
        EXPECT_FLOAT_EQ (player.get_gains().scan.getCurrentValue(), c.from);   // jumps after start
        player.set_params (c.to, 0.0f, 0.5f, 1.0f);
        std::vector<float> out (32);
        float lo = 10.0f, hi = -10.0f;
        for (int block = 0; block < 30; ++block)
        {
            player.render (out.data(), 32, 110.0f);
            const float s = player.get_gains().scan.getCurrentValue();
            lo = std::min (lo, s);
            hi = std::max (hi, s);
        }
        // Through 1.0 / 0.0: never through the middle.
        EXPECT_FLOAT_EQ (player.get_gains().scan.getCurrentValue(), c.to);
        EXPECT_TRUE (hi <= 0.1f + 1e-6f || lo >= 0.9f - 1e-6f) << c.from << " -> " << c.to << ": " << lo << ".." << hi;
    }
}

TEST (Wt4Player, PlaysThePartialAtItsPitch)
{
    // Bin 5 of a 2048-sample analysis at 44.1 kHz sounds at 5 * 44100 / 2048 Hz
    // when played at the base pitch.
    const double bin_hz = 5.0 * 44100.0 / 2048.0;
    const auto sample = sine_sample (5, bin_hz);
    for (float hz : { 110.0f, 440.0f, 1234.5f })
    {
        Wt4Player player;
        player.set_sample_rate (rate);
        player.start (sample, 0.0f, hz);
        const auto out = play (player, hz, 48000);
        EXPECT_NEAR (measured_frequency (out), hz, hz * 2e-3) << hz;
        float peak = 0.0f;
        for (float v : out)
            peak = std::max (peak, std::abs (v));
        // Four layers at full weight, each a sine of 2 / L.
        EXPECT_NEAR (peak, 4.0f * 2.0f / 2048.0f, 1e-4f);
    }
}

TEST (Wt4Player, PartialsAboveTheBandAreLeftOut)
{
    // Bin 600 sits in level 0's table only; at speed 3 (level 2, 256 bins) it would alias.
    const auto sample = sine_sample (600, 100.0);
    Wt4Player player;
    player.set_sample_rate (44100.0);
    player.start (sample, 0.0f, 300.0f);
    EXPECT_EQ (player.get_band().level, 2);
    auto out = play (player, 300.0f, 4096);
    for (float v : out)
        ASSERT_EQ (v, 0.0f);

    player.start (sample, 0.0f, 75.0f);   // speed 0.75: level 0 keeps it
    out = play (player, 75.0f, 4096);
    float peak = 0.0f;
    for (float v : out)
        peak = std::max (peak, std::abs (v));
    EXPECT_GT (peak, 1e-3f);
}

TEST (Wt4Player, SmallSpectraStayWithinTheirTables)
{
    // 8 bins give two tables; speeds that choose level 7 use the last one.
    const auto sample = sine_sample (2, 100.0, 8);
    ASSERT_EQ (sample->levels->mips[0]->tables.size(), 2u);
    Wt4Player player;
    player.set_sample_rate (rate);
    player.start (sample, 0.0f, 20000.0f);
    EXPECT_GT (player.get_band().level, 1);
    const auto out = play (player, 20000.0f, 512);
    for (float v : out)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (Wt4Player, SkippingMovesOnAsRenderingDoes)
{
    // One player renders throughout; the other skips the first blocks and
    // then renders: with the parameters and pitch moving, both must hold the
    // same state and, once both render, give the same samples.
    auto silent = std::make_shared<const Wt4Sample> (std::make_shared<NMFSet> (true));
    ASSERT_EQ (silent->envelope->count, 0);
    struct Case { const char* name; std::shared_ptr<const Wt4Sample> sample; int skipped; int n; };
    const Case cases[] = { { "sine", sine_sample (5, 110.0), 37, 32 },
                           { "sine, longer blocks", sine_sample (3, 220.0), 20, 64 },
                           { "silent", silent, 37, 32 } };
    for (const auto& c : cases)
    {
        Wt4Player rendering, skipping;
        for (auto* p : { &rendering, &skipping })
        {
            p->set_sample_rate (rate);
            p->start (c.sample, 0.2f, 180.0f);
        }
        std::vector<float> a ((size_t) c.n), b ((size_t) c.n);
        for (int block = 0; block < 60; ++block)
        {
            const float t = (float) block / 60.0f;
            const float hz = 180.0f + 3000.0f * t * t;
            for (auto* p : { &rendering, &skipping })
                p->set_params (std::fmod (0.3f + 1.7f * t, 1.0f), 0.2f + 0.7f * t, 0.1f + 0.8f * t, 1.0f - t);
            rendering.render (a.data(), c.n, hz);
            if (block < c.skipped)
            {
                skipping.skip (c.n, hz);
            }
            else
            {
                skipping.render (b.data(), c.n, hz);
                for (int i = 0; i < c.n; ++i)
                    ASSERT_EQ (a[(size_t) i], b[(size_t) i]) << c.name << " block " << block << " sample " << i;
            }
            const auto& ga = rendering.get_gains();
            const auto& gb = skipping.get_gains();
            ASSERT_EQ (ga.scan.getCurrentValue(), gb.scan.getCurrentValue()) << c.name;
            ASSERT_EQ (ga.weight_position.getCurrentValue(), gb.weight_position.getCurrentValue()) << c.name;
            for (size_t k = 0; k < 4; ++k)
                ASSERT_EQ (ga.layer_gain.current[k], gb.layer_gain.current[k]) << c.name;
            ASSERT_EQ (rendering.get_crossfade().position.getCurrentValue(),
                       skipping.get_crossfade().position.getCurrentValue()) << c.name;
            ASSERT_EQ (rendering.get_band().level, skipping.get_band().level) << c.name;
        }
    }
}

// In double precision, the interpolation at the phase of tables A and B,
// crossfaded by w and weighted by the layer gains: the cubic Hermite
// (Catmull-Rom) kernel over four samples, or with `six` the fifth-order
// Lagrange weights over six. magnitude gets the sum of the terms' sizes.
double mixed_at (double phase, int length, bool six, const Wt4* a, const Wt4* b, double w, const Wt4Gains& g,
                 double& magnitude)
{
    const double whole = std::floor (phase);
    const int i = (length - 1) & (int) whole;
    const double f = (double) (float) (phase - whole);
    double expected = 0.0;
    magnitude = 0.0;
    for (int n = six ? -2 : -1; n <= (six ? 3 : 2); ++n)
    {
        double weight = 1.0;
        if (six)
        {
            for (int m = -2; m <= 3; ++m)
                if (m != n)
                    weight *= (f - m) / (double) (n - m);
        }
        else
        {
            const double t = std::abs (f - n);
            weight = t <= 1.0 ? (1.5 * t - 2.5) * t * t + 1.0 : ((-0.5 * t + 2.5) * t - 4.0) * t + 2.0;
        }
        const int at = (length - 1) & (i + n + length);
        for (int k = 0; k < 4; ++k)
        {
            const double term = weight * g[(size_t) k]
                                * (w * a->groups[(size_t) at].layer[k] + (1.0 - w) * b->groups[(size_t) at].layer[k]);
            expected += term;
            magnitude += std::abs (term);
        }
    }
    return expected;
}

TEST (Wt4Player, OutputIsTheGainWeightedMixOfTheTwoTables)
{
    // Once the gains settle, each sample is the sum over the layers of the
    // gain times the crossfade of table A's and table B's interpolation at
    // the phase, which moves by the speed: the cubic Hermite (Catmull-Rom)
    // kernel over four samples, and for the second band (partials up to a
    // quarter of the table rate) the fifth-order Lagrange weights over six.
    auto set = std::make_shared<NMFSet> (true);
    set->base_pitch = 110.0;
    for (size_t k = 0; k < 4; ++k)
    {
        set->spectra[k] = std::make_shared<WtSpec> (1024);
        set->spectra[k]->add_partial (3 + (int) k, 1.0f, 0.3f * (float) k);
        set->spectra[k]->add_partial (17 + 5 * (int) k, 0.5f, 0.0f);
        // The strongest (kept by every level) where the interpolators differ.
        set->spectra[k]->add_partial (150 + 7 * (int) k, 1.2f, 0.1f);
        set->envelopes[k]->values.insertMultiple (0, 0.25f + 0.2f * (float) k, 64);
    }
    const auto sample = std::make_shared<const Wt4Sample> (set);
    // The crossfade between two tables, and at rest on either one alone
    // (weight 1 on table A at level 0; weight 0 once the level glides onto
    // table B's own position).
    struct Case
    {
        float hz, start_level, level, final_weight;
    };
    const Case cases[] = { { 97.0f, 0.3f, 0.3f, -1.0f },  { 180.0f, 0.3f, 0.3f, -1.0f },      { 440.0f, 0.3f, 0.3f, -1.0f },
                           { 1500.0f, 0.3f, 0.3f, -1.0f }, { 180.0f, 0.0f, 0.0f, 1.0f },      { 440.0f, 0.3f, 3.0f / 7.0f, 0.0f },
                           { 1500.0f, 0.0f, 0.0f, 1.0f },  { 97.0f, 0.3f, 3.0f / 7.0f, 0.0f } };
    for (const auto& c : cases)
    {
        const float hz = c.hz;
        Wt4Player player;
        player.set_sample_rate (rate);
        player.start (sample, c.start_level, hz);
        const auto& fade = player.get_crossfade();
        ASSERT_NE (fade.index_a, fade.index_b);
        const int length = sample->levels->mips[0]->table_length;
        const double s = player.speed_for (hz);
        double phase = 0.0;
        std::vector<float> out (32);
        int compared = 0;
        for (int block = 0; block < 40; ++block)
        {
            player.set_params (0.3f, c.level, 0.4f, 1.0f);
            const bool settled = player.get_gains().is_settled() && ! fade.position.isSmoothing();
            const auto g = player.get_gains().layer_gain.current;
            const float w = fade.weight_a (fade.position.getCurrentValue());
            const auto& mips = sample->levels->mips;
            const auto* a = mips[(size_t) fade.index_a]->table_ptrs[(size_t) player.get_band().level];
            const auto* b = mips[(size_t) fade.index_b]->table_ptrs[(size_t) player.get_band().level];
            player.render (out.data(), 32, hz);
            for (int j = 0; j < 32; ++j)
            {
                phase += s;
                double magnitude = 0.0;
                const double expected = mixed_at (phase, length, player.get_band().level == 1, a, b, w, g, magnitude);
                if (settled)
                {
                    ASSERT_NEAR (out[(size_t) j], expected, 1.0e-6 * magnitude) << hz << " block " << block << " sample " << j;
                    ++compared;
                }
            }
            if (phase >= (double) length)
                phase = (phase - std::floor (phase)) + (double) ((length - 1) & (int) std::floor (phase));
        }
        EXPECT_GT (compared, 32 * 20) << hz;
        if (c.final_weight >= 0.0f)
        {
            EXPECT_EQ (fade.weight_a (fade.position.getCurrentValue()), c.final_weight) << hz;
        }
    }
}

TEST (Wt4Player, OutputFollowsTheGainsWhileTheyMove)
{
    // A new scan, layer weight or envelope blend moves the gains, which are
    // then read per sample until they settle, mid-block as often as not:
    // each sample is still the mix weighted by that sample's gains, and the
    // settled gains are the layer-weight curve times the envelope at the
    // new values.
    auto set = std::make_shared<NMFSet> (true);
    set->base_pitch = 110.0;
    for (size_t k = 0; k < 4; ++k)
    {
        set->spectra[k] = std::make_shared<WtSpec> (1024);
        set->spectra[k]->add_partial (3 + (int) k, 1.0f, 0.3f * (float) k);
        set->spectra[k]->add_partial (150 + 7 * (int) k, 1.2f, 0.1f);
        for (int i = 0; i < 64; ++i)
            set->envelopes[k]->values.add (0.2f + 0.1f * (float) ((7 * i + (int) k) % 6));
    }
    const auto sample = std::make_shared<const Wt4Sample> (set);
    struct Move
    {
        float scan, weight, blend;
    };
    const Move moves[] = { { 0.3f, 0.4f, 1.0f }, { 0.3f, 0.4f, 0.0f }, { 0.55f, 0.4f, 0.0f }, { 0.55f, 0.2f, 0.0f },
                           { 0.8f, 0.3f, 0.6f } };
    // Both bands' interpolators, on table A alone and across two tables.
    struct Case
    {
        float hz, level;
    };
    const Case cases[] = { { 180.0f, 0.0f }, { 1500.0f, 0.0f }, { 180.0f, 0.3f }, { 1500.0f, 0.3f } };
    bool four_taps = false, six_taps = false;
    for (const auto& c : cases)
    {
        Wt4Player player;
        player.set_sample_rate (rate);
        player.start (sample, c.level, c.hz);
        const auto& fade = player.get_crossfade();
        const int length = sample->levels->mips[0]->table_length;
        const double s = player.speed_for (c.hz);
        double phase = 0.0;
        std::vector<float> out (32);
        int moving = 0;
        for (const auto& move : moves)
        {
            for (int block = 0; block < 24; ++block)
            {
                player.set_params (move.scan, c.level, move.weight, move.blend);
                // A copy makes the reads the render makes.
                auto gains = player.get_gains();
                const float w = fade.weight_a (fade.position.getCurrentValue());
                const auto& mips = sample->levels->mips;
                const auto* a = mips[(size_t) fade.index_a]->table_ptrs[(size_t) player.get_band().level];
                const auto* b = mips[(size_t) fade.index_b]->table_ptrs[(size_t) player.get_band().level];
                const bool six = player.get_band().level == 1;
                (six ? six_taps : four_taps) = true;
                player.render (out.data(), 32, c.hz);
                Wt4Gains g {};
                bool settled = false;
                for (int j = 0; j < 32; ++j)
                {
                    if (! settled)
                    {
                        g = gains.next();
                        settled = gains.is_settled();
                        moving += settled ? 0 : 1;
                    }
                    phase += s;
                    double magnitude = 0.0;
                    const double expected = mixed_at (phase, length, six, a, b, w, g, magnitude);
                    ASSERT_NEAR (out[(size_t) j], expected, 1.0e-6 * magnitude) << c.hz << " block " << block << " sample " << j;
                }
                if (phase >= (double) length)
                    phase = (phase - std::floor (phase)) + (double) ((length - 1) & (int) std::floor (phase));
            }
            const auto& gains = player.get_gains();
            ASSERT_TRUE (gains.is_settled());
            const float position = move.scan + 2.0f;
            const auto envelope = sample->envelope->read (position - std::floor (position));
            const auto curve = iris_layer_weights (move.weight);
            for (size_t k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ (gains.layer_gain.current[k], curve[k] * envelope[k]) << c.hz << " layer " << k;
        }
        EXPECT_GT (moving, 5 * 48) << c.hz;
    }
    EXPECT_TRUE (four_taps && six_taps);
}

TEST (Wt4Player, OutputFollowsPitchAndLevelFromBlockToBlock)
{
    // With the pitch and the level gliding from block to block, each block
    // plays at the speed of its own frequency, from the tables of the band
    // and crossfade pair it reaches, at the crossfade weight of its start:
    // through several bands and pairs, in blocks of one and a half chunks.
    auto set = std::make_shared<NMFSet> (true);
    set->base_pitch = 110.0;
    for (size_t k = 0; k < 4; ++k)
    {
        set->spectra[k] = std::make_shared<WtSpec> (1024);
        set->spectra[k]->add_partial (3 + (int) k, 1.0f, 0.3f * (float) k);
        set->spectra[k]->add_partial (40 + 7 * (int) k, 0.7f, 0.1f);
        set->envelopes[k]->values.insertMultiple (0, 0.25f + 0.2f * (float) k, 64);
    }
    const auto sample = std::make_shared<const Wt4Sample> (set);
    Wt4Player player;
    player.set_sample_rate (rate);
    player.start (sample, 0.0f, 97.0f);
    const auto& fade = player.get_crossfade();
    const int length = sample->levels->mips[0]->table_length;
    const auto& mips = sample->levels->mips;
    const auto table = [&] (int index)
    {
        const auto& ptrs = mips[(size_t) index]->table_ptrs;
        return ptrs[(size_t) std::min (player.get_band().level, (int) ptrs.size() - 1)];
    };
    constexpr int n = 48, blocks = 240;
    std::vector<float> out ((size_t) n);
    std::set<int> bands, pairs;
    double phase = 0.0;
    int compared = 0;
    for (int block = 0; block < blocks; ++block)
    {
        const float t = (float) block / (float) blocks;
        const float hz = 97.0f * std::exp2 (5.0f * t);
        player.set_params (0.3f, t, 0.4f, 1.0f);
        const bool settled = player.get_gains().is_settled();
        const auto g = player.get_gains().layer_gain.current;
        const float w = fade.weight_a (fade.position.getCurrentValue());
        const double s = player.speed_for (hz);
        player.render (out.data(), n, hz);
        // The band follows the speed as the block starts.
        const auto* a = table (fade.index_a);
        const auto* b = table (fade.index_b);
        bands.insert (player.get_band().level);
        pairs.insert (fade.index_a);
        for (int j = 0; j < n; ++j)
        {
            phase += s;
            double magnitude = 0.0;
            const double expected = mixed_at (phase, length, player.get_band().level == 1, a, b, w, g, magnitude);
            if (settled)
            {
                ASSERT_NEAR (out[(size_t) j], expected, 1.0e-6 * magnitude) << hz << " block " << block << " sample " << j;
                ++compared;
            }
            // The phase comes back into the table after each chunk of 32.
            if ((j % 32 == 31 || j == n - 1) && phase >= (double) length)
                phase = (phase - std::floor (phase)) + (double) ((length - 1) & (int) std::floor (phase));
        }
    }
    EXPECT_GT (compared, n * blocks * 3 / 4);
    EXPECT_GE (bands.size(), 4u);
    EXPECT_GE (pairs.size(), 4u);
}

TEST (Wt4Player, PlayingAllocatesNothing)
{
    const auto sample = sine_sample (5, 110.0);
    Wt4Player player;
    player.set_sample_rate (rate);
    std::vector<float> out (64);
    test::AllocationGuard guard;
    player.start (sample, 0.4f, 220.0f);
    for (int block = 0; block < 100; ++block)
    {
        player.set_params ((float) block / 100.0f, (float) block / 100.0f, 0.3f, 0.5f);
        player.render (out.data(), 64, 220.0f + (float) block * 40.0f);
    }
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
}

} // namespace
} // namespace vlmk
