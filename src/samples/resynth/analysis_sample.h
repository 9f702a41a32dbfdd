#pragma once
// AnalysisSample: the mono audio under analysis by the re-synthesis job,
// with the steps that prepare it: loading one channel of a file, resampling
// (to a rate on which the pitch's period spans a power-of-two number of
// samples, or to a fixed rate), fitting the length, the fade before the
// trailing silence, and cutting analysis frames.
//
//     AnalysisSample s;
//     if (s.load (path, 2) && s.is_readable()) ...   // right channel of a stereo file
//
// Counts stay within what an array holds: every step that makes the sample
// longer computes its new length in 64 bits and refuses (leaving the sample
// empty) what does not fit.

#include "samples/sample_file.h"

#include <juce_core/juce_core.h>

namespace vlmk {

struct AnalysisSample
{
    // Length of one analysis frame (the FFT size of classic mode).
    static constexpr int frame_length = 2048;
    // Samples at a frame's end blended with its beginning.
    static constexpr int frame_wrap = 32;

    juce::Array<float> samples;
    juce::String name;
    double sample_rate = -1.0;

    // The text after the last backslash or slash of the path, or the whole path.
    static juce::String name_from_path (const juce::String& path);

    // Reads the file: channel 1 is the first channel; channel 2 the second
    // of a stereo file and the only one of a mono file. Reads no more than
    // the limit. False when the file cannot be read (sample_rate stays -1.0).
    bool load (const juce::String& path, int channel, SampleReadLimit limit = {});

    // The channel an oscillator analyses: the first for oscillator 1, the
    // second (of a stereo file) for any other.
    static AnalysisSample for_oscillator (const juce::String& path, int osc_index, SampleReadLimit limit = {});

    // What a conversion needs of a file to make at most keep_at_most samples:
    // when the output rate is at least the file's (the pitch grid), and when
    // it is `rate`.
    static SampleReadLimit limit_for_upsampling (int keep_at_most);
    static SampleReadLimit limit_for_rate (double rate, int keep_at_most);

    // A rate above 0 and at least one sample.
    bool is_readable() const { return sample_rate > 0.0 && ! samples.isEmpty(); }

    // The smallest pitch · 2^k (k >= 1) not below the sample rate, and 2^k;
    // a pitch below 20 Hz (or not finite) gives 0.
    struct PitchGrid
    {
        double rate = 0.0;
        int multiplier = 0;
    };
    static PitchGrid pitch_grid (double pitch, double sample_rate);

    // Resamples with the framework's Lagrange interpolator to the pitch grid
    // of `pitch` (nothing for a pitch below 20 Hz). Only what the first
    // keep_at_most output samples need is converted (all when negative), and
    // the output is cut to that count. False (sample emptied) when the output
    // would not fit an array.
    bool resample_to_pitch_grid (double pitch, int keep_at_most = -1);

    // Converts to target Hz (nothing when it equals the rate). As above, only
    // what the first keep_at_most output samples need is converted.
    bool resample_to_rate (double target, int keep_at_most = -1);

    // Zeros appended up to at_least; the excess beyond at_most removed.
    void fit_length (int at_least, int at_most);

    // Multiplies the fade_length + 1 samples that end at the last sample
    // louder than level by a quarter cosine falling from 1 to 0.
    void fade_before_silence (int fade_length, float level);

    // First and last index louder than level; (count, -1) when none is.
    struct Span
    {
        int first = 0;
        int last = -1;
    };
    Span audible_span (float level) const;

    // Ascending first-sample indices of about `count` frames over the audible span.
    juce::Array<int> frame_starts (int frame_size, int count, float warp, int min_step) const;

    // frame_length samples from start (zeros past the end), its last
    // frame_wrap samples blended into its first ones.
    juce::Array<float> frame (int start) const;

    // Zeros appended up to the next multiple of hop.
    void pad_to_hop (int hop);
};

} // namespace vlmk
