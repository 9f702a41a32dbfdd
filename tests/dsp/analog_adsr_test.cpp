/*
 * Checks an envelope generator against independent formulas for its exponential attack, decay and
 * release. Helpers compute the expected coefficient, level and length of a segment, and tests then
 * step the envelope through its stages and compare. Parameter updates feed the coefficients, note
 * calls change the stage, and each sample step moves the level. Further tests cover bad input,
 * locked attacks, forced release, skipped updates, block advance, curve rendering and memory
 * allocation.
 */
#include "dsp/analog_adsr.h"

#include <gtest/gtest.h>

#include <cmath>

#include "allocation_guard.h"

namespace vlmk {
namespace {

// Closed forms of the one-pole segments, in double precision.
double coef (double samples, double ratio)
{
    return samples > 0.0 ? std::exp (-std::log ((1.0 + ratio) / ratio) / samples) : 0.0;
}

// Level k steps into a segment that starts at `from` and aims at `target`.
double segment_level (double from, double target, double c, int k)
{
    return target + (from - target) * std::pow (c, k);
}

// Steps until a segment from `from` toward `target` crosses `end`.
double crossing_steps (double from, double target, double end, double c)
{
    // Solves the level formula for k. From 0 toward 1.3, with a factor made for 100 steps, the
    // level 1 is reached after 100 steps. The result is fractional in general, so callers round it
    // up.
    return std::log ((end - target) / (from - target)) / std::log (c);
}

// Times are in seconds and the rate in samples per second. The ratios say how far beyond its end
// level a segment aims: a large one gives a nearly straight line, a tiny one a strongly bent
// curve.
struct EnvCase
{
    double rate;
    float attack, decay, sustain, release, ratio_a, ratio_dr;
};

// The third row has large ratios and the last a sustain of 0, which leaves nothing to release. The
// block advance test at the end uses the same rows.
const EnvCase env_cases[] = {
    { 48000.0, 0.01f, 0.2f, 0.5f, 0.3f, 0.3f, 0.0001f },
    { 44100.0, 0.05f, 0.1f, 0.2f, 0.02f, 0.001f, 0.01f },
    { 96000.0, 0.002f, 0.5f, 0.8f, 1.0f, 5.0f, 2.0f },
    { 8000.0, 0.125f, 0.0625f, 0.0f, 0.25f, 0.3f, 0.0001f },
};

// Runs one stage and checks every level against the closed form; returns the
// number of steps the stage took.
int run_stage (AnalogADSR& env, int stage, double target, double end, double c, double tolerance)
{
    // The closed form needs the level at the start of the stage, so it has to be read before the
    // first step.
    const double from = env.output;
    int k = 0;
    while (env.stage == stage && k < 10000000)
    {
        const float level = env.next_sample();
        ++k;
        // The step that ends the stage is set exactly to the end level instead of following the
        // curve, so it is left out here and checked after the loop.
        if (env.stage == stage)
        {
            EXPECT_NEAR (env.output, segment_level (from, target, c, k), tolerance) << "step " << k;
            EXPECT_EQ (level, (float) env.output);
        }
    }
    EXPECT_DOUBLE_EQ (env.output, end);
    return k;
}

TEST (AnalogADSRTest, SegmentsFollowTheirClosedForm)
{
    for (const auto& c : env_cases)
    {
        SCOPED_TRACE (c.rate);
        AnalogADSR env;
        env.sample_rate = c.rate;
        env.set_parameters (32, c.attack, c.decay, c.sustain, c.release, c.ratio_a, c.ratio_dr, 0.75f);
        // The amount is stored but not applied to the samples: the levels checked below still rise
        // to 1 although it is 0.75.
        EXPECT_FLOAT_EQ (env.amount, 0.75f);

        // The float parameters are widened, not retyped as double literals, so the expected values
        // start from exactly the numbers the envelope received.
        const double ra = c.ratio_a, rdr = c.ratio_dr, s = c.sustain;
        const double ca = coef ((double) c.attack * c.rate, ra);
        const double cd = coef ((double) c.decay * c.rate, rdr);
        const double cr = coef ((double) c.release * c.rate, rdr);

        env.note_on();
        const int attack_steps = run_stage (env, AnalogADSR::stage_attack, 1.0 + ra, 1.0, ca, 1e-9);
        // One step of tolerance, because accumulated rounding can push the crossing past a whole
        // step.
        EXPECT_NEAR (attack_steps, std::ceil (crossing_steps (0.0, 1.0 + ra, 1.0, ca)), 1.0);
        EXPECT_EQ (env.stage, AnalogADSR::stage_decay);

        const int decay_steps = run_stage (env, AnalogADSR::stage_decay, s - rdr, s, cd, 1e-9);
        EXPECT_NEAR (decay_steps, std::ceil (crossing_steps (1.0, s - rdr, s, cd)), 1.0);
        EXPECT_EQ (env.stage, AnalogADSR::stage_sustain);

        // A held sustain lasts until note_off, however many steps pass.
        env.advance (100);
        EXPECT_EQ (env.stage, AnalogADSR::stage_sustain);
        EXPECT_DOUBLE_EQ (env.output, s);

        env.note_off();
        if (s > 0.0)
        {
            const int release_steps = run_stage (env, AnalogADSR::stage_release, -rdr, 0.0, cr, 1e-9);
            EXPECT_NEAR (release_steps, std::ceil (crossing_steps (s, -rdr, 0.0, cr)), 1.0);
        }
        else
        {
            // From a level of 0 the crossing formula gives 0 steps, but the envelope still needs
            // one step to notice the end and become idle.
            env.next_sample();
        }
        EXPECT_EQ (env.stage, AnalogADSR::stage_idle);
        EXPECT_EQ (env.output, 0.0);
    }
}

TEST (AnalogADSRTest, DefaultRatiosEndSegmentsOnTime)
{
    AnalogADSR env;
    EXPECT_EQ (env.stage, AnalogADSR::stage_idle);
    EXPECT_EQ (env.ratio_a, 0.3);
    EXPECT_EQ (env.ratio_dr, 0.0001);
    EXPECT_EQ (env.sample_rate, -1.0);
    EXPECT_EQ (env.amount, 1.0f);

    // These setters take lengths in samples, so the rate, still at its unset value of -1, plays no
    // part.
    env.set_attack (480.0);
    env.set_release (480.0);
    env.set_sustain (1.0);
    env.note_on();
    int steps = 0;
    while (env.stage == AnalogADSR::stage_attack)
    {
        env.next_sample();
        ++steps;
    }
    EXPECT_GE (steps, 480);
    // After 480 steps the level may lie a rounding error short of the end, which costs one more
    // step.
    EXPECT_LE (steps, 481);

    // Sustain 1: the first decay step is already at the sustain level.
    env.next_sample();
    EXPECT_EQ (env.stage, AnalogADSR::stage_sustain);

    env.note_off();
    steps = 0;
    while (env.stage == AnalogADSR::stage_release)
    {
        env.next_sample();
        ++steps;
    }
    EXPECT_GE (steps, 480);
    EXPECT_LE (steps, 481);
}

// A zero time gives a factor of 0, so the first step lands on the target beyond the end level and
// is set back to it: the attack aims at 1.3 and outputs 1.
TEST (AnalogADSRTest, ZeroLengthSegmentsCompleteInOneStep)
{
    AnalogADSR env;
    env.sample_rate = 48000.0;
    env.set_parameters (32, 0.0f, 0.0f, 0.4f, 0.0f, 0.3f, 0.0001f, 1.0f);
    env.note_on();
    EXPECT_EQ (env.next_sample(), 1.0f);
    EXPECT_EQ (env.stage, AnalogADSR::stage_decay);
    EXPECT_EQ (env.next_sample(), 0.4f);
    EXPECT_EQ (env.stage, AnalogADSR::stage_sustain);
    env.note_off();
    EXPECT_EQ (env.next_sample(), 0.0f);
    EXPECT_EQ (env.stage, AnalogADSR::stage_idle);
}

TEST (AnalogADSRTest, UnsetOrZeroRateAndBadInputsStayFinite)
{
    const double rates[] = { -1.0, 0.0, std::nan (""), 48000.0 };
    const float nan = std::nanf ("");
    const float inf = std::numeric_limits<float>::infinity();

    for (double rate : rates)
    {
        AnalogADSR env;
        env.sample_rate = rate;
        // Two updates spread the NaN and infinite values over different parameters, so that each
        // of time, sustain and ratio meets at least one of them.
        env.set_parameters (32, 1.0f, nan, 0.5f, inf, nan, inf, 1.0f);
        env.set_parameters (32, inf, 2.0f, nan, 1.0f, 0.3f, 0.0001f, 1.0f);
        env.note_on();
        for (int i = 0; i < 2000; ++i)
        {
            // Every sample must stay finite and within 0 to 1, whatever the rate and the
            // parameters were.
            const float v = env.next_sample();
            ASSERT_TRUE (std::isfinite (v));
            ASSERT_GE (v, 0.0f);
            ASSERT_LE (v, 1.0f);
        }
        env.note_off();
        env.advance (2000);
        EXPECT_TRUE (std::isfinite (env.output));
    }

    AnalogADSR env;
    env.sample_rate = 0.0;
    env.set_parameters (32, 1.0f, 1.0f, 0.5f, 1.0f, 0.3f, 0.0001f, 1.0f);
    env.note_on();
    EXPECT_EQ (env.next_sample(), 1.0f);   // no rate: every segment is one step
}

// The lower bound keeps the coefficient formula defined. A ratio of 0 would divide by zero, and -5
// would give ln (0.8), which is negative, and so a factor above 1 that grows instead of decaying.
TEST (AnalogADSRTest, RatiosNeverBelowMinimum)
{
    AnalogADSR env;
    env.set_ratio_a (0.0);
    env.set_ratio_dr (-5.0);
    EXPECT_EQ (env.ratio_a, 1e-9);
    EXPECT_EQ (env.ratio_dr, 1e-9);
}

TEST (AnalogADSRTest, FastReleaseAppliesFromNextParameterUpdate)
{
    AnalogADSR env;
    env.sample_rate = 48000.0;
    env.set_parameters (32, 0.0f, 0.0f, 1.0f, 2.0f, 0.3f, 0.0001f, 1.0f);
    env.note_on();
    // Attack and decay take one step each because their times are 0, so three steps surely reach
    // the sustain.
    env.advance (3);
    ASSERT_EQ (env.stage, AnalogADSR::stage_sustain);

    env.force_release();
    EXPECT_EQ (env.stage, AnalogADSR::stage_release);
    EXPECT_TRUE (env.fast_release);
    // The parameters are the same as before, yet the release length must change from 2 seconds to
    // 5 ms. The forced release therefore has to get past the shortcut for repeated parameters.
    env.set_parameters (32, 0.0f, 0.0f, 1.0f, 2.0f, 0.3f, 0.0001f, 1.0f);
    EXPECT_DOUBLE_EQ (env.release_samples, 0.005 * 48000.0);

    int steps = 0;
    while (env.stage != AnalogADSR::stage_idle && steps < 100000)
    {
        env.next_sample();
        ++steps;
    }
    // The release starts from the full level 1, so it takes the whole 0.005 * 48000 = 240 steps.
    EXPECT_NEAR (steps, 240, 1);

    // A new note clears it.
    env.note_on();
    EXPECT_FALSE (env.fast_release);

    // Nothing to release on an idle envelope.
    AnalogADSR idle;
    idle.force_release();
    idle.note_off();
    EXPECT_EQ (idle.stage, AnalogADSR::stage_idle);
    EXPECT_FALSE (idle.fast_release);
}

TEST (AnalogADSRTest, RetriggerKeepsLevelAndLocksAttackUntilItEnds)
{
    AnalogADSR env;
    env.sample_rate = 1000.0;
    env.set_parameters (32, 0.1f, 0.1f, 0.5f, 0.1f, 0.3f, 0.0001f, 1.0f);
    env.note_on();
    // Attack and decay last at most about 100 steps each at this rate, so 300 steps end in the
    // held sustain.
    env.advance (300);
    ASSERT_EQ (env.stage, AnalogADSR::stage_sustain);

    env.retrigger();
    EXPECT_EQ (env.stage, AnalogADSR::stage_attack);
    EXPECT_TRUE (env.attack_locked);
    EXPECT_DOUBLE_EQ (env.output, 0.5);

    // The new attack time of 0.5 s would be 500 samples, but the locked attack keeps its 100.
    // Changing it halfway would bend the running curve.
    env.set_parameters (32, 0.5f, 0.1f, 0.5f, 0.1f, 0.3f, 0.0001f, 1.0f);
    EXPECT_NEAR (env.attack_samples, 100.0, 1e-4);

    // From 0.5 the 100-sample attack needs fewer than 100 steps.
    const double c = coef (100.0, 0.3);
    // The distance to 1.3 shrinks from 0.8 to 0.3, which takes ln (0.3 / 0.8) / ln (c), about 66.9
    // steps, so 67 are expected.
    const double expected = std::ceil (crossing_steps (0.5, 1.3, 1.0, c));
    int steps = 0;
    while (env.stage == AnalogADSR::stage_attack)
    {
        env.next_sample();
        ++steps;
    }
    EXPECT_NEAR (steps, expected, 1.0);
    EXPECT_FALSE (env.attack_locked);

    // The same inputs as in the locked update now take effect, so ignoring an attack time must not
    // mark it as already applied.
    env.set_parameters (32, 0.5f, 0.1f, 0.5f, 0.1f, 0.3f, 0.0001f, 1.0f);
    EXPECT_NEAR (env.attack_samples, 500.0, 1e-4);

    // A retrigger from idle does not lock; note_off clears the lock.
    AnalogADSR fresh;
    fresh.retrigger();
    EXPECT_FALSE (fresh.attack_locked);
    // Here the envelope is holding its sustain, so the retrigger does lock the attack, and
    // note_off has to undo that on its way to the release.
    env.retrigger();
    env.note_off();
    EXPECT_FALSE (env.attack_locked);
    EXPECT_EQ (env.stage, AnalogADSR::stage_release);

    env.reset();
    EXPECT_EQ (env.stage, AnalogADSR::stage_idle);
    EXPECT_EQ (env.output, 0.0);
}

// An envelope given the same inputs again skips the update. Whatever else
// changed in between (rate, release mode, attack lock, a setter) must still
// reach it: it stays equal to an envelope that always takes the full update.
TEST (AnalogADSRTest, RepeatedParametersChangeNothingButEverythingElseStillApplies)
{
    struct Inputs
    {
        float a, d, s, r, ra, rdr;
    };
    // What happens before a step's parameter update. "none" leaves the repeated inputs on their
    // own, so the shortcut can apply.
    enum class Event { none, rate, force_release, note_on, retrigger, note_off, setter };
    struct Step
    {
        Inputs in;
        Event event;
    };
    const Inputs base { 0.01f, 0.2f, 0.6f, 0.5f, 0.3f, 0.001f };
    const Inputs other { 0.02f, 0.1f, 0.4f, 0.25f, 0.05f, 0.01f };
    // Most rows repeat the inputs of the row before, so a shortcut that overlooked the event would
    // keep old coefficients. The setter row matters most: its changed attack length must be
    // replaced although the inputs are the same.
    const Step steps[] = {
        { base, Event::note_on },   { base, Event::none },     { base, Event::rate },
        { base, Event::force_release }, { base, Event::none }, { base, Event::note_on },
        { base, Event::retrigger }, { other, Event::none },    { other, Event::note_off },
        { other, Event::setter },   { other, Event::none },    { base, Event::none },
        { base, Event::retrigger }, { base, Event::rate },
    };

    AnalogADSR skipping, full;
    skipping.sample_rate = full.sample_rate = 48000.0;
    // The comparison is exact, without tolerance, because both envelopes should perform the same
    // arithmetic.
    auto same_state = [] (const AnalogADSR& x, const AnalogADSR& y)
    {
        return x.attack_coef == y.attack_coef && x.attack_base == y.attack_base && x.decay_coef == y.decay_coef
               && x.decay_base == y.decay_base && x.release_coef == y.release_coef && x.release_base == y.release_base
               && x.sustain == y.sustain && x.ratio_a == y.ratio_a && x.ratio_dr == y.ratio_dr
               && x.attack_samples == y.attack_samples && x.output == y.output && x.stage == y.stage;
    };
    int index = 0;
    for (const auto& step : steps)
    {
        for (auto* env : { &skipping, &full })
        {
            switch (step.event)
            {
                case Event::rate:          env->sample_rate = env->sample_rate == 48000.0 ? 96000.0 : 48000.0; break;
                case Event::force_release: env->force_release(); break;
                case Event::note_on:       env->note_on(); break;
                case Event::retrigger:     env->retrigger(); break;
                case Event::note_off:      env->note_off(); break;
                case Event::setter:        env->set_attack (1.0); break;
                case Event::none:          break;
            }
        }
        // Placed after the event and before the update, so the reference envelope has a reason to
        // recompute in every step.
        full.set_ratio_a (full.ratio_a);   // changes nothing but makes the next update a full one
        for (auto* env : { &skipping, &full })
        {
            env->set_parameters (32, step.in.a, step.in.d, step.in.s, step.in.r, step.in.ra, step.in.rdr, 1.0f);
            // Advancing lets a wrong coefficient show up in the level and the stage as well.
            env->advance (200);
        }
        EXPECT_TRUE (same_state (skipping, full)) << "step " << index;
        ++index;
    }
}

TEST (AnalogADSRTest, SustainChangeRecomputesDecayTarget)
{
    AnalogADSR env;
    env.sample_rate = 1000.0;
    env.set_parameters (32, 0.0f, 0.1f, 0.5f, 0.1f, 0.3f, 0.01f, 1.0f);
    env.set_parameters (32, 0.0f, 0.1f, 0.25f, 0.1f, 0.3f, 0.01f, 1.0f);
    const double cd = coef ((double) 0.1f * 1000.0, (double) 0.01f);
    EXPECT_DOUBLE_EQ (env.sustain, 0.25);
    EXPECT_NEAR (env.decay_coef, cd, 1e-12);
    // A step computes base + level * coef, which settles at base / (1 - coef). That has to be the
    // target, sustain minus ratio: here 0.24, which gives a base of about 0.01082. Between the two
    // updates just the sustain differs, so the base must follow it while the factor stays.
    EXPECT_NEAR (env.decay_base, (0.25 - (double) 0.01f) * (1.0 - cd), 1e-12);
}

struct CurveCase
{
    int sustain_steps;
    int expected_sustain_points;
};

TEST (AnalogADSRTest, RenderCurveMarksStages)
{
    // Zero and one requested steps both give a single point, because the decay itself ends on the
    // sustain level.
    const CurveCase cases[] = { { 0, 1 }, { 1, 1 }, { 2, 2 }, { 7, 7 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sustain_steps);
        EnvelopeCurve curve;
        // A marker value that no index can have: it shows below whether the rendering wrote a
        // sustain start at all.
        curve.sustain_start = -7;
        AnalogADSR::render_curve (curve, 1000.0, 0.02f, 0.03f, 0.4f, c.sustain_steps, 0.05f, 0.3f, 0.0001f);

        EXPECT_EQ (curve.rate, 1000.0);
        ASSERT_GT (curve.points.size(), 3);
        EXPECT_EQ (curve.points[0], 0.0f);
        EXPECT_EQ (curve.end, curve.points.size() - 1);
        EXPECT_EQ (curve.points.getLast(), 0.0f);
        EXPECT_EQ (curve.points[curve.decay_start], 1.0f);

        // Attack points follow the closed form from 0.
        const double ca = coef (0.02 * 1000.0, 0.3);
        for (int k = 1; k < curve.decay_start; ++k)
            EXPECT_NEAR (curve.points[k], segment_level (0.0, 1.3, ca, k), 1e-6);

        int at_sustain = 0;
        // Counts the points that equal the sustain level from the end of the attack up to the
        // start of the release, which itself still lies on that level.
        for (int i = curve.decay_start + 1; i <= curve.release_start; ++i)
            if (curve.points[i] == 0.4f)
                ++at_sustain;
        EXPECT_EQ (at_sustain, c.expected_sustain_points);
        EXPECT_EQ (curve.points[curve.release_start], 0.4f);

        // With no separate sustain stretch the start is left untouched. Otherwise start and
        // release point are both part of the stretch, hence the + 1: seven steps span seven
        // points.
        if (c.sustain_steps <= 1)
            EXPECT_EQ (curve.sustain_start, -7);
        else
            EXPECT_EQ (curve.release_start - curve.sustain_start + 1, c.expected_sustain_points);
    }
}

TEST (AnalogADSRTest, AudioThreadCallsDoNotAllocate)
{
    AnalogADSR env;
    env.sample_rate = 48000.0;
    // Starts counting after the envelope has been constructed, so the calls that follow are what
    // is measured.
    test::AllocationGuard guard;
    env.set_parameters (32, 0.01f, 0.1f, 0.5f, 0.2f, 0.3f, 0.0001f, 1.0f);
    env.note_on();
    float sum = 0.0f;
    for (int i = 0; i < 1000; ++i)
        sum += env.next_sample();
    env.advance (500);
    env.retrigger();
    env.note_off();
    env.force_release();
    // The release lasts at most 0.2 * 48000 = 9600 steps, so this call runs through its end and
    // into the idle stage.
    env.advance (20000);
    env.reset();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
    // Shows that the envelope really produced a signal, so the zero counts were not measured on an
    // idle object.
    EXPECT_GT (sum, 0.0f);
}

} // namespace
// advance (n) skips the steps of a held sustain and of an idle envelope; its
// levels and stages stay those of n single steps, across every stage change.
TEST (AnalogAdsrTest, AdvanceEqualsSingleSteps)
{
    for (const auto& c : env_cases)
    {
        AnalogADSR stepped, advanced;
        for (auto* env : { &stepped, &advanced })
        {
            env->sample_rate = c.rate;
            env->set_parameters (32, c.attack, c.decay, c.sustain, c.release, c.ratio_a, c.ratio_dr, 1.0f);
            env->note_on();
        }
        // The mixed lengths sum to 171 per seven blocks, so stage changes fall at varying places
        // inside a block and not just at its edges.
        const int lengths[] = { 32, 1, 7, 32, 64, 3, 32 };
        for (int block = 0; block < 10000; ++block)
        {
            const int n = lengths[block % 7];
            // By now about 36600 steps have passed and about 207600 remain, more than the longest
            // release of 96000 steps, so every row ends idle.
            if (block == 1500)
            {
                stepped.note_off();
                advanced.note_off();
            }
            // All rows hold their sustain at this point, so a skipped stretch must still pick up
            // the halved level.
            if (block == 1000)   // a new sustain level while held
                for (auto* env : { &stepped, &advanced })
                    env->set_parameters (n, c.attack, c.decay, c.sustain * 0.5f, c.release, c.ratio_a, c.ratio_dr, 1.0f);
            for (int i = 0; i < n; ++i)
                stepped.next_sample();
            advanced.advance (n);
            // Compared exactly: skipping steps may save work but must not change a single bit of
            // the level.
            ASSERT_EQ (advanced.output, stepped.output) << c.rate << " block " << block;
            ASSERT_EQ (advanced.stage, stepped.stage) << c.rate << " block " << block;
        }
        EXPECT_EQ (stepped.stage, AnalogADSR::stage_idle) << c.rate;
    }
}

} // namespace vlmk
