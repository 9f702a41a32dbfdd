#pragma once
// Small helpers on float and int arrays shared by the sample analysis, the
// playable sets and the colour analysis: windows, sums, peak search,
// padding, ordering, distance and normalisation. Each returns a new array
// (normalise_peak works in place); none fails; all arithmetic is float.
//
//     auto w = make_hann_window (2048);          // periodic: w[0] = 0
//     auto peaks = find_peak_indices (spectrum);  // plateaus count once

#include <juce_core/juce_core.h>

namespace vlmk {

// sin^2 (pi i / n), i = 0 .. n - 1; empty for n <= 0.
juce::Array<float> make_hann_window (int n);
// gain sin (pi i / n); empty for n <= 0.
juce::Array<float> make_sine_window (int n, float gain);
// Accumulated four values at a time, then the rest.
float sum_floats (const juce::Array<float>& values);
// Local maxima: never the first or last value; a plateau counts once at its
// middle, and only when it falls afterwards.
juce::Array<int> find_peak_indices (const juce::Array<float>& values);
// k zeros, the values, k zeros (k below 1 counts as 0).
juce::Array<float> pad_floats (const juce::Array<float>& values, int k);
// The values followed by max (k, 0) zeros.
juce::Array<int> pad_ints_at_end (const juce::Array<int>& values, int k);
// Element-wise sum over the shorter length.
juce::Array<float> add_floats (const juce::Array<float>& a, const juce::Array<float>& b);
// Indices by (value, index) ascending: equal values keep index order.
juce::Array<int> argsort_ascending (const juce::Array<float>& values);
// Indices by descending value.
juce::Array<int> argsort_descending (const juce::Array<float>& values);
// Euclidean distance over the length of a; a missing b[i] counts as 0.
float float_distance (const juce::Array<float>& a, const juce::Array<float>& b);
// Divides by the largest magnitude when that is above 0.
void normalise_peak (juce::Array<float>& values);

} // namespace vlmk
