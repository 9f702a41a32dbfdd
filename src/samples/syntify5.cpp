#include "samples/syntify5.h"

#include "dsp/primitives/block_ops.h"
#include "dsp/primitives/shapers.h"
#include "samples/shapers4.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace vlmk {

namespace {

constexpr double pi = 3.14159265358979323846;

// std::floor for |x| < 2^31 (phases here stay within a few turns), in a
// form the compiler vectorises without SSE4.1.
inline float floor_of_small (float x) noexcept
{
    const float t = (float) (int) x;
    return t > x ? t - 1.0f : t;
}

// Designs stay below Nyquist whatever the caller asks.
double below_nyquist (double rate, double hz) noexcept
{
    return juce::jlimit (1.0, 0.45 * rate, hz);
}

} // namespace

void IirSection::set (double nb0, double nb1, double nb2, double na0, double na1, double na2) noexcept
{
    b0 = (float) (nb0 / na0);
    b1 = (float) (nb1 / na0);
    b2 = (float) (nb2 / na0);
    a1 = (float) (na1 / na0);
    a2 = (float) (na2 / na0);
}

void IirSection::set_all_pass (double rate, double hz, double q) noexcept
{
    const double n = 1.0 / std::tan (pi * below_nyquist (rate, hz) / rate);
    const double c = 1.0 / (1.0 + n / q + n * n);
    const double b = c * (1.0 - n / q + n * n);
    const double m = c * 2.0 * (1.0 - n * n);
    set (b, m, 1.0, 1.0, m, b);
}

void IirSection::set_low_pass (double rate, double hz, double q) noexcept
{
    const double n = 1.0 / std::tan (pi * below_nyquist (rate, hz) / rate);
    const double c = 1.0 / (1.0 + n / q + n * n);
    set (c, 2.0 * c, c, 1.0, c * 2.0 * (1.0 - n * n), c * (1.0 - n / q + n * n));
}

void IirSection::set_high_pass (double rate, double hz, double q) noexcept
{
    const double n = std::tan (pi * below_nyquist (rate, hz) / rate);
    const double c = 1.0 / (1.0 + n / q + n * n);
    set (c, -2.0 * c, c, 1.0, c * 2.0 * (n * n - 1.0), c * (1.0 - n / q + n * n));
}

//==============================================================================
void PhaseAccumulator::set_rate (double new_rate) noexcept
{
    rate = new_rate;
    period = 1.0 / new_rate;
    increment = (float) (frequency / rate);
    while (increment > 1.0f)
        increment -= 1.0f;
}

void PhaseAccumulator::set_frequency (float hz, int block_length) noexcept
{
    frequency = std::isfinite (hz) ? hz : 0.0f;
    increment = rate > 0.0 ? (float) (frequency / rate) : 0.0f;
    // Whole cycles per sample change nothing; a fraction is what moves.
    if (increment > 1.0f)
        increment -= std::floor (increment);
    if (frequency == 0.0f && (double) phase > period)
        phase = (float) std::max (0.0, (double) phase - (double) block_length * period);
    phase -= std::floor (phase);
}

//==============================================================================
PhaseShaper::PhaseShaper() noexcept
{
    slope_low.put_at (1.0f);
    slope_high.put_at (1.0f);
}

//==============================================================================
void Syntify5::set_sample_rate (double new_rate) noexcept
{
    rate = new_rate;
    oscillator.set_rate (new_rate);
    shaper.slope_low.size_for (new_rate);
    shaper.slope_high.size_for (new_rate);
    warp.size_for (new_rate);
    dispersion.size_for (new_rate);
    dispersion_mix.size_for (new_rate);
    rate_changed = true;
}

void Syntify5::reset() noexcept
{
    oscillator.phase = 0.0f;
    shaper.slope_low.arm();
    shaper.slope_high.arm();
    warp.arm();
    dispersion.arm();
    dispersion_mix.arm();
    for (auto& section : allpass)
        section.reset();
    hilbert.reset();
}

void Syntify5::set_shape (float amount) noexcept
{
    const float a = juce::jlimit (0.0f, 1.0f, std::isfinite (amount) ? amount : 0.0f);
    if (a == shaper.shape)
        return;
    shaper.shape = a;
    shaper.knee = 0.5f - 0.49f * a;
    shaper.slope_low.assign (0.5f / shaper.knee);
    shaper.slope_high.assign (0.5f / (1.0f - shaper.knee));
}

void Syntify5::set_warp (float amount) noexcept
{
    const float a = juce::jlimit (0.0f, 1.0f, std::isfinite (amount) ? amount : 0.0f);
    if (a == warp_amount)
        return;
    warp_amount = a;
    warp.assign (20.0f * a);
}

void Syntify5::update_block (float d, float frequency, int block_length) noexcept
{
    dispersion.assign (std::isfinite (d) ? d : 0.0f);
    const float v = dispersion.getNextValue();

    // A held note keeps its factor: the logarithm forms only on a change.
    if (! (frequency == pitch_frequency))
    {
        pitch_frequency = frequency;
        const float octaves = std::log2 (frequency / 20.0f) - 4.0f;
        pitch_factor = std::isnan (octaves) ? 1.0f : juce::jlimit (0.2f, 1.0f, 1.0f - 0.3f * octaves);
    }

    if ((v != last_dispersion || rate_changed) && rate > 0.0)
    {
        last_dispersion = v;
        allpass[0].set_all_pass (rate, 200.0 + 482.0 * v, 0.2);
        allpass[1].set_all_pass (rate, 150.0 + 227.0 * v, 0.1);
        allpass[2].set_all_pass (rate, 552.0 + 301.0 * v, 0.1);
        dispersion_mix.assign (juce::jlimit (0.0f, 1.0f, std::pow (2.0f * std::max (0.0f, v), 0.2f)));
        rate_changed = false;
    }
    dispersion.skip (block_length);
}

float Syntify5::tick (float p, float add) noexcept
{
    oscillator.phase += oscillator.increment;
    float a = p + oscillator.phase;
    a -= std::floor (a);

    const float e = warp.getNextValue();
    if (e != 0.0f)
        a = a + 0.5f * (1.0f - parabolic_cosine (e * a)) * (1.0f - a);

    const float b = shaper.process (a - std::floor (a)) + add;
    if (! (dispersion.getCurrentValue() > 0.0f || dispersion_mix.getCurrentValue() > 0.0f))
        return b;

    float y = b * 0.125f;
    for (auto& section : allpass)
        y = section.process (y);
    const float h = dispersion_mix.getNextValue() * pitch_factor;
    return (1.0f - h) * b + 8.0f * y * h;
}

void Syntify5::skip_ticks (int n) noexcept
{
    // The phase sums stay serial, as tick forms them; a smoother at rest
    // keeps its value, so only moving ones are stepped.
    float ph = oscillator.phase;
    for (int i = 0; i < n; ++i)
        ph += oscillator.increment;
    oscillator.phase = ph;
    for (auto* ramp : { &warp, &shaper.slope_low, &shaper.slope_high })
        if (ramp->isSmoothing())
            for (int i = 0; i < n; ++i)
                ramp->getNextValue();
    // tick steps the mix only while the stage disperses, and the mix's
    // steps leave the dispersing test unchanged until it reaches 0.
    for (int i = 0; i < n && dispersion_mix.isSmoothing() && is_dispersing(); ++i)
        dispersion_mix.getNextValue();
}

} // namespace vlmk

namespace vlmk {

namespace {

#if VLMK_SIMD_SSE
// mask ? yes : no as and, andnot and or: the same bits as shapers4::select,
// in the form that compiles shorter in this loop.
inline __m128 blend (__m128 mask, __m128 yes, __m128 no) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, yes), _mm_andnot_ps (mask, no));
}
#endif

// shape_block's per-sample part. With PhaseRow the oscillator's phase
// steps by increment before each sample (the sums serial, as tick forms
// them) and the last is returned, else it is phase0 throughout; with
// RampRows the smoothers' values come from e[], low[] and high[], else e0,
// low0, high0. Without Warping the warp rests on 0.
template <bool PhaseRow, bool RampRows, bool Warping>
float shape_values (const float* p, float* out, int n, float phase0, float increment, const float* e, const float* low,
                    const float* high, float e0, float low0, float high0, float knee) noexcept
{
    float ph = phase0;
    int i = 0;
#if VLMK_SIMD_SSE
    using namespace shapers4;
    const __m128 one = _mm_set1_ps (1.0f), half = _mm_set1_ps (0.5f), knee4 = _mm_set1_ps (knee);
    const __m128 phase4 = _mm_set1_ps (phase0), e4_0 = _mm_set1_ps (e0);
    const __m128 low4 = _mm_set1_ps (low0), high4 = _mm_set1_ps (high0);
    for (; i + 4 <= n; i += 4)
    {
        __m128 phases = phase4;
        if (PhaseRow)
        {
            const float ph0 = ph + increment, ph1 = ph0 + increment, ph2 = ph1 + increment;
            ph = ph2 + increment;
            phases = _mm_setr_ps (ph0, ph1, ph2, ph);
        }
        __m128 a = _mm_add_ps (_mm_loadu_ps (p + i), phases);
        a = _mm_sub_ps (a, shapers4::floor_of_small (a));
        if (Warping)
        {
            const __m128 e4 = RampRows ? _mm_loadu_ps (e + i) : e4_0;
            const __m128 bend = _mm_mul_ps (_mm_mul_ps (half, _mm_sub_ps (one, parabolic_cosine (_mm_mul_ps (e4, a)))),
                                            _mm_sub_ps (one, a));
            a = blend (_mm_cmpneq_ps (e4, _mm_setzero_ps()), _mm_add_ps (a, bend), a);
        }
        const __m128 x = _mm_sub_ps (a, shapers4::floor_of_small (a));
        const __m128 h = RampRows ? _mm_loadu_ps (high + i) : high4;
        const __m128 below = _mm_mul_ps (RampRows ? _mm_loadu_ps (low + i) : low4, x);
        const __m128 above = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (h, x), one), h);
        _mm_storeu_ps (out + i, blend (_mm_cmple_ps (x, knee4), below, above));
    }
#endif
    for (; i < n; ++i)
    {
        const float ei = RampRows ? e[i] : e0, lo = RampRows ? low[i] : low0, hi = RampRows ? high[i] : high0;
        if (PhaseRow)
            ph += increment;
        float a = p[i] + ph;
        a -= floor_of_small (a);
        const float warped = a + 0.5f * (1.0f - parabolic_cosine (ei * a)) * (1.0f - a);
        a = ei != 0.0f ? warped : a;
        const float x = a - floor_of_small (a);
        out[i] = x <= knee ? lo * x : hi * x + 1.0f - hi;
    }
    return ph;
}

} // namespace

void Syntify5::shape_block (const float* p, float* out, int n) noexcept
{
    if (n <= 0)
        return;
    // Per sample without carried state but the phase sums, with the
    // smoothers' values laid out first. A phase that does not move (no
    // increment) and smoothers at rest give one value throughout, which needs
    // no row.
    float e[max_block], low[max_block], high[max_block];
    const float increment = oscillator.increment;
    const bool phase_row = increment != 0.0f;
    // Adding a zero again leaves the first sum as it is.
    const float ph = phase_row ? oscillator.phase : oscillator.phase + increment;
    // A warp at rest on 0 bends nothing (the modulator's never warps).
    const bool warping = warp.isSmoothing() || warp.getTargetValue() != 0.0f;
    const bool ramp_rows = warp.isSmoothing() || shaper.slope_low.isSmoothing() || shaper.slope_high.isSmoothing();
    const float knee = shaper.knee;
    if (ramp_rows)
    {
        render_ramp (warp, e, n);
        render_ramp (shaper.slope_low, low, n);
        render_ramp (shaper.slope_high, high, n);
    }
    const float e0 = warp.getTargetValue(), low0 = shaper.slope_low.getTargetValue();
    const float high0 = shaper.slope_high.getTargetValue();
    const auto shape = [&] (auto phase_rows, auto rows, auto warps) noexcept
    {
        oscillator.phase = shape_values<decltype (phase_rows)::value, decltype (rows)::value, decltype (warps)::value> (
            p, out, n, ph, increment, e, low, high, e0, low0, high0, knee);
    };
    using yes = std::true_type;
    using no = std::false_type;
    if (! warping)
    {
        if (phase_row)
            ramp_rows ? shape (yes{}, yes{}, no{}) : shape (yes{}, no{}, no{});
        else
            ramp_rows ? shape (no{}, yes{}, no{}) : shape (no{}, no{}, no{});
    }
    else if (ramp_rows)
    {
        phase_row ? shape (yes{}, yes{}, yes{}) : shape (no{}, yes{}, yes{});
    }
    else
    {
        phase_row ? shape (yes{}, no{}, yes{}) : shape (no{}, no{}, yes{});
    }
}

Syntify5::Dispersion Syntify5::begin_dispersion() const noexcept
{
    Dispersion d;
    d.sections = allpass;
    d.mix = dispersion_mix;
    d.pitch_factor = pitch_factor;
    d.dispersion_on = dispersion.getCurrentValue() > 0.0f;
    d.active = true;
    return d;
}

void Syntify5::end_dispersion (const Dispersion& d) noexcept
{
    static_cast<LinearRamp&> (dispersion_mix) = d.mix;
    allpass = d.sections;
}

void Syntify5::disperse_block (float* b, int n) noexcept
{
    // A local copy steps in registers (b could alias the members).
    auto d = begin_dispersion();
    for (int i = 0; i < n && d.active; ++i)
        b[i] = d.next (b[i]);
    end_dispersion (d);
}

void Syntify5::tick_block (const float* p, const float* add, float* out, int n) noexcept
{
    shape_block (p, out, n);
    for (int i = 0; i < n; ++i)
        out[i] = out[i] + add[i];
    disperse_block (out, n);
}

} // namespace vlmk
