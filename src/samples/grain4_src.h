#pragma once
// Grain4Src: the grain-mode part of a playable sample, built from the grain
// set of an NMFSet that passes Grain4Set::is_valid: per partial-limit level
// the four layer signals as octave sets, each level keeping only the bins of
// its layer's strongest partials (filtered from the level before it), the
// PSOLA index of the pitch marks and the phase-vocoder source.
//
//     auto source = make_grain_source (set);   // off the audio thread; empty without valid grain data
//     auto view = GrainSourceView::of (*source);
//
// Immutable once built; shared by every voice through its Wt4Sample.

#include "samples/mono_sample.h"
#include "samples/psola_index.h"
#include "samples/pv4_player.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <memory>

namespace vlmk {

struct NMFSet;
struct Grain4Set;

struct Grain4Src
{
    static constexpr int num_levels = 8;
    static constexpr int num_layers = 4;

    // From a grain set that passes Grain4Set::is_valid and the set's spectra.
    // should_stop (when set) is asked between the building steps; once it
    // says true the build ends early and `complete` stays false.
    Grain4Src (const Grain4Set& grains, const NMFSet& set, const std::function<bool()>& should_stop = {});

    bool complete = false;

    std::array<std::array<std::shared_ptr<const MultiMonoSample>, num_layers>, num_levels> levels;
    std::shared_ptr<const PsolaIndex> psola_index;
    std::shared_ptr<const Pv4Src> pv_source;
    double sample_rate = -1.0;
    double base_pitch = -1.0;
    double duration = -1.0;
    juce::String name;
};

// Empty when the set has no valid grain set, or when should_stop said true
// before the source was complete.
std::shared_ptr<const Grain4Src> make_grain_source (const NMFSet& set, const std::function<bool()>& should_stop = {});

} // namespace vlmk
