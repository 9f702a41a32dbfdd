// What a sample file may make a reader keep: a compressed file whose header
// claims an enormous length, the length a re-synthesis mode keeps, and
// samples that are not finite or are denormal.
#include "samples/resynth/analysis_sample.h"
#include "samples/resynth/decomposer.h"
#include "samples/sample_file.h"

#include "temp_data_roots.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace vlmk {
namespace {

class SampleFileLimits : public ::testing::Test
{
protected:
    // A file of the format written by JUCE's own writer.
    juce::File write (juce::AudioFormat& format, const juce::String& name, const juce::Array<float>& x, double rate,
                      int bits)
    {
        auto file = folder.getChildFile (name);
        auto stream = file.createOutputStream();
        EXPECT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, 1, bits, {}, 0));
        EXPECT_NE (writer, nullptr);
        stream.release();
        const float* channels[] = { x.getRawDataPointer() };
        EXPECT_TRUE (writer->writeFromFloatArrays (channels, 1, x.size()));
        writer.reset();
        return file;
    }

    juce::File folder = test::make_temp_folder ("sample_file_limits");
    void TearDown() override { folder.deleteRecursively(); }
};

// A FLAC file of a few hundred frames at 192 kHz whose stream header then
// claims 2^36 - 1 frames.
juce::File flac_claiming_a_huge_length (const juce::File& folder)
{
    juce::FlacAudioFormat flac;
    juce::Array<float> x;
    for (int i = 0; i < 400; ++i)
        x.add (0.5f * (float) std::sin (0.05 * i));
    auto file = folder.getChildFile ("huge.flac");
    {
        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), 192000.0, 1, 16, {}, 0));
        stream.release();
        const float* channels[] = { x.getRawDataPointer() };
        writer->writeFromFloatArrays (channels, 1, x.size());
    }
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    auto* b = static_cast<juce::uint8*> (bytes.getData());
    // "fLaC", the block header, then STREAMINFO: the 36-bit total sample
    // count fills the low nibble of byte 21 and bytes 22 to 25.
    if (bytes.getSize() < 26 || std::memcmp (b, "fLaC", 4) != 0)
        return {};
    b[21] |= 0x0f;
    for (int i = 22; i <= 25; ++i)
        b[i] = 0xff;
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

TEST_F (SampleFileLimits, ACompressedFileClaimingAHugeLengthReadsOnlyWhatTheModeKeeps)
{
    const auto file = flac_claiming_a_huge_length (folder);
    ASSERT_TRUE (file.existsAsFile());
    {
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatReader> reader (flac.createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        // What JUCE reports of the claim: billions of frames.
        ASSERT_GE (reader->lengthInSamples, (juce::int64) 0xffffffffll);
    }

    struct Case
    {
        const char* mode;
        SampleReadLimit limit;
        juce::int64 at_most;
    };
    const Case cases[] = {
        { "grain analysis: 20 s and the converter's margin", AnalysisSample::limit_for_rate (44100.0, 882000),
          20 * 192000 + 8193 },
        { "classic: the longest sample it keeps and the margin", AnalysisSample::limit_for_upsampling (Decomposer (nullptr).max_samples),
          5760000 + 8193 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        AnalysisSample sample;
        ASSERT_TRUE (sample.load (file.getFullPathName(), 1, c.limit));
        EXPECT_LE (sample.samples.size(), c.at_most);
        EXPECT_GE (sample.samples.size(), 400);
        EXPECT_NEAR (sample.samples[100], 0.5f * (float) std::sin (5.0), 1e-3f);
    }

    // Grain analysis reads through its limit and keeps 20 s (cancelled at
    // once, after the sample is prepared).
    Decomposer job (nullptr);
    job.aborted_hook = [] { return true; };
    const auto set = job.analyse_grains (file.getFullPathName(), 1);
    EXPECT_DOUBLE_EQ (set->duration, 20.0);
    EXPECT_EQ (set->grains, nullptr);
}

TEST_F (SampleFileLimits, SamplesThatAreNotFiniteOrDenormalReadAsZero)
{
    const float denormal = std::numeric_limits<float>::denorm_min() * 1000.0f;
    struct Case
    {
        const char* name;
        float bad;
    };
    const Case cases[] = {
        { "not a number", std::numeric_limits<float>::quiet_NaN() },
        { "plus infinity", std::numeric_limits<float>::infinity() },
        { "minus infinity", -std::numeric_limits<float>::infinity() },
        { "denormal", denormal },
        { "negative denormal", -denormal },
    };
    juce::WavAudioFormat wav;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Array<float> x;
        for (int i = 0; i < 9000; ++i)
            x.add (i % 7 == 3 ? c.bad : 0.25f * (float) std::sin (0.031 * i));
        const auto file = write (wav, "bad.wav", x, 44100.0, 32);

        for (bool normalise : { false, true })
        {
            SCOPED_TRACE (normalise ? "normalised" : "as stored");
            SampleFile sample (file.getFullPathName(), normalise);
            ASSERT_TRUE (sample.loaded);
            ASSERT_EQ (sample.length, x.size());
            const float* y = sample.buffer.getReadPointer (0);
            // The good samples peak at 0.25: normalising scales them by 4.
            const float scale = normalise ? 1.0f / 0.25f : 1.0f;
            for (int i = 0; i < x.size(); ++i)
            {
                if (i % 7 == 3)
                    ASSERT_EQ (y[i], 0.0f) << i;
                else
                    ASSERT_NEAR (y[i], x[i] * scale, 1e-3f) << i;
            }
        }

        // A grain analysis of the file gives finite layers that its stored
        // form keeps.
        Decomposer job (nullptr);
        job.max_iterations = 5;
        const auto set = job.analyse_grains (file.getFullPathName(), 1);
        ASSERT_NE (set->grains, nullptr);
        ASSERT_TRUE (set->grains->is_valid());
        const Grain4Set stored (set->grains->to_var());
        EXPECT_TRUE (stored.is_valid());
        for (const auto& layer : stored.layers)
            for (float v : layer)
                ASSERT_TRUE (std::isfinite (v));
    }
}

} // namespace
} // namespace vlmk
