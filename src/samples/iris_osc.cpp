#include "samples/iris_osc.h"

#include "dsp/primitives/block_ops.h"
#include "dsp/primitives/shapers.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "samples/iris_osc_readings.h"
#include "samples/shapers4.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

namespace vlmk {

namespace {

constexpr double butterworth_q = 0.70710678118654752;

// The magnitudes (times scale) and angles (in turns) of n complex values;
// angle may be re. The compiler leaves this loop scalar (the square root may
// set errno, the angle's choices may trap), so on SSE it runs four at a time
// by hand: lane for lane the operations of std::sqrt and fast_atan2_turns,
// so the same values.
void polar (const float* re, const float* im, float* magnitude, float* angle, float scale, int n) noexcept
{
    int i = 0;
#if VLMK_SIMD_SSE
    const __m128 k = _mm_set1_ps (scale);
    const bool scaled = scale != 1.0f;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 x = _mm_loadu_ps (re + i), y = _mm_loadu_ps (im + i);
        const __m128 r = _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (x, x), _mm_mul_ps (y, y)));
        _mm_storeu_ps (magnitude + i, scaled ? _mm_mul_ps (k, r) : r);
        _mm_storeu_ps (angle + i, shapers4::atan2_turns (x, y));
    }
#endif
    for (; i < n; ++i)
    {
        const float x = re[i], y = im[i];
        const float r = std::sqrt (x * x + y * y);
        magnitude[i] = scale == 1.0f ? r : scale * r;
        angle[i] = fast_atan2_turns (x, y);
    }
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

void IrisOsc::share_readings (SharedReadings& readings)
{
    for (size_t i = 0; i < params.size(); ++i)
        shared_slots[i] = readings.add (params[i].get(), SharedReadings::modulated);
    for (const auto slot : { p0, p4, p7, p8 })
        readings.watch (params[(size_t) slot].get(), shared_slots[(size_t) slot], SharedReadings::silent_group);
    shared = &readings;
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

bool IrisOsc::begin_block (float* left, float* right, int n, float f) noexcept
{
    if (n <= 0)
        return false;
    if (! (sample_rate > 0.0) || ! std::isfinite (f))
    {
        std::memset (left, 0, sizeof (float) * (size_t) n);
        std::memset (right, 0, sizeof (float) * (size_t) n);
        return false;
    }

    if (silent_note)
    {
        silent_block (left, right, n, f);
        return false;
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

    work.drive_p3 = 10.0f + 5.0f * v3;
    work.half_p3 = 0.5f * v3;
    return true;
}

// Neither analytic signal depends on the feedback, nor does the carrier feed
// back: only the modulator's recursion and the filters run sample by sample,
// everything else a stretch at a time.
void IrisOsc::prepare_stretch (const float* in, int len) noexcept
{
    auto& carrier = *carrier_stage;
    auto& modulator = *modulator_stage;
    auto& k = work;
    modulating_osc.render (k.m_re, len);
    HilbertTransformer::process_two_blocks (modulator.hilbert, k.m_re, k.m_re, k.m_im, carrier.hilbert, in, k.c_re,
                                            k.c_im, len);
    k.rows = depth.isSmoothing() || brass_ramp.isSmoothing() || drive.isSmoothing() || level.isSmoothing()
             || mix.isSmoothing() || pB_ramp.isSmoothing();
    if (k.rows)
    {
        render_ramp (depth, k.w, len);
        render_ramp (brass_ramp, k.brass_now, len);
        render_ramp (drive, k.t, len);
        render_ramp (level, k.o, len);
        render_ramp (mix, k.m, len);
        render_ramp (pB_ramp, k.spread, len);
    }
    else
    {
        k.depth_value = depth.getTargetValue();
        k.brass_value = brass_ramp.getTargetValue();
        k.drive_value = drive.getTargetValue();
        k.level_value = level.getTargetValue();
        k.mix_value = mix.getTargetValue();
        k.spread_value = pB_ramp.getTargetValue();
    }

    polar (k.m_re, k.m_im, k.mod_amp, k.mod_phase, 1.0f, len);
    polar (k.c_re, k.c_im, k.amplitude, k.c_re, 0.25f, len);

    carrier.shape_block (k.c_re, k.shaped_c, len);
    // The modulator disperses only when set to: then its tick forms the
    // phase, which takes the feedback before the dispersion.
    k.modulator_disperses = modulator.is_dispersing();
    if (! k.modulator_disperses)
        modulator.shape_block (k.mod_phase, k.shaped, len);
}

void IrisOsc::fill_rows (int len) noexcept
{
    auto& k = work;
    if (k.rows)
        return;
    k.rows = true;
    const std::pair<float*, float> rows[] = { { k.w, k.depth_value },   { k.brass_now, k.brass_value },
                                              { k.t, k.drive_value },   { k.o, k.level_value },
                                              { k.m, k.mix_value },     { k.spread, k.spread_value } };
    for (const auto& [row, value] : rows)
        std::fill (row, row + len, value);
}

void IrisOsc::run_stretch (int len) noexcept
{
    fill_rows (len);
    // The carrier's dispersion (a recursion of its own, after the add) fills
    // the modulator's wait on each step: both run in one loop. The filters
    // and smoothers step on local copies, in registers.
    auto& carrier = *carrier_stage;
    auto& modulator = *modulator_stage;
    const float* const shaped = work.shaped;
    const float* const mod_phase = work.mod_phase;
    const float* const mod_amp = work.mod_amp;
    const float* const brass_now = work.brass_now;
    const float* const w = work.w;
    float* const shaped_c = work.shaped_c;
    const float drive_p3 = work.drive_p3, half_p3 = work.half_p3;
    const bool modulator_disperses = work.modulator_disperses;
    float fb = feedback;
    IirSection lp = mod_lp, hp = mod_hp;
    auto dispersion = carrier.begin_dispersion();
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
}

void IrisOsc::finish_stretch (float* l, float* r, int len) noexcept
{
    fill_rows (len);
    auto& k = work;
    render_pair (k.shaped_c, k.m, k.o, k.t, k.amplitude, k.spread, k.c_re, k.c_im, len);
    IirSection hp_l = out_hp_left, hp_r = out_hp_right;
    for (int i = 0; i < len; ++i)
    {
        l[i] = process_short (hp_l, k.c_re[i]);
        r[i] = process_short (hp_r, k.c_im[i]);
    }
    out_hp_left = hp_l;
    out_hp_right = hp_r;
}

void IrisOsc::render_sounding (float* left, float* right, int n, float f) noexcept
{
    if (! begin_block (left, right, n, f))
        return;
    for (int start = 0; start < n; start += stretch)
    {
        const int len = std::min (stretch, n - start);
        prepare_stretch (left + start, len);
        run_stretch (len);
        finish_stretch (left + start, right + start, len);
    }
}

bool IrisOsc::begin_render (float* left, float* right, int n, float f) noexcept
{
    waiting = false;
    if (n <= 0 || n > stretch || ! (sample_rate > 0.0) || ! std::isfinite (f) || silent_note
        || modulator_stage->is_dispersing())
        return false;
    begin_block (left, right, n, f);
    prepare_stretch (left, n);
    waiting = true;
    modulated = finished = false;
    waiting_left = left;
    waiting_right = right;
    waiting_length = n;
    return true;
}

void IrisOsc::finish_render() noexcept
{
    if (! waiting)
        return;
    waiting = false;
    if (finished)
    {
        finished = modulated = false;
        return;
    }
    if (! modulated)
        run_stretch (waiting_length);
    modulated = false;
    finish_stretch (waiting_left, waiting_right, waiting_length);
}

void IrisOsc::run_modulators (IrisOsc* const* oscs, int count) noexcept
{
    // Up to eight waiting oscillators of one length at a time; a lone one
    // (and every one in builds without vector lanes) as render runs it.
    IrisOsc* group[8] = {};
    int grouped = 0;
    auto flush = [&group, &grouped]
    {
        if (grouped == 1)
            group[0]->run_stretch (group[0]->waiting_length);
        else if (grouped > 1)
            run_modulator_lanes (group, grouped);
        grouped = 0;
    };
    for (int v = 0; v < count; ++v)
    {
        auto* osc = oscs[v];
        if (osc == nullptr || ! osc->waiting || osc->modulated)
            continue;
        osc->modulated = true;
        if (grouped > 0 && osc->waiting_length != group[0]->waiting_length)
            flush();
        group[grouped++] = osc;
        if (grouped == 8)
            flush();
    }
    flush();
}

#if VLMK_SIMD_SSE
namespace {

// Four biquad sections side by side (IirSection's coefficients and state).
struct Lanes
{
    __m128 b0, b1, b2, a1, a2, s1, s2;
    explicit Lanes (const float (*q)[4]) noexcept
        : b0 (_mm_load_ps (q[0])), b1 (_mm_load_ps (q[1])), b2 (_mm_load_ps (q[2])), a1 (_mm_load_ps (q[3])),
          a2 (_mm_load_ps (q[4])), s1 (_mm_load_ps (q[5])), s2 (_mm_load_ps (q[6]))
    {
    }
    void store (float (*q)[4]) const noexcept
    {
        _mm_store_ps (q[5], s1);
        _mm_store_ps (q[6], s2);
    }
    // IirSection::process.
    __m128 process (__m128 x) noexcept
    {
        const __m128 raw = _mm_add_ps (_mm_mul_ps (b0, x), s1);
        const __m128 y = _mm_and_ps (_mm_cmpgt_ps (shapers4::abs (raw), _mm_set1_ps (1.0e-8f)), raw);
        s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (a1, y)), s2);
        s2 = _mm_sub_ps (_mm_mul_ps (b2, x), _mm_mul_ps (a2, y));
        return y;
    }
    // process_scaled (k times the output, formed from the unzeroed sum).
    __m128 process_scaled (__m128 x, __m128 k) noexcept
    {
        const __m128 raw = _mm_add_ps (_mm_mul_ps (b0, x), s1);
        const __m128 keep = _mm_cmpgt_ps (shapers4::abs (raw), _mm_set1_ps (1.0e-8f));
        const __m128 y = _mm_and_ps (keep, raw);
        s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (a1, y)), s2);
        s2 = _mm_sub_ps (_mm_mul_ps (b2, x), _mm_mul_ps (a2, y));
        return _mm_and_ps (keep, _mm_mul_ps (k, raw));
    }
    // process_scaled for a section with b2 == b0 (a low- or high-pass),
    // whose b0 * x serves both.
    __m128 process_scaled_even (__m128 x, __m128 k) noexcept
    {
        const __m128 bx = _mm_mul_ps (b0, x);
        const __m128 raw = _mm_add_ps (bx, s1);
        const __m128 keep = _mm_cmpgt_ps (shapers4::abs (raw), _mm_set1_ps (1.0e-8f));
        const __m128 y = _mm_and_ps (keep, raw);
        s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (a1, y)), s2);
        s2 = _mm_sub_ps (bx, _mm_mul_ps (a2, y));
        return _mm_and_ps (keep, _mm_mul_ps (k, raw));
    }
    // process for an all-pass section (b2 == 1, a1 == b1, a2 == b0).
    __m128 process_all_pass (__m128 x) noexcept
    {
        const __m128 raw = _mm_add_ps (_mm_mul_ps (b0, x), s1);
        const __m128 y = _mm_and_ps (_mm_cmpgt_ps (shapers4::abs (raw), _mm_set1_ps (1.0e-8f)), raw);
        s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (b1, y)), s2);
        s2 = _mm_sub_ps (x, _mm_mul_ps (b0, y));
        return y;
    }
    // process_short for a section with b2 == b0 (a high-pass).
    __m128 process_short_even (__m128 x) noexcept
    {
        const __m128 bx = _mm_mul_ps (b0, x);
        const __m128 raw = _mm_add_ps (bx, s1);
        const __m128 keep = _mm_cmpgt_ps (shapers4::abs (raw), _mm_set1_ps (1.0e-8f));
        const __m128 back1 = _mm_and_ps (keep, _mm_mul_ps (a1, raw));
        const __m128 back2 = _mm_and_ps (keep, _mm_mul_ps (a2, raw));
        s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), back1), s2);
        s2 = _mm_sub_ps (bx, back2);
        return _mm_and_ps (keep, raw);
    }
    // process_short.
    __m128 process_short (__m128 x) noexcept
    {
        const __m128 raw = _mm_add_ps (_mm_mul_ps (b0, x), s1);
        const __m128 keep = _mm_cmpgt_ps (shapers4::abs (raw), _mm_set1_ps (1.0e-8f));
        const __m128 back1 = _mm_and_ps (keep, _mm_mul_ps (a1, raw));
        const __m128 back2 = _mm_and_ps (keep, _mm_mul_ps (a2, raw));
        s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), back1), s2);
        s2 = _mm_sub_ps (_mm_mul_ps (b2, x), back2);
        return _mm_and_ps (keep, raw);
    }
};

// lanes[i][k] = rows[k][i] for four rows of len samples.
void interleave (const float* const (&rows)[4], float (*lanes)[4], int len) noexcept
{
    int i = 0;
    for (; i + 4 <= len; i += 4)
    {
        __m128 r0 = _mm_loadu_ps (rows[0] + i), r1 = _mm_loadu_ps (rows[1] + i);
        __m128 r2 = _mm_loadu_ps (rows[2] + i), r3 = _mm_loadu_ps (rows[3] + i);
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        _mm_store_ps (lanes[i], r0);
        _mm_store_ps (lanes[i + 1], r1);
        _mm_store_ps (lanes[i + 2], r2);
        _mm_store_ps (lanes[i + 3], r3);
    }
    for (; i < len; ++i)
        for (int k = 0; k < 4; ++k)
            lanes[i][k] = rows[k][i];
}

// rows[k][i] = lanes[i][k], skipping the null rows.
void deinterleave (const float (*lanes)[4], float* const (&rows)[4], int len) noexcept
{
    const bool all = rows[0] != nullptr && rows[1] != nullptr && rows[2] != nullptr && rows[3] != nullptr;
    int i = 0;
    for (; i + 4 <= len; i += 4)
    {
        __m128 r0 = _mm_load_ps (lanes[i]), r1 = _mm_load_ps (lanes[i + 1]);
        __m128 r2 = _mm_load_ps (lanes[i + 2]), r3 = _mm_load_ps (lanes[i + 3]);
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        if (all)
        {
            _mm_storeu_ps (rows[0] + i, r0);
            _mm_storeu_ps (rows[1] + i, r1);
            _mm_storeu_ps (rows[2] + i, r2);
            _mm_storeu_ps (rows[3] + i, r3);
            continue;
        }
        const __m128 columns[4] = { r0, r1, r2, r3 };
        for (int k = 0; k < 4; ++k)
            if (rows[k] != nullptr)
                _mm_storeu_ps (rows[k] + i, columns[k]);
    }
    for (; i < len; ++i)
        for (int k = 0; k < 4; ++k)
            if (rows[k] != nullptr)
                rows[k][i] = lanes[i][k];
}

bool same_bits (float a, float b) noexcept
{
    std::uint32_t x = 0, y = 0;
    std::memcpy (&x, &a, sizeof (x));
    std::memcpy (&y, &b, sizeof (y));
    return x == y;
}

// The coefficients of IirSection::set_all_pass.
bool is_all_pass (const IirSection& q) noexcept
{
    return same_bits (q.b2, 1.0f) && same_bits (q.a1, q.b1) && same_bits (q.a2, q.b0);
}

// lanes[c][k] = the c-th value (b0, b1, b2, a1, a2, s1, s2) of sections[k]:
// each section's bytes 0..15 and 12..27 as two vectors, transposed.
[[gnu::always_inline]] inline void gather_sections (const IirSection* const (&sections)[4], float (*lanes)[4]) noexcept
{
    static_assert (std::is_standard_layout_v<IirSection> && std::is_trivially_copyable_v<IirSection>
                   && sizeof (IirSection) == 7 * sizeof (float));
    static_assert (offsetof (IirSection, b0) == 0 && offsetof (IirSection, b1) == 4 && offsetof (IirSection, b2) == 8
                   && offsetof (IirSection, a1) == 12 && offsetof (IirSection, a2) == 16
                   && offsetof (IirSection, s1) == 20 && offsetof (IirSection, s2) == 24);
    __m128 lo[4], hi[4];
    for (int k = 0; k < 4; ++k)
    {
        const auto* bytes = reinterpret_cast<const char*> (sections[k]);
        std::memcpy (&lo[k], bytes, sizeof (__m128));
        std::memcpy (&hi[k], bytes + 3 * sizeof (float), sizeof (__m128));
    }
    _MM_TRANSPOSE4_PS (lo[0], lo[1], lo[2], lo[3]);
    _MM_TRANSPOSE4_PS (hi[0], hi[1], hi[2], hi[3]);
    for (int c = 0; c < 4; ++c)
        _mm_store_ps (lanes[c], lo[c]);
    for (int c = 1; c < 4; ++c)
        _mm_store_ps (lanes[3 + c], hi[c]);
}

} // namespace

// Up to four oscillators' modulator recursions in the lanes of one vector:
// lane k is oscillator k (an empty lane repeats the first), each lane's
// steps those of run_stretch, so the same values.
struct IrisOsc::ModulatorLanes
{
    enum { passes, disperses, moving };
    // How the recursion steps the carriers' dispersions: every lane's at
    // rest through all-pass sections, none (no lane disperses at rest), or
    // lane by lane as the kinds say.
    enum Dispersing { all_lanes, no_lanes, by_kind };

    // The inputs side by side and the recursions' starting states. With
    // rows, the ramps' values step along their rows; without, every lane's
    // ramps rest and their values stand in row 0.
    struct Inputs
    {
        alignas (16) float shaped[stretch][4], amp[stretch][4], brass[stretch][4], wm[stretch][4];
        alignas (16) float carrier_in[stretch][4], depth_in[stretch][4], carrier_out[stretch][4];
        alignas (16) float fb0[4], drive0[4], half0[4], mix0[4], on0[4];
        alignas (16) float hp0[7][4], lp0[7][4], ap0[3][7][4];
        int dispersion_kind[4] = {};
        IrisOsc* const* group = nullptr;
        IrisOsc* lane[4] = {};
        int count = 0, len = 0;
        bool rows = false;
        Dispersing dispersing = by_kind;

        Inputs (IrisOsc* const* group_, int count_, int len_, bool rows_) noexcept
            : group (group_), count (count_), len (len_), rows (rows_)
        {
            for (int k = 0; k < 4; ++k)
                lane[k] = group[k < count ? k : 0];
            if (rows)
                for (int k = 0; k < count; ++k)
                    group[k]->fill_rows (len);
            gather (&Work::shaped, shaped);
            gather (&Work::mod_amp, amp);
            gather (&Work::shaped_c, carrier_in);
            if (rows)
            {
                gather (&Work::brass_now, brass);
                gather (&Work::w, depth_in);
            }
            else
            {
                values (&Work::brass_value, brass[0]);
                values (&Work::depth_value, depth_in[0]);
            }
            bool all = true, none = true;
            for (int k = 0; k < 4; ++k)
            {
                const auto& osc = *lane[k];
                fb0[k] = osc.feedback;
                drive0[k] = osc.work.drive_p3;
                half0[k] = osc.work.half_p3;
                // As begin_dispersion would give them.
                const auto& carrier = *osc.carrier_stage;
                const auto& mix = carrier.get_dispersion_mix();
                const bool on = carrier.get_dispersion().getCurrentValue() > 0.0f || mix.getCurrentValue() > 0.0f;
                dispersion_kind[k] = mix.isSmoothing() ? moving : (on ? disperses : passes);
                if (dispersion_kind[k] == moving && k < count)
                    lane[k]->moving_dispersion = carrier.begin_dispersion();
                on0[k] = dispersion_kind[k] == disperses ? 1.0f : 0.0f;
                mix0[k] = mix.getTargetValue() * carrier.get_pitch_factor();
                const auto& sections = carrier.get_dispersion_sections();
                const bool at_rest = dispersion_kind[k] == disperses;
                none = none && ! at_rest;
                all = all && at_rest && is_all_pass (sections[0]) && is_all_pass (sections[1])
                      && is_all_pass (sections[2]);
                // set_sample_rate made them a high-pass and a low-pass.
                jassert (same_bits (osc.mod_hp.b2, osc.mod_hp.b0) && same_bits (osc.mod_lp.b2, osc.mod_lp.b0));
            }
            dispersing = all ? all_lanes : (none ? no_lanes : by_kind);
            gather_sections ({ &lane[0]->mod_hp, &lane[1]->mod_hp, &lane[2]->mod_hp, &lane[3]->mod_hp }, hp0);
            gather_sections ({ &lane[0]->mod_lp, &lane[1]->mod_lp, &lane[2]->mod_lp, &lane[3]->mod_lp }, lp0);
            for (size_t s = 0; s < 3; ++s)
            {
                const auto section = [this, s] (int k) { return &lane[k]->carrier_stage->get_dispersion_sections()[s]; };
                gather_sections ({ section (0), section (1), section (2), section (3) }, ap0[s]);
            }
        }

        // The lanes' rows of a field side by side.
        void gather (float (Work::*field)[stretch], float (*lanes)[4]) const noexcept
        {
            const float* const rows_of[4] = { lane[0]->work.*field, lane[1]->work.*field, lane[2]->work.*field,
                                              lane[3]->work.*field };
            interleave (rows_of, lanes, len);
        }
        // The lanes' values of a field.
        void values (float Work::*field, float (&lanes)[4]) const noexcept
        {
            for (int k = 0; k < 4; ++k)
                lanes[k] = lane[k]->work.*field;
        }
    };

    // The recursion of the four lanes, in registers while it runs. The
    // carrier's dispersion (which the modulator feeds and which feeds
    // nothing back) runs in the same steps where its mix is at rest; a
    // moving mix steps one oscillator at a time afterwards.
    struct Recursion
    {
        Lanes hp, lp, ap1, ap2, ap3;
        __m128 fb, drive_p3, half_p3, h, dry, dispersing;

        explicit Recursion (const Inputs& in) noexcept
            : hp (in.hp0), lp (in.lp0), ap1 (in.ap0[0]), ap2 (in.ap0[1]), ap3 (in.ap0[2]),
              fb (_mm_load_ps (in.fb0)), drive_p3 (_mm_load_ps (in.drive0)), half_p3 (_mm_load_ps (in.half0)),
              h (_mm_load_ps (in.mix0)), dry (_mm_sub_ps (_mm_set1_ps (1.0f), h)),
              dispersing (_mm_cmpgt_ps (_mm_load_ps (in.on0), _mm_setzero_ps()))
        {
        }

        // The modulator's sections are a high-pass and a low-pass.
        template <bool Rows, Dispersing Mode>
        [[gnu::always_inline]] void step (Inputs& in, int i) noexcept
        {
            const int r = Rows ? i : 0;
            const __m128 u = _mm_add_ps (_mm_load_ps (in.shaped[i]), fb);
            const __m128 w = _mm_mul_ps (_mm_load_ps (in.amp[i]), shapers4::parabolic_cosine (shapers4::abs (u)));
            // Only a moving dispersion (never among all_lanes) reads it.
            if (Mode != all_lanes)
                _mm_store_ps (in.wm[i], w);
            const __m128 x = _mm_mul_ps (_mm_set1_ps (5.0f), shapers4::fast_tanh (_mm_mul_ps (drive_p3, w)));
            fb = _mm_add_ps (hp.process_scaled_even (x, half_p3), lp.process_scaled_even (w, _mm_load_ps (in.brass[r])));

            // Syntify5::Dispersion::next at a resting mix.
            const __m128 b = _mm_add_ps (_mm_load_ps (in.carrier_in[i]), _mm_mul_ps (_mm_load_ps (in.depth_in[r]), w));
            if (Mode == no_lanes)
            {
                _mm_store_ps (in.carrier_out[i], b);
                return;
            }
            const __m128 b8 = _mm_mul_ps (b, _mm_set1_ps (0.125f));
            const __m128 y = Mode == all_lanes
                                 ? ap3.process_all_pass (ap2.process_all_pass (ap1.process_all_pass (b8)))
                                 : ap3.process (ap2.process (ap1.process (b8)));
            const __m128 mixed = _mm_add_ps (_mm_mul_ps (dry, b), _mm_mul_ps (_mm_mul_ps (_mm_set1_ps (8.0f), y), h));
            _mm_store_ps (in.carrier_out[i], Mode == all_lanes ? mixed : shapers4::select (dispersing, mixed, b));
        }

        void store (Inputs& in) const noexcept
        {
            _mm_store_ps (in.fb0, fb);
            hp.store (in.hp0);
            lp.store (in.lp0);
            ap1.store (in.ap0[0]);
            ap2.store (in.ap0[1]);
            ap3.store (in.ap0[2]);
        }
    };

    template <bool Rows, Dispersing Mode>
    static void run (Recursion& a, Inputs& first) noexcept
    {
        for (int i = 0; i < first.len; ++i)
            a.step<Rows, Mode> (first, i);
    }

    // Two vectors' recursions, which each wait on themselves, step in turn
    // and so overlap.
    template <bool Rows, Dispersing Mode>
    static void run (Recursion& a, Inputs& first, Recursion& b, Inputs& second) noexcept
    {
        for (int i = 0; i < first.len; ++i)
        {
            a.step<Rows, Mode> (first, i);
            b.step<Rows, Mode> (second, i);
        }
    }
    template <bool Rows>
    static void run (Recursion& a, Inputs& first, Recursion* b, Inputs* second) noexcept
    {
        const Dispersing mode =
            b == nullptr || first.dispersing == second->dispersing ? first.dispersing : by_kind;
        if (b == nullptr)
        {
            if (mode == all_lanes)
                run<Rows, all_lanes> (a, first);
            else if (mode == no_lanes)
                run<Rows, no_lanes> (a, first);
            else
                run<Rows, by_kind> (a, first);
        }
        else if (mode == all_lanes)
            run<Rows, all_lanes> (a, first, *b, *second);
        else if (mode == no_lanes)
            run<Rows, no_lanes> (a, first, *b, *second);
        else
            run<Rows, by_kind> (a, first, *b, *second);
    }

    // render_pair and finish_stretch's high-passes, lane by lane: the
    // carrier in carrier_out, the amplitude in carrier_in, mix, level,
    // drive and spread in shaped, amp, brass and depth_in (row 0 throughout
    // without rows). The channels replace carrier_out and carrier_in.
    template <bool Rows>
    static void output (Inputs& in, Lanes& hl, Lanes& hr) noexcept
    {
        const __m128 one = _mm_set1_ps (1.0f), quarter = _mm_set1_ps (0.25f);
        const __m128 m0 = _mm_load_ps (in.shaped[0]), o0 = _mm_load_ps (in.amp[0]);
        const __m128 t0 = _mm_load_ps (in.brass[0]), spread0 = _mm_load_ps (in.depth_in[0]);
        for (int i = 0; i < in.len; ++i)
        {
            const __m128 phase = _mm_load_ps (in.carrier_out[i]);
            const __m128 m = Rows ? _mm_load_ps (in.shaped[i]) : m0, o = Rows ? _mm_load_ps (in.amp[i]) : o0;
            const __m128 t = Rows ? _mm_load_ps (in.brass[i]) : t0;
            const __m128 spread = Rows ? _mm_load_ps (in.depth_in[i]) : spread0;
            const __m128 amp = _mm_load_ps (in.carrier_in[i]);
            __m128 cs = shapers4::parabolic_cosine (shapers4::abs (phase));
            __m128 sn = shapers4::parabolic_cosine (shapers4::abs (_mm_sub_ps (phase, quarter)));
            const __m128 mo = _mm_mul_ps (m, o), dry = _mm_sub_ps (one, m);
            cs = _mm_add_ps (_mm_mul_ps (mo, shapers4::fast_tanh (_mm_mul_ps (t, cs))), _mm_mul_ps (dry, cs));
            sn = _mm_add_ps (_mm_mul_ps (mo, shapers4::fast_tanh (_mm_mul_ps (t, sn))), _mm_mul_ps (dry, sn));
            cs = _mm_mul_ps (cs, amp);
            sn = _mm_mul_ps (sn, _mm_mul_ps (amp, spread));
            _mm_store_ps (in.carrier_out[i], hl.process_short_even (_mm_add_ps (cs, sn)));
            _mm_store_ps (in.carrier_in[i], hr.process_short_even (_mm_sub_ps (cs, sn)));
        }
    }

    // output without rows where no lane saturates (mix +0, level and drive
    // finite and above 0): mix * level * fast_tanh (drive * c) is then a zero
    // of c's sign and (1 - mix) * c is c, so their sum is c itself. Out of
    // line, the loop keeps more in registers.
    [[gnu::noinline]] static void output_plain (Inputs& in, Lanes& hl, Lanes& hr) noexcept
    {
        const __m128 quarter = _mm_set1_ps (0.25f), spread = _mm_load_ps (in.depth_in[0]);
        for (int i = 0; i < in.len; ++i)
        {
            const __m128 phase = _mm_load_ps (in.carrier_out[i]);
            const __m128 amp = _mm_load_ps (in.carrier_in[i]);
            const __m128 cs = _mm_mul_ps (shapers4::parabolic_cosine (shapers4::abs (phase)), amp);
            const __m128 sn = _mm_mul_ps (shapers4::parabolic_cosine (shapers4::abs (_mm_sub_ps (phase, quarter))),
                                          _mm_mul_ps (amp, spread));
            _mm_store_ps (in.carrier_out[i], hl.process_short_even (_mm_add_ps (cs, sn)));
            _mm_store_ps (in.carrier_in[i], hr.process_short_even (_mm_sub_ps (cs, sn)));
        }
    }
    static bool plain_lanes (const Inputs& in) noexcept
    {
        const auto positive = [] (float x) { return x > 0.0f && x <= std::numeric_limits<float>::max(); };
        for (const auto* osc : in.lane)
        {
            const auto& k = osc->work;
            if (! (k.mix_value == 0.0f && ! std::signbit (k.mix_value) && positive (k.level_value)
                   && positive (k.drive_value)))
                return false;
        }
        return true;
    }

    // The states back into the oscillators, the moving dispersions (into
    // their lanes), then the output pairs and both channels' high-passes of
    // every lane.
    static void finish (Inputs& in) noexcept
    {
        const int len = in.len;
        for (int k = 0; k < in.count; ++k)
        {
            auto& osc = *in.group[k];
            osc.feedback = in.fb0[k];
            osc.mod_hp.s1 = in.hp0[5][k];
            osc.mod_hp.s2 = in.hp0[6][k];
            osc.mod_lp.s1 = in.lp0[5][k];
            osc.mod_lp.s2 = in.lp0[6][k];
            auto& carrier = *osc.carrier_stage;
            if (in.dispersion_kind[k] == moving)
            {
                auto& d = osc.moving_dispersion;
                osc.fill_rows (len);
                const float* const shaped_c = osc.work.shaped_c;
                const float* const depth_now = osc.work.w;
                for (int i = 0; i < len; ++i)
                    in.carrier_out[i][k] = d.next (shaped_c[i] + depth_now[i] * in.wm[i][k]);
                carrier.end_dispersion (d);
                continue;
            }
            if (in.dispersion_kind[k] == disperses)
                for (int s = 0; s < 3; ++s)
                    carrier.set_dispersion_state (s, in.ap0[s][5][k], in.ap0[s][6][k]);
        }

        // The recursion's inputs are spent: their rows take the output's.
        in.gather (&Work::amplitude, in.carrier_in);
        const bool plain = ! in.rows && plain_lanes (in);
        if (in.rows)
        {
            in.gather (&Work::m, in.shaped);
            in.gather (&Work::o, in.amp);
            in.gather (&Work::t, in.brass);
            in.gather (&Work::spread, in.depth_in);
        }
        else
        {
            in.values (&Work::spread_value, in.depth_in[0]);
            if (! plain)
            {
                in.values (&Work::mix_value, in.shaped[0]);
                in.values (&Work::level_value, in.amp[0]);
                in.values (&Work::drive_value, in.brass[0]);
            }
        }
        alignas (16) float hl0[7][4], hr0[7][4];
        const auto& l = in.lane;
        gather_sections ({ &l[0]->out_hp_left, &l[1]->out_hp_left, &l[2]->out_hp_left, &l[3]->out_hp_left }, hl0);
        gather_sections ({ &l[0]->out_hp_right, &l[1]->out_hp_right, &l[2]->out_hp_right, &l[3]->out_hp_right }, hr0);
        // set_sample_rate made them high-passes.
        for (int k = 0; k < 4; ++k)
            jassert (same_bits (l[k]->out_hp_left.b2, l[k]->out_hp_left.b0)
                     && same_bits (l[k]->out_hp_right.b2, l[k]->out_hp_right.b0));
        Lanes hl (hl0), hr (hr0);
        if (in.rows)
            output<true> (in, hl, hr);
        else if (plain)
            output_plain (in, hl, hr);
        else
            output<false> (in, hl, hr);
        hl.store (hl0);
        hr.store (hr0);
        float* lefts[4] = {};
        float* rights[4] = {};
        for (int k = 0; k < in.count; ++k)
        {
            auto& osc = *in.group[k];
            osc.out_hp_left.s1 = hl0[5][k];
            osc.out_hp_left.s2 = hl0[6][k];
            osc.out_hp_right.s1 = hr0[5][k];
            osc.out_hp_right.s2 = hr0[6][k];
            lefts[k] = osc.waiting_left;
            rights[k] = osc.waiting_right;
            osc.finished = true;
        }
        deinterleave (in.carrier_out, lefts, len);
        deinterleave (in.carrier_in, rights, len);
    }
};
#endif

void IrisOsc::run_modulator_lanes (IrisOsc* const* group, int count) noexcept
{
    const int len = group[0]->waiting_length;
#if VLMK_SIMD_SSE
    // Up to eight oscillators: two vectors of four. Where one's ramps move,
    // every lane takes its ramp values from rows.
    using Group = ModulatorLanes;
    bool rows = false;
    for (int k = 0; k < count; ++k)
        rows = rows || group[k]->work.rows;
    Group::Inputs first (group, std::min (count, 4), len, rows);
    Group::Recursion a (first);
    if (count > 4)
    {
        Group::Inputs second (group + 4, count - 4, len, rows);
        Group::Recursion b (second);
        if (rows)
            Group::run<true> (a, first, &b, &second);
        else
            Group::run<false> (a, first, &b, &second);
        b.store (second);
        Group::finish (second);
    }
    else if (rows)
    {
        Group::run<true> (a, first, nullptr, nullptr);
    }
    else
    {
        Group::run<false> (a, first, nullptr, nullptr);
    }
    a.store (first);
    Group::finish (first);
#else
    for (int k = 0; k < count; ++k)
        group[k]->run_stretch (len);
#endif
}

void IrisOsc::render_silent (int n, float f, const std::array<float, 4>& inputs) noexcept
{
    // A zero carrier has zero amplitude. The player, the ramps here, the
    // modulating oscillator, the filters and the stages' phases start afresh
    // with every note; only the stages' shapers, warp and dispersion outlive
    // it (a note start arms them, but a value that stays is not assigned
    // again), so they alone move on, from the same values as in render.
    const float v0 = inputs[0], v4 = inputs[1], v7 = inputs[2], v8 = inputs[3];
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
    bool moving = shape.isSmoothing() || shape.is_armed() || carrier.get_dispersion().isSmoothing();
    for (auto* stage : { &carrier, &modulator })
    {
        const auto& shaper = stage->get_shaper();
        if (stage->get_warp().isSmoothing() || shaper.slope_low.isSmoothing() || shaper.slope_high.isSmoothing()
            || stage->get_dispersion_mix().isSmoothing())
        {
            stage->skip_ticks (n);
            moving = true;
        }
    }
    silent_inputs = inputs;
    silent_idle = ! moving;
}

float IrisOsc::get_position() const noexcept
{
    return get_modulated_param (*this, params[(size_t) pos]);
}

float get_modulated_param (const IrisOsc& osc, const std::shared_ptr<PluginParam>& param) noexcept
{
    return param != nullptr ? param->get_modulated_value_for (osc.get_voice()) : 0.0f;
}

} // namespace vlmk
