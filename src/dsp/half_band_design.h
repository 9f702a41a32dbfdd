#pragma once
// HalfBandDesign: the coefficients of the framework's maximum-quality
// half-band polyphase IIR oversampling stages, designed once per process and
// shared by every oversampler.
//
//     const auto& stage = HalfBandDesign::stage (0);   // the first 2x stage
//     for (float alpha : stage.up) ...                 // direct path, then delayed
//
// Stage n (0..3) is the n-th 2x stage of an oversampling chain; its design
// depends on n only, not on the rate or the chain's length. Any thread.

#include <vector>

namespace vlmk {

struct HalfBandDesign
{
    static constexpr int max_stages = 4;

    // Allpass coefficients of the up and the down filter: the direct path's
    // first, then the delayed path's without its pure delay.
    std::vector<float> up, down;

    static const HalfBandDesign& stage (int n);
};

} // namespace vlmk
