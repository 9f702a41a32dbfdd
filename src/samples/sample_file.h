#pragma once
// SampleFile: one audio file read completely into memory, its channels
// handed out as float arrays padded with zeros to a wanted length.
//
//     SampleFile file (path, true);           // loads, normalised
//     if (file.loaded)
//         auto mono = file.get_mono (0.0f);    // whole file, one channel
//
// The file is outside input: only a regular file is opened (a pipe or a
// device could block the reading thread forever), the sample rate must be
// finite and in range, and the length is capped, by duration and by sample
// count, before anything is read (for every format: a compressed file's
// header can claim any length). A file that fails any of these reads as
// not loaded. Runs on the thread that needs the audio, never the audio thread.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace vlmk {

// How much of a file a reader keeps, per channel: at most `seconds` at the
// file's own rate plus `extra_frames`, and never more than `frames`.
struct SampleReadLimit
{
    double seconds = 600.0;
    int extra_frames = 0;
    juce::int64 frames = 96000000;
};

class SampleFile
{
public:
    // Longest read per channel, in samples.
    static constexpr int max_length = 96000000;
    // Longest read per channel, in seconds (at the file's own rate).
    static constexpr double max_seconds_read = 600.0;
    // Sample rates accepted from a file header.
    static constexpr double min_rate = 1000.0;
    static constexpr double max_rate = 768000.0;

    // Reads no more than the limit allows (and never beyond the caps
    // above), allocating only for that. Samples that are not finite or are
    // denormal read as 0.
    SampleFile (const juce::String& path, bool normalise, SampleReadLimit limit = {});

    // A copy of one channel followed by zeros up to min_length samples; when
    // max_seconds is above 0 the padding stops at max_seconds × sample_rate
    // samples. The copy itself is never shortened. Unloaded: only the zeros.
    juce::Array<float> get_channel (int min_length, float max_seconds, bool left) const;
    juce::Array<float> get_left (int min_length, float max_seconds) const;
    // The right channel of a stereo file, the only channel of a mono file.
    juce::Array<float> get_second (int min_length, float max_seconds) const;
    // Mono: the channel; stereo: (left + right) × 0.5.
    juce::Array<float> get_mono (float max_seconds) const;

    juce::String name;
    juce::File file;
    bool exists = false;
    bool loaded = false;
    bool stereo = false;
    int length = 0;
    double sample_rate = -1.0;
    juce::AudioBuffer<float> buffer;

private:
    void load (bool normalise, const SampleReadLimit& limit);
};

} // namespace vlmk
