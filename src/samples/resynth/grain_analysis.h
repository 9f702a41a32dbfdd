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

// The cycle of x, to a fraction of a sample, when median_period (whole
// samples) is near a whole multiple of it: the lag near the median where x
// repeats best, divided by the largest divisor that leaves a cycle of at
// least 20 samples repeating x as well. The median itself when x does not
// repeat by it.
float fundamental_period (const juce::Array<float>& x, float median_period);

// Complex values m · e^(iφ), row-major as the analyser wants them.
Spectrogram polar_to_complex (const NmfMatrix& magnitudes, const NmfMatrix& phases);

} // namespace vlmk
