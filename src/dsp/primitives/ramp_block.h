#pragma once
// The next n values of a linear ramp into an array, so that the loop that
// uses them has no branch per sample (a ramp at rest fills its target).
#include "dsp/param_ramp.h"

#include <algorithm>

namespace vlmk {

inline void render_ramp (LinearRamp& ramp, float* out, int n) noexcept
{
    if (! ramp.isSmoothing())
    {
        std::fill (out, out + n, ramp.getTargetValue());
        return;
    }
    // A local copy steps in registers (the ramp's own fields could alias out).
    LinearRamp local = ramp;
    for (int i = 0; i < n; ++i)
        out[i] = local.getNextValue();
    ramp = local;
}

} // namespace vlmk
