#pragma once
// ParamRange: a parameter's value range as plain numbers, for the audio path.
//
// The same conversions as the juce::NormalisableRange<float> it is made from
// (same operations in the same order, so the same bits), without the range
// object's std::function members and with a branch-free linear case:
//
//     const auto fast = ParamRange::from (value->get_range());
//     float plain = fast.snap (fast.from01 (x01));
//
// A range the plain numbers cannot reproduce (one with remap functions or a
// symmetric skew) keeps a pointer to the original and converts through it.

#include <juce_core/juce_core.h>

#include <cmath>

namespace vlmk {

struct ParamRange
{
    float start = 0.0f;
    float end = 1.0f;
    float interval = 0.0f;
    float skew = 1.0f;
    bool linear = true;
    // Non-null when the plain numbers do not describe the range; the range
    // must then outlive this object.
    const juce::NormalisableRange<float>* fallback = nullptr;

    static ParamRange from (const juce::NormalisableRange<float>& range) noexcept;

    // Clamped to 0..1, then mapped to the range.
    float from01 (float proportion) const noexcept
    {
        if (fallback != nullptr)
            return fallback->convertFrom0to1 (proportion);
        proportion = proportion < 0.0f ? 0.0f : (1.0f < proportion ? 1.0f : proportion);
        if (! linear && proportion > 0.0f)
            proportion = std::exp (std::log (proportion) / skew);
        return start + (end - start) * proportion;
    }

    // A normalised value moved by offset * scale, clamped to 0..1; a NaN
    // (from a misbehaving source) lands on 0, never in the DSP.
    static float modulated01 (float offset, float scale, float base01) noexcept
    {
        const float x = offset * scale + base01;
        if (! (x >= 0.0f))
            return 0.0f;
        return x < 1.0f ? x : 1.0f;
    }

    // The plain value of modulated01, snapped.
    float modulated (float offset, float scale, float base01) const noexcept
    {
        return snap (from01 (modulated01 (offset, scale, base01)));
    }

    // Whether a conversion costs less than checking for a stored one: a
    // plain linear range.
    bool is_cheap() const noexcept { return linear && fallback == nullptr; }

    float snap (float v) const noexcept
    {
        if (fallback != nullptr)
            return fallback->snapToLegalValue (v);
        if (interval > 0.0f)
            v = start + interval * std::floor ((v - start) / interval + 0.5f);
        return (v <= start || end <= start) ? start : (v >= end ? end : v);
    }
};

} // namespace vlmk
