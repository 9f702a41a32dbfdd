#pragma once
// The modal bank trainer: turns an audio file into a resonator fingerprint,
// one ModalBank per channel whose modes are the strongest spectral peaks of
// the sample (at most 32, at least about 2 Hz apart), as frequency ratios to
// the strongest peak and weighted by their normalised magnitudes.
//
//     auto pair = train_modal_bank (path, [&] { return ctx.should_stop(); });
//
// Runs off the audio thread (a background job: it reads the file and runs
// three FFTs). Never fails: an unreadable file, a rate that is not finite and
// positive, or a channel without peaks gives "OVERTONES" for that channel.
// The file must be a regular file; at most max_read_samples frames of it are
// read (the fit looks at one 131072-sample frame, never further in).

#include "dsp/resonator/modal_bank.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <functional>

namespace vlmk {

struct ModalBankPair
{
    ModalBank left;
    ModalBank right;
};

// The first frames of a file, at most two channels, normalised to a peak of 1.
struct TrainingAudio
{
    bool read = false;
    bool stereo = false;
    double sample_rate = -1.0;
    juce::AudioBuffer<float> channels;

    int length() const noexcept { return channels.getNumSamples(); }
};

using StopCheck = std::function<bool()>;

constexpr int modal_frame_order = 17;
constexpr int modal_frame_size = 1 << modal_frame_order;
// Past 1.25 frames the fit starts at sample 0; twice a frame keeps every fit
// as it would be on the whole file.
constexpr int max_read_samples = 2 * modal_frame_size;

TrainingAudio read_training_audio (const juce::File& file, int max_samples = max_read_samples);

ModalBankPair train_modal_bank (const juce::String& path, const StopCheck& should_stop = {});

ModalBank fit_modal_bank (const juce::Array<float>& samples, double sample_rate, const juce::String& name,
                          float pitch_hz, const StopCheck& should_stop = {});

// The trainer's octave adjustment: below 182 Hz doubled, then above 364 halved.
float adjust_training_octave (float hz);

} // namespace vlmk
