#pragma once
// A small four-lane vector layer: four 32-bit floats or ints per value.
//
// On x86 it maps onto SSE2 intrinsics (the build's "plugin variant"); other
// processors get a scalar fallback with the same results. Comparisons give a
// lane mask; `iff (mask, v)` keeps v where the mask is set and 0 elsewhere.
// Types and operations live in vlmk::simd and are found by argument lookup.

#include <cmath>
#include <cstdint>
#include <cstring>

// VLMK_SIMD_SCALAR forces the fallback (to check it on x86).
#if ! defined(VLMK_SIMD_SCALAR) && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
 #define VLMK_SIMD_SSE 1
 #include <emmintrin.h>
#else
 #define VLMK_SIMD_SSE 0
#endif

namespace vlmk {

// The vector standard this build is compiled for and its lane count.
inline constexpr const char* simd_variant_name = VLMK_SIMD_SSE ? "SSE" : "scalar";
inline constexpr int simd_float_lanes = 4;

// Zeroes n floats. A sub-block of 32, the usual length, is eight vector
// stores in place: a plain fill of it becomes a string store (or a call)
// that costs several times as much.
inline void zero_floats (float* x, int n) noexcept
{
#if VLMK_SIMD_SSE
    if (n == 32)
    {
        const __m128 zero = _mm_setzero_ps();
 #pragma GCC unroll 8
        for (int i = 0; i < 32; i += 4)
            _mm_storeu_ps (x + i, zero);
        return;
    }
#endif
    if (n > 0)
        std::memset (x, 0, sizeof (float) * (size_t) n);
}

namespace simd {

#if VLMK_SIMD_SSE

struct Mask4
{
    __m128 v;
};

struct Float4
{
    __m128 v;

    Float4() : v (_mm_setzero_ps()) {}
    explicit Float4 (__m128 x) : v (x) {}
    explicit Float4 (float all) : v (_mm_set1_ps (all)) {}
    Float4 (float a, float b, float c, float d) : v (_mm_setr_ps (a, b, c, d)) {}

    float get (int lane) const
    {
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, v);
        return lanes[lane & 3];
    }

    void set (int lane, float value)
    {
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, v);
        lanes[lane & 3] = value;
        v = _mm_load_ps (lanes);
    }
};

struct Int4
{
    __m128i v;

    Int4() : v (_mm_setzero_si128()) {}
    explicit Int4 (__m128i x) : v (x) {}
    explicit Int4 (int32_t all) : v (_mm_set1_epi32 (all)) {}
    Int4 (int32_t a, int32_t b, int32_t c, int32_t d) : v (_mm_setr_epi32 (a, b, c, d)) {}

    int32_t get (int lane) const
    {
        alignas (16) int32_t lanes[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (lanes), v);
        return lanes[lane & 3];
    }

    void set (int lane, int32_t value)
    {
        alignas (16) int32_t lanes[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (lanes), v);
        lanes[lane & 3] = value;
        v = _mm_load_si128 (reinterpret_cast<const __m128i*> (lanes));
    }
};

inline Float4 operator+ (Float4 a, Float4 b) { return Float4 (_mm_add_ps (a.v, b.v)); }
inline Float4 operator- (Float4 a, Float4 b) { return Float4 (_mm_sub_ps (a.v, b.v)); }
inline Float4 operator* (Float4 a, Float4 b) { return Float4 (_mm_mul_ps (a.v, b.v)); }
inline Float4 operator/ (Float4 a, Float4 b) { return Float4 (_mm_div_ps (a.v, b.v)); }

inline Mask4 operator== (Float4 a, Float4 b) { return { _mm_cmpeq_ps (a.v, b.v) }; }
inline Mask4 operator!= (Float4 a, Float4 b) { return { _mm_cmpneq_ps (a.v, b.v) }; }
inline Mask4 operator> (Float4 a, Float4 b) { return { _mm_cmpgt_ps (a.v, b.v) }; }
inline Mask4 operator< (Float4 a, Float4 b) { return { _mm_cmplt_ps (a.v, b.v) }; }
inline Mask4 operator>= (Float4 a, Float4 b) { return { _mm_cmpge_ps (a.v, b.v) }; }
inline Mask4 operator<= (Float4 a, Float4 b) { return { _mm_cmple_ps (a.v, b.v) }; }

inline Float4 iff (Mask4 m, Float4 value) { return Float4 (_mm_and_ps (m.v, value.v)); }
inline bool all_of (Mask4 m) { return _mm_movemask_ps (m.v) == 0xF; }

inline Float4 sqrt (Float4 a) { return Float4 (_mm_sqrt_ps (a.v)); }
inline Float4 max (Float4 a, Float4 b) { return Float4 (_mm_max_ps (a.v, b.v)); }
inline Float4 min (Float4 a, Float4 b) { return Float4 (_mm_min_ps (a.v, b.v)); }

// Round to nearest (ties to even) and truncation toward zero.
inline Int4 round_to_int (Float4 a) { return Int4 (_mm_cvtps_epi32 (a.v)); }
inline Int4 trunc_to_int (Float4 a) { return Int4 (_mm_cvttps_epi32 (a.v)); }
inline Float4 to_float (Int4 a) { return Float4 (_mm_cvtepi32_ps (a.v)); }

inline bool all_equal (Int4 a, Int4 b) { return _mm_movemask_epi8 (_mm_cmpeq_epi32 (a.v, b.v)) == 0xFFFF; }

#else

struct Mask4
{
    bool lane[4];
};

struct Float4
{
    float lane[4];

    Float4() : lane { 0.0f, 0.0f, 0.0f, 0.0f } {}
    explicit Float4 (float all) : lane { all, all, all, all } {}
    Float4 (float a, float b, float c, float d) : lane { a, b, c, d } {}

    float get (int i) const { return lane[i & 3]; }
    void set (int i, float value) { lane[i & 3] = value; }
};

struct Int4
{
    int32_t lane[4];

    Int4() : lane { 0, 0, 0, 0 } {}
    explicit Int4 (int32_t all) : lane { all, all, all, all } {}
    Int4 (int32_t a, int32_t b, int32_t c, int32_t d) : lane { a, b, c, d } {}

    int32_t get (int i) const { return lane[i & 3]; }
    void set (int i, int32_t value) { lane[i & 3] = value; }
};

namespace simd_detail {

template <typename Op>
inline Float4 map (Float4 a, Float4 b, Op op)
{
    return { op (a.lane[0], b.lane[0]), op (a.lane[1], b.lane[1]), op (a.lane[2], b.lane[2]), op (a.lane[3], b.lane[3]) };
}

template <typename Op>
inline Mask4 compare (Float4 a, Float4 b, Op op)
{
    return { { op (a.lane[0], b.lane[0]), op (a.lane[1], b.lane[1]), op (a.lane[2], b.lane[2]), op (a.lane[3], b.lane[3]) } };
}

} // namespace simd_detail

inline Float4 operator+ (Float4 a, Float4 b) { return simd_detail::map (a, b, [] (float x, float y) { return x + y; }); }
inline Float4 operator- (Float4 a, Float4 b) { return simd_detail::map (a, b, [] (float x, float y) { return x - y; }); }
inline Float4 operator* (Float4 a, Float4 b) { return simd_detail::map (a, b, [] (float x, float y) { return x * y; }); }
inline Float4 operator/ (Float4 a, Float4 b) { return simd_detail::map (a, b, [] (float x, float y) { return x / y; }); }

inline Mask4 operator== (Float4 a, Float4 b) { return simd_detail::compare (a, b, [] (float x, float y) { return x == y; }); }
inline Mask4 operator!= (Float4 a, Float4 b) { return simd_detail::compare (a, b, [] (float x, float y) { return x != y; }); }
inline Mask4 operator> (Float4 a, Float4 b) { return simd_detail::compare (a, b, [] (float x, float y) { return x > y; }); }
inline Mask4 operator< (Float4 a, Float4 b) { return simd_detail::compare (a, b, [] (float x, float y) { return x < y; }); }
inline Mask4 operator>= (Float4 a, Float4 b) { return simd_detail::compare (a, b, [] (float x, float y) { return x >= y; }); }
inline Mask4 operator<= (Float4 a, Float4 b) { return simd_detail::compare (a, b, [] (float x, float y) { return x <= y; }); }

inline Float4 iff (Mask4 m, Float4 value)
{
    Float4 r;
    for (int i = 0; i < 4; ++i)
        r.lane[i] = m.lane[i] ? value.lane[i] : 0.0f;
    return r;
}

inline bool all_of (Mask4 m) { return m.lane[0] && m.lane[1] && m.lane[2] && m.lane[3]; }

inline Float4 sqrt (Float4 a) { return { std::sqrt (a.lane[0]), std::sqrt (a.lane[1]), std::sqrt (a.lane[2]), std::sqrt (a.lane[3]) }; }
// Same lane choice as SSE: the second operand when either is NaN.
inline Float4 max (Float4 a, Float4 b) { return simd_detail::map (a, b, [] (float x, float y) { return x > y ? x : y; }); }
inline Float4 min (Float4 a, Float4 b) { return simd_detail::map (a, b, [] (float x, float y) { return x < y ? x : y; }); }

inline Int4 round_to_int (Float4 a)
{
    return { (int32_t) std::lrint (a.lane[0]), (int32_t) std::lrint (a.lane[1]), (int32_t) std::lrint (a.lane[2]), (int32_t) std::lrint (a.lane[3]) };
}

inline Int4 trunc_to_int (Float4 a) { return { (int32_t) a.lane[0], (int32_t) a.lane[1], (int32_t) a.lane[2], (int32_t) a.lane[3] }; }
inline Float4 to_float (Int4 a) { return { (float) a.lane[0], (float) a.lane[1], (float) a.lane[2], (float) a.lane[3] }; }

inline bool all_equal (Int4 a, Int4 b)
{
    return a.lane[0] == b.lane[0] && a.lane[1] == b.lane[1] && a.lane[2] == b.lane[2] && a.lane[3] == b.lane[3];
}

#endif

inline Float4 operator- (Float4 a) { return Float4 (0.0f) - a; }
inline bool all_equal (Float4 a, Float4 b) { return all_of (a == b); }

// |v|, as v - 2v in the lanes where v < 0.
inline Float4 abs (Float4 a) { return a - iff (a < Float4 (0.0f), a * Float4 (2.0f)); }

// Truncation toward zero, as floats (for values inside the int range).
inline Float4 trunc (Float4 a) { return to_float (trunc_to_int (a)); }

inline Float4 clamp (Float4 a, Float4 low, Float4 high) { return max (min (a, high), low); }

} // namespace simd

// ((x²-2)·x² + 1) / (0.41894633·x² + 1): close to cos(x·π/2)² on -1..1.
simd::Float4 fast_hann_pm1 (simd::Float4 x);

} // namespace vlmk
