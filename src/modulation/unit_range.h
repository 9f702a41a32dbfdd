#pragma once
// The unit range 0..1 of curve and shape coordinates.

namespace vlmk {

// The value limited to 0..1; not a number gives 0.
inline float clamp01 (float v) noexcept
{
    if (! (v >= 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

} // namespace vlmk
