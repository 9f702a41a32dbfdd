#pragma once
// Memoryless curves shared by the engines: a parabolic soft clipper, a cubic
// soft limiter, a rational tanh, a polynomial atan2 that answers in turns and
// the parabolic sine. Inline, allocation-free, 32-bit float throughout.
//
//     y = soft_clip_parabolic (x);            // |y| <= 1, slope 3 at 0
//     float turns = fast_atan2_turns (re, im); // 0 .. 1
//     float s = parabolic_sine (phase);        // ~ sin (2 pi phase), peak 0.9975

#include <cmath>

namespace vlmk {

// -1 .. 1, reached with zero slope at +-2/3.
inline float soft_clip_parabolic (float x) noexcept
{
    constexpr float knee = 0.6666667f;
    if (x >= knee)
        return 1.0f;
    if (x <= -knee)
        return -1.0f;
    const float s = x > 0.0f ? 1.0f : -1.0f;
    const float d = 1.5f * x - s;
    return (1.0f - d * d) * s;
}

// Identity within +-1, then a cubic that flattens at +-5/3 (from +-2 on). NaN gives 0.
inline float soft_limit_cubic (float x) noexcept
{
    constexpr float third = 0.33333334f;
    if (x >= -1.0f && x <= 1.0f)
        return x;
    if (x >= 2.0f)
        return 1.6666666f;
    if (x <= -2.0f)
        return -1.6666666f;
    if (x > 1.0f)
        return (1.0f - x * third) * x * x + third;
    if (x < -1.0f)
        return -x * x * (x * third + 1.0f) - third;
    return 0.0f;   // NaN
}

// Pade approximant of tanh; +-1 beyond +-3.647 (inside it may exceed 1 by ~1.3e-6).
inline float fast_tanh (float x) noexcept
{
    // Both sides formed and one chosen: loops over it vectorise.
    const float x2 = x * x;
    const float y = x * (945.0f + x2 * (105.0f + x2)) / (945.0f + x2 * (420.0f + 15.0f * x2));
    return x > 3.647f ? 1.0f : (x < -3.647f ? -1.0f : y);
}

// The angle of (re, im) as a fraction of a turn, in [0, 1); 0 for the origin.
inline float fast_atan2_turns (float re, float im) noexcept
{
    const float a = std::abs (im);
    const float b = std::abs (re);
    const float m = a > b ? a : b;
    const float e = (a < b ? a : b) / m;
    const float e2 = e * e;
    float f = e * (1.0f + e2 * (-0.32762277f + e2 * (0.15931422f - 0.046496473f * e2))) * 0.15915494f;
    if (a > b)
        f = 0.25f - f;
    if (re < 0.0f)
        f = 0.5f - f;
    if (im < 0.0f)
        f = 1.0f - f;
    return m == 0.0f ? 0.0f : f;
}

// -P(u) with u = t^2 and t = |y| - trunc |y| - 0.5 (the phase folded onto
// one cycle): approximates cos (2 pi y) with peak 0.9975. Even in y, so
// negative phases fold. u is formed as (|f| - 0.5)^2 with f = |y| - round |y|
// (the same value; rounding by adding and taking away 1.5 * 2^23), which
// has no branch or conversion, so loops over it vectorise. Exact for phases
// below 2^22 in magnitude; larger ones still give a value within +-1.
inline float parabolic_cosine (float y) noexcept
{
    constexpr float round_shift = 12582912.0f;   // 1.5 * 2^23
    const float a = std::abs (y);
    const float nearest = (a + round_shift) - round_shift;
    const float t = std::abs (a - nearest) - 0.5f;
    const float u = t * t;
    return -(((59.87f - 55.9f * u) * u - 19.45375f) * u + 0.9975f);
}

// sin (2 pi y) through the same polynomial, the phase shifted by a quarter.
inline float parabolic_sine (float y) noexcept
{
    return parabolic_cosine (y - 0.25f);
}

} // namespace vlmk
