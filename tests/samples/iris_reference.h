/*
 * Forms the oscillator's output from the player's signal in ReferenceIris, which reads its
 * parameters from a shipped IrisOsc. For each block, render sets ramp targets and lets the player
 * write into the left buffer; Hilbert pairs then turn that signal and the modulating sine into
 * phase and magnitude. For each sample, tick_sample runs the modulator stage, then the carrier
 * stage, whose phase the modulator shifts, and high-passes the two channels. The modulator's
 * result also returns to it as feedback one sample later. set_sample_rate must come first, then
 * start_note, then render.
 */
#pragma once
// The re-synthesis oscillator's stages written out plainly, one sample at a
// time, with every smoother stepped per sample: the form the oscillator had
// before its inner loops were reorganised for speed. The reference test
// renders both side by side. The players, the Hilbert pairs and the
// modulating oscillator are the shipped ones; everything after the player
// is kept here.

#include "dsp/param_ramp.h"
#include "dsp/primitives/hilbert_transformer.h"
#include "dsp/primitives/octave_phasor.h"
#include "dsp/primitives/shapers.h"
#include "samples/iris_osc.h"
#include "samples/syntify5.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace vlmk::test {

// A second-order filter in transposed direct form II. design swaps the coefficients and keeps the
// state, so a filter can be retuned while it runs.
struct ReferenceSection
{
    IirSection coefficients;
    float s1 = 0.0f, s2 = 0.0f;

    void design (const IirSection& from) noexcept { coefficients = from; }
    void reset() noexcept { s1 = s2 = 0.0f; }
    float process (float x) noexcept
    {
        const auto& c = coefficients;
        float y = c.b0 * x + s1;
        // Outputs of 1e-8 or less become zero before they enter the state, so a decaying tail
        // ends. The negated test also catches NaN, for which each ordered comparison is false.
        if (! (std::abs (y) > 1.0e-8f))
            y = 0.0f;
        // s1 takes the old s2, so it has to be updated first.
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }
};

// Maps a phase in turns to a bent phase, adds an offset and can smear the result through three
// all-passes. ReferenceIris keeps two of these; only the carrier gets update_block and set_warp.
struct ReferenceStage
{
    HilbertTransformer hilbert;
    PhaseAccumulator oscillator;
    ParamRamp slope_low { 0.02f }, slope_high { 0.02f };
    // The knee is the input phase at which the two slopes meet.
    float knee = 0.5f, shape = 0.0f;
    double rate = -1.0;
    // Makes update_block redesign the all-passes for a new rate even when the dispersion has not
    // moved.
    bool rate_changed = false;
    ParamRamp warp { 0.02f };
    float warp_amount = 0.0f;
    float pitch_factor = 1.0f;
    float last_dispersion = 0.0f;
    std::array<ReferenceSection, 3> allpass;
    ParamRamp dispersion { 0.02f }, dispersion_mix { 0.02f };

    // Slopes of 1 are the straight line that belongs to knee 0.5. set_shape returns early for 0,
    // the initial shape, and so would not set them.
    ReferenceStage()
    {
        slope_low.put_at (1.0f);
        slope_high.put_at (1.0f);
    }

    void set_sample_rate (double r) noexcept
    {
        rate = r;
        oscillator.set_rate (r);
        for (auto* ramp : { &slope_low, &slope_high, &warp, &dispersion, &dispersion_mix })
            ramp->size_for (r);
        rate_changed = true;
    }

    // Shape, knee, warp amount and the all-pass coefficients outlast the note. last_dispersion
    // stays with them, so it still tells which coefficients are loaded.
    void reset() noexcept
    {
        oscillator.phase = 0.0f;
        for (auto* ramp : { &slope_low, &slope_high, &warp, &dispersion, &dispersion_mix })
            ramp->arm();
        for (auto& s : allpass)
            s.reset();
        hilbert.reset();
    }

    void set_shape (float amount) noexcept
    {
        const float a = juce::jlimit (0.0f, 1.0f, std::isfinite (amount) ? amount : 0.0f);
        if (a == shape)
            return;
        shape = a;
        // An amount of 0.5 gives knee 0.255 and slopes of about 1.96 and 0.67. The knee runs from
        // 0.5 down to 0.01, so neither division meets zero. It jumps at once while the slopes
        // ramp.
        knee = 0.5f - 0.49f * a;
        slope_low.assign (0.5f / knee);
        slope_high.assign (0.5f / (1.0f - knee));
    }

    void set_warp (float amount) noexcept
    {
        const float a = juce::jlimit (0.0f, 1.0f, std::isfinite (amount) ? amount : 0.0f);
        if (a == warp_amount)
            return;
        warp_amount = a;
        warp.assign (20.0f * a);
    }

    void update_block (float d, float frequency, int n) noexcept
    {
        dispersion.assign (std::isfinite (d) ? d : 0.0f);
        const float v = dispersion.getNextValue();
        // Counts octaves above 320 Hz: 640 Hz gives 1 and a factor of 0.7, and the lower limit of
        // 0.2 is reached near 2030 Hz. A negative frequency gives NaN and falls back to 1.
        const float octaves = std::log2 (frequency / 20.0f) - 4.0f;
        pitch_factor = std::isnan (octaves) ? 1.0f : juce::jlimit (0.2f, 1.0f, 1.0f - 0.3f * octaves);
        // The design runs at most once a block, from the ramp's first value. At v = 0.25 the three
        // frequencies are 320.5, 206.75 and 627.25 Hz.
        if ((v != last_dispersion || rate_changed) && rate > 0.0)
        {
            last_dispersion = v;
            IirSection s;
            s.set_all_pass (rate, 200.0 + 482.0 * v, 0.2);
            allpass[0].design (s);
            s.set_all_pass (rate, 150.0 + 227.0 * v, 0.1);
            allpass[1].design (s);
            s.set_all_pass (rate, 552.0 + 301.0 * v, 0.1);
            allpass[2].design (s);
            // The fifth root makes the mix rise early: v = 0.01 already gives about 0.46, and 0.5
            // gives 1. std::max keeps a negative base, which would give NaN, out of pow.
            dispersion_mix.assign (juce::jlimit (0.0f, 1.0f, std::pow (2.0f * std::max (0.0f, v), 0.2f)));
            rate_changed = false;
        }
        dispersion.skip (n);
    }

    float tick (float p, float add) noexcept
    {
        oscillator.phase += oscillator.increment;
        float a = p + oscillator.phase;
        a -= std::floor (a);
        const float e = warp.getNextValue();
        // Where parabolic_cosine gives 1 the phase stays; where it gives -1 it moves by all of 1 -
        // a and lands on 1, which the floor below wraps to 0.
        if (e != 0.0f)
            a = a + 0.5f * (1.0f - parabolic_cosine (e * a)) * (1.0f - a);
        const float x = a - std::floor (a);
        // Both slopes step for each sample, whichever side of the knee is in use, so that they
        // stay in time with each other.
        const float low = slope_low.getNextValue();
        const float high = slope_high.getNextValue();
        // With settled slopes both pieces give 0.5 at the knee, and the upper one reaches 1 at x =
        // 1. The offset comes after the bend, so b may leave the range 0 to 1.
        const float b = (x <= knee ? low * x : high * x + 1.0f - high) + add;
        // At rest without dispersion the filters and the mix ramp are not stepped at all.
        if (! (dispersion.getCurrentValue() > 0.0f || dispersion_mix.getCurrentValue() > 0.0f))
            return b;
        // The factor is undone by the 8 below; in between it sets how the signal stands against
        // the filters' 1e-8 threshold.
        float y = b * 0.125f;
        for (auto& s : allpass)
            y = s.process (y);
        const float h = dispersion_mix.getNextValue() * pitch_factor;
        return (1.0f - h) * b + 8.0f * y * h;
    }
};

// Drives the shipped players with the same values the oscillator gives them
// and runs the stages above on their output.
class ReferenceIris
{
public:
    ReferenceIris (const IrisOsc& shipped_) : shipped (shipped_) {}

    void set_sample_rate (double r)
    {
        rate = r;
        player.set_sample_rate (r);
        grains.set_sample_rate (r);
        carrier.set_sample_rate (r);
        modulator.set_sample_rate (r);
        for (auto* ramp : ramps())
            ramp->size_for (r);
        modulating_osc.prepare (r);
        // One section serves for all four designs, because design copies the coefficients.
        IirSection s;
        s.set_high_pass (r, 10.0, butterworth_q);
        out_hp_left.design (s);
        out_hp_right.design (s);
        s.set_low_pass (r, 3000.0, butterworth_q);
        mod_lp.design (s);
        s.set_high_pass (r, 5000.0, butterworth_q);
        mod_hp.design (s);
    }

    void start_note (const std::shared_ptr<const Wt4Sample>& sample, float hz)
    {
        // Chosen once per note. The mode, too, is read only here, so changing it affects the next
        // grain note.
        grain_mode = sample != nullptr && sample->grain_source != nullptr;
        if (grain_mode)
        {
            const auto& mode = shipped.get_mode_param();
            grains.start (GrainSourceView::of (*sample->grain_source), value (IrisOsc::pA), hz, value (IrisOsc::pos),
                          value (IrisOsc::smooth), value (IrisOsc::wtf), mode != nullptr ? (int) mode->get_value() : 0);
        }
        else
        {
            player.start (sample, value (IrisOsc::pA), hz);
        }
        feedback = 0.0f;
        carrier.reset();
        modulator.reset();
        for (auto* ramp : ramps())
            ramp->arm();
        modulating_osc.reset();
        for (auto* f : { &out_hp_left, &out_hp_right, &mod_lp, &mod_hp })
            f->reset();
    }

    void render (float* left, float* right, int n, float f)
    {
        const float position = value (IrisOsc::pos), level_position = value (IrisOsc::pA), weight = value (IrisOsc::wtf);
        smooth_ramp.assign (value (IrisOsc::smooth));
        const float blend = smooth_ramp.skip (n);
        if (grain_mode)
        {
            // left doubles as the input buffer: the player's signal is written here and later
            // replaced by the output.
            grains.set_params (position, level_position, blend);
            grains.render (left, n, f, weight);
        }
        else
        {
            player.set_params (position, level_position, weight, blend);
            player.render (left, n, f);
        }

        const float v0 = value (IrisOsc::p0), v1 = value (IrisOsc::p1), v2 = value (IrisOsc::p2), v3 = value (IrisOsc::p3);
        const float v4 = value (IrisOsc::p4), v5 = value (IrisOsc::p5), v6 = value (IrisOsc::p6), v7 = value (IrisOsc::p7);
        const float v8 = value (IrisOsc::p8), vB = value (IrisOsc::pB), v_brass = value (IrisOsc::brass);

        carrier.update_block (v8 * v8, f, n);
        carrier_hz.assign (v2);
        carrier.oscillator.set_frequency (100.0f * carrier_hz.skip (n), n);
        shape.assign (v0);
        const float bend = shape.skip (n);
        carrier.set_shape (bend * (1.0f - v4));
        carrier.set_warp (v7);
        modulator.set_shape (bend);

        brass_ramp.assign (v_brass);
        // Read without stepping, because tick_sample advances this ramp once per sample.
        const float j = brass_ramp.getCurrentValue();
        // With p6 0.4, p4 0.1, p3 0.2 and brass 0.5 the sum is 0.2 + 0.7 + 0.05 + 0.25 = 1.2. At
        // 1400 Hz the fade leaves 0.8 of it, 0.96. The p5 term is a floor of at most 0.1.
        float target_depth = std::max (0.5f * std::abs (v6) + 7.0f * v4 + 0.25f * v3 + 0.5f * j,
                                       std::min (0.1f, 0.125f * std::abs (v5)));
        if (f > 5000.0f)
            target_depth = 0.0f;
        else if (f > 500.0f)
            target_depth *= (5000.0f - f) / 4500.0f;
        pB_ramp.assign (vB);
        depth.assign (target_depth);
        drive.assign (1.0f + 20.0f * v1);
        level.assign (1.0f - 0.4f * v1);
        mix.assign (v1);
        p6_ramp.assign (v6);
        const float fine = p6_ramp.getNextValue();
        p6_ramp.skip (n);
        modulating_osc.set (v5, fine, f, 0.0f);

        const float drive_p3 = 10.0f + 5.0f * v3;
        // The modulating sine and both analytic signals come a stretch at a
        // time, as the shipped oscillator forms them.
        constexpr int stretch = 64;
        float m_re[stretch], m_im[stretch], c_re[stretch], c_im[stretch];
        for (int start = 0; start < n; start += stretch)
        {
            // A block of 200 comes as 64, 64, 64 and 8, which keeps within the fixed buffers.
            const int len = std::min (stretch, n - start);
            modulating_osc.render (m_re, len);
            modulator.hilbert.process_block (m_re, m_re, m_im, len);
            // Has to read this stretch of left before the loop below overwrites it.
            carrier.hilbert.process_block (left + start, c_re, c_im, len);
            for (int k = 0; k < len; ++k)
                tick_sample (left[start + k], right[start + k], m_re[k], m_im[k], c_re[k], c_im[k], v3, drive_p3);
        }
    }

private:
    void tick_sample (float& out_left, float& out_right, float x2, float y2, float x1, float y1, float v3, float drive_p3)
    {
        {
            const float w = depth.getNextValue();
            // feedback still holds the previous sample's value here and is renewed only after the
            // modulator has run.
            const float u = modulator.tick (fast_atan2_turns (x2, y2), feedback);
            const float wm = std::sqrt (x2 * x2 + y2 * y2) * parabolic_cosine (std::abs (u));
            const float lowpassed = mod_lp.process (wm);
            const float brass_now = brass_ramp.getNextValue();
            const float bright = mod_hp.process (5.0f * fast_tanh (drive_p3 * wm));
            feedback = 0.5f * v3 * bright + brass_now * lowpassed;

            const float amplitude = 0.25f * std::sqrt (x1 * x1 + y1 * y1);
            const float phase = carrier.tick (fast_atan2_turns (x1, y1), w * wm);
            float cs = parabolic_cosine (std::abs (phase));
            // A quarter turn back makes the cosine a sine, so cs and sn form a quadrature pair.
            float sn = parabolic_cosine (std::abs (phase - 0.25f));
            const float t = drive.getNextValue(), o = level.getNextValue(), m = mix.getNextValue();
            // Saturation acts before the amplitude is applied, so its strength does not follow the
            // loudness. With p1 at 0 the mix is 0 and the wave passes unchanged; at 1 it is 0.6 *
            // tanh (21 * cs).
            cs = m * o * fast_tanh (t * cs) + (1.0f - m) * cs;
            sn = m * o * fast_tanh (t * sn) + (1.0f - m) * sn;
            cs *= amplitude;
            sn *= amplitude * pB_ramp.getNextValue();
            out_left = out_hp_left.process (cs + sn);
            out_right = out_hp_right.process (cs - sn);
        }
    }

    static constexpr double butterworth_q = 0.70710678118654752;

    float value (IrisOsc::Slot slot) const { return get_modulated_param (shipped, shipped.get_param (slot)); }
    // set_sample_rate and start_note reach the ramps through this list, so a ramp added to the
    // class has to be entered here as well.
    std::array<ParamRamp*, 10> ramps()
    {
        return { &depth, &p6_ramp, &pB_ramp, &drive, &level, &mix, &carrier_hz, &shape, &smooth_ramp, &brass_ramp };
    }

    // Held by reference, so the oscillator must outlive this object. Only its parameters are read,
    // none of its audio.
    const IrisOsc& shipped;
    double rate = -1.0;
    float feedback = 0.0f;
    bool grain_mode = false;
    Wt4Player player;
    Grain4PsolaPlayer grains;
    ReferenceStage carrier, modulator;
    ParamRamp depth, p6_ramp, pB_ramp, drive, level, mix, carrier_hz, shape, smooth_ramp, brass_ramp;
    OctavePhasor modulating_osc { 0.02f };
    ReferenceSection out_hp_left, out_hp_right, mod_lp, mod_hp;
};

} // namespace vlmk::test
