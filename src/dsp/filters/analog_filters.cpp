/*
 * Implements nonlinear filter models that process audio in place, either one channel through
 * process() or two through process_pair(). In each model prepare() fixes the rate its kernel runs
 * at and clears the state, set_params() turns cutoff and resonance into coefficients for that
 * rate, and the kernel then advances sample by sample. Coefficients depend on the rate, so
 * prepare() has to come before set_params(). Several models share a per-sample tick(), while the
 * ladder has its own oversampling and a two-lane loop, and the 24 variant chains two simpler
 * filters. Where the ladder or the Korg kernel runs away from its reference rate, extra steps
 * correct the loop so that its resonance stays alike.
 */
#include "dsp/filters/analog_filters.h"

#include "core/simd.h"
#include "dsp/primitives/shapers.h"

#include <algorithm>
#include <cmath>

namespace vlmk {

namespace {

constexpr double pi = 3.14159265358979323846;

// The rational tanh, on the value rounded to float.
inline double tanh_f (double v) noexcept { return (double) fast_tanh ((float) v); }
// Bounds each state's contribution to a feedback sum, so a large state cannot drive the loop
// without limit.
inline double clamp2 (double v) noexcept { return std::clamp (v, -2.0, 2.0); }
// std::clamp needs highest to be at least 10, so the rate must be set before this is called with a
// fraction of it.
inline double clamp_cutoff (float hz, double highest) noexcept { return std::clamp ((double) hz, 10.0, highest); }
// 0.48 as the float nearest it.
constexpr double limit_48 = (double) 0.47999999f;
// Both limits keep tan(pi fc / rate) finite: it is about 15.9 at 0.48 of the rate and 31.8 at
// 0.49, and has its pole at 0.5.
constexpr double limit_49 = (double) 0.49f;

} // namespace

AnalogFilterBase::AnalogFilterBase (int exponent)
{
    oversampler.set_sample_rate (base_rate);
    oversampler.set_factor (exponent);
}

void AnalogFilterBase::prepare_rates (double sample_rate)
{
    base_rate = sample_rate;
    // The models are voiced at 48 kHz: the blocker keeps that corner in Hz at every rate.
    dc.r = sample_rate > 0.0 ? (float) std::pow (0.995, 48000.0 / sample_rate) : 0.995f;
    oversampler.set_sample_rate (sample_rate);
    // Read back only after the oversampler has the new rate; the models that use it compute their
    // coefficients at this higher rate, not at base_rate.
    rate = oversampler.get_oversampled_rate();
}

void AnalogFilterBase::reset_base() noexcept
{
    dc.reset();
    oversampler.reset();
}

//==============================================================================
Oberheim1Filter::Oberheim1Filter() : AnalogFilterBase (1) {}

void Oberheim1Filter::prepare (double sample_rate)
{
    prepare_rates (sample_rate);
    reset();
    // The last cutoff is kept and clamped again for the new rate, but resonance falls to 0 until
    // the next set_params() call.
    set_params ((float) cutoff, 0.0f);
}

void Oberheim1Filter::set_params (float cutoff_hz, float resonance) noexcept
{
    cutoff = clamp_cutoff (cutoff_hz, limit_48 * rate);
    const double t = std::tan (pi * cutoff / rate);
    const double g = t / (1.0 + t);
    const double q = 1.0 + 9.0 * (double) resonance;
    // This comes to 4 times the resonance: at resonance 1, q is 10 and k is 4.
    k = (q - 1.0) * 4.0 / 9.0;
    g4 = g * g * g * g;
    // Each beta weighs one stage's state by what reaches the filter output: the first state still
    // passes three stages of gain g, the last passes none.
    const double betas[4] = { g * g * g / (1.0 + t), g * g / (1.0 + t), g / (1.0 + t), 1.0 / (1.0 + t) };
    for (int i = 0; i < 4; ++i)
    {
        stages[i].alpha = g;
        stages[i].beta = betas[i];
        stages[i].epsilon = (double) resonance;
    }
    // Solves the loop for its input within the same sample. From u = (1 + k) x - k (g4 u + states)
    // follows the division by 1 + k g4, so no unit delay sits in the feedback path. The 1 + k on
    // the input offsets the level a plain four-stage loop loses at DC.
    alpha0 = 1.0 / (1.0 + k * g4);
    gain_in = (1.0 + k) * alpha0 * drive;
    gain_fb = k * alpha0 * drive;
    output_gain = 1.0f;
}

void Oberheim1Filter::reset() noexcept
{
    reset_base();
    for (auto& s : stages)
        s.z = 0.0;
}

inline double Oberheim1Filter::tick (double x) noexcept
{
    auto& s = stages;
    // All four terms must be taken before the lowpass() calls below, because the solved input is
    // built on the states as the previous sample left them.
    const double f1 = clamp2 (s[0].beta * s[0].z);
    const double f2 = clamp2 (s[1].beta * s[1].z);
    const double f3 = clamp2 (s[2].beta * s[2].z);
    const double f4 = clamp2 (s[3].beta * s[3].z);
    const double u = tanh_f (gain_in * x - gain_fb * (f1 + f2 + f3 + f4));
    const double lp1 = s[0].lowpass (u + s[0].epsilon * f1);
    const double lp2 = s[1].lowpass (lp1 + s[1].epsilon * f2);
    const double lp3 = s[2].lowpass (lp2 + s[2].epsilon * f3);
    return (double) output_gain * s[3].lowpass (lp3 + s[3].epsilon * f4);
}

void Oberheim1Filter::process (float* data, int n) noexcept { run (*this, data, n); }
void Oberheim1Filter::process_pair (Oberheim1Filter& l, Oberheim1Filter& r, float* left, float* right, int n) noexcept
{
    run_pair (l, r, l, r, left, right, n);
}

//==============================================================================
namespace {
// Both constants come from one Vt of 0.312: 1 / (2 x 0.312) and 4 pi x 0.312. They have to change
// together.
constexpr double ladder_inv_2vt = 1.6025641025641026;
constexpr double ladder_4pi_vt = 3.9207076316800618;
} // namespace

// The feedback at which the small-signal ladder starts to oscillate, for
// x = pi fc / rate. Each stage is a(1 + 1/z) / (1 - (1 - a)/z + a/z^2) with
// a = x (1 - x) / (1 + x), and the loop adds one sample of delay, so the
// loop's phase reaches -pi where 4 theta(w) = w + pi (theta the angle of the
// stage's denominator); the feedback there is 1 / |loop gain|.
double ValimakiLadder::critical_feedback (double x) noexcept
{
    const double a = x * (1.0 - x) / (1.0 + x);
    // At very low cutoffs each stage lags 45 degrees and passes 1 / sqrt(2) where the loop
    // oscillates; the fourth power is 1/4, hence a critical feedback of 4. The negated comparison
    // also sends NaN here.
    if (! (a > 1.0e-9) || a >= 0.5)
        return 4.0;
    // The pole of a stage lies near 1 - 2a for small a, so its 45 degree point, the low-cutoff
    // answer, is a close first guess.
    double w = 2.0 * a;
    double n = 0.0, d = 0.0;
    for (int i = 0; i < 12; ++i)
    {
        const double sw = std::sin (w), cw = std::cos (w);
        // n and d are the imaginary and real parts of the stage's denominator multiplied by z.
        // atan2 keeps the angle right when d turns negative.
        n = (1.0 - a) * sw;
        d = (1.0 + a) * cw - (1.0 - a);
        const double f = 4.0 * std::atan2 (n, d) - w - pi;
        const double slope = 4.0 * ((1.0 - a) * cw * d + n * (1.0 + a) * sw) / (n * n + d * d) - 1.0;
        const double step = f / slope;
        // A Newton step, held strictly between 0 and pi so that an overshoot cannot leave the
        // range of valid frequencies.
        w = std::clamp (w - step, 1.0e-9, pi - 1.0e-9);
        if (std::abs (step) < 1.0e-13 * w)
            break;
    }
    // w moved after n and d were last computed, so they are evaluated again at the final
    // frequency.
    n = (1.0 - a) * std::sin (w);
    d = (1.0 + a) * std::cos (w) - (1.0 - a);
    const double m = n * n + d * d;
    const double edge = a * 2.0 * std::cos (0.5 * w);
    const double edge2 = edge * edge;
    // A stage's squared gain is edge2 / m, so four stages pass edge2 squared over m squared, and
    // the result is the inverse of that.
    return m * m / (edge2 * edge2);
}

ValimakiLadder::ValimakiLadder() : AnalogFilterBase (0) { half_band.set_exponent (2); }

void ValimakiLadder::prepare (double sample_rate)
{
    // The kernel runs as near the reference rate as a factor of 1, 2 or 4
    // gets; set_params makes up for what remains.
    const int exponent = sample_rate > 0.0 ? (int) std::lround (std::log2 (reference_rate / sample_rate)) : 2;
    half_band.set_exponent (std::clamp (exponent, 0, 2));
    prepare_rates (sample_rate);
    // Replaces the rate set by prepare_rates(), since the ladder's kernel runs behind half_band
    // and not behind the base class's oversampler.
    rate = sample_rate * (double) half_band.get_factor();
    // No clamped cutoff can equal -1, so the next set_params() that needs feedback_scale
    // recomputes it for the new rate.
    scaled_cutoff = -1.0;
    reset();
    set_params (1000.0f, 0.0f);
}

void ValimakiLadder::set_params (float cutoff_hz, float resonance) noexcept
{
    cutoff = clamp_cutoff (cutoff_hz, 22000.0);
    // Feedback eases off toward high cutoffs: the factor is 0.5 at 15 kHz and about 0.27 at the 22
    // kHz limit.
    const double comp = std::clamp (1.0 - cutoff / 30000.0, 0.0, 1.0);
    output_gain = 1.0f + resonance;
    core.output_gain = (double) output_gain;
    core.k = 4.0 * (double) resonance * comp;
    x = pi * cutoff / rate;
    core.g = (1.0 - x) * cutoff * ladder_4pi_vt / (1.0 + x);
    core.h = 1.0 / (2.0 * rate);
    // (Only far below 44.1 kHz does a cutoff reach x = 0.5, past what the kernel follows.)
    if (rate != reference_rate && core.k > 0.0 && x < 0.5)
    {
        // The loop's one sample of delay lasts longer at a lower rate: scale
        // the feedback to the same share of the onset of oscillation as at
        // the reference rate, and keep the pass band's level.
        if (cutoff != scaled_cutoff)
        {
            // At a given rate this ratio depends on the cutoff alone, so moving only the resonance
            // reuses it and skips two iterative searches.
            feedback_scale = critical_feedback (x) / critical_feedback (pi * cutoff / reference_rate);
            scaled_cutoff = cutoff;
        }
        const double k = core.k * feedback_scale;
        // core.k must still hold the unscaled feedback here. The loop's DC gain goes as 1 / (1 +
        // k), so lowering k from 4 to 3.6 would raise the level; the factor 4.6 / 5 = 0.92 takes
        // that back.
        core.output_gain *= (1.0 + k) / (1.0 + core.k);
        core.k = k;
    }
}

void ValimakiLadder::reset() noexcept
{
    reset_base();
    half_band.reset();
    for (int i = 0; i < 4; ++i)
        core.u[i] = core.e[i] = core.tv[i] = 0.0f;
}

namespace {

// fast_tanh (four lanes, or one), its sums grouped for a shorter chain.
#if VLMK_SIMD_SSE
inline __m128 tanh_ps (__m128 x) noexcept
{
    const __m128 x2 = _mm_mul_ps (x, x);
    const __m128 x3 = _mm_mul_ps (x2, x);
    const __m128 x4 = _mm_mul_ps (x2, x2);
    const __m128 num = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (945.0f), x), _mm_mul_ps (x3, _mm_add_ps (_mm_set1_ps (105.0f), x2)));
    const __m128 den = _mm_add_ps (_mm_add_ps (_mm_set1_ps (945.0f), _mm_mul_ps (_mm_set1_ps (420.0f), x2)),
                                   _mm_mul_ps (_mm_set1_ps (15.0f), x4));
    const __m128 y = _mm_div_ps (num, den);
    // At 3.647 the rational form has just reached 1; beyond that it would keep growing, roughly as
    // x / 15, so the result is pinned to plus or minus 1.
    const __m128 hi = _mm_cmpgt_ps (x, _mm_set1_ps (3.647f)), lo = _mm_cmplt_ps (x, _mm_set1_ps (-3.647f));
    const __m128 limit = _mm_or_ps (_mm_and_ps (hi, _mm_set1_ps (1.0f)), _mm_and_ps (lo, _mm_set1_ps (-1.0f)));
    // Selects without branching: lanes beyond the threshold take the limit, the others take the
    // quotient.
    return _mm_or_ps (_mm_and_ps (_mm_or_ps (hi, lo), limit), _mm_andnot_ps (_mm_or_ps (hi, lo), y));
}
#else
inline float tanh_grouped (float x) noexcept
{
    const float x2 = x * x;
    const float num = 945.0f * x + x2 * x * (105.0f + x2);
    const float den = (945.0f + 420.0f * x2) + 15.0f * (x2 * x2);
    return x > 3.647f ? 1.0f : (x < -3.647f ? -1.0f : num / den);
}
#endif

} // namespace

void ValimakiLadder::run_lanes (Core& l, Core& r, float* left, float* right, int n) noexcept
{
    // What the stages need, scaled like u.
    const auto coefficients = [] (const Core& c, float* out)
    {
        // The states are kept as voltages divided by 2 Vt, so each tanh takes u directly with no
        // product in between. The input is scaled in here and the output is scaled back by out[3].
        out[0] = (float) (c.drive * ladder_inv_2vt);
        out[1] = (float) c.k;
        out[2] = (float) (ladder_inv_2vt * c.h * c.g);
        out[3] = (float) (c.output_gain / ladder_inv_2vt);
    };
    float cl[4], cr[4];
    coefficients (l, cl);
    coefficients (r, cr);
#if VLMK_SIMD_SSE
    // Left and right occupy the two low lanes; the upper two stay at zero, for which the tanh
    // gives 0 / 945 and no NaN.
    const auto pair = [] (float a, float b) { return _mm_setr_ps (a, b, 0.0f, 0.0f); };
    const __m128 drive = pair (cl[0], cr[0]), k = pair (cl[1], cr[1]), step = pair (cl[2], cr[2]);
    const __m128 neg_step = _mm_sub_ps (_mm_setzero_ps(), step), out_gain = pair (cl[3], cr[3]);
    __m128 u[4], e[4], tv[4];
    for (int i = 0; i < 4; ++i)
    {
        u[i] = pair (l.u[i], r.u[i]);
        e[i] = pair (l.e[i], r.e[i]);
        tv[i] = pair (l.tv[i], r.tv[i]);
    }
    const __m128 k_step = _mm_mul_ps (k, step);
    // The next input's feedback, k u[3], less its share of the last stage's
    // new input (the first sample of a block takes u[3] as it is).
    __m128 in_part = _mm_setzero_ps();
    bool first = true;
    for (int s = 0; s < n; ++s)
    {
        // Each stage's update is its part known before the previous stage
        // settles plus step times that stage's new tanh: one product and one
        // sum on the chain from stage to stage.
        const __m128 x = _mm_unpacklo_ps (_mm_load_ss (left + s), _mm_load_ss (right + s));
        // The two forms are equal up to rounding, since the last u[3] was its known part plus step
        // times tv[2]. tv[2] still holds the previous sample's value here, so this line must stay
        // ahead of the stage loop.
        const __m128 arg = first ? _mm_add_ps (_mm_mul_ps (drive, x), _mm_mul_ps (k, u[3]))
                                 : _mm_add_ps (_mm_add_ps (_mm_mul_ps (drive, x), in_part), _mm_mul_ps (k_step, tv[2]));
        first = false;
        const __m128 in = tanh_ps (arg);
        // Trapezoidal update: u gains the previous increment, still in e[0], plus the new one. The
        // old e[0] and tv[0] are needed, so this comes before both are overwritten. The first
        // stage subtracts its input, which makes u[3] opposite in sign to arg at low frequencies;
        // adding k u[3] is therefore negative feedback.
        const __m128 known0 = _mm_add_ps (_mm_add_ps (u[0], e[0]), _mm_mul_ps (neg_step, tv[0]));
        e[0] = _mm_mul_ps (_mm_add_ps (in, tv[0]), neg_step);
        u[0] = _mm_add_ps (known0, _mm_mul_ps (neg_step, in));
        tv[0] = tanh_ps (u[0]);
        for (int i = 1; i < 4; ++i)
        {
            // Here tv[i] is still the previous sample's tanh while tv[i - 1] is already the
            // current one, so the stages must run in ascending order.
            const __m128 known = _mm_sub_ps (_mm_add_ps (u[i], e[i]), _mm_mul_ps (step, tv[i]));
            e[i] = _mm_mul_ps (_mm_sub_ps (tv[i - 1], tv[i]), step);
            u[i] = _mm_add_ps (known, _mm_mul_ps (step, tv[i - 1]));
            if (i == 3)
                in_part = _mm_mul_ps (k, known);
            tv[i] = tanh_ps (u[i]);
        }
        const __m128 y = _mm_mul_ps (out_gain, u[3]);
        _mm_store_ss (left + s, y);
        _mm_store_ss (right + s, _mm_shuffle_ps (y, y, 1));
    }
    alignas (16) float lanes[3][4][4];
    for (int i = 0; i < 4; ++i)
    {
        _mm_store_ps (lanes[0][i], u[i]);
        _mm_store_ps (lanes[1][i], e[i]);
        _mm_store_ps (lanes[2][i], tv[i]);
    }
    for (int i = 0; i < 4; ++i)
    {
        // r after l: when both are one core, its lane (the same values) wins.
        l.u[i] = lanes[0][i][0], l.e[i] = lanes[1][i][0], l.tv[i] = lanes[2][i][0];
        r.u[i] = lanes[0][i][1], r.e[i] = lanes[1][i][1], r.tv[i] = lanes[2][i][1];
    }
#else
    Core* cores[2] = { &l, &r };
    float* data[2] = { left, right };
    const float* c[2] = { cl, cr };
    // A mono call passes one core twice. Running it for both channels would advance its state
    // twice per sample, so only the left buffer is processed.
    const int channels = &l == &r ? 1 : 2;
    for (int ch = 0; ch < channels; ++ch)
    {
        Core& core = *cores[ch];
        float* d = data[ch];
        for (int s = 0; s < n; ++s)
        {
            const float in = tanh_grouped (c[ch][0] * d[s] + c[ch][1] * core.u[3]);
            // q is the new increment. u takes the old one from e before e is replaced, as in the
            // vector branch.
            float q = (in + core.tv[0]) * (0.0f - c[ch][2]);
            core.u[0] = (core.u[0] + core.e[0]) + q;
            core.e[0] = q;
            core.tv[0] = tanh_grouped (core.u[0]);
            for (int i = 1; i < 4; ++i)
            {
                q = (core.tv[i - 1] - core.tv[i]) * c[ch][2];
                core.u[i] = (core.u[i] + core.e[i]) + q;
                core.e[i] = q;
                core.tv[i] = tanh_grouped (core.u[i]);
            }
            d[s] = c[ch][3] * core.u[3];
        }
    }
#endif
}

void ValimakiLadder::process (float* data, int n) noexcept
{
    dc.process (data, n);
    // With exponent 0 there is no upsampled buffer in use and the kernel works directly on data.
    float* up = half_band.get_exponent() == 0 ? data : half_band.up_data();
    const int size = n * half_band.get_factor();
    HalfBandOversampler::up_pair (half_band, half_band, data, data, n);
    // The second lane gets a copy of the same input and its output is dropped. The array holds
    // max_block samples at the highest factor, so n must not exceed max_block.
    float copy[HalfBandOversampler::max_block << HalfBandOversampler::max_exponent];
    std::copy (up, up + size, copy);
    run_lanes (core, core, up, copy, size);
    HalfBandOversampler::down_pair (half_band, half_band, data, data, n);
}

void ValimakiLadder::process_pair (ValimakiLadder& l, ValimakiLadder& r, float* left, float* right, int n) noexcept
{
    process_stereo (l.dc, r.dc, left, right, n);
    // The left filter's exponent and factor govern both channels, so l and r must have been
    // prepared for the same rate.
    const bool direct = l.half_band.get_exponent() == 0;
    float* up_l = direct ? left : l.half_band.up_data();
    float* up_r = direct ? right : r.half_band.up_data();
    HalfBandOversampler::up_pair (l.half_band, r.half_band, left, right, n);
    run_lanes (l.core, r.core, up_l, up_r, n * l.half_band.get_factor());
    HalfBandOversampler::down_pair (l.half_band, r.half_band, left, right, n);
}

//==============================================================================
SteinerParker1Filter::SteinerParker1Filter() : AnalogFilterBase (1) {}

void SteinerParker1Filter::prepare (double sample_rate)
{
    prepare_rates (sample_rate);
    reset();
    set_params ((float) cutoff, 0.0f);
}

void SteinerParker1Filter::set_params (float cutoff_hz, float resonance) noexcept
{
    cutoff = clamp_cutoff (cutoff_hz, limit_48 * rate);
    const double t = std::tan (pi * cutoff / rate);
    // At resonance 1, k is 1.98. The divisor d expands to 1 + (2 - k) t + t squared, so k = 2
    // would remove the damping term altogether.
    k = 2.0 * 0.99 * (double) resonance;
    const double d = (1.0 + t) * (1.0 + t) - k * t;
    c1 = k / d;
    c2 = (1.0 + t) / d;
    c3 = t * (1.0 + t) / d;
    c4 = t / d;
    c5 = t * t / d;
}

void SteinerParker1Filter::reset() noexcept
{
    reset_base();
    s1 = s2 = 0.0;
}

inline double SteinerParker1Filter::tick (double x) noexcept
{
    // Only the input is shaped; the loop behind it is linear, which lets y be solved directly from
    // both states and u.
    const double u = tanh_f (drive * x);
    const double y = c2 * s2 + c4 * s1 + c5 * u;
    // s1 has to be updated before s2, because it needs the previous s2 along with the new y. Both
    // states use the trapezoidal form, twice the section's value less the old state.
    s1 = 2.0 * (c2 * s1 + c1 * s2 + c3 * u - k * y) - s1;
    s2 = 2.0 * y - s2;
    return 0.25 * y;
}

void SteinerParker1Filter::process (float* data, int n) noexcept { run (*this, data, n); }
void SteinerParker1Filter::process_pair (SteinerParker1Filter& l, SteinerParker1Filter& r, float* left, float* right,
                                         int n) noexcept
{
    run_pair (l, r, l, r, left, right, n);
}

//==============================================================================
void SteinerParkerFilter24::prepare (double sample_rate)
{
    stage_one.prepare (sample_rate);
    stage_two.prepare (sample_rate);
}

void SteinerParkerFilter24::set_params (float cutoff_hz, float resonance) noexcept
{
    // The two stages are detuned around the requested cutoff, and the first gets slightly less
    // resonance. A difference below 10 Hz in the second call is caught by that stage's own clamp.
    stage_one.set_params (cutoff_hz + upper_offset_hz, 0.9f * resonance);
    stage_two.set_params (cutoff_hz - lower_offset_hz, resonance);
}

void SteinerParkerFilter24::reset() noexcept
{
    stage_one.reset();
    stage_two.reset();
}

void SteinerParkerFilter24::process (float* data, int n) noexcept
{
    stage_one.process (data, n);
    stage_two.process (data, n);
}

void SteinerParkerFilter24::process_pair (SteinerParkerFilter24& l, SteinerParkerFilter24& r, float* left, float* right,
                                          int n) noexcept
{
    SteinerParker1Filter::process_pair (l.stage_one, r.stage_one, left, right, n);
    SteinerParker1Filter::process_pair (l.stage_two, r.stage_two, left, right, n);
}

//==============================================================================
DiodeFilter::DiodeFilter() : AnalogFilterBase (1)
{
    // These are the input shares of the stages, and they match the factors t and 0.5 t in g1 to g4
    // of set_params(); the two places have to agree.
    stages[0].a0 = 1.0;
    stages[1].a0 = stages[2].a0 = stages[3].a0 = 0.5;
}

void DiodeFilter::prepare (double sample_rate)
{
    prepare_rates (sample_rate);
    reset();
    for (auto* r : { &alpha0_ramp, &passband_ramp, &k_ramp })
        r->size_for (rate);
    set_params ((float) cutoff, 0.0f);
}

void DiodeFilter::set_params (float cutoff_hz, float resonance) noexcept
{
    cutoff = clamp_cutoff (cutoff_hz, limit_48 * rate);
    // The requested cutoff sets the resonance compensation.
    const double comp = std::clamp (2.0 - (double) cutoff_hz * 0.0001, 0.0, 1.0);
    k_ramp.assign ((float) (16.0 * (double) resonance * comp + 1.0));
    // Takes one step of the ramp and works with the value reached, not with its target; alpha0 and
    // the pass band level below are derived from this k.
    k = (double) k_ramp.getNextValue();

    const double t = std::tan (pi * cutoff / rate);
    // Computed from the last stage backwards, because each stage is loaded by the one after it and
    // its gain contains that stage's gain.
    const double g4 = 0.5 * t / (1.0 + t);
    const double g3 = 0.5 * t / (1.0 + t - 0.5 * t * g4);
    const double g2 = 0.5 * t / (1.0 + t - 0.5 * t * g3);
    const double g1 = t / (1.0 + t - t * g2);
    gamma_all = g1 * g2 * g3 * g4;
    // Each weight is the gain from a stage's state term through the stages after it, so the last
    // one is 1.
    sg[0] = g2 * g3 * g4;
    sg[1] = g3 * g4;
    sg[2] = g4;
    sg[3] = 1.0;
    const double g = t / (1.0 + t);
    const double betas[4] = { 1.0 / (1.0 + t - t * g2), 1.0 / (1.0 + t - 0.5 * t * g3),
                              1.0 / (1.0 + t - 0.5 * t * g4), 1.0 / (1.0 + t) };
    const double gammas[4] = { 1.0 + g1 * g2, 1.0 + g2 * g3, 1.0 + g3 * g4, 1.0 };
    const double deltas[4] = { t, 0.5 * t, 0.5 * t, 0.0 };
    const double epsilons[4] = { g2, g3, g4, 0.0 };
    for (int i = 0; i < 4; ++i)
    {
        stages[i].alpha = g;
        stages[i].beta = betas[i];
        stages[i].gamma = gammas[i];
        stages[i].delta = deltas[i];
        stages[i].epsilon = epsilons[i];
    }
    // An input of 1 leaves the shaper at 1 whatever the saturation. saturation must not be zero,
    // as fast_tanh would then give a zero divisor.
    makeup = 1.0f / fast_tanh ((float) saturation);
    alpha0_ramp.assign ((float) (1.0 / (1.0 + k * gamma_all)));
    // k = 1 gives 2 and k = 17 gives 10, which raises the output as feedback lowers the pass band.
    passband_ramp.assign ((float) ((k + 1.0) * 0.5 + 1.0));
}

void DiodeFilter::reset() noexcept
{
    reset_base();
    for (auto& s : stages)
        s.z = s.feedback = 0.0;
    alpha0_ramp.arm();
    passband_ramp.arm();
    k_ramp.arm();
}

inline double DiodeFilter::tick (double x) noexcept
{
    auto& s = stages;
    const double kk = (double) k_ramp.getNextValue();
    const double a0 = (double) alpha0_ramp.getNextValue();
    // The terms run from the last stage to the first, since each needs its successor's. They are
    // complete before the loop below changes a state.
    const double b4 = clamp2 (s[3].beta * s[3].z);
    const double b3 = clamp2 (s[2].beta * (s[2].z + s[2].delta * b4));
    const double b2 = clamp2 (s[1].beta * (s[1].z + s[1].delta * b3));
    const double b1 = clamp2 (s[0].beta * (s[0].z + s[0].delta * b2));
    s[0].feedback = b2;
    s[1].feedback = b3;
    s[2].feedback = b4;
    s[3].feedback = 0.0;
    const double sum = sg[0] * b1 + sg[1] * b2 + sg[2] * b3 + sg[3] * b4;
    const double b[4] = { b1, b2, b3, b4 };
    // Solves the loop input within the sample: the shaped input less the weighted states, times a0
    // = 1 / (1 + k gamma_all). The feedback itself does not pass the tanh; the clamped terms bound
    // it.
    double w = (tanh_f (saturation * x) * (double) makeup - kk * sum) * a0;
    for (int i = 0; i < 4; ++i)
    {
        const double w2 = w * s[i].gamma + s[i].feedback + s[i].epsilon * b[i];
        const double v = (s[i].a0 * w2 - s[i].z) * s[i].alpha;
        // w becomes the stage's output and the next stage's input, while z moves by v twice, as
        // the trapezoidal rule requires.
        w = s[i].z + v;
        s[i].z = w + v;
    }
    return (double) passband_ramp.getTargetValue() * 0.35 * w;
}

void DiodeFilter::process (float* data, int n) noexcept
{
    run (*this, data, n);
    // tick() moves k_ramp without writing k, so k is brought up to date after the block.
    k = (double) k_ramp.getCurrentValue();
}

void DiodeFilter::process_pair (DiodeFilter& l, DiodeFilter& r, float* left, float* right, int n) noexcept
{
    run_pair (l, r, l, r, left, right, n);
    l.k = (double) l.k_ramp.getCurrentValue();
    r.k = (double) r.k_ramp.getCurrentValue();
}

//==============================================================================
Korg1Filter::Korg1Filter() : AnalogFilterBase (1) {}

void Korg1Filter::prepare (double sample_rate)
{
    prepare_rates (sample_rate);
    // A stored match holds only for the rate it was solved at. Without clearing it, an unchanged
    // cutoff and k would bring back coefficients from the old rate.
    matched = {};
    reset();
    set_params ((float) cutoff, 0.0f);
}

namespace {

// The small-signal loop of the Korg-35 kernel (LPF2 and HPF1 around the
// drive c), with t its sections' tan (pi fc / rate) and g their coefficient:
// the trace and determinant of its two-state update, both linear in c.
struct KorgLoop
{
    double t, g, k;
    double beta_lp() const noexcept { return (k - k * g) / (1.0 + t); }
    double beta_hp() const noexcept { return -1.0 / (1.0 + t); }
    // The pole of one section alone: its state becomes (1 - 2g) z + 2g times the input.
    double p() const noexcept { return 1.0 - 2.0 * g; }
    double trace_slope() const noexcept { return 2.0 * g * beta_lp() + 2.0 * g * g * k * beta_hp(); }
    // The terms in c squared cancel between the two products of the determinant, which leaves it
    // linear and lets one division find the drive.
    double det_slope() const noexcept { return 2.0 * g * beta_lp() * p() - 2.0 * g * g * k * beta_hp(); }
    double trace (double c) const noexcept { return 2.0 * p() + c * trace_slope(); }
    double det (double c) const noexcept { return p() * p() + c * det_slope(); }
    // Output over input at DC (before the output gain).
    double dc_gain (double c) const noexcept { return c / (1.0 + c * k * g / (1.0 + t)); }
};

// g stays in double here. Rounding it to float, as set_params() does, would put steps into the
// function that the root search has to follow.
KorgLoop korg_loop (double t, double k) noexcept { return { t, t / (1.0 + t), k }; }

} // namespace

void Korg1Filter::set_params (float cutoff_hz, float resonance) noexcept
{
    cutoff = clamp_cutoff (cutoff_hz, limit_49 * rate);
    // Runs from 0.1 to 0.8 for resonance 0 to 1, so the output gain derived from k does not drop
    // to zero.
    k = (double) (0.7f * resonance * resonance + 0.1f);
    const double t = std::tan (pi * cutoff / rate);
    const double g = (double) (float) (t / (1.0 + t));
    for (auto* s : { &lpf1, &lpf2, &hpf1 })
    {
        s->cutoff = cutoff;
        s->alpha = g;
    }
    lpf2.beta = (k - k * g) / (1.0 + t);
    hpf1.beta = -1.0 / (1.0 + t);
    alpha0 = 1.0 / (1.0 - k * g + k * g * g);
    drive = alpha0 * saturation;
    output_gain = k * 4.0 / (8.0 * k + 0.5);
    // At the reference rate the coefficients above stand as they are. Elsewhere t serves as the
    // first guess of the search.
    if (rate != reference_rate)
        match_reference_loop (t);
}

void Korg1Filter::match_reference_loop (double t) noexcept
{
    // The loop's drive is not part of what the trapezoidal solve accounts
    // for, so its poles move with the rate. Place them where they are at the
    // reference rate (the same decay per second and ringing frequency):
    // solve for the loop sections' tan and the drive, then restore the
    // reference's level at DC.
    if (cutoff == matched.cutoff && k == matched.k)
    {
        // set_params() has just overwritten the coefficients, so a stored solution is applied
        // again. If the earlier search failed, the plain coefficients stay and the search is not
        // repeated.
        if (matched.found)
            apply (matched);
        return;
    }
    matched = { cutoff, k };
    // At a higher rate the cutoff may exceed what the reference rate can represent, so the
    // reference loop uses its own limit.
    const double fc = std::min (cutoff, limit_49 * reference_rate);
    const double t_ref = std::tan (pi * fc / reference_rate);
    // g is rounded through float exactly as in set_params(), so this is the loop that would run at
    // the reference rate.
    KorgLoop ref { t_ref, (double) (float) (t_ref / (1.0 + t_ref)), k };
    const double c_ref = saturation / (1.0 - k * ref.g + k * ref.g * ref.g);
    const double tr = ref.trace (c_ref), det = ref.det (c_ref);
    // A determinant of zero or less has no usable fractional power; the coefficients from
    // set_params() then remain. NaN ends up here too.
    if (! (det > 0.0))
        return;
    // Raising a pole to q keeps its decay per second: at twice the reference rate q is 0.5, and a
    // pole of 0.81 becomes 0.9.
    const double q = reference_rate / rate;
    const double half = 0.5 * tr;
    const double disc = half * half - det;
    double target_trace;
    if (disc < 0.0)
    {
        // A complex pair has radius sqrt(det) and this angle. The radius is raised to q and the
        // angle multiplied by q, and the trace is twice the real part.
        const double angle = std::atan2 (std::sqrt (-disc), half);
        target_trace = 2.0 * std::pow (det, 0.5 * q) * std::cos (q * angle);
    }
    else
    {
        const double root = std::sqrt (disc);
        // Real poles are raised one by one, with the sign kept aside because pow() of a negative
        // base gives NaN for a fractional exponent.
        auto power = [q] (double v) { return std::copysign (std::pow (std::abs (v), q), v); };
        target_trace = power (half + root) + power (half - root);
    }
    const double target_det = std::pow (det, q);

    // The drive that gives the determinant, and the trace it leaves.
    auto solve = [&] (double t_loop, double& c) {
        const auto loop = korg_loop (t_loop, k);
        c = (target_det - loop.p() * loop.p()) / loop.det_slope();
        return loop.trace (c) - target_trace;
    };
    double c0 = 0.0, c1 = 0.0;
    double t0 = t, t1 = t * 1.01;
    double f0 = solve (t0, c0), f1 = solve (t1, c1);
    // Secant search on the loop's tan, from two starts 1 % apart. The test f1 != f0 prevents a
    // division by zero in the step.
    for (int i = 0; i < 16 && std::abs (f1) > 1.0e-14 && f1 != f0; ++i)
    {
        const double t2 = t1 - f1 * (t1 - t0) / (f1 - f0);
        t0 = t1;
        f0 = f1;
        t1 = t2;
        f1 = solve (t1, c1);
    }
    // A residual up to 1e-9 is accepted, though the search aims lower. The negated condition also
    // rejects NaN, and the coefficients from set_params() then stay in force.
    if (! (std::abs (f1) < 1.0e-9 && t1 > 0.0 && c1 > 0.0 && std::isfinite (c1)))
        return;

    const auto loop = korg_loop (t1, k);
    matched.found = true;
    matched.alpha = loop.g;
    matched.beta_lp = loop.beta_lp();
    matched.beta_hp = loop.beta_hp();
    matched.drive = c1;
    // output_gain is still the value from set_params() here, so this has to come before apply()
    // replaces it.
    matched.output_gain = output_gain * ref.dc_gain (c_ref) / loop.dc_gain (c1);
    apply (matched);
}

void Korg1Filter::apply (const Matched& m) noexcept
{
    // lpf1 keeps its own alpha, because it sits ahead of the loop and its pole needs no matching.
    lpf2.alpha = hpf1.alpha = m.alpha;
    lpf2.beta = m.beta_lp;
    hpf1.beta = m.beta_hp;
    drive = m.drive;
    output_gain = m.output_gain;
}

void Korg1Filter::reset() noexcept
{
    reset_base();
    lpf1.z = lpf2.z = hpf1.z = 0.0;
}

inline double Korg1Filter::tick (double x) noexcept
{
    auto one_pole = [] (Section& s, double w) noexcept {
        const double v = (w - s.z) * s.alpha;
        const double lp = s.z + v;
        s.z = lp + v;
        return lp;
    };
    const double y1 = one_pole (lpf1, x);
    // The feedback is summed from the states before lpf2 and hpf1 advance; u and both updates
    // depend on that order.
    const double sum = clamp2 (hpf1.beta * hpf1.z) + clamp2 (lpf2.beta * lpf2.z);
    const double u = tanh_f ((y1 + sum) * drive);
    const double lp2 = one_pole (lpf2, u);
    // The return value is not needed: this call only updates hpf1.z, which enters the sum at the
    // next sample.
    one_pole (hpf1, k * lp2);
    return lp2 * output_gain;
}

void Korg1Filter::process (float* data, int n) noexcept { run (*this, data, n); }
void Korg1Filter::process_pair (Korg1Filter& l, Korg1Filter& r, float* left, float* right, int n) noexcept
{
    run_pair (l, r, l, r, left, right, n);
}

} // namespace vlmk
