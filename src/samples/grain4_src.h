#pragma once
// Grain4Src: the grain-mode part of a playable sample, built from the grain
// set of an NMFSet that passes Grain4Set::is_valid.
//
//     auto source = make_grain_source (set);   // empty without valid grain data

#include <juce_core/juce_core.h>

#include <memory>

namespace vlmk {

struct NMFSet;

struct Grain4Src
{
    double sample_rate = -1.0;
    double base_pitch = -1.0;
    double duration = -1.0;
    juce::String name;
};

// Empty when the set has no valid grain set.
std::shared_ptr<const Grain4Src> make_grain_source (const NMFSet& set);

} // namespace vlmk
