/*
 * Writes small 16-bit WAV files with freely chosen headers and checks what SampleFile makes of
 * them. A test fills in a WavLayout, write_wav turns it into a file in the fixture's temporary
 * folder, and a SampleFile built from the path does its loading in the constructor. The tests then
 * look at its flags, length and buffer, and at the copies its getters return. Together they fix
 * how channels are chosen and mixed, how copies are padded and normalised, and which files or
 * claimed lengths are refused or cut.
 */
#include "samples/sample_file.h"

#include "temp_data_roots.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <vector>

namespace vlmk {
namespace {

// A PCM 16-bit WAV written byte by byte, so a test can state any header.
struct WavLayout
{
    int channels = 1;
    juce::uint32 rate = 48000;
    // Interleaved frames, full scale 32767.
    std::vector<float> samples;
    // The data size the header states; 0: the true size.
    juce::uint32 stated_data_bytes = 0;
};

juce::File write_wav (const juce::File& folder, const juce::String& name, const WavLayout& wav)
{
    juce::MemoryOutputStream data;
    // Samples are limited to the range -1 to 1 before scaling, so none can overflow 16 bits and
    // change its sign.
    for (float s : wav.samples)
        data.writeShort ((short) juce::roundToInt (juce::jlimit (-1.0f, 1.0f, s) * 32767.0f));

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The header takes 44 bytes, and the RIFF size leaves out the first 8, hence 36 plus the data.
    // It keeps the true size even when the data chunk states another. JUCE's writeInt and
    // writeShort write little-endian, as WAV requires.
    out.writeInt ((int) (36 + data.getDataSize()));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) wav.channels);
    out.writeInt ((int) wav.rate);
    // Bytes per second, computed unsigned: the highest rate used here, 2000000000 in mono, gives
    // 4000000000, which fits 32 unsigned bits but not a signed int.
    out.writeInt ((int) (wav.rate * (juce::uint32) wav.channels * 2u));
    out.writeShort ((short) (wav.channels * 2));
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt ((int) (wav.stated_data_bytes != 0 ? wav.stated_data_bytes : (juce::uint32) data.getDataSize()));
    out << data.getMemoryBlock();

    auto file = folder.getChildFile (name);
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

// The value a sample has once written and read back: scaled by 32767 on writing, divided by 32768
// on reading. For example, 0.1 is stored as 3277 and comes back as about 0.100006.
float q16 (float v)
{
    return (float) juce::roundToInt (v * 32767.0f) / 32768.0f;
}

class SampleFileTest : public ::testing::Test
{
protected:
    // The folder is made anew with each fixture and deleted after the test, so equal file names in
    // different tests cannot meet.
    juce::File folder = test::make_temp_folder ("sample_file");
    void TearDown() override { folder.deleteRecursively(); }
};

TEST_F (SampleFileTest, ReadsChannelsOfMonoStereoAndWiderFiles)
{
    struct Case
    {
        int channels;
        bool stereo;
        // Expected first sample of left, second and mono.
        float left, second, mono;
    };
    // The mono value is the mean of the channels read: (0.5 - 0.25) / 2 = 0.125. If the third
    // channel were included it would be about 0.333. A mono file gives its only channel as the
    // second one too.
    const Case cases[] = {
        { 1, false, 0.5f, 0.5f, 0.5f },
        { 2, true, 0.5f, -0.25f, 0.125f },
        // Only the first two channels of a wider file are read.
        { 3, true, 0.5f, -0.25f, 0.125f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channels);
        WavLayout wav;
        wav.channels = c.channels;
        const float frame[] = { 0.5f, -0.25f, 0.75f };
        for (int i = 0; i < 40; ++i)
            for (int ch = 0; ch < c.channels; ++ch)
                wav.samples.push_back (frame[ch]);
        const auto file = write_wav (folder, "f" + juce::String (c.channels) + ".wav", wav);

        SampleFile sample (file.getFullPathName(), false);
        ASSERT_TRUE (sample.exists);
        ASSERT_TRUE (sample.loaded);
        EXPECT_EQ (sample.stereo, c.stereo);
        EXPECT_EQ (sample.length, 40);
        EXPECT_EQ (sample.sample_rate, 48000.0);
        EXPECT_EQ (sample.buffer.getNumChannels(), c.stereo ? 2 : 1);

        const auto left = sample.get_left (0, 0.0f);
        const auto second = sample.get_second (0, 0.0f);
        const auto mono = sample.get_mono (0.0f);
        ASSERT_EQ (left.size(), 40);
        ASSERT_EQ (second.size(), 40);
        ASSERT_EQ (mono.size(), 40);
        // The getters are checked at the last, first and middle frame. The tolerance of 1e-4
        // covers about three 16-bit steps.
        EXPECT_NEAR (left[39], c.left, 1e-4f);
        EXPECT_NEAR (second[0], c.second, 1e-4f);
        EXPECT_NEAR (mono[20], c.mono, 1e-4f);
    }
}

TEST_F (SampleFileTest, PadsToTheWantedLengthWithinTheDurationLimit)
{
    WavLayout wav;
    for (int i = 0; i < 40; ++i)
        wav.samples.push_back (0.25f);
    SampleFile sample (write_wav (folder, "short.wav", wav).getFullPathName(), false);
    ASSERT_TRUE (sample.loaded);

    struct Case
    {
        int min_length;
        float max_seconds;
        int expected;
    };
    // A limit of 0 seconds means no limit, so the first case pads all the way to 100. A wanted
    // length below the 40 frames present, even a negative one, changes nothing.
    const Case cases[] = {
        { 100, 0.0f, 100 },
        { 100, 0.001f, 48 },   // padding stops at 48 samples of 48 kHz
        { 100, 0.0001f, 40 },  // the copy itself is never shortened
        { 10, 0.0f, 40 },
        { -5, 0.0f, 40 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.min_length);
        SCOPED_TRACE (c.max_seconds);
        const auto out = sample.get_channel (c.min_length, c.max_seconds, true);
        ASSERT_EQ (out.size(), c.expected);
        // The padding must be exact zeros behind the unchanged 40 samples.
        for (int i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], i < 40 ? q16 (0.25f) : 0.0f) << i;
    }
}

TEST_F (SampleFileTest, NormalisingScalesThePeakToOne)
{
    WavLayout wav;
    wav.channels = 2;
    // Interleaved, this is left 0.1 and 0.25, right -0.5 and 0.2. The peak is the negative sample
    // on the right.
    wav.samples = { 0.1f, -0.5f, 0.25f, 0.2f };
    SampleFile sample (write_wav (folder, "quiet.wav", wav).getFullPathName(), true);
    ASSERT_TRUE (sample.loaded);
    const auto left = sample.get_left (0, 0.0f);
    const auto right = sample.get_second (0, 0.0f);
    // One gain, taken from the stored peak of both channels together, applies to both, which keeps
    // their balance: about 2 here, so the left 0.1 becomes about 0.2.
    const float gain = 1.0f / (juce::roundToInt (0.5f * 32767.0f) / 32768.0f);
    EXPECT_NEAR (right[0], -1.0f, 1e-6f);
    EXPECT_NEAR (left[0], q16 (0.1f) * gain, 1e-6f);
    EXPECT_NEAR (left[1], q16 (0.25f) * gain, 1e-6f);

    // A silent file stays silent (no division by a zero peak).
    WavLayout silent;
    silent.samples.assign (16, 0.0f);
    SampleFile quiet (write_wav (folder, "silent.wav", silent).getFullPathName(), true);
    ASSERT_TRUE (quiet.loaded);
    for (float v : quiet.get_left (0, 0.0f))
        EXPECT_EQ (v, 0.0f);
}

TEST_F (SampleFileTest, RefusesWhatIsNotAReadableRegularFile)
{
    folder.getChildFile ("folder.wav").createDirectory();
    folder.getChildFile ("text.wav").replaceWithText ("not audio at all");
    const auto fifo = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    WavLayout no_rate;
    no_rate.rate = 0;
    no_rate.samples.assign (64, 0.5f);
    WavLayout absurd_rate;
    absurd_rate.rate = 2000000000u;
    absurd_rate.samples.assign (64, 0.5f);

    struct Case
    {
        juce::String path;
        bool exists;
    };
    // The exists flag tells a path with no usable file, which includes a folder and a relative
    // path, from a file that is there but cannot be loaded.
    const Case cases[] = {
        { {}, false },
        { "relative/name.wav", false },
        { folder.getChildFile ("missing.wav").getFullPathName(), false },
        { folder.getChildFile ("folder.wav").getFullPathName(), false },
        { folder.getChildFile ("text.wav").getFullPathName(), true },
        // A pipe would block the reading thread until a writer appears.
        { fifo.getFullPathName(), true },
        { write_wav (folder, "no_rate.wav", no_rate).getFullPathName(), true },
        { write_wav (folder, "absurd_rate.wav", absurd_rate).getFullPathName(), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        SampleFile sample (c.path, true);
        EXPECT_EQ (sample.exists, c.exists);
        EXPECT_FALSE (sample.loaded);
        EXPECT_EQ (sample.sample_rate, -1.0);
        // A sample that was not loaded still gives the wanted number of zeros, so a caller gets
        // the length it asked for. get_mono takes no wanted length and comes back empty.
        const auto zeros = sample.get_left (20, 0.0f);
        ASSERT_EQ (zeros.size(), 20);
        for (float v : zeros)
            EXPECT_EQ (v, 0.0f);
        EXPECT_TRUE (sample.get_mono (0.0f).isEmpty());
    }
}

TEST_F (SampleFileTest, ReadsNoMoreThanTheDurationCap)
{
    // The lowest accepted rate keeps the file small: the cap is in seconds.
    WavLayout wav;
    wav.rate = (juce::uint32) SampleFile::min_rate;
    // The cap in frames is the longest duration times the rate; the file gets 500 frames more so
    // that there is something to cut.
    const int cap = (int) (SampleFile::max_seconds_read * SampleFile::min_rate);
    wav.samples.assign ((size_t) cap + 500, 0.125f);
    SampleFile sample (write_wav (folder, "long.wav", wav).getFullPathName(), false);
    ASSERT_TRUE (sample.loaded);
    EXPECT_EQ (sample.length, cap);
    // The buffer itself ends at the cap, so the frames beyond it take up no memory.
    EXPECT_EQ (sample.buffer.getNumSamples(), cap);
    EXPECT_EQ (sample.get_left (0, 0.0f).size(), cap);
}

TEST_F (SampleFileTest, AHeaderClaimingMoreDataThanTheFileHoldsIsNotBelieved)
{
    // 64 frames in a file whose header claims about a gigabyte of stereo
    // data: the reader would allocate for the claim and pad with zeros.
    WavLayout wav;
    wav.channels = 2;
    // 128 values are 64 stereo frames of 4 bytes, so 256 bytes of data stand against a claim of
    // over 268 million frames.
    wav.samples.assign (128, 0.5f);
    wav.stated_data_bytes = 0x3ffffff0u;
    SampleFile sample (write_wav (folder, "liar.wav", wav).getFullPathName(), false);
    ASSERT_TRUE (sample.loaded);
    // The file's bytes (header included) bound the frames read.
    EXPECT_LE (sample.length, 64 + 11);
    // Limiting the claim must not cost real audio: all 64 frames are kept. The upper bound allows
    // 11 more because the 44 header bytes count as 11 frames of 4 bytes.
    EXPECT_GE (sample.length, 64);
    EXPECT_NEAR (sample.get_left (0, 0.0f)[63], 0.5f, 1e-4f);
}

} // namespace
} // namespace vlmk
