// Writing a recording over an existing WAV file when the disk fills up part-way.
#include "engine/recorder.h"

#include "core/file_size_limit.h"
#include "temp_data_roots.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vlmk;

TEST (RecorderFile, AWriteCutShortKeepsTheOldWav)
{
    test::TempDataRoots data;
    constexpr int block = 32;
    Recorder recorder (30.0f);
    recorder.prepare (48000.0);
    StereoBuffer output { block };
    // One second of a phrase: some 288 kB of 24-bit stereo.
    for (int b = 0; b < 1500; ++b)
    {
        juce::MidiBuffer midi;
        // Note 60 goes down at the start of the first block and up at the start of the last, so
        // the phrase spans nearly all of the 1500 * 32 = 48000 samples, one second at 48 kHz.
        if (b == 0 || b == 1499)
        {
            const juce::uint8 bytes[] = { (juce::uint8) (b == 0 ? 0x90 : 0x80), 60, 100 };
            midi.addEvent (bytes, 3, 0);
        }
        recorder.scan_midi (midi);
        for (int i = 0; i < block; ++i)
            output.left[i] = output.right[i] = 0.25f * (float) std::sin (0.01 * (b * block + i));
        recorder.capture (output, block);
    }

    const auto folder = data.root().getChildFile ("takes");
    folder.createDirectory();
    const auto target = folder.getChildFile ("take.wav");
    juce::MemoryBlock old_data (20000, true);
    // One non-zero byte keeps the old contents from being all zeros, so a zero-filled file of the
    // same 20000 bytes would not pass the comparison below.
    static_cast<char*> (old_data.getData())[100] = 7;
    ASSERT_TRUE (target.replaceWithData (old_data.getData(), old_data.getSize()));

    // Each limit is below the roughly 288000 bytes needed: nothing fits, only the beginning fits,
    // or about a third does.
    for (const rlim_t limit : { (rlim_t) 0, (rlim_t) 1000, (rlim_t) 100000 })
    {
        const auto result = test::run_with_file_size_limit (limit, [&]
        {
            return std::string (recorder.write_wav (recorder.get_last_recording(), target) ? "saved" : "failed");
        });
        EXPECT_EQ (result, "failed") << limit;
        juce::MemoryBlock now;
        target.loadFileAsData (now);
        EXPECT_EQ (now, old_data) << limit;
        // Just take.wav may remain; a partial or temporary file left beside it would raise the
        // count.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << limit;
    }
    // The same recording still saves without the limit, and a size above 200000 rules out the old
    // 20000-byte file.
    EXPECT_TRUE (recorder.write_wav (recorder.get_last_recording(), target));
    EXPECT_GT (target.getSize(), 200000);
}
