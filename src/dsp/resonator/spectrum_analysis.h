#pragma once
// Offline spectrum helpers and the pitch estimator of recorded samples.
//
// estimate_sample_pitch averages Hann-windowed frames of a mono signal into
// one frame, takes its magnitude spectrum, keeps the strong peaks, votes them
// into the twelve pitch classes by magnitude and returns the lowest strong
// peak of the winning class, on the grid p * (rate / 2) / (N / 2 + 1): a pure
// 440 Hz tone at 44.1 kHz reads 441.32 Hz (bin 82). Octave errors are left to
// the caller.
//
//     double hz = estimate_sample_pitch (mono, 44100.0);   // 261.63 when nothing is found
//
// Any thread but the audio thread (each call allocates its frame and FFT).

#include "dsp/array_helpers.h"

#include <juce_core/juce_core.h>

namespace vlmk {

// Magnitudes of bins 0 .. N/2 of a real-only forward transform of `frame`
// (2N floats, the first N the signal; overwritten).
juce::Array<float> real_spectrum_magnitudes (int fft_order, juce::Array<float>& frame);

struct PitchEstimatorSettings
{
    int max_frames = 100;
    int fft_order = 13;
    float peak_threshold = 0.8f;     // share of the strongest peak a peak must exceed
    float max_peaks = 20.0f;
    double default_pitch = 261.63;
    double reference_pitch = 440.0;  // MIDI note 69
};

double estimate_sample_pitch (const juce::Array<float>& samples, double sample_rate);
double estimate_pitch (const PitchEstimatorSettings& settings, const juce::Array<float>& samples, double sample_rate);
// The sum (not the mean) of the windowed frames in the first N floats, zeros
// in the second N.
juce::Array<float> average_windowed_frames (const PitchEstimatorSettings& settings, const juce::Array<float>& samples);
double estimate_pitch_from_spectrum (const PitchEstimatorSettings& settings, juce::Array<float> frame, double sample_rate);

} // namespace vlmk
