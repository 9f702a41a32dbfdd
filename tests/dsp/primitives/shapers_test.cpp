/*
 * Checks shaping curves and fast approximations in three ways: at tabled points, by slopes and
 * step sizes along the curve, and against the standard library or a formula written out in the
 * test. Angles and phases are in turns, so 0.25 is a quarter circle and the sine repeats at whole
 * numbers. The tests share no data, and a changed curve shows up as a broken tolerance.
 */
#include "dsp/primitives/shapers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vlmk {
namespace {

constexpr double two_pi = 6.283185307179586;

TEST (Shapers, EdgeValues)
{
    // A tolerance of 0 demands the exact value, so the curves must land on their limits without
    // rounding error. The NaN row must give 0, since a NaN result fails EXPECT_NEAR at whatever
    // tolerance.
    struct Case { const char* what; float (*f) (float); float x; float expected; float tolerance; };
    const Case cases[] = {
        { "clip", soft_clip_parabolic, 0.6666667f, 1.0f, 0.0f },
        { "clip", soft_clip_parabolic, -0.6666667f, -1.0f, 0.0f },
        { "clip", soft_clip_parabolic, 0.0f, 0.0f, 0.0f },
        { "clip", soft_clip_parabolic, 0.1f, 0.2775f, 1e-6f },
        { "clip", soft_clip_parabolic, -0.1f, -0.2775f, 1e-6f },
        { "clip", soft_clip_parabolic, 50.0f, 1.0f, 0.0f },
        { "limit", soft_limit_cubic, 0.5f, 0.5f, 0.0f },
        { "limit", soft_limit_cubic, 1.5f, 1.4583333f, 1e-6f },
        { "limit", soft_limit_cubic, -1.5f, -1.4583333f, 1e-6f },
        { "limit", soft_limit_cubic, 3.0f, 1.6666666f, 0.0f },
        { "limit", soft_limit_cubic, -3.0f, -1.6666666f, 0.0f },
        { "limit", soft_limit_cubic, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f },
        { "tanh", fast_tanh, 0.0f, 0.0f, 0.0f },
        { "tanh", fast_tanh, 4.0f, 1.0f, 0.0f },
        { "tanh", fast_tanh, -4.0f, -1.0f, 0.0f },
        { "tanh", fast_tanh, 3.647f, 1.0000013f, 3e-7f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (c.f (c.x), c.expected, c.tolerance) << c.what << " " << c.x;
}

TEST (Shapers, CurvesAreContinuousAndMeetTheirLimitsFlat)
{
    // Slopes by central differences in double around the joints.
    auto slope = [] (float (*f) (float), double x) {
        // The step of 1e-3 is wide enough that float rounding, about 1e-7 near 2, hardly shows in
        // the quotient, and at 1.0 it takes one point from either side of the joint.
        const double h = 1e-3;
        return ((double) f ((float) (x + h)) - (double) f ((float) (x - h))) / (2 * h);
    };
    EXPECT_NEAR (slope (soft_clip_parabolic, 0.0 + 1e-2), 3.0, 0.1);
    EXPECT_NEAR (slope (soft_clip_parabolic, 0.66), 0.0, 0.1);
    EXPECT_NEAR (slope (soft_limit_cubic, 1.0), 1.0, 1e-2);
    EXPECT_NEAR (slope (soft_limit_cubic, -1.0), 1.0, 1e-2);
    EXPECT_NEAR (slope (soft_limit_cubic, 1.999), 0.0, 1e-2);
    // The bounds are the steepest slopes, 1 and 3, times the step of 0.001, plus 0.0001 for
    // rounding. A jump at a joint would exceed them.
    for (float x = -3.0f; x < 3.0f; x += 0.001f)
    {
        ASSERT_LT (std::abs (soft_limit_cubic (x + 0.001f) - soft_limit_cubic (x)), 0.0011f) << x;
        ASSERT_LT (std::abs (soft_clip_parabolic (x + 0.001f) - soft_clip_parabolic (x)), 0.0031f) << x;
    }
}

TEST (Shapers, ApproximationsAgainstTheLibrary)
{
    // At 3.647 the curve has reached 1 while tanh is about 0.99864, an error of 1.36e-3 that
    // nearly uses up the bound.
    double tanh_error = 0.0;
    for (double x = -5.0; x <= 5.0; x += 0.001)
        tanh_error = std::fmax (tanh_error, std::abs (fast_tanh ((float) x) - std::tanh (x)));
    EXPECT_LT (tanh_error, 1.5e-3);   // largest at the limits
    for (double x = -1.0; x <= 1.0; x += 0.001)
        ASSERT_NEAR (fast_tanh ((float) x), std::tanh (x), 1e-6) << x;

    double atan_error = 0.0;
    for (int i = 0; i < 3600; ++i)
    {
        // Half steps keep the angles off the axes. The nearest one to the wrap at 0 and 1 is
        // 1.4e-4 turns away, more than the allowed error, so a plain difference will do.
        const double angle = (i + 0.5) / 3600.0;
        for (const double radius : { 1e-3, 1.0, 1e3 })
        {
            const float re = (float) (radius * std::cos (two_pi * angle));
            const float im = (float) (radius * std::sin (two_pi * angle));
            const float turns = fast_atan2_turns (re, im);
            ASSERT_GE (turns, 0.0f);
            ASSERT_LT (turns, 1.0f);
            atan_error = std::fmax (atan_error, std::abs (turns - angle));
        }
    }
    EXPECT_LT (atan_error, 4e-5);

    // The origin has no angle and is pinned to 0. The diagonal is held to the approximation's own
    // 0.12497: the exact 0.125 would fail here.
    struct Axis { float re, im, turns; };
    for (const auto& a : { Axis { 0, 0, 0 }, Axis { 1, 0, 0 }, Axis { 0, 1, 0.25f }, Axis { -1, 0, 0.5f },
                           Axis { 0, -1, 0.75f }, Axis { 1, 1, 0.12497f } })
        EXPECT_NEAR (fast_atan2_turns (a.re, a.im), a.turns, 2e-5) << a.re << " " << a.im;

    // The parabolic sine: within 0.0026 of the true sine, peak 0.9975, odd,
    // whatever the sign or size of the phase.
    double sine_error = 0.0;
    for (double y = -3.0; y <= 3.0; y += 1e-4)
        sine_error = std::fmax (sine_error, std::abs (parabolic_sine ((float) y) - std::sin (two_pi * y)));
    EXPECT_LT (sine_error, 0.0026);
    EXPECT_NEAR (parabolic_sine (0.25f), 0.9975f, 1e-6);
    EXPECT_NEAR (parabolic_sine (-0.25f), -0.9975f, 1e-6);
    EXPECT_NEAR (parabolic_cosine (0.0f), 0.9975f, 1e-6);
    EXPECT_NEAR (parabolic_cosine (-0.5f), -0.9975f, 1e-6);
    for (const float big : { 3e6f, 5e6f, 3e7f, 1e30f })
    {
        EXPECT_LE (std::abs (parabolic_cosine (big)), 1.0f) << big;
    }
    // The folding against the plain fraction |y| - trunc |y| of the definition.
    for (float y = -40.0f; y < 40.0f; y += 0.01234f)
    {
        // At y = 0, t is -0.5 and u is 0.25, which gives 0.9975, the positive peak.
        const float a = std::abs (y);
        const float t = a - std::trunc (a) - 0.5f;
        const float u = t * t;
        ASSERT_NEAR (parabolic_cosine (y), -(((59.87f - 55.9f * u) * u - 19.45375f) * u + 0.9975f), 2e-6f) << y;
    }
}

} // namespace
} // namespace vlmk
