#pragma once
// The steps of grain analysis that stand on their own: the pitch of a
// spectral estimate moved onto the semitone grid, the cycle of a signal
// whose cycle-length median may be a multiple of it, and the masked
// magnitudes put back together with the measured phases.

#include "samples/resynth/decomposer.h"
#include "samples/stft_analyser.h"

namespace vlmk {

// To the nearest equal-tempered semitone (A4 = 440 Hz), in single precision.
double snap_to_semitone (double hz);

// The shortest whole fraction of median_period (at least 64 samples) by
// which x repeats as closely as by median_period itself: the signal's cycle
// when the median is a multiple of it.
float fundamental_period (const juce::Array<float>& x, float median_period);

// Complex values m · e^(iφ), row-major as the analyser wants them.
Spectrogram polar_to_complex (const NmfMatrix& magnitudes, const NmfMatrix& phases);

} // namespace vlmk
