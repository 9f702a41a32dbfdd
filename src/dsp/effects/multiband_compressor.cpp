#include "dsp/effects/multiband_compressor.h"

#include <algorithm>
#include <cmath>

namespace vlmk {

float soft_clip_sine (float x) noexcept
{
    if (x >= 2.0f / 3.0f)
        return 1.0f;
    if (x <= -2.0f / 3.0f)
        return -1.0f;
    return std::sin (x * 2.3561945f);
}

namespace {

// Soft knee of width w around 0: 0 below -w/2, slope s above w/2.
inline float knee_curve (float d, float w, float s) noexcept
{
    const float b = w * 0.5f;
    if (d < -b)
        return 0.0f;
    if (d <= b)
        return s * (d + b) * (d + b) / (2.0f * w);
    return s * d;
}

constexpr float db_to_log = 0.115129255f;   // ln (10) / 20

inline float coefficient (double rate, float ms) noexcept
{
    return (float) std::exp (-1.0 / (rate * (double) ms * 0.001));
}

} // namespace

float BandCompressor::static_gain_db (float v) const noexcept
{
    if (amount >= 0.0f)
        return knee_curve (v - threshold_db * amount, knee_db, 1.0f / ratio - 1.0f);
    return knee_curve ((-120.0f - v) - 120.0f * amount, knee_db, 0.95f);
}

float BandCompressor::makeup_db() const noexcept
{
    return amount >= 0.0f ? std::max (0.0f, -(threshold_db * amount) / ratio - 2.0f) : 0.0f;
}

void BandCompressor::process (float* left, float* right, int n) noexcept
{
    const bool downward = amount >= 0.0f;
    const float c1 = downward ? coefficient (sample_rate, recovery_ms) : coefficient (sample_rate, 400.0f);
    const float c2 = downward ? coefficient (sample_rate, reduction_ms) : coefficient (sample_rate, 450.0f);
    const float makeup = makeup_db();
    float env = envelope;

    for (int i = 0; i < n; ++i)
    {
        const float level = std::max (std::max (std::abs (left[i]), std::abs (right[i])), level_floor);
        const float v = 20.0f * std::log10 (level);
        if (! downward)
        {
            if (level == level_floor)
                ++silent_samples;
            else
            {
                if (silent_samples > 500)
                    env = 0.0f;
                silent_samples = 0;
            }
        }
        const float g = static_gain_db (v);
        if (g > env)   // less reduction (downward) or a rising boost (upward)
            env = (1.0f - c1) * g + c1 * env;
        else
            env = (1.0f - c2) * g + c2 * env;
        const float gain = std::exp ((env + makeup) * db_to_log);   // 10^(dB / 20)
        left[i] *= gain;
        right[i] *= gain;
    }
    envelope = env;

    if (soft_clip)
        for (int i = 0; i < n; ++i)
        {
            left[i] = soft_clip_sine (left[i]);
            right[i] = soft_clip_sine (right[i]);
        }
}

MultiBandCompressor::MultiBandCompressor() = default;

void MultiBandCompressor::prepare (double rate)
{
    for (auto* band : { &low_band, &mid_band, &high_band })
        band->sample_rate = rate;
    // The filters design for the rate they were prepared with, so the rate
    // comes first; a split at or above half the rate would fold back below
    // it, so it stays just under.
    const juce::dsp::ProcessSpec spec { rate, (juce::uint32) max_block, 1 };
    const float highest = (float) (split_limit * rate);
    for (auto* split : { &low_split_left, &low_split_right })
    {
        split->prepare (spec);
        split->setCutoffFrequency (std::min (low_split_hz, highest));
    }
    for (auto* split : { &high_split_left, &high_split_right })
    {
        split->prepare (spec);
        split->setCutoffFrequency (std::min (high_split_hz, highest));
    }
}

void MultiBandCompressor::reset() noexcept
{
    for (auto* split : { &low_split_left, &low_split_right, &high_split_left, &high_split_right })
        split->reset();
    for (auto* band : { &low_band, &mid_band, &high_band })
        band->reset();   // envelope and silence run: a reset starts afresh
}

void MultiBandCompressor::process (float* left, float* right, int n) noexcept
{
    n = std::min (n, max_block);
    if (use_low)
    {
        low_band.amount = low_amount;
        for (int i = 0; i < n; ++i)
        {
            low_split_left.processSample (0, left[i], low_left[(size_t) i], left[i]);
            low_split_right.processSample (0, right[i], low_right[(size_t) i], right[i]);
        }
        low_band.process (low_left.data(), low_right.data(), n);
    }
    if (use_high)
    {
        high_band.amount = high_amount;
        for (int i = 0; i < n; ++i)
        {
            high_split_left.processSample (0, left[i], left[i], high_left[(size_t) i]);
            high_split_right.processSample (0, right[i], right[i], high_right[(size_t) i]);
        }
        high_band.process (high_left.data(), high_right.data(), n);
    }
    mid_band.amount = mid_amount;
    mid_band.process (left, right, n);
    if (use_high)
        for (int i = 0; i < n; ++i)
        {
            left[i] += high_left[(size_t) i];
            right[i] += high_right[(size_t) i];
        }
    if (use_low)
        for (int i = 0; i < n; ++i)
        {
            left[i] += low_left[(size_t) i];
            right[i] += low_right[(size_t) i];
        }
    if (soft_clip_output)
        for (int i = 0; i < n; ++i)
        {
            left[i] = soft_clip_sine (left[i]);
            right[i] = soft_clip_sine (right[i]);
        }
}

} // namespace vlmk
