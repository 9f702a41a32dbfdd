#pragma once
// Four-lane SSE forms of the shapers the re-synthesis stages use: each lane
// runs the scalar function's operations in its order, so the values are the
// same to the bit (fast_tanh and parabolic_cosine from dsp/primitives/shapers.h,
// floor_of_small's truncation, fast_atan2_turns).
//
//     #if VLMK_SIMD_SSE
//     const __m128 c = shapers4::parabolic_cosine (shapers4::abs (phase));
//     #endif
//
// Only where VLMK_SIMD_SSE is set; callers keep their scalar loop for the rest.

#include "core/simd.h"

#if VLMK_SIMD_SSE

namespace vlmk::shapers4 {

inline __m128 abs (__m128 x) noexcept
{
    return _mm_andnot_ps (_mm_set1_ps (-0.0f), x);
}

inline __m128 parabolic_cosine (__m128 y) noexcept
{
    const __m128 round_shift = _mm_set1_ps (12582912.0f);
    const __m128 a = abs (y);
    const __m128 nearest = _mm_sub_ps (_mm_add_ps (a, round_shift), round_shift);
    const __m128 t = _mm_sub_ps (abs (_mm_sub_ps (a, nearest)), _mm_set1_ps (0.5f));
    const __m128 u = _mm_mul_ps (t, t);
    __m128 p = _mm_sub_ps (_mm_set1_ps (59.87f), _mm_mul_ps (_mm_set1_ps (55.9f), u));
    p = _mm_sub_ps (_mm_mul_ps (p, u), _mm_set1_ps (19.45375f));
    p = _mm_add_ps (_mm_mul_ps (p, u), _mm_set1_ps (0.9975f));
    return _mm_xor_ps (p, _mm_set1_ps (-0.0f));
}

inline __m128 fast_tanh (__m128 x) noexcept
{
    const __m128 x2 = _mm_mul_ps (x, x);
    const __m128 num = _mm_add_ps (_mm_set1_ps (945.0f), _mm_mul_ps (x2, _mm_add_ps (_mm_set1_ps (105.0f), x2)));
    const __m128 den = _mm_add_ps (_mm_set1_ps (945.0f),
                                   _mm_mul_ps (x2, _mm_add_ps (_mm_set1_ps (420.0f), _mm_mul_ps (_mm_set1_ps (15.0f), x2))));
    const __m128 y = _mm_div_ps (_mm_mul_ps (x, num), den);
    // |x| > 3.647 (false for NaN) gives 1 with the sign of x.
    const __m128 sign = _mm_and_ps (x, _mm_set1_ps (-0.0f));
    const __m128 outside = _mm_cmpgt_ps (_mm_xor_ps (x, sign), _mm_set1_ps (3.647f));
    const __m128 clipped = _mm_or_ps (sign, _mm_set1_ps (1.0f));
    return _mm_or_ps (_mm_and_ps (outside, clipped), _mm_andnot_ps (outside, y));
}

// x - 1 where truncation rounds up (x < 0), for |x| < 2^31.
inline __m128 floor_of_small (__m128 x) noexcept
{
    const __m128 t = _mm_cvtepi32_ps (_mm_cvttps_epi32 (x));
    return _mm_sub_ps (t, _mm_and_ps (_mm_cmpgt_ps (t, x), _mm_set1_ps (1.0f)));
}

// mask ? yes : no, lane by lane (bit by bit: no with the mask's bits of
// yes), in a form that keeps no copy of the mask.
inline __m128 select (__m128 mask, __m128 yes, __m128 no) noexcept
{
    return _mm_xor_ps (no, _mm_and_ps (mask, _mm_xor_ps (yes, no)));
}

// fast_atan2_turns (re, im), lane by lane: the angle in turns, 0 .. 1.
inline __m128 atan2_turns (__m128 re, __m128 im) noexcept
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 a = abs (im), b = abs (re);
    const __m128 m = _mm_max_ps (a, b);
    const __m128 e = _mm_div_ps (_mm_min_ps (a, b), m);
    const __m128 e2 = _mm_mul_ps (e, e);
    __m128 p = _mm_sub_ps (_mm_set1_ps (0.15931422f), _mm_mul_ps (_mm_set1_ps (0.046496473f), e2));
    p = _mm_add_ps (_mm_set1_ps (-0.32762277f), _mm_mul_ps (e2, p));
    p = _mm_add_ps (_mm_set1_ps (1.0f), _mm_mul_ps (e2, p));
    __m128 f = _mm_mul_ps (_mm_mul_ps (e, p), _mm_set1_ps (0.15915494f));
    f = select (_mm_cmpgt_ps (a, b), _mm_sub_ps (_mm_set1_ps (0.25f), f), f);
    f = select (_mm_cmplt_ps (re, zero), _mm_sub_ps (_mm_set1_ps (0.5f), f), f);
    f = select (_mm_cmplt_ps (im, zero), _mm_sub_ps (_mm_set1_ps (1.0f), f), f);
    return _mm_andnot_ps (_mm_cmpeq_ps (m, zero), f);
}

} // namespace vlmk::shapers4

#endif
