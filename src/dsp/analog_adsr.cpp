/*
 * Computes an envelope whose moving stages all use one recurrence, level = base + level * coef.
 * Each curve aims at a target beyond its end by a ratio, so it crosses the end after a finite
 * number of steps and is then clamped there. The setters turn times, sustain and ratios into coef
 * and base pairs; step and advance_moving apply them to output and move stage on from attack
 * through decay to sustain, and from release to idle. render_curve runs a separate envelope
 * through the same steps and records it.
 */
#include "dsp/analog_adsr.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace vlmk {

namespace {

// A runaway curve (absurd times or rate) stops here instead of eating memory.
constexpr int max_curve_points = 1 << 24;

} // namespace

AnalogADSR::AnalogADSR()
{
    update_attack();
    update_decay();
    update_release();
}

double AnalogADSR::segment_coef (double samples, double ratio)
{
    // Written as a negated comparison so that NaN is caught too. A coefficient of 0 makes the
    // segment jump past its end in one step.
    if (! (samples > 0.0) || ! std::isfinite (samples))
        return 0.0;
    // Solves for the coef that carries a curve from 0 to 1 in the given number of steps when it
    // aims at 1 + ratio. With ratio 1 and 2 samples coef is 0.7071 and the attack base 0.5858, so
    // the levels are 0.5858 and then 1.0.
    return std::exp (-std::log ((1.0 + ratio) / ratio) / samples);
}

void AnalogADSR::update_attack() noexcept
{
    attack_coef = segment_coef (attack_samples, ratio_a);
    attack_base = (1.0 + ratio_a) * (1.0 - attack_coef);
}

void AnalogADSR::update_decay() noexcept
{
    decay_coef = segment_coef (decay_samples, ratio_dr);
    // The target lies ratio_dr below sustain. The coef is timed for a full fall from 1 to 0, so a
    // higher sustain level is reached sooner than decay_samples.
    decay_base = (sustain - ratio_dr) * (1.0 - decay_coef);
}

void AnalogADSR::update_release() noexcept
{
    release_coef = segment_coef (release_samples, ratio_dr);
    // The target is -ratio_dr, so the level really crosses 0. Timed from 1, a release that starts
    // lower ends sooner.
    release_base = -ratio_dr * (1.0 - release_coef);
}

void AnalogADSR::set_attack (double samples)
{
    // Every setter clears the record of applied parameters, since the coefficients may no longer
    // match it.
    applied.valid = false;
    attack_samples = samples;
    update_attack();
}

void AnalogADSR::set_decay (double samples)
{
    applied.valid = false;
    decay_samples = samples;
    update_decay();
}

void AnalogADSR::set_release (double samples)
{
    applied.valid = false;
    release_samples = samples;
    update_release();
}

void AnalogADSR::set_sustain (double level)
{
    applied.valid = false;
    if (! std::isfinite (level))
        return;
    sustain = level;
    // Only the decay target depends on sustain; the coefficient, and with it the timing, stays as
    // it was.
    decay_base = (sustain - ratio_dr) * (1.0 - decay_coef);
}

void AnalogADSR::set_ratio_a (double value)
{
    applied.valid = false;
    if (! std::isfinite (value))
        return;
    // segment_coef divides by the ratio, so very small and negative values are raised to
    // min_ratio.
    ratio_a = value > min_ratio ? value : min_ratio;
    update_attack();
}

void AnalogADSR::set_ratio_dr (double value)
{
    applied.valid = false;
    if (! std::isfinite (value))
        return;
    ratio_dr = value > min_ratio ? value : min_ratio;
    update_decay();
    update_release();
}

double AnalogADSR::to_samples (double seconds) const noexcept
{
    const double samples = seconds * sample_rate;
    // An unusable rate or time becomes 0 samples, which segment_coef treats as an immediate
    // segment. At 48000 Hz, 0.01 s gives 480.
    if (! (sample_rate > 0.0) || ! std::isfinite (samples))
        return 0.0;
    return samples;
}

void AnalogADSR::apply_parameters (float attack_s, float decay_s, float sustain_level, float release_s,
                                   float ratio_attack, float ratio_decay_release) noexcept
{
    // force_release only sets a flag; the short release time reaches the coefficients here, on the
    // next call.
    const double release_used = fast_release ? fast_release_seconds : (double) release_s;

    // After a retrigger the attack time is held until the attack peaks, the note is released or
    // the envelope is reset.
    if (! attack_locked)
    {
        const double samples = to_samples (attack_s);
        if (samples != attack_samples)
            set_attack (samples);
    }

    const double decay_len = to_samples (decay_s);
    // NaN differs from everything, so without the finite test it would count as a change on each
    // call.
    if (std::isfinite (sustain_level) && (double) sustain_level != sustain)
    {
        set_sustain (sustain_level);
        set_decay (decay_len);
    }
    else if (decay_len != decay_samples)
    {
        set_decay (decay_len);
    }

    const double release_len = to_samples (release_used);
    if (release_len != release_samples)
        set_release (release_len);

    // Setting a ratio after the times is fine, because it recomputes its coefficients from the
    // stored sample counts.
    if ((double) ratio_attack != ratio_a)
        set_ratio_a (ratio_attack);
    if ((double) ratio_decay_release != ratio_dr)
        set_ratio_dr (ratio_decay_release);

    // Must come last, since the setters above clear applied.valid. The rate and both flags are
    // recorded too because they affect which values were used.
    applied = { true, attack_s, decay_s, sustain_level, release_s, ratio_attack, ratio_decay_release,
                sample_rate, fast_release, attack_locked };
}

void AnalogADSR::note_on()
{
    fast_release = false;
    output = 0.0;
    stage = stage_attack;
}

void AnalogADSR::retrigger()
{
    // Unlike note_on, the level is kept, so a sounding envelope climbs on from where it is. From
    // idle there is no running curve to protect, and the attack time stays free to change.
    attack_locked = stage != stage_idle;
    fast_release = false;
    stage = stage_attack;
}

void AnalogADSR::note_off()
{
    attack_locked = false;
    if (stage != stage_idle)
        stage = stage_release;
}

void AnalogADSR::force_release()
{
    if (stage != stage_idle)
    {
        stage = stage_release;
        fast_release = true;
    }
}

void AnalogADSR::reset()
{
    stage = stage_idle;
    output = 0.0;
    fast_release = false;
    attack_locked = false;
}

void AnalogADSR::step() noexcept
{
    switch (stage)
    {
        case stage_attack:
            output = attack_base + output * attack_coef;
            // The last step usually overshoots, so the level is set to exactly 1 before decay
            // starts from it on the next step.
            if (output >= 1.0)
            {
                output = 1.0;
                stage = stage_decay;
                attack_locked = false;
            }
            break;

        case stage_decay:
            output = decay_base + output * decay_coef;
            if (output <= sustain)
            {
                output = sustain;
                stage = stage_sustain;
            }
            break;

        case stage_sustain:
            output = sustain;
            break;

        case stage_release:
            output = release_base + output * release_coef;
            if (output <= 0.0)
            {
                output = 0.0;
                stage = stage_idle;
            }
            break;

        default:
            break;
    }
}

float AnalogADSR::next_sample()
{
    step();
    return (float) output;
}

namespace {

// Up to n steps of level = base + level * coef, stopping after the step at
// which reached (level) holds; the steps taken. Four steps a round, each
// still looked at.
template <typename Reached>
inline int run_segment (double& level, double base, double coef, int n, Reached reached) noexcept
{
    // Works on a local copy, so each way out has to write x back to level. If the sixth of 10
    // steps reaches the end, the second round stops at its second step and returns 6.
    double x = level;
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        x = base + x * coef;
        if (reached (x)) { level = x; return i + 1; }
        x = base + x * coef;
        if (reached (x)) { level = x; return i + 2; }
        x = base + x * coef;
        if (reached (x)) { level = x; return i + 3; }
        x = base + x * coef;
        if (reached (x)) { level = x; return i + 4; }
    }
    for (; i < n; ++i)
    {
        x = base + x * coef;
        if (reached (x)) { level = x; return i + 1; }
    }
    level = x;
    return n;
}

} // namespace

void AnalogADSR::advance_moving (int n)
{
    // Sample by sample only while the curve moves: a held sustain stores the
    // same level at every step, an idle envelope nothing. Each segment runs
    // step()'s operations in a loop of its own, the level in a register.
    int i = 0;
    double level = output;
    while (i < n)
    {
        switch (stage)
        {
            case stage_attack:
            {
                const auto reached = [] (double x) { return x >= 1.0; };
                // The reaching step counts as used, as in step(): with n = 10 and the peak at step
                // 6, decay gets the remaining 4.
                i += run_segment (level, attack_base, attack_coef, n - i, reached);
                // The count alone cannot tell whether the segment ended, since one that ends on
                // the last step also returns all the steps asked for.
                if (reached (level))
                {
                    level = 1.0;
                    stage = stage_decay;
                    attack_locked = false;
                }
                break;
            }

            case stage_decay:
            {
                const double floor = sustain;
                const auto reached = [floor] (double x) { return x <= floor; };
                i += run_segment (level, decay_base, decay_coef, n - i, reached);
                if (reached (level))
                {
                    level = floor;
                    stage = stage_sustain;
                }
                break;
            }

            case stage_release:
            {
                const auto reached = [] (double x) { return x <= 0.0; };
                i += run_segment (level, release_base, release_coef, n - i, reached);
                if (reached (level))
                {
                    level = 0.0;
                    stage = stage_idle;
                }
                break;
            }

            // Holding changes nothing further, so the remaining samples are skipped.
            case stage_sustain:
                output = sustain;
                return;

            default:
                output = level;
                return;
        }
    }
    output = level;
}

void AnalogADSR::render_curve (EnvelopeCurve& curve, double rate, float attack_s, float decay_s,
                               float sustain_level, int sustain_steps, float release_s,
                               float ratio_attack, float ratio_decay_release)
{
    AnalogADSR env;
    env.sample_rate = rate;
    env.set_ratio_a (ratio_attack);
    env.set_ratio_dr (ratio_decay_release);
    env.set_sustain (sustain_level);
    env.set_attack (env.to_samples (attack_s));
    env.set_decay (env.to_samples (decay_s));
    env.set_release (env.to_samples (release_s));

    curve.rate = rate;
    curve.points.clearQuick();
    // Point 0 is the silent start, so a point's index equals the number of steps taken to reach
    // it.
    curve.points.add (0.0f);

    env.output = 0.0;
    env.stage = stage_attack;
    int remaining = juce::jmax (sustain_steps, 0);

    while (env.stage != stage_idle && curve.points.size() < max_curve_points)
    {
        const int before = env.stage;
        env.step();
        curve.points.add ((float) env.output);

        if (env.stage == stage_sustain)
        {
            // The point where decay lands on sustain already counts as the first held one. With
            // sustain_steps 3, three points lie at the sustain level, and the third is marked as
            // release_start.
            if (remaining <= 1)
                env.stage = stage_release;
            --remaining;
        }

        // Compared after the sustain handling above, so a switch to release made there is recorded
        // at the same point.
        if (env.stage != before)
        {
            const int index = curve.points.size() - 1;
            switch (env.stage)
            {
                case stage_decay:   curve.decay_start = index; break;
                case stage_sustain: curve.sustain_start = index; break;
                case stage_release: curve.release_start = index; break;
                case stage_idle:    curve.end = index; break;
                default: break;
            }
        }
    }
}

} // namespace vlmk
