/*
 * Designs the allpass coefficients of four half-band filter pairs with JUCE on first use and hands
 * out shared references to the results.
 */
#include "dsp/half_band_design.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace vlmk {

namespace {

std::vector<float> allpass_coefficients (float transition_width, float stopband_db)
{
    auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transition_width,
                                                                                                   stopband_db);
    std::vector<float> coefficients;
    for (int i = 0; i < structure.directPath.size(); ++i)
        coefficients.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);
    // Section 0 of this path is the pure delay; taken along, it would shift the later coefficients
    // by one place.
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        coefficients.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);
    return coefficients;
}

std::array<HalfBandDesign, HalfBandDesign::max_stages> design_all()
{
    // The framework's maximum-quality series: the first stage twice as steep,
    // each later one 10 dB less deep.
    std::array<HalfBandDesign, HalfBandDesign::max_stages> stages;
    for (int n = 0; n < HalfBandDesign::max_stages; ++n)
    {
        const float steepness = n == 0 ? 0.5f : 1.0f;
        // Stage 0 gets width 0.05 at -90 dB here, stage 3 gets 0.10 at -60 dB.
        stages[(size_t) n].up = allpass_coefficients (0.10f * steepness, -90.0f + 10.0f * (float) n);
        stages[(size_t) n].down = allpass_coefficients (0.12f * steepness, -75.0f + 10.0f * (float) n);
    }
    return stages;
}

} // namespace

const HalfBandDesign& HalfBandDesign::stage (int n)
{
    // The first call runs the design and allocates; C++ makes concurrent first callers wait until
    // it is complete.
    static const auto stages = design_all();
    return stages[(size_t) juce::jlimit (0, max_stages - 1, n)];
}

} // namespace vlmk
