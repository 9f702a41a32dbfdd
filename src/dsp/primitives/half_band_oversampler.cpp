/*
 * Resamples two channels together through cascaded half-band stages, with left and right in two
 * lanes of one SSE register or one after the other in scalar code. up_pair leaves its result in
 * the last active stage's stage_output, where the caller can work on it before down_pair reads it
 * back from there. Both look up the shared coefficients by stage and pick a kernel compiled for
 * that number of allpasses. Passing the same object as l and r runs a single channel.
 */
#include "dsp/primitives/half_band_oversampler.h"

#include "core/simd.h"
#include "dsp/half_band_design.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

namespace vlmk {

namespace {

// The shared design of one stage, in the fixed arrays the kernels read.
HalfBandOversampler::Design make_design (int stage)
{
    const auto& shared = HalfBandDesign::stage (stage);
    HalfBandOversampler::Design d;
    const auto copy = [] (const std::vector<float>& from, float* out, int& count)
    {
        // The count is capped at the fixed array's length so the copy cannot overrun it; the
        // assertion reports a longer design in debug builds, since dropping sections would change
        // the filter.
        count = std::min ((int) from.size(), HalfBandOversampler::max_allpasses);
        jassert (count == (int) from.size());
        std::copy (from.begin(), from.begin() + count, out);
    };
    copy (shared.up, d.up, d.up_count);
    copy (shared.down, d.down, d.down_count);
    return d;
}

inline void snap_to_zero (float* s, int count) noexcept
{
    // The test is written as a negation so that NaN, which fails both comparisons, is zeroed as
    // well. A NaN in the input therefore does not stay in the filter state past the end of the
    // block.
    for (int i = 0; i < count; ++i)
        if (! (s[i] < -1.0e-8f || s[i] > 1.0e-8f))
            s[i] = 0.0f;
}

#if VLMK_SIMD_SSE
using Lanes = __m128;   // left, right, -, -
// The two upper lanes are zero, so they carry no stray values through the arithmetic.
inline Lanes load2 (const float* a, const float* b) noexcept { return _mm_unpacklo_ps (_mm_load_ss (a), _mm_load_ss (b)); }
inline void store2 (Lanes v, float* a, float* b) noexcept
{
    _mm_store_ss (a, v);
    _mm_store_ss (b, _mm_shuffle_ps (v, v, 1));
}
inline Lanes allpass (Lanes x, Lanes alpha, Lanes& s) noexcept
{
    // y needs the old state, and the new state needs y, so these two steps cannot be swapped.
    const Lanes y = _mm_add_ps (_mm_mul_ps (alpha, x), s);
    s = _mm_sub_ps (x, _mm_mul_ps (alpha, y));
    return y;
}
#endif

// One stage up or down for both channels, its count of allpasses fixed so
// that their states stay in registers.
template <int Count>
struct StageKernel
{
    // Sections 0 to direct - 1 make the even samples and the rest the odd ones. A Count of 5 gives
    // 3 and 2; a Count of 1 gives 1 and 0, so the odd path passes its input straight through.
    static constexpr int direct = Count - Count / 2;

#if VLMK_SIMD_SSE
    static void up (const float* c, float* sl, float* sr, const float* in_l, const float* in_r, float* out_l, float* out_r,
                    int n) noexcept
    {
        Lanes alpha[Count], s[Count];
        for (int k = 0; k < Count; ++k)
        {
            alpha[k] = _mm_set1_ps (c[k]);
            // State is gathered into local registers for the whole block and reaches memory again
            // only through scatter() at the end.
            s[k] = _mm_setr_ps (sl[k], sr[k], 0.0f, 0.0f);
        }
        for (int i = 0; i < n; ++i)
        {
            const Lanes x = load2 (in_l + i, in_r + i);
            Lanes a = x;
            for (int k = 0; k < direct; ++k)
                a = allpass (a, alpha[k], s[k]);
            store2 (a, out_l + 2 * i, out_r + 2 * i);
            // The second path starts again from the input x, not from the first path's result: the
            // two run in parallel.
            Lanes b = x;
            for (int k = direct; k < Count; ++k)
                b = allpass (b, alpha[k], s[k]);
            store2 (b, out_l + 2 * i + 1, out_r + 2 * i + 1);
        }
        scatter (s, sl, sr);
    }

    static void down (const float* c, float* sl, float* sr, float& delay_l, float& delay_r, const float* in_l,
                      const float* in_r, float* out_l, float* out_r, int n) noexcept
    {
        Lanes alpha[Count], s[Count];
        for (int k = 0; k < Count; ++k)
        {
            alpha[k] = _mm_set1_ps (c[k]);
            s[k] = _mm_setr_ps (sl[k], sr[k], 0.0f, 0.0f);
        }
        Lanes delay = _mm_setr_ps (delay_l, delay_r, 0.0f, 0.0f);
        const Lanes half = _mm_set1_ps (0.5f);
        for (int i = 0; i < n; ++i)
        {
            Lanes a = load2 (in_l + 2 * i, in_r + 2 * i);
            for (int k = 0; k < direct; ++k)
                a = allpass (a, alpha[k], s[k]);
            Lanes b = load2 (in_l + 2 * i + 1, in_r + 2 * i + 1);
            for (int k = direct; k < Count; ++k)
                b = allpass (b, alpha[k], s[k]);
            // The sum takes the odd path's result from the previous output sample, so delay may be
            // replaced only after this line. Halving keeps the sum of the two paths at the level
            // of one.
            store2 (_mm_mul_ps (_mm_add_ps (delay, a), half), out_l + i, out_r + i);
            delay = b;
        }
        scatter (s, sl, sr);
        alignas (16) float d[4];
        _mm_store_ps (d, delay);
        delay_l = d[0];
        delay_r = d[1];
    }

    // With one object as both channels, sl and sr are the same array and both lanes hold equal
    // values, so the double write does no harm.
    static void scatter (const Lanes* s, float* sl, float* sr) noexcept
    {
        for (int k = 0; k < Count; ++k)
        {
            alignas (16) float v[4];
            _mm_store_ps (v, s[k]);
            sl[k] = v[0];
            sr[k] = v[1];
        }
    }
#else
    // The same arithmetic as the SSE kernel for a single channel, updating the state in memory
    // directly.
    static void up_one (const float* c, float* s, const float* in, float* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            float a = in[i];
            for (int k = 0; k < direct; ++k)
            {
                const float y = c[k] * a + s[k];
                s[k] = a - c[k] * y;
                a = y;
            }
            out[2 * i] = a;
            float b = in[i];
            for (int k = direct; k < Count; ++k)
            {
                const float y = c[k] * b + s[k];
                s[k] = b - c[k] * y;
                b = y;
            }
            out[2 * i + 1] = b;
        }
    }
    static void down_one (const float* c, float* s, float& delay, const float* in, float* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            float a = in[2 * i];
            for (int k = 0; k < direct; ++k)
            {
                const float y = c[k] * a + s[k];
                s[k] = a - c[k] * y;
                a = y;
            }
            float b = in[2 * i + 1];
            for (int k = direct; k < Count; ++k)
            {
                const float y = c[k] * b + s[k];
                s[k] = b - c[k] * y;
                b = y;
            }
            out[i] = (delay + a) * 0.5f;
            delay = b;
        }
    }
    static void up (const float* c, float* sl, float* sr, const float* in_l, const float* in_r, float* out_l, float* out_r,
                    int n) noexcept
    {
        up_one (c, sl, in_l, out_l, n);
        // When both channels share one state, a second run would advance the filters twice for the
        // same block, so it is skipped.
        if (sr != sl)
            up_one (c, sr, in_r, out_r, n);
    }
    static void down (const float* c, float* sl, float* sr, float& delay_l, float& delay_r, const float* in_l,
                      const float* in_r, float* out_l, float* out_r, int n) noexcept
    {
        down_one (c, sl, delay_l, in_l, out_l, n);
        if (sr != sl)
            down_one (c, sr, delay_r, in_r, out_r, n);
    }
#endif
};

// Turns the runtime count into a template argument, so the kernel's inner loops have a fixed
// length. A count outside 1 to 16 calls nothing and leaves the outputs as they were.
template <typename Fn>
void with_kernel (int count, Fn&& fn)
{
    switch (count)
    {
        case 1: fn (StageKernel<1> {}); break;
        case 2: fn (StageKernel<2> {}); break;
        case 3: fn (StageKernel<3> {}); break;
        case 4: fn (StageKernel<4> {}); break;
        case 5: fn (StageKernel<5> {}); break;
        case 6: fn (StageKernel<6> {}); break;
        case 7: fn (StageKernel<7> {}); break;
        case 8: fn (StageKernel<8> {}); break;
        case 9: fn (StageKernel<9> {}); break;
        case 10: fn (StageKernel<10> {}); break;
        case 11: fn (StageKernel<11> {}); break;
        case 12: fn (StageKernel<12> {}); break;
        case 13: fn (StageKernel<13> {}); break;
        case 14: fn (StageKernel<14> {}); break;
        case 15: fn (StageKernel<15> {}); break;
        case 16: fn (StageKernel<16> {}); break;
        default: break;
    }
}

} // namespace

const HalfBandOversampler::Design& HalfBandOversampler::design (int stage)
{
    // The first call builds the designs for every later caller, and C++ makes that initialisation
    // happen once even if threads race to it. Later calls only index the array.
    static const Design designs[max_exponent] = { make_design (0), make_design (1) };
    return designs[std::clamp (stage, 0, max_exponent - 1)];
}

// Clears the filters even when the exponent stays the same, so calling it during playback
// interrupts the signal's continuity.
void HalfBandOversampler::set_exponent (int e) noexcept
{
    exponent = std::clamp (e, 0, max_exponent);
    for (int s = 0; s < exponent; ++s)
        design (s);   // designed here, never first on the audio thread
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    // Stages above the current exponent are cleared too, so none keeps old state.
    for (auto& s : state)
        s = State {};
    for (auto& b : stage_output)
        std::fill (std::begin (b), std::end (b), 0.0f);
}

// The number of stages comes from l alone, so r needs the same exponent. At exponent 0 nothing is
// written and the input itself is the signal to work on. With n = 32 and exponent 2, stage 0
// writes 64 samples per channel and stage 1 writes 128.
void HalfBandOversampler::up_pair (HalfBandOversampler& l, HalfBandOversampler& r, const float* left, const float* right,
                                   int n) noexcept
{
    const float* in_l = left;
    const float* in_r = right;
    for (int stage = 0; stage < l.exponent; ++stage)
    {
        const auto& d = design (stage);
        float* out_l = l.stage_output[stage];
        float* out_r = r.stage_output[stage];
        auto& sl = l.state[stage];
        auto& sr = r.state[stage];
        with_kernel (d.up_count, [&] (auto kernel) { kernel.up (d.up, sl.up, sr.up, in_l, in_r, out_l, out_r, n); });
        snap_to_zero (sl.up, d.up_count);
        // For a single channel the state was already snapped through sl.
        if (&sr != &sl)
            snap_to_zero (sr.up, d.up_count);
        in_l = out_l;
        in_r = out_r;
        n *= 2;
    }
}

// Runs the stages from last to first, with n counted at the base rate as in up_pair. Each stage
// overwrites the output that the stage below it produced on the way up, so those samples are lost;
// at exponent 0 left and right stay untouched.
void HalfBandOversampler::down_pair (HalfBandOversampler& l, HalfBandOversampler& r, float* left, float* right, int n) noexcept
{
    for (int stage = l.exponent - 1; stage >= 0; --stage)
    {
        const auto& d = design (stage);
        // For n = 32, stage 1 makes 64 samples from 128, then stage 0 makes 32 from 64.
        const int count = n << stage;   // output samples of this stage
        float* out_l = stage == 0 ? left : l.stage_output[stage - 1];
        float* out_r = stage == 0 ? right : r.stage_output[stage - 1];
        auto& sl = l.state[stage];
        auto& sr = r.state[stage];
        with_kernel (d.down_count,
                     [&] (auto kernel)
                     {
                         // The delays go in by reference because the kernel must hand the last
                         // odd-path value on to the next block.
                         kernel.down (d.down, sl.down, sr.down, sl.delay, sr.delay, l.stage_output[stage], r.stage_output[stage],
                                      out_l, out_r, count);
                     });
        snap_to_zero (sl.down, d.down_count);
        if (&sr != &sl)
            snap_to_zero (sr.down, d.down_count);
    }
}

} // namespace vlmk
