/*
 * Builds channels of summed sine partials and stores them in a file, reporting failure through the
 * return value.
 */
#pragma once
// Writes test tones as WAV files (24-bit) for the trainer and the resonator.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <vector>

namespace vlmk::test {

struct Partial
{
    double hz;
    double amplitude;
};

inline std::vector<float> partial_tone (double rate, int length, const std::vector<Partial>& partials)
{
    std::vector<float> s ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        double v = 0.0;
        for (const auto& p : partials)
            v += p.amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * p.hz * i / rate);
        s[(size_t) i] = (float) v;
    }
    return s;
}

// The first channel's length is used for the whole file, so there must be at least one channel and
// none may be shorter than the first.
inline bool write_wav (const juce::File& file, double rate, const std::vector<std::vector<float>>& channels)
{
    // JUCE appends when it opens an existing file for output, so an old file has to go first.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream().release());
    if (out == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (out.get(), rate, (unsigned int) channels.size(), 24, {}, 0));
    if (writer == nullptr)
        return false;
    // On success the writer owns the stream and deletes it, so out must let go or it would be
    // deleted twice. With a null writer, out still owns it.
    out.release();
    std::vector<const float*> pointers;
    for (const auto& c : channels)
        pointers.push_back (c.data());
    return writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) channels[0].size());
}

} // namespace vlmk::test
