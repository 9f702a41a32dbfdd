#include "core/simd.h"

#include <bit>

namespace vlmk {

namespace {

// 0.41894633, fitted so the curve meets cos(x·π/2)² closely over -1..1.
constexpr float hann_denominator_factor = std::bit_cast<float> (0x3ED68022u);

} // namespace

simd::Float4 fast_hann_pm1 (simd::Float4 x)
{
    const simd::Float4 one (1.0f);
    const simd::Float4 two (2.0f);
    const simd::Float4 factor (hann_denominator_factor);

    const auto xx = x * x;
    return ((xx - two) * xx + one) / (factor * xx + one);
}

} // namespace vlmk
