#pragma once
// Small per-block steps the engines share, written so that the loops that
// use their results have no branch or carried value per sample.
//
//     render_ramp (depth, values, n);            // the next n ramp values
//     two_tap_sum (x, sum, previous, n);         // x[i] + x[i-1], across blocks
#include "core/simd.h"
#include "dsp/param_ramp.h"

namespace vlmk {

// The next n values of a linear ramp (a ramp at rest fills its target).
inline void render_ramp (LinearRamp& ramp, float* out, int n) noexcept
{
    if (! ramp.isSmoothing())
    {
        // Four at a time by hand: the compiler leaves this fill scalar.
        const float v = ramp.getTargetValue();
        int i = 0;
#if VLMK_SIMD_SSE
        const __m128 v4 = _mm_set1_ps (v);
        for (; i + 4 <= n; i += 4)
            _mm_storeu_ps (out + i, v4);
#endif
        for (; i < n; ++i)
            out[i] = v;
        return;
    }
    // A local copy steps in registers (the ramp's own fields could alias out).
    LinearRamp local = ramp;
    for (int i = 0; i < n; ++i)
        out[i] = local.getNextValue();
    ramp = local;
}

// sum[i] = x[i] + x[i-1] for n >= 1, x[-1] being `previous`, which then
// takes x[n-1]: a gentle low-pass with a zero at the Nyquist frequency.
inline void two_tap_sum (const float* x, float* sum, float& previous, int n) noexcept
{
    sum[0] = x[0] + previous;
    for (int i = 1; i < n; ++i)
        sum[i] = x[i] + x[i - 1];
    previous = x[n - 1];
}

} // namespace vlmk
