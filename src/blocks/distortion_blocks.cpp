/*
 * Three distortions that overwrite the stereo sub-block they are given. The drive and saturation
 * blocks shape each sample directly, with a cheaper loop for when their drive parameters are at
 * rest. The crusher keeps one state per channel and runs both together: upsample, form the
 * analytic pair, quantise, downsample, then high-pass and mix. Where a dry signal is mixed back
 * in, it is copied before the first write to the buffer. Parameter ramps are shared by left and
 * right and must advance once per sample, not once per channel.
 */
#include "blocks/distortion_blocks.h"

#include "core/simd.h"
#include "dsp/primitives/shapers.h"
#include "samples/shapers4.h"

#include <algorithm>
#include <cmath>

namespace vlmk {

float saturation_curve (SaturationCurve curve, float u) noexcept
{
    constexpr float knee = 0.6666667f;
    switch (curve)
    {
        case SaturationCurve::tanh_curve: return fast_tanh (u);
        case SaturationCurve::parabolic: return soft_clip_parabolic (u);
        case SaturationCurve::sine_clip:
            // 2.3561945 is 3/4 pi, so at the knee of 2/3 the sine's argument is pi/2 and the curve
            // meets the clipped 1 without a step.
            return u >= knee ? 1.0f : (u <= -knee ? -1.0f : std::sin (2.3561945f * u));
        case SaturationCurve::cubic:
            // At u = 2/3 this gives 1.5 - 0.5 = 1 with slope 2.25 - 2.25 = 0, so it runs smoothly
            // into the flat part.
            return u >= knee ? 1.0f : (u <= -knee ? -1.0f : 2.25f * u - 1.6875f * u * u * u);
    }
    return u;
}

Biquad ten_hz_highpass() noexcept
{
    Biquad b;
    b.cutoff = 10.0f;
    b.clip = true;
    return b;
}

//==============================================================================
float AsymDriveBlock::drive_stage (float x, float drive, float bias) noexcept
{
    // For |x| <= 1 the largest |bias + x| is |bias| + 1, so the divisor exceeds the biggest shaped
    // value by 0.1 and the result stays inside +-1. The 0.1 also keeps the divisor off zero when
    // drive is 0.
    const float g = 1.0f / (fast_tanh ((std::abs (bias) + 1.0f) * drive) + 0.1f);
    return fast_tanh ((bias + x) * drive) * g;
}

void AsymDriveBlock::prepare (double sample_rate)
{
    dc_filter_left.set_butterworth_highpass (sample_rate);
    dc_filter_right.set_butterworth_highpass (sample_rate);
}

void AsymDriveBlock::process (StereoBuffer& buffer, int n)
{
    update_param_targets();
    float* left = buffer.left.data;
    float* right = buffer.right.data;
    // One moving parameter is enough to need this loop, since the gain depends on both.
    if (is_param_ramping (drive_param) || is_param_ramping (asym_param))
    {
        for (int i = 0; i < n; ++i)
        {
            const float d = next_param_value (drive_param);
            const float b = next_param_value (asym_param);
            left[i] = drive_stage (left[i], d, b);
            right[i] = drive_stage (right[i], d, b);
        }
    }
    else
    {
        const float d = current_param_value (drive_param);
        const float b = current_param_value (asym_param);
        // The same formula as drive_stage() with the gain taken out of the loop; change both
        // together, or the sound jumps when a ramp ends.
        const float g = 1.0f / (fast_tanh ((std::abs (b) + 1.0f) * d) + 0.1f);
        for (int i = 0; i < n; ++i)
        {
            left[i] = fast_tanh ((b + left[i]) * d) * g;
            right[i] = fast_tanh ((b + right[i]) * d) * g;
        }
    }
    dc_filter_left.process (left, n);
    dc_filter_right.process (right, n);
}

//==============================================================================
SaturationBlock::Shape SaturationBlock::shape_of (int kind) noexcept
{
    switch (kind)
    {
        case warm: return { SaturationCurve::tanh_curve, 0.5f };
        case soft: return { SaturationCurve::sine_clip, 0.7f };
        case strong: return { SaturationCurve::parabolic, 1.2f };
        case digital: return { SaturationCurve::cubic, 3.0f };
        // Takes subtle as well as any value outside Kind.
        default: return { SaturationCurve::tanh_curve, 0.1f };
    }
}

void SaturationBlock::reset()
{
    arm_all_param_ramps();
    gain_ramp.arm();
}

void SaturationBlock::prepare (double sample_rate)
{
    rate = sample_rate;
    gain_ramp.size_for (sample_rate);
}

void SaturationBlock::process (StereoBuffer& buffer, int n)
{
    copy_channel (dry_left, buffer.left, n);
    copy_channel (dry_right, buffer.right, n);
    float* left = buffer.left.data;
    float* right = buffer.right.data;
    const int kind = get_specific_param (0);

    update_param_target (drive_param);
    if (! is_param_ramping (drive_param))
    {
        const auto shape = shape_of (kind);
        const float k = shape.factor * current_param_value (drive_param);
        // With k fixed, S (k) is needed only once per sub-block. For example, digital at Drive 2
        // gives k = 6 and norm = 1; an input of 0.1 becomes u = 0.6 and comes out as 1.35 - 0.3645
        // = 0.9855.
        const float norm = 1.0f / saturation_curve (shape.curve, k);
        for (int i = 0; i < n; ++i)
        {
            left[i] = saturation_curve (shape.curve, k * left[i]) * norm;
            right[i] = saturation_curve (shape.curve, k * right[i]) * norm;
        }
    }
    else
    {
        const auto shape = shape_of (kind);
        for (int i = 0; i < n; ++i)
        {
            // k moves with the ramp, so the normalisation has to be recomputed for each sample.
            const float k = shape.factor * next_param_value (drive_param);
            left[i] = normalised (shape.curve, k, left[i]);
            right[i] = normalised (shape.curve, k, right[i]);
        }
    }

    update_param_target (wet_param);
    // Atten is in decibels and positive values lower the shaped part only: 20 gives a gain of 0.1,
    // so at Wet 0.5 the output is 0.5 dry + 0.05 shaped.
    gain_ramp.assign (std::pow (10.0f, -get_own_modulated_param_value (atten_param) / 20.0f));
    for (int i = 0; i < n; ++i)
    {
        const float w = next_param_value (wet_param);
        const float g = gain_ramp.getNextValue();
        left[i] = (1.0f - w) * dry_left.data[i] + g * w * left[i];
        right[i] = (1.0f - w) * dry_right.data[i] + g * w * right[i];
    }
}

//==============================================================================
CrushState::CrushState() : biquad (ten_hz_highpass())
{
    oversampler.set_exponent (1);
}

void CrushState::prepare (double rate)
{
    wet_ramp.size_for (rate);
    // The filter is designed for the oversampled rate, but finish() runs it after downsampling. At
    // half the design rate its 10 Hz cutoff lands at 5 Hz.
    biquad.set_butterworth_highpass (rate * (double) oversampler.get_factor());
}

void CrushState::reset() noexcept
{
    biquad.reset();
    hilbert.reset();
    wet_ramp.arm();
}

namespace {

#if VLMK_SIMD_SSE
// std::trunc, sign of zero included: the integer conversion below 2^23,
// where every float beyond is whole already (and NaN stays NaN).
inline __m128 trunc_ps (__m128 x) noexcept
{
    const __m128 sign = _mm_and_ps (x, _mm_set1_ps (-0.0f));
    // The integer conversion turns -0.3 into +0, so the sign bit is put back. Its result is
    // meaningless for values too large for an int, which is why the select below takes x itself
    // there.
    const __m128 whole = _mm_or_ps (_mm_cvtepi32_ps (_mm_cvttps_epi32 (x)), sign);
    return shapers4::select (_mm_cmplt_ps (shapers4::abs (x), _mm_set1_ps (8388608.0f)), whole, x);
}
#endif

// The memoryless quantiser: phase to b steps a turn, the rebuilt value to
// steps of 1 / a.
inline float crush_sample (float re, float im, float a, float b) noexcept
{
    const float phi = fast_atan2_turns (re, im);
    // The sign of the phase can be dropped because the cosine built from it is even.
    const float snapped = std::abs (std::trunc (phi * b) / b);
    const float m = std::sqrt (re * re + im * im);
    // Centring the fraction of a turn on 0.5 lets a polynomial in t * t stand in for the cosine:
    // phase 0 gives u = 0.25 and c = 0.9975, half a turn gives u = 0 and c = -0.9975.
    const float t = snapped - std::trunc (snapped) - 0.5f;
    const float u = t * t;
    const float c = -(((59.87f - 55.9f * u) * u - 19.45375f) * u + 0.9975f);
    // Truncation pulls towards zero: with a = 2, a value of 0.7 becomes 0.5 and 0.4 becomes 0.
    return std::trunc (m * c * a) / a;
}

void crush_block (const float* real, const float* imag, float* out, int n, float a, float b) noexcept
{
    // i carries over between the loops: with n = 10 the vector loop does 8 samples and the scalar
    // loop 2. Both must hold the same formula, or samples would differ by their position in the
    // block.
    int i = 0;
#if VLMK_SIMD_SSE
    const __m128 va = _mm_set1_ps (a), vb = _mm_set1_ps (b);
    for (; i + 4 <= n; i += 4)
    {
        const __m128 re = _mm_loadu_ps (real + i), im = _mm_loadu_ps (imag + i);
        const __m128 phi = shapers4::atan2_turns (re, im);
        const __m128 snapped = shapers4::abs (_mm_div_ps (trunc_ps (_mm_mul_ps (phi, vb)), vb));
        const __m128 m = _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (re, re), _mm_mul_ps (im, im)));
        const __m128 t = _mm_sub_ps (_mm_sub_ps (snapped, trunc_ps (snapped)), _mm_set1_ps (0.5f));
        const __m128 u = _mm_mul_ps (t, t);
        __m128 c = _mm_sub_ps (_mm_set1_ps (59.87f), _mm_mul_ps (_mm_set1_ps (55.9f), u));
        c = _mm_sub_ps (_mm_mul_ps (c, u), _mm_set1_ps (19.45375f));
        c = _mm_add_ps (_mm_mul_ps (c, u), _mm_set1_ps (0.9975f));
        // Flipping the sign bit is the leading minus of crush_sample().
        c = _mm_xor_ps (c, _mm_set1_ps (-0.0f));
        const __m128 y = _mm_div_ps (trunc_ps (_mm_mul_ps (_mm_mul_ps (m, c), va)), va);
        _mm_storeu_ps (out + i, y);
    }
#endif
    for (; i < n; ++i)
        out[i] = crush_sample (real[i], imag[i], a, b);
}

} // namespace

void CrushState::process (float* data, int n) noexcept
{
    // An amount of 0 gives 502 steps and 1 gives 2, so the divisors stay well above zero over that
    // range.
    const float a = 502.0f - 500.0f * amplitude;
    const float b = 502.0f - 500.0f * phase;
    std::copy (data, data + n, dry.data);
    HalfBandOversampler::up_pair (oversampler, oversampler, data, data, n);
    float* up = oversampler.up_data();
    // Twice n at exponent 1; the stack arrays below must hold this many samples.
    const int size = n * oversampler.get_factor();
    // The analytic pair of the whole oversampled block first (the same
    // values as per-sample calls), then the memoryless quantiser.
    float real[HilbertTransformer::max_block], imag[HilbertTransformer::max_block];
    hilbert.process_block (up, real, imag, size);
    crush_block (real, imag, up, size, a, b);
    HalfBandOversampler::down_pair (oversampler, oversampler, data, data, n);
    finish (data, n);
}

void CrushState::process_pair (CrushState& l, CrushState& r, float* left, float* right, int n) noexcept
{
    std::copy (left, left + n, l.dry.data);
    std::copy (right, right + n, r.dry.data);
    HalfBandOversampler::up_pair (l.oversampler, r.oversampler, left, right, n);
    float* up_l = l.oversampler.up_data();
    float* up_r = r.oversampler.up_data();
    // Taken from the left channel for both, which holds because the constructor gives every state
    // the same exponent.
    const int size = n * l.oversampler.get_factor();
    float real_l[HilbertTransformer::max_block], imag_l[HilbertTransformer::max_block];
    float real_r[HilbertTransformer::max_block], imag_r[HilbertTransformer::max_block];
    HilbertTransformer::process_two_blocks (l.hilbert, up_l, real_l, imag_l, r.hilbert, up_r, real_r, imag_r, size);
    crush_block (real_l, imag_l, up_l, size, 502.0f - 500.0f * l.amplitude, 502.0f - 500.0f * l.phase);
    crush_block (real_r, imag_r, up_r, size, 502.0f - 500.0f * r.amplitude, 502.0f - 500.0f * r.phase);
    HalfBandOversampler::down_pair (l.oversampler, r.oversampler, left, right, n);
    l.finish (left, n);
    r.finish (right, n);
}

void CrushState::finish (float* data, int n) noexcept
{
    // Filtered before the mix, so the dry signal keeps its low end.
    biquad.process (data, n);
    for (int i = 0; i < n; ++i)
    {
        const float w = wet_ramp.getNextValue();
        data[i] = w * data[i] + (1.0f - w) * dry.data[i];
    }
}

void CrushBlock::reset()
{
    crush_left.reset();
    crush_right.reset();
}

void CrushBlock::prepare (double sample_rate)
{
    crush_left.prepare (sample_rate);
    crush_right.prepare (sample_rate);
}

void CrushBlock::process (StereoBuffer& buffer, int n)
{
    const float amplitude = get_own_modulated_param_value (amplitude_param);
    const float phase = get_own_modulated_param_value (phase_param);
    const float wet = get_own_modulated_param_value (wet_param);
    // Each channel owns a wet ramp, so both get the same target to stay in step. Amplitude and
    // phase are not ramped and change at sub-block edges.
    for (auto* s : { &crush_left, &crush_right })
    {
        s->amplitude = amplitude;
        s->phase = phase;
        s->set_wet (wet);
    }
    CrushState::process_pair (crush_left, crush_right, buffer.left.data, buffer.right.data, n);
}

} // namespace vlmk
