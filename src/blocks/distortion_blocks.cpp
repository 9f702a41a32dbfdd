#include "blocks/distortion_blocks.h"

#include "dsp/primitives/shapers.h"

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
            return u >= knee ? 1.0f : (u <= -knee ? -1.0f : std::sin (2.3561945f * u));
        case SaturationCurve::cubic:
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
            const float k = shape.factor * next_param_value (drive_param);
            left[i] = normalised (shape.curve, k, left[i]);
            right[i] = normalised (shape.curve, k, right[i]);
        }
    }

    update_param_target (wet_param);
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
    oversampler.set_sample_rate (44100.0);
    oversampler.set_factor (1);
}

void CrushState::prepare (double rate)
{
    wet_ramp.size_for (rate);
    oversampler.set_sample_rate (rate);
    biquad.set_butterworth_highpass (oversampler.get_oversampled_rate());
}

void CrushState::reset() noexcept
{
    biquad.reset();
    hilbert.reset();
    wet_ramp.arm();
}

void CrushState::process (float* data, int n) noexcept
{
    const float a = 502.0f - 500.0f * amplitude;
    const float b = 502.0f - 500.0f * phase;
    std::copy (data, data + n, dry.data);
    auto up = oversampler.up (data, n);
    // The analytic pair of the whole oversampled block first (the same
    // values as per-sample calls), then the memoryless quantiser.
    float real[HilbertTransformer::max_block], imag[HilbertTransformer::max_block];
    hilbert.process_block (up.data, real, imag, up.size);
    for (int i = 0; i < up.size; ++i)
    {
        const float re = real[i], im = imag[i];
        const float phi = fast_atan2_turns (re, im);
        const float snapped = std::abs (std::trunc (phi * b) / b);
        const float m = std::sqrt (re * re + im * im);
        const float t = snapped - std::trunc (snapped) - 0.5f;
        const float u = t * t;
        const float c = -(((59.87f - 55.9f * u) * u - 19.45375f) * u + 0.9975f);
        up.data[i] = std::trunc (m * c * a) / a;
    }
    oversampler.down (data, n);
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
    for (auto* s : { &crush_left, &crush_right })
    {
        s->amplitude = amplitude;
        s->phase = phase;
        s->set_wet (wet);
    }
    crush_left.process (buffer.left.data, n);
    crush_right.process (buffer.right.data, n);
}

} // namespace vlmk
