#pragma once
// The values an LFO keeps beside its shape, read from a stored tree (an LFO
// preset file, a source tree of a preset or host state).
//
//     const auto values = read_lfo_preset_values (tree);   // root "LFO"
//     if (values.retrig >= 0.0) ...                          // -1: absent
//     if (values.snap != lfo_value_absent_division) ...      // -2: absent
//
// The tree is untrusted: the shape goes through mseg_from_var (the default
// shape when it breaks any rule), RETRIG and BIPOLAR that are no finite
// number are absent and otherwise clamped to 0..1, SNAP and VSNAP that are
// no whole number in -1..64 (-1 = off) are absent.

#include <juce_data_structures/juce_data_structures.h>

#include "modulation/mseg_shape.h"

namespace vlmk {

constexpr int lfo_min_division = -1;
constexpr int lfo_max_division = 64;
constexpr int lfo_value_absent_division = -2;

struct LfoPresetValues
{
    MSEGShape points = mseg_default();
    double retrig = -1.0;    // 0..1, -1 when absent
    double bipolar = -1.0;   // 0..1, -1 when absent
    int snap = lfo_value_absent_division;
    int vsnap = lfo_value_absent_division;
};

LfoPresetValues read_lfo_preset_values (const juce::ValueTree& tree);

// A stored switch value: clamped to 0..1, -1 for a missing or non-finite one.
double read_lfo_switch (const juce::var& value);
// A stored division count: -1..64, else absent_value.
int read_lfo_division (const juce::var& value, int absent_value);

} // namespace vlmk
