#include "filter_test_models.h"
#include "../oscillators/osc_test_signals.h"

#include <gtest/gtest.h>

#include <complex>
#include <random>

namespace vlmk {
namespace {

using test::pi;
constexpr double rate = 48000.0;

// Small-signal gain of a model at f (the curves in front are linear there).
double model_gain (test::AnyModel& m, float cutoff, double f, double at_rate = rate)
{
    m.prepare (at_rate);
    const double amplitude = 0.001;
    auto x = test::sine (f, at_rate, (int) (0.5 * at_rate), amplitude);
    test::run_model (m, x, cutoff, 0.0f);
    return test::amplitude_at (x, f, at_rate, (int) (0.25 * at_rate)) / amplitude;
}

std::vector<float> noise (int samples, float amplitude, unsigned seed = 7)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> d (-amplitude, amplitude);
    std::vector<float> x ((size_t) samples);
    for (auto& v : x)
        v = d (gen);
    return x;
}

TEST (AnalogFilters, CascadeModelsMatchTheirTrapezoidalCascadeAtResonanceZero)
{
    // Resonance 0: SIMPLE is four one-poles at fc (-12 dB at fc), DIRTY two
    // (-6 dB), DIRTY B two pairs 2.17 Hz above and 2.33 Hz below; each runs
    // at twice the rate behind the DC blocker.
    struct Case { int model; std::vector<std::pair<double, int>> poles; };   // (corner offset Hz, count)
    const Case cases[] = {
        { 0, { { 0.0, 4 } } },
        { 2, { { 0.0, 2 } } },
        { 3, { { (double) SteinerParkerFilter24::upper_offset_hz, 2 }, { -(double) SteinerParkerFilter24::lower_offset_hz, 2 } } },
    };
    auto models = test::all_models();
    for (const auto& c : cases)
    {
        for (const double fc : { 500.0, 2000.0 })
        {
            for (const double f : { 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0 })
            {
                double expected = test::dc_blocker_gain (f, rate);
                for (const auto& [offset, count] : c.poles)
                    expected *= std::pow (test::tpt_one_pole_gain (fc + offset, f, 2.0 * rate), count);
                const double measured = model_gain (models[(size_t) c.model], (float) fc, f);
                EXPECT_NEAR (test::to_db (measured), test::to_db (expected), 0.25)
                    << models[(size_t) c.model].name << " fc " << fc << " f " << f;
            }
        }
    }
}

TEST (AnalogFilters, LadderFollowsItsLinearisedStagesInClosedForm)
{
    // For small signals T (v) = v / (2 VT), and each stage integrates
    // dV = g / (2 VT) (V_in - V) by V += (d + d_prev) / (2 R) at R = 4x the
    // rate: V / V_in = c (1 + z^-1) / (z - 1 + c (1 + z^-1)) with
    // c = x (1 - x) / (1 + x), x = pi fc / R. Four stages, behind the DC blocker.
    auto models = test::all_models();
    const double os = 4.0 * rate;
    for (const double fc : { 500.0, 2000.0, 8000.0 })
    {
        const double x = pi * fc / os;
        const double c = x * (1.0 - x) / (1.0 + x);
        for (const double f : { 250.0, 500.0, 1000.0, 2000.0, 4000.0 })
        {
            const auto z = std::polar (1.0, 2.0 * pi * f / os);
            const double stage = std::abs (c * (1.0 + 1.0 / z) / (z - 1.0 + c * (1.0 + 1.0 / z)));
            const double expected = test::dc_blocker_gain (f, rate) * std::pow (stage, 4);
            EXPECT_NEAR (test::to_db (model_gain (models[1], (float) fc, f)), test::to_db (expected), 0.25)
                << "fc " << fc << " f " << f;
        }
    }
}

TEST (AnalogFilters, DiodeAndKorgModelsFallAtTheirOrderAndFollowTheCutoff)
{
    struct Case { int model; double slope_db; };
    const Case cases[] = { { 4, -24.0 }, { 5, -12.0 } };
    auto models = test::all_models();
    for (const auto& c : cases)
    {
        auto& m = models[(size_t) c.model];
        const double slope = test::to_db (model_gain (m, 300.0f, 9600.0) / model_gain (m, 300.0f, 4800.0));
        EXPECT_NEAR (slope, c.slope_db, 3.0) << m.name;
        // A higher cutoff passes more at a fixed frequency above it.
        EXPECT_GT (model_gain (m, 4000.0f, 3000.0), 2.0 * model_gain (m, 500.0f, 3000.0)) << m.name;
    }
}

TEST (AnalogFilters, EveryModelStaysBoundedAndFiniteAtEveryRateAndSetting)
{
    // Cutoffs far beyond the limits and full resonance with full-scale
    // noise: the clamps keep every kernel stable.
    for (const double at_rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (auto& m : test::all_models())
        {
            for (const float cutoff : { 1.0f, 1000.0f, 30000.0f, 1.0e6f })
            {
                m.prepare (at_rate);
                auto x = noise ((int) (0.2 * at_rate), 1.0f);
                test::run_model (m, x, cutoff, 1.0f);
                float peak = 0.0f;
                bool finite = true;
                for (float v : x)
                {
                    finite = finite && std::isfinite (v);
                    peak = std::fmax (peak, std::abs (v));
                }
                EXPECT_TRUE (finite) << m.name << " at " << at_rate << " cutoff " << cutoff;
                EXPECT_LT (peak, 16.0f) << m.name << " at " << at_rate << " cutoff " << cutoff;
            }
        }
    }
}

TEST (AnalogFilters, SelfOscillationAfterAnImpulseStaysBounded)
{
    for (auto& m : test::all_models())
    {
        m.prepare (rate);
        std::vector<float> x ((size_t) rate, 0.0f);
        x[0] = 1.0f;
        test::run_model (m, x, 1000.0f, 1.0f);
        float late_peak = 0.0f;
        for (size_t k = x.size() / 2; k < x.size(); ++k)
        {
            ASSERT_TRUE (std::isfinite (x[k])) << m.name;
            late_peak = std::fmax (late_peak, std::abs (x[k]));
        }
        EXPECT_LT (late_peak, 4.0f) << m.name;
    }
}

TEST (AnalogFilters, ResetLeavesExactSilenceForSilence)
{
    for (auto& m : test::all_models())
    {
        m.prepare (rate);
        auto loud = noise (4800, 1.0f);
        test::run_model (m, loud, 800.0f, 0.9f);
        m.reset();
        std::vector<float> quiet (4800, 0.0f);
        test::run_model (m, quiet, 800.0f, 0.9f);
        for (float v : quiet)
            ASSERT_EQ (v, 0.0f) << m.name;
    }
}

TEST (AnalogFilters, CutoffsOutsideTheRangeActAsItsLimits)
{
    // The upper limit depends on the model: 0.48 of the oversampled rate,
    // 0.49 for CREAM, 22000 Hz for LADDER.
    const double os = 2.0 * rate;
    const float limits[] = { (float) (0.47999999f * os), 22000.0f, (float) (0.47999999f * os),
                             (float) (0.47999999f * os) + 10.0f, (float) (0.47999999f * os), (float) (0.49f * os) };
    // Fresh models each time: prepare starts from the last cutoff a model had.
    for (size_t i = 0; i < 6; ++i)
    {
        struct Pair { float outside, limit; };
        const Pair pairs[] = { { 1.0f, 10.0f }, { 1.0e6f, limits[i] } };
        // DIRTY B's stages sit beside the requested cutoff, so its pairs
        // compare requests that clamp both stages alike.
        for (const auto& p : pairs)
        {
            if (i == 3 && p.outside == 1.0f)
                continue;
            auto a = noise (2000, 0.5f), b = a;
            auto first = test::all_models(), second = test::all_models();
            first[i].prepare (rate);
            test::run_model (first[i], a, p.outside, 0.5f);
            second[i].prepare (rate);
            // Just above the limit (the model's clamp rounds it to its own value).
            test::run_model (second[i], b, p.limit == 10.0f ? p.limit : p.limit * 1.00001f, 0.5f);
            EXPECT_EQ (a, b) << first[i].name << " " << p.outside;
        }
    }
}

TEST (AnalogFilters, LadderResonanceFadesTowardHighCutoffs)
{
    struct Case { float cutoff; float reso; double k; float gain; };
    const Case cases[] = {
        { 1.0f, 1.0f, 4.0 * (1.0 - 10.0 / 30000.0), 2.0f },
        { 15000.0f, 0.5f, 2.0 * 0.5, 1.5f },
        { 50000.0f, 1.0f, 4.0 * (1.0 - 22000.0 / 30000.0), 2.0f },
        { 1000.0f, 0.0f, 0.0, 1.0f },
    };
    ValimakiLadder ladder;
    ladder.prepare (rate);
    for (const auto& c : cases)
    {
        ladder.set_params (c.cutoff, c.reso);
        EXPECT_NEAR (ladder.get_feedback(), c.k, 1e-12) << c.cutoff;
        EXPECT_EQ (ladder.get_output_gain(), c.gain) << c.cutoff;
    }
}

TEST (AnalogFilters, DiodeResonanceScalingAndNoGlideAfterReset)
{
    // Full scaling up to 10 kHz requested, none from 20 kHz, linear between.
    struct Case { float cutoff; float reso; float k; };
    const Case cases[] = { { 5000.0f, 0.5f, 9.0f }, { 10000.0f, 1.0f, 17.0f }, { 15000.0f, 1.0f, 9.0f },
                           { 20000.0f, 1.0f, 1.0f }, { 1000.0f, 0.0f, 1.0f } };
    for (const auto& c : cases)
    {
        DiodeFilter acid;
        acid.prepare (rate);
        acid.set_params (c.cutoff, c.reso);
        EXPECT_NEAR (acid.get_feedback_target(), c.k, 1e-5f) << c.cutoff;
    }
    DiodeFilter acid;
    acid.prepare (rate);
    acid.reset();
    acid.set_params (1000.0f, 1.0f);
    EXPECT_FALSE (acid.is_gliding());     // a note start jumps
    acid.set_params (1000.0f, 0.2f);
    EXPECT_TRUE (acid.is_gliding());      // later changes glide over 20 ms
}

} // namespace
} // namespace vlmk

namespace vlmk {
namespace {

// Both channels in one loop give each exactly what its own process gives.
template <typename Model>
void expect_pair_matches_single (const char* name)
{
    Model single_l, single_r, pair_l, pair_r;
    for (auto* m : { &single_l, &single_r, &pair_l, &pair_r })
        m->prepare (rate);
    auto left = noise (3200, 0.8f, 1), right = noise (3200, 0.8f, 2);
    auto pl = left, pr = right;
    for (size_t s = 0; s < left.size(); s += 32)
    {
        const float cutoff = 200.0f + (float) s, reso = (float) (s % 1000) / 1000.0f;
        for (auto* m : { &single_l, &single_r, &pair_l, &pair_r })
            m->set_params (cutoff, reso);
        single_l.process (left.data() + s, 32);
        single_r.process (right.data() + s, 32);
        Model::process_pair (pair_l, pair_r, pl.data() + s, pr.data() + s, 32);
    }
    EXPECT_EQ (left, pl) << name;
    EXPECT_EQ (right, pr) << name;
}

TEST (AnalogFilters, PairProcessingEqualsOneChannelAtATime)
{
    expect_pair_matches_single<Oberheim1Filter> ("SIMPLE");
    expect_pair_matches_single<ValimakiLadder> ("LADDER");
    expect_pair_matches_single<SteinerParker1Filter> ("DIRTY");
    expect_pair_matches_single<SteinerParkerFilter24> ("DIRTY B");
    expect_pair_matches_single<DiodeFilter> ("ACID");
    expect_pair_matches_single<Korg1Filter> ("CREAM");
}

} // namespace
} // namespace vlmk
