#pragma once
// Whole-buffer sample-rate conversion of mono audio, for imported samples
// (never the audio thread: it allocates and takes time in proportion to the
// length).
//
// One call converts the whole buffer with a linear-phase filter whose pass
// band ends at 98 % of the lower Nyquist frequency and whose stop band
// begins at it, at the converter's highest precision (libsoxr). The output
// holds exactly resampled_length (count, source, target) samples, the signal
// from its first sample on: the filter's delay is taken out.
//
//     juce::Array<float> out;
//     if (resample_whole (in.getRawDataPointer(), in.size(), 48000.0, 44100.0, out)) ...

#include <juce_core/juce_core.h>

#include <cstdint>

namespace vlmk {

// (count · target / source + 0.5) truncated, in 64 bits; -1 when a rate is
// not finite and positive or the count is negative.
std::int64_t resampled_length (std::int64_t count, double source_rate, double target_rate);

// Converts count samples from source_rate to target_rate into out (replaced).
// False (out empty) when the rates are not finite and positive, the count is
// negative, the output would not fit an array, or the converter fails. Equal
// rates copy the input unchanged.
bool resample_whole (const float* in, int count, double source_rate, double target_rate, juce::Array<float>& out);

} // namespace vlmk
