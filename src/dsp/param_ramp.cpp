/*
 * Compares floats with a tolerance relative to the larger magnitude, but exactly when either is
 * infinite or NaN.
 */
#include "dsp/param_ramp.h"

#include <cfloat>
#include <cmath>

namespace vlmk {

bool approximately_equal_floats (float a, float b) noexcept
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;
    const float diff = std::abs (a - b);
    return diff <= FLT_MIN || diff <= FLT_EPSILON * std::fmax (std::abs (a), std::abs (b));
}

} // namespace vlmk
