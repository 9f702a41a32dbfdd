/*
 * Turns a path into sample data held in memory, then hands out padded copies of it. The
 * constructor does all the file work through load, which checks the file, finds a reader, bounds
 * the length and reads at most two channels. Each failed check returns early and leaves loaded
 * false, so exists can be true while loaded is not. The getters are const and work from the buffer
 * alone; the left, second and mono forms all go through get_channel.
 */
#include "samples/sample_file.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <limits>

namespace vlmk {

namespace {

// The error_code overload reports a failed query as false instead of throwing.
bool is_regular_file (const juce::File& f)
{
    std::error_code error;
    return std::filesystem::is_regular_file (std::filesystem::path (f.getFullPathName().toStdString()), error);
}

// Samples to read per channel: the file's length capped by count and
// duration, the general caps and the caller's.
juce::int64 capped_length (juce::int64 file_length, double rate, const SampleReadLimit& limit)
{
    // A non-finite duration counts as 0, which leaves only extra_frames for by_duration.
    const double seconds = juce::jlimit (0.0, SampleFile::max_seconds_read, std::isfinite (limit.seconds) ? limit.seconds : 0.0);
    const auto by_duration = (juce::int64) std::floor (seconds * rate) + juce::jmax (0, limit.extra_frames);
    // The smallest cap wins. At 44100 Hz, 600 s is 26460000 frames and lies below max_length; at
    // 192000 Hz it would be 115200000, so max_length decides. Because of max_length the result
    // also fits the int that load casts it to.
    const auto cap = std::min ({ (juce::int64) SampleFile::max_length, (juce::int64) std::floor (SampleFile::max_seconds_read * rate),
                                   by_duration, juce::jmax ((juce::int64) 0, limit.frames) });
    return juce::jlimit ((juce::int64) 0, cap, file_length);
}

// Not-a-number, infinities and denormals become 0.
void zero_unusable_samples (juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* x = buffer.getWritePointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (x[i]) || std::abs (x[i]) < std::numeric_limits<float>::min())
                x[i] = 0.0f;
    }
}

} // namespace

SampleFile::SampleFile (const juce::String& path, bool normalise, SampleReadLimit limit)
    : name (path)
{
    // A relative path leaves file empty, and load then returns at its first check.
    if (juce::File::isAbsolutePath (path))
        file = juce::File (path);
    load (normalise, limit);
}

void SampleFile::load (bool normalise, const SampleReadLimit& limit)
{
    if (name.isEmpty() || file == juce::File() || file.isDirectory() || ! file.existsAsFile())
        return;
    exists = true;
    if (! is_regular_file (file))
        return;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioFormat* format = nullptr;
    for (int i = 0; i < formats.getNumKnownFormats() && reader == nullptr; ++i)
    {
        // The loop condition is tested before the next assignment, so after a success format still
        // points to the format that made the reader; the uncompressed check below depends on that.
        format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;
        auto stream = file.createInputStream();
        if (stream == nullptr)
            continue;
        // The reader takes over the stream, and the true argument has it deleted when no reader
        // can be made. Each format therefore gets a fresh stream.
        reader.reset (format->createReaderFor (stream.release(), true));
    }
    if (reader == nullptr)
        return;

    // An uncompressed file cannot hold more frames than its bytes allow; its
    // header's length is not trusted beyond that (the reader would pad with
    // zeros, after allocating for the claimed length).
    juce::int64 file_length = reader->lengthInSamples;
    const bool uncompressed = dynamic_cast<juce::WavAudioFormat*> (format) != nullptr
                              || dynamic_cast<juce::AiffAudioFormat*> (format) != nullptr;
    // 16-bit stereo takes 4 bytes a frame, so a 4000-byte file holds at most 1000 frames. The jmax
    // keeps depths under 8 bits from giving 0, and a count of zero channels skips the division and
    // is rejected below.
    const auto frame_bytes = (juce::int64) reader->numChannels * (juce::int64) juce::jmax (1u, reader->bitsPerSample / 8u);
    if (uncompressed && frame_bytes > 0)
        file_length = juce::jmin (file_length, file.getSize() / frame_bytes);

    const double rate = reader->sampleRate;
    if (! std::isfinite (rate) || rate < min_rate || rate > max_rate || reader->numChannels < 1)
        return;

    // Of a file with more than two channels, the first two are kept.
    const int channels = reader->numChannels >= 2 ? 2 : 1;
    const auto n = (int) capped_length (file_length, rate, limit);
    buffer.setSize (channels, n);
    buffer.clear();
    // With n at 0 nothing is read and the file still counts as loaded, with length 0.
    if (n > 0 && ! reader->read (&buffer, 0, n, 0, true, channels == 2))
    {
        buffer.setSize (0, 0);
        return;
    }
    // Has to come before the peak search: an infinite sample would make the gain 0 and silence the
    // file.
    zero_unusable_samples (buffer);

    loaded = true;
    sample_rate = rate;
    stereo = channels == 2;
    length = n;

    if (normalise)
    {
        // One peak across both channels gives one gain, which keeps the stereo balance: a peak of
        // 0.5 doubles both. A silent file is left as it is.
        float peak = 0.0f;
        for (int c = 0; c < channels; ++c)
            peak = juce::jmax (peak, buffer.getMagnitude (c, 0, n));
        if (peak > 0.0f)
            buffer.applyGain (1.0f / peak);
    }
}

juce::Array<float> SampleFile::get_channel (int min_length, float max_seconds, bool left) const
{
    juce::Array<float> out;
    const int channel = left || ! stereo ? 0 : 1;
    if (loaded && length > 0)
        out.addArray (buffer.getReadPointer (channel), length);

    int target = juce::jmax (0, min_length);
    // Limits only the padding: min_length 48000 with 0.5 s at 44100 Hz gives a target of 22050.
    // The inner limit keeps the product in int range before the cast. An unloaded file has rate
    // -1, skips this and returns min_length zeros.
    if (max_seconds > 0.0f && sample_rate > 0.0)
        target = juce::jmin (target, (int) juce::jlimit (0.0, (double) max_length, std::floor (max_seconds * sample_rate)));
    if (out.size() < target)
        out.insertMultiple (out.size(), 0.0f, target - out.size());
    return out;
}

juce::Array<float> SampleFile::get_left (int min_length, float max_seconds) const
{
    return get_channel (min_length, max_seconds, true);
}

juce::Array<float> SampleFile::get_second (int min_length, float max_seconds) const
{
    return get_channel (min_length, max_seconds, false);
}

juce::Array<float> SampleFile::get_mono (float max_seconds) const
{
    auto left = get_left (0, max_seconds);
    if (! stereo)
        return left;
    const auto right = get_second (0, max_seconds);
    left.resize (juce::jmin (left.size(), right.size()));
    for (int i = 0; i < left.size(); ++i)
        left.getReference (i) = (left[i] + right[i]) * 0.5f;
    return left;
}

} // namespace vlmk
