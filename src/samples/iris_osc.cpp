#include "samples/iris_osc.h"

#include "dsp/primitives/block_ops.h"
#include "dsp/primitives/shapers.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "samples/shapers4.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vlmk {

namespace {

constexpr double butterworth_q = 0.70710678118654752;

// The magnitudes and angles (in turns) of n complex values. The compiler
// leaves these loops scalar (the square root may set errno, the angle's
// choices may trap), so on SSE they run four at a time by hand: lane for
// lane the operations of std::sqrt and fast_atan2_turns, so the same values.
void magnitudes (const float* re, const float* im, float* out, float scale, int n) noexcept
{
    int i = 0;
#if VLMK_SIMD_SSE
    const __m128 k = _mm_set1_ps (scale);
    for (; i + 4 <= n; i += 4)
    {
        const __m128 x = _mm_loadu_ps (re + i), y = _mm_loadu_ps (im + i);
        const __m128 r = _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (x, x), _mm_mul_ps (y, y)));
        _mm_storeu_ps (out + i, scale == 1.0f ? r : _mm_mul_ps (k, r));
    }
#endif
    for (; i < n; ++i)
    {
        const float r = std::sqrt (re[i] * re[i] + im[i] * im[i]);
        out[i] = scale == 1.0f ? r : scale * r;
    }
}

void angles_in_turns (const float* re, const float* im, float* out, int n) noexcept
{
    int i = 0;
#if VLMK_SIMD_SSE
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (out + i, shapers4::atan2_turns (_mm_loadu_ps (re + i), _mm_loadu_ps (im + i)));
#endif
    for (; i < n; ++i)
        out[i] = fast_atan2_turns (re[i], im[i]);
}


// k times section.process (x). The product forms beside the output's
// small-value test rather than after it, which shortens the recursion that
// waits on it; a zeroed output gives a zero product either way.
inline float process_scaled (IirSection& section, float x, float k) noexcept
{
    const float raw = section.b0 * x + section.s1;
    const bool keep = std::abs (raw) > 1.0e-8f;
    const float y = keep ? raw : 0.0f;
    section.s1 = section.b1 * x - section.a1 * y + section.s2;
    section.s2 = section.b2 * x - section.a2 * y;
    const float product = k * raw;
    return keep ? product : 0.0f;
}

// section.process (x), the feedback products formed beside the output's
// small-value test (the recursion waits on them, not on the test); a zeroed
// output feeds back zeros either way, at most of the other sign.
inline float process_short (IirSection& section, float x) noexcept
{
    const float raw = section.b0 * x + section.s1;
    const bool keep = std::abs (raw) > 1.0e-8f;
    const float back1 = section.a1 * raw, back2 = section.a2 * raw;
    section.s1 = section.b1 * x - (keep ? back1 : 0.0f) + section.s2;
    section.s2 = section.b2 * x - (keep ? back2 : 0.0f);
    return keep ? raw : 0.0f;
}

// The carrier's cosine and sine parts, saturated, scaled and spread.
void render_pair (const float* shaped, const float* mix, const float* level, const float* drive,
                  const float* amplitude, const float* spread, float* sum, float* difference, int n) noexcept
{
    int i = 0;
#if VLMK_SIMD_SSE
    const __m128 one = _mm_set1_ps (1.0f);
    for (; i + 4 <= n; i += 4)
    {
        const __m128 phase = _mm_loadu_ps (shaped + i);
        const __m128 m = _mm_loadu_ps (mix + i), o = _mm_loadu_ps (level + i), t = _mm_loadu_ps (drive + i);
        const __m128 amp = _mm_loadu_ps (amplitude + i);
        __m128 cs = shapers4::parabolic_cosine (shapers4::abs (phase));
        __m128 sn = shapers4::parabolic_cosine (shapers4::abs (_mm_sub_ps (phase, _mm_set1_ps (0.25f))));
        const __m128 mo = _mm_mul_ps (m, o), dry = _mm_sub_ps (one, m);
        cs = _mm_add_ps (_mm_mul_ps (mo, shapers4::fast_tanh (_mm_mul_ps (t, cs))), _mm_mul_ps (dry, cs));
        sn = _mm_add_ps (_mm_mul_ps (mo, shapers4::fast_tanh (_mm_mul_ps (t, sn))), _mm_mul_ps (dry, sn));
        cs = _mm_mul_ps (cs, amp);
        sn = _mm_mul_ps (sn, _mm_mul_ps (amp, _mm_loadu_ps (spread + i)));
        _mm_storeu_ps (sum + i, _mm_add_ps (cs, sn));
        _mm_storeu_ps (difference + i, _mm_sub_ps (cs, sn));
    }
#endif
    for (; i < n; ++i)
    {
        const float phase = shaped[i];
        float cs = parabolic_cosine (std::abs (phase));
        float sn = parabolic_cosine (std::abs (phase - 0.25f));
        cs = mix[i] * level[i] * fast_tanh (drive[i] * cs) + (1.0f - mix[i]) * cs;
        sn = mix[i] * level[i] * fast_tanh (drive[i] * sn) + (1.0f - mix[i]) * sn;
        cs *= amplitude[i];
        sn *= amplitude[i] * spread[i];
        sum[i] = cs + sn;
        difference[i] = cs - sn;
    }
}

} // namespace

IrisOsc::IrisOsc (const juce::String& prefix, Voice* voice_, ParamRegistry* registry)
    : voice (voice_),
      wavetable_player (std::make_unique<Wt4Player>()),
      grain_player (std::make_unique<Grain4PsolaPlayer>()),
      carrier_stage (std::make_unique<Syntify5>()),
      modulator_stage (std::make_unique<Syntify5>())
{
    static const char* const suffixes[] = { "p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7",
                                            "p8", "pos", "pA", "pB", "wtf", "smooth", "brass" };
    if (registry == nullptr)
        return;
    for (size_t i = 0; i < params.size(); ++i)
        params[i] = registry->get_param (prefix + suffixes[i]);
    mode = registry->get_param ("z08_iris" + prefix.substring (3, 4) + "_i2_mode");
}

IrisOsc::~IrisOsc() = default;

void IrisOsc::set_sample_rate (double rate) noexcept
{
    sample_rate = rate;
    silent_settled = false;
    wavetable_player->set_sample_rate (rate);
    grain_player->set_sample_rate (rate);
    carrier_stage->set_sample_rate (rate);
    modulator_stage->set_sample_rate (rate);
    for (auto* ramp : { &depth, &p6_ramp, &pB_ramp, &drive, &level, &mix, &carrier_hz, &shape, &smooth_ramp, &brass_ramp })
        ramp->size_for (rate);
    modulating_osc.prepare (rate);
    out_hp_left.set_high_pass (rate, 10.0, butterworth_q);
    out_hp_right.set_high_pass (rate, 10.0, butterworth_q);
    mod_lp.set_low_pass (rate, 3000.0, butterworth_q);
    mod_hp.set_high_pass (rate, 5000.0, butterworth_q);
}

void IrisOsc::arm_ramps() noexcept
{
    for (auto* ramp : { &depth, &p6_ramp, &pB_ramp, &drive, &level, &mix, &carrier_hz, &shape, &smooth_ramp, &brass_ramp })
        ramp->arm();
}

float IrisOsc::value_of (Slot slot) const noexcept
{
    return get_modulated_param (*this, params[(size_t) slot]);
}

void IrisOsc::start_note (const std::shared_ptr<const Wt4Sample>& sample, float hz) noexcept
{
    // Copying the pointer only counts a reference; the previous sample
    // stays alive in the synthesiser's slot or the release pool.
    playing = sample;
    grain_mode = sample != nullptr && sample->grain_source != nullptr;
    silent_note = ! grain_mode && (sample == nullptr || sample->envelope == nullptr || sample->envelope->count <= 0);
    if (grain_mode)
    {
        const int choice = mode != nullptr ? (int) mode->get_value() : 0;
        grain_player->start (GrainSourceView::of (*sample->grain_source), value_of (pA), hz, value_of (pos),
                             value_of (smooth), value_of (wtf), choice);
    }
    else
    {
        wavetable_player->start (sample, value_of (pA), hz);
    }

    feedback = 0.0f;
    silent_settled = false;
    carrier_stage->reset();
    modulator_stage->reset();
    arm_ramps();
    modulating_osc.reset();
    for (auto* filter : { &out_hp_left, &out_hp_right, &mod_lp, &mod_hp })
        filter->reset();
}

void IrisOsc::render (float* left, float* right, int n, float f) noexcept
{
    if (n <= 0)
        return;
    if (! (sample_rate > 0.0) || ! std::isfinite (f))
    {
        std::memset (left, 0, sizeof (float) * (size_t) n);
        std::memset (right, 0, sizeof (float) * (size_t) n);
        return;
    }

    if (silent_note)
    {
        render_silent (n, f);
        std::memset (left, 0, sizeof (float) * (size_t) n);
        std::memset (right, 0, sizeof (float) * (size_t) n);
        return;
    }

    // The player.
    const float position = value_of (pos);
    const float level_position = value_of (pA);
    const float weight = value_of (wtf);
    smooth_ramp.assign (value_of (smooth));
    const float blend = smooth_ramp.skip (n);
    if (grain_mode)
    {
        grain_player->set_params (position, level_position, blend);
        grain_player->render (left, n, f, weight);
    }
    else
    {
        wavetable_player->set_params (position, level_position, weight, blend);
        wavetable_player->render (left, n, f);
    }

    // The stages, once per block.
    const float v0 = value_of (p0), v1 = value_of (p1), v2 = value_of (p2), v3 = value_of (p3);
    const float v4 = value_of (p4), v5 = value_of (p5), v6 = value_of (p6), v7 = value_of (p7);
    const float v8 = value_of (p8), vB = value_of (pB), v_brass = value_of (brass);

    carrier_stage->update_block (v8 * v8, f, n);
    carrier_hz.assign (v2);
    carrier_stage->oscillator.set_frequency (100.0f * carrier_hz.skip (n), n);
    shape.assign (v0);
    const float bend = shape.skip (n);
    carrier_stage->set_shape (bend * (1.0f - v4));
    carrier_stage->set_warp (v7);
    modulator_stage->set_shape (bend);

    brass_ramp.assign (v_brass);
    const float j = brass_ramp.getCurrentValue();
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

    auto& carrier = *carrier_stage;
    auto& modulator = *modulator_stage;
    const float drive_p3 = 10.0f + 5.0f * v3;
    // Neither analytic signal depends on the feedback, nor does the carrier
    // feed back: only the modulator's recursion and the filters run sample by
    // sample, everything else a stretch at a time.
    constexpr int stretch = Syntify5::max_block;
    float m_re[stretch], m_im[stretch], c_re[stretch], c_im[stretch];
    float w[stretch], brass_now[stretch], t[stretch], o[stretch], m[stretch], spread[stretch];
    float mod_phase[stretch], mod_amp[stretch], amplitude[stretch], shaped[stretch], shaped_c[stretch];
    const float half_p3 = 0.5f * v3;
    for (int start = 0; start < n; start += stretch)
    {
        const int len = std::min (stretch, n - start);
        float* l = left + start;
        float* r = right + start;
        modulating_osc.render (m_re, len);
        HilbertTransformer::process_two_blocks (modulator.hilbert, m_re, m_re, m_im, carrier.hilbert, l, c_re, c_im, len);
        render_ramp (depth, w, len);
        render_ramp (brass_ramp, brass_now, len);
        render_ramp (drive, t, len);
        render_ramp (level, o, len);
        render_ramp (mix, m, len);
        render_ramp (pB_ramp, spread, len);

        magnitudes (m_re, m_im, mod_amp, 1.0f, len);
        magnitudes (c_re, c_im, amplitude, 0.25f, len);
        angles_in_turns (m_re, m_im, mod_phase, len);
        angles_in_turns (c_re, c_im, c_re, len);

        // The carrier's phase before the add does not depend on the
        // recursion, and its dispersion (a recursion of its own, after the
        // add) fills the modulator's wait on each step: both run in one loop.
        // The filters and smoothers step on local copies, in registers.
        carrier.shape_block (c_re, shaped_c, len);
        float fb = feedback;
        IirSection lp = mod_lp, hp = mod_hp;
        auto dispersion = carrier.begin_dispersion();
        // The modulator disperses only when set to: then its tick forms
        // the phase, which takes the feedback before the dispersion.
        const bool modulator_disperses = modulator.is_dispersing();
        if (! modulator_disperses)
            modulator.shape_block (mod_phase, shaped, len);
        for (int i = 0; i < len; ++i)
        {
            const float u = modulator_disperses ? modulator.tick (mod_phase[i], fb) : shaped[i] + fb;
            const float wm = mod_amp[i] * parabolic_cosine (std::abs (u));
            fb = process_scaled (hp, 5.0f * fast_tanh (drive_p3 * wm), half_p3)
                 + process_scaled (lp, wm, brass_now[i]);
            shaped_c[i] = dispersion.next (shaped_c[i] + w[i] * wm);
        }
        carrier.end_dispersion (dispersion);
        mod_lp = lp;
        mod_hp = hp;
        feedback = fb;
        render_pair (shaped_c, m, o, t, amplitude, spread, c_re, c_im, len);
        IirSection hp_l = out_hp_left, hp_r = out_hp_right;
        for (int i = 0; i < len; ++i)
        {
            l[i] = process_short (hp_l, c_re[i]);
            r[i] = process_short (hp_r, c_im[i]);
        }
        out_hp_left = hp_l;
        out_hp_right = hp_r;
    }
}

void IrisOsc::render_silent (int n, float f) noexcept
{
    // A zero carrier has zero amplitude. The player, the ramps here, the
    // modulating oscillator, the filters and the stages' phases start afresh
    // with every note; only the stages' shapers, warp and dispersion outlive
    // it (a note start arms them, but a value that stays is not assigned
    // again), so they alone move on, from the same values as in render.
    const float v0 = value_of (p0), v4 = value_of (p4), v7 = value_of (p7), v8 = value_of (p8);
    auto& carrier = *carrier_stage;
    auto& modulator = *modulator_stage;

    // A block at rest on the same dispersion as the one before leaves the
    // stage as it is (after one such block its filters follow the value).
    const float dispersion = v8 * v8;
    const bool resting = dispersion == silent_dispersion && ! carrier.get_dispersion().isSmoothing();
    if (! (resting && silent_settled))
    {
        carrier.update_block (dispersion, f, n);
        silent_dispersion = dispersion;
        silent_settled = resting;
    }
    shape.assign (v0);
    const float bend = shape.skip (n);
    carrier.set_shape (bend * (1.0f - v4));
    carrier.set_warp (v7);
    modulator.set_shape (bend);
    for (auto* stage : { &carrier, &modulator })
    {
        const auto& shaper = stage->get_shaper();
        if (stage->get_warp().isSmoothing() || shaper.slope_low.isSmoothing() || shaper.slope_high.isSmoothing()
            || stage->get_dispersion_mix().isSmoothing())
            stage->skip_ticks (n);
    }
}

float IrisOsc::get_position() const noexcept
{
    return value_of (pos);
}

float get_modulated_param (const IrisOsc& osc, const std::shared_ptr<PluginParam>& param) noexcept
{
    return param != nullptr ? param->get_modulated_value_for (osc.get_voice()) : 0.0f;
}

} // namespace vlmk
