#pragma once
// shared_fft: one transform of each size per process, for every caller that
// only performs it. The transforms run on FFTW with plans that take any
// arrays, so one object serves any number of callers on any threads at once;
// planning happens on first use, under a lock, never on the audio thread if
// the owner asks for its sizes when it is built.
//
//     const auto& fft = shared_fft (10);           // message thread, once
//     fft.perform (in, out, true);                 // any thread

#include <juce_dsp/juce_dsp.h>

namespace vlmk {

// order 0 .. max_shared_fft_order; outside that the nearest order.
inline constexpr int max_shared_fft_order = 16;
const juce::dsp::FFT& shared_fft (int order);

} // namespace vlmk
