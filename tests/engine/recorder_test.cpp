/*
 * Feeds a Recorder known samples and MIDI in sub-blocks of 32 and checks what it keeps, exports
 * and logs. Feeder stands in for the audio side: it counts samples from its own creation, so a
 * recorded sample can be compared with the index it was generated from. The other side takes a
 * copy with get_last_recording, then reads it through copy_samples or has it written as a WAV that
 * is read back. Log lines, allocation counts and page fault counts serve as evidence for what the
 * samples cannot show. Exported file names depend on what the rendered folder already holds, so
 * the order of exports matters.
 */
#include "engine/recorder.h"

#include "allocation_guard.h"
#include "pump_messages.h"
#include "resident_memory.h"
#include "state/log_capture.h"

#include "core/user_folders.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace vlmk {
namespace {

// Sub-block length in samples; the expected lengths and start positions below are built from it.
constexpr int block = 32;

// A distinct value for every sample index, different on the two channels.
float left_signal (int i) { return (float) ((i % 9973) + 1) * 1.0e-4f; }
// The smallest magnitudes are 1e-4 on the left and 5e-5 on the right, both above the 1e-5 silence
// limit, so the exporter trims none of this signal. Values repeat after 9973 samples, far beyond
// the 192 samples of the longest phrase-start case.
float right_signal (int i) { return -0.5f * left_signal (i); }

// Feeds a recorder the way the model does: MIDI scan, then the output
// sub-block, then the capture.
struct Feeder
{
    // The length in seconds and the rate together set the capacity: the defaults give 30 * 48000 =
    // 1440000 samples, while 0.1 s gives 4800.
    explicit Feeder (float seconds = 30.0f, double rate = 48000.0) : recorder (seconds) { recorder.prepare (rate); }

    // `pos` is the offset inside the sub-block, not in the whole run. `status` is the raw MIDI
    // status byte, so its low four bits carry the channel. The note number is fixed at 60 in step.
    struct Event { int pos; int status; int velocity; };

    // The signal functions receive the absolute sample index, which goes on counting across
    // sub-blocks and phrases.
    void step (const std::vector<Event>& events, const std::function<float (int)>& left = left_signal,
               const std::function<float (int)>& right = right_signal)
    {
        juce::MidiBuffer midi;
        for (const auto& e : events)
        {
            const juce::uint8 bytes[] = { (juce::uint8) e.status, 60, (juce::uint8) e.velocity };
            midi.addEvent (bytes, 3, e.pos);
        }
        // The scan has to come before the capture of the same sub-block, because it finds the
        // sample at which the capture starts. A note-on at 20 in the first of three sub-blocks
        // must leave 96 - 20 = 76 samples.
        recorder.scan_midi (midi);
        for (int i = 0; i < block; ++i)
        {
            output.left[i] = left (position + i);
            output.right[i] = right (position + i);
        }
        recorder.capture (output, block);
        position += block;
    }

    // A phrase of `blocks` sub-blocks holding value v on both channels.
    void phrase (int blocks, float v)
    {
        // The phrase takes blocks + 1 sub-blocks, since the one carrying the note-off is recorded
        // too: phrase (4, v) leaves 5 * 32 = 160 samples. The tests' expected lengths count that
        // extra sub-block.
        auto constant = [v] (int) { return v; };
        step ({ { 0, 0x90, 100 } }, constant, constant);
        for (int b = 1; b < blocks; ++b)
            step ({}, constant, constant);
        step ({ { 0, 0x80, 0 } }, constant, constant);
    }

    Recorder recorder;
    StereoBuffer output { block };
    // Samples fed so far, which is also the absolute index of the next sub-block's first sample.
    int position = 0;
};

// The reader takes ownership of the stream. The `true` argument makes JUCE delete the stream if no
// reader can be made, in which case the result is null.
std::unique_ptr<juce::AudioFormatReader> open_wav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (new juce::FileInputStream (file), true));
}

// Returns an empty buffer when the file cannot be opened, so a caller's check on the sample count
// fails instead of a null reader being used.
juce::AudioBuffer<float> read_wav (const juce::File& file)
{
    auto reader = open_wav (file);
    juce::AudioBuffer<float> audio;
    if (reader == nullptr)
        return audio;
    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return audio;
}

// Matches by substring, so a line may carry other text around the message; a line containing the
// text twice counts once.
int count_lines (const test::LogCapture& log, const juce::String& text)
{
    int count = 0;
    for (const auto& line : log.lines())
        count += line.contains (text) ? 1 : 0;
    return count;
}

TEST (Recorder, PhraseStartsAtTheFirstNoteOnAfterAllKeysWereReleased)
{
    using E = Feeder::Event;
    // `block` here is the index of the sub-block that gets the event and hides the constant of the
    // same name inside this struct.
    struct Timed { int block; E event; };
    // `start` is the absolute index of the first recorded sample, sub-block * 32 + offset: a
    // note-on at 7 in sub-block 2 gives 2 * 32 + 7 = 71. A value of -1 means that nothing may be
    // recorded.
    struct Case { const char* name; std::vector<Timed> events; int blocks; int start; };
    const Case cases[] = {
        { "note-on at 20 of a sub-block", { { 0, { 20, 0x90, 100 } } }, 3, 20 },
        { "a second held note does not restart", { { 0, { 5, 0x90, 100 } }, { 1, { 10, 0x91, 90 } } }, 3, 5 },
        { "note-off without note-on keeps the count at 0", { { 0, { 3, 0x80, 0 } }, { 1, { 7, 0x90, 100 } } }, 3, 39 },
        { "velocity 0 is a note-off", { { 0, { 0, 0x90, 100 } }, { 1, { 3, 0x90, 0 } }, { 2, { 7, 0x90, 100 } } }, 4, 71 },
        { "a new phrase after release restarts",
          { { 0, { 2, 0x90, 100 } }, { 1, { 0, 0x80, 0 } }, { 3, { 4, 0x92, 100 } } }, 5, 100 },
        { "release does not stop the recording", { { 0, { 2, 0x90, 100 } }, { 1, { 0, 0x80, 0 } } }, 6, 2 },
        { "two phrases in one sub-block: the later one", { { 1, { 1, 0x90, 100 } }, { 1, { 4, 0x80, 0 } }, { 1, { 9, 0x90, 100 } } }, 3, 41 },
        { "any channel", { { 0, { 4, 0x9f, 1 } } }, 2, 4 },
        { "controllers and pressure do not start one", { { 0, { 4, 0xb0, 100 } }, { 0, { 6, 0xd0, 100 } } }, 2, -1 },
        { "a note-off alone does not start one", { { 0, { 1, 0x80, 0 } } }, 2, -1 },
    };
    for (const auto& c : cases)
    {
        // A new Feeder for each case restarts the sample count at 0 and leaves no held notes from
        // the case before.
        Feeder feeder;
        for (int b = 0; b < c.blocks; ++b)
        {
            std::vector<E> events;
            for (const auto& t : c.events)
                if (t.block == b)
                    events.push_back (t.event);
            feeder.step (events);
        }
        EXPECT_EQ (feeder.recorder.can_drag(), c.start >= 0) << c.name;
        if (c.start < 0)
            continue;
        juce::AudioBuffer<float> audio;
        ASSERT_TRUE (feeder.recorder.get_last_recording().copy_samples (audio)) << c.name;
        const int total = c.blocks * block;
        // Recording runs to the end of the feed even after a release, so the length is everything
        // from the start on: 5 sub-blocks with start 100 leave 160 - 100 = 60 samples.
        ASSERT_EQ (audio.getNumSamples(), total - c.start) << c.name;
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            // Exact comparison is intended: the samples must arrive unscaled, and a start that is
            // off by one sample gives a different value.
            ASSERT_EQ (audio.getSample (0, i), left_signal (c.start + i)) << c.name << " at " << i;
            ASSERT_EQ (audio.getSample (1, i), right_signal (c.start + i)) << c.name << " at " << i;
        }
        EXPECT_EQ (feeder.recorder.get_recording_position(), total - c.start) << c.name;
    }
}

TEST (Recorder, BufferHoldsThirtySecondsAndReportsTheEndOnce)
{
    struct Case { double rate; int capacity; };
    for (const auto& c : { Case { 48000.0, 1440000 }, Case { 96000.0, 2880000 }, Case { 44100.0, 1323000 } })
    {
        Recorder recorder;
        recorder.prepare (c.rate);
        EXPECT_EQ (recorder.get_capacity(), c.capacity) << c.rate;
    }

    test::LogCapture log;
    Feeder feeder;
    feeder.step ({ { 0, 0x90, 100 } });
    // Goes 100 sub-blocks, or 3200 samples, past the capacity, so the recorder has many chances to
    // write too far or to report the end again.
    while (feeder.position < 1440000 + 100 * block)
        feeder.step ({});
    EXPECT_EQ (feeder.recorder.get_recording_position(), 1440000);
    // The report is waited for by running the message loop, since the line need not be in the log
    // when capture returns.
    EXPECT_TRUE (test::pump_messages ([&] { return count_lines (log, "reached end of recording buffer") > 0; }));
    // Gives a second report time to arrive; counting at once could miss a duplicate still waiting
    // in the message queue.
    test::pump_for (50);
    EXPECT_EQ (count_lines (log, "reached end of recording buffer"), 1);

    // The recording holds the first 30 s of the phrase.
    juce::AudioBuffer<float> audio;
    ASSERT_TRUE (feeder.recorder.get_last_recording().copy_samples (audio));
    ASSERT_EQ (audio.getNumSamples(), 1440000);
    // The phrase began at sample 0, so buffer index and signal index agree: 1439999 % 9973 = 3887,
    // which makes the expected value about 0.3888.
    EXPECT_EQ (audio.getSample (0, 1439999), left_signal (1439999));
}

TEST (Recorder, WritesTwentyFourBitStereoWavNamedAfterThePatch)
{
    test::LogCapture log;
    Feeder feeder;
    const double two_pi = 2.0 * juce::MathConstants<double>::pi;
    // The tones end at different samples, 4800 and 4790, and differ in level and offset. Swapped
    // channels, or a trim that looks at the right channel alone, would therefore show.
    auto left = [&] (int i) { return i < 4800 ? (float) (0.5 * std::sin (two_pi * 440.0 * i / 48000.0)) : 0.0f; };
    auto right = [&] (int i) { return i < 4790 ? (float) (0.3 * std::sin (two_pi * 660.0 * i / 48000.0) + 0.2) : 0.0f; };
    feeder.step ({ { 0, 0x90, 100 } }, left, right);
    // Feeds 250 * 32 = 8000 samples. The release comes at sample 320, well inside the tone, so the
    // rest of the tone reaches the file only if recording continues after the release.
    for (int b = 1; b < 250; ++b)
        feeder.step (b == 10 ? std::vector<Feeder::Event> { { 0, 0x80, 0 } } : std::vector<Feeder::Event> {}, left, right);

    // Trailing silence (both channels at most 1e-5) is not written.
    int expected_length = 250 * block;
    // Walks back from 8000 while both channels are quiet. The left channel still has about -0.029
    // at sample 4799, so the expected length is 4800.
    while (expected_length > 0 && std::abs (left (expected_length - 1)) <= 1.0e-5f
           && std::abs (right (expected_length - 1)) <= 1.0e-5f)
        --expected_length;

    ASSERT_TRUE (feeder.recorder.can_drag());
    juce::Array<juce::File> dragged;
    auto start_drag = [&] (const juce::File& f) { dragged.add (f); };
    const auto first = feeder.recorder.drag_last_recording (feeder.recorder.get_last_recording(), "Pad", start_drag);
    // The same recording is exported again under the same name; it must get a numbered file of its
    // own and leave the first one in place.
    const auto second = feeder.recorder.drag_last_recording (feeder.recorder.get_last_recording(), "Pad", start_drag);

    const auto folder = get_rendered_wavs_folder();
    EXPECT_EQ (first, folder.getChildFile ("Pad_.wav"));
    EXPECT_EQ (second, folder.getChildFile ("Pad_2.wav"));
    // No messages are pumped between the exports and this check, so the callback has to have run
    // by now, once per export and in order.
    EXPECT_EQ (dragged, (juce::Array<juce::File> { first, second }));
    EXPECT_TRUE (log.has ("STATIC: Try to initiate wave-drag patch_name=Pad"));
    EXPECT_TRUE (log.has ("STATIC: Wrote last rendered sound to " + first.getFullPathName()));

    for (const auto& file : { first, second })
    {
        auto reader = open_wav (file);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->sampleRate, 48000.0);
        EXPECT_FALSE (reader->usesFloatingPointData);
        ASSERT_EQ (reader->lengthInSamples, expected_length);

        const auto audio = read_wav (file);
        // The scale is 2 to the power 23, the positive range of a signed 24-bit sample. One step
        // of tolerance accepts rounding as well as truncation.
        const double step = 1.0 / 8388608.0;   // one 24-bit step
        for (int i = 0; i < expected_length; ++i)
        {
            ASSERT_NEAR (audio.getSample (0, i), left (i), step) << i;
            ASSERT_NEAR (audio.getSample (1, i), right (i), step) << i;
        }
    }
}

TEST (Recorder, ExportedFileStaysInTheRenderedFolderWhateverThePatchName)
{
    test::LogCapture log;
    Feeder feeder;
    // One audible sub-block is enough to have something to write; with no recording there would be
    // no file to check.
    feeder.step ({ { 0, 0x90, 100 } });

    struct Case { juce::String name; juce::String file; };
    // The order of the cases matters. Both the empty name and ".." fall back to PRESET, and since
    // the first case has already created PRESET_.wav, the last one must become PRESET_2.wav. The
    // 60-character name is cut to 40 before the suffix is added.
    const Case cases[] = {
        { "", "PRESET_.wav" },
        { "../../escape", "escape_.wav" },
        { "a/b\\c:d", "abcd_.wav" },
        { "/etc/passwd", "etcpasswd_.wav" },
        { juce::String::repeatedString ("x", 60), juce::String::repeatedString ("x", 40) + "_.wav" },
        { "line\nbreak", "linebreak_.wav" },
        { "..", "PRESET_2.wav" },
    };
    const auto folder = get_rendered_wavs_folder();
    for (const auto& c : cases)
    {
        // The empty callback is allowed: the file is still written and returned, there is just no
        // drag to start.
        const auto file = feeder.recorder.drag_last_recording (feeder.recorder.get_last_recording(), c.name, {});
        EXPECT_EQ (file.getParentDirectory(), folder) << c.name;
        EXPECT_EQ (file.getFileName(), c.file) << c.name;
        EXPECT_TRUE (file.existsAsFile()) << c.name;
    }
    // The checks above look at the returned path; this one looks at the disk, where no file may
    // have landed one level above the rendered folder.
    EXPECT_EQ (folder.getParentDirectory().findChildFiles (juce::File::findFiles, false).size(), 0);
}

TEST (Recorder, SilenceNothingAndUnwritableTargetsAreReported)
{
    test::LogCapture log;
    const auto folder = get_rendered_wavs_folder();

    // Nothing recorded: no file, no drag.
    {
        Feeder feeder;
        EXPECT_FALSE (feeder.recorder.can_drag());
        bool dragged = false;
        const auto file = feeder.recorder.drag_last_recording (feeder.recorder.get_last_recording(), "Empty",
                                                               [&] (const juce::File&) { dragged = true; });
        // An empty File is the failure result, while the path that would have been used appears in
        // the log line checked below.
        EXPECT_EQ (file, juce::File());
        EXPECT_FALSE (dragged);
        EXPECT_FALSE (folder.getChildFile ("Empty_.wav").exists());
        EXPECT_EQ (count_lines (log, "ERROR: Cant write recording to file as there is no recording!"), 1);
        EXPECT_EQ (count_lines (log, "ERROR: Cant initiate drag as file does not exist "
                                         + folder.getChildFile ("Empty_.wav").getFullPathName()), 1);
    }

    // Pure silence: 1000 frames of it.
    {
        Feeder feeder;
        auto zero = [] (int) { return 0.0f; };
        feeder.step ({ { 0, 0x90, 100 } }, zero, zero);
        // Makes 101 sub-blocks, 3232 silent samples. Trimming would leave nothing, so the length
        // read back shows that a minimum of silence_frames is kept.
        for (int b = 0; b < 100; ++b)
            feeder.step ({}, zero, zero);
        const auto file = feeder.recorder.drag_last_recording (feeder.recorder.get_last_recording(), "Quiet", {});
        const auto audio = read_wav (file);
        ASSERT_EQ (audio.getNumSamples(), Recorder::silence_frames);
        EXPECT_EQ (audio.getMagnitude (0, Recorder::silence_frames), 0.0f);
    }

    // A short near-silent phrase: still 1000 frames, and nothing of the older
    // phrase that lies further in the buffer.
    {
        Feeder feeder;
        // The phrases alternate between two buffers, so the third lands in the one that held 3232
        // samples of 0.5. It is only 3 * 32 = 96 samples long, and the remaining frames up to
        // silence_frames must not come from that older phrase.
        feeder.phrase (100, 0.5f);
        feeder.phrase (2, 0.0f);
        feeder.phrase (2, 1.0e-6f);
        const auto audio = read_wav (feeder.recorder.drag_last_recording (feeder.recorder.get_last_recording(), "Faint", {}));
        ASSERT_EQ (audio.getNumSamples(), Recorder::silence_frames);
        EXPECT_LE (audio.getMagnitude (0, Recorder::silence_frames), 1.0e-5f);
    }

    // A target that cannot be opened.
    {
        Feeder feeder;
        feeder.step ({ { 0, 0x90, 100 } });
        // A plain file takes the place of the parent folder, so nothing can be created below it
        // and opening the target fails.
        const auto blocker = folder.getChildFile ("not a folder");
        ASSERT_TRUE (blocker.replaceWithText ("x"));
        const auto target = blocker.getChildFile ("take.wav");
        EXPECT_FALSE (feeder.recorder.write_wav (feeder.recorder.get_last_recording(), target));
        EXPECT_EQ (count_lines (log, "ERROR: Cant open file to write the recorded audio " + target.getFullPathName()), 1);
    }
}

TEST (Recorder, ExportNeverMixesTwoPhrases)
{
    // A copy taken, then one new phrase: the copy's phrase is written whole
    // (the new one records into the other buffer).
    {
        test::LogCapture log;
        Feeder feeder;
        feeder.phrase (50, 0.1f);
        const auto copy = feeder.recorder.get_last_recording();
        feeder.phrase (10, 0.2f);
        const auto audio = read_wav (feeder.recorder.drag_last_recording (copy, "One", {}));
        // Length and level both identify the phrase: 51 * 32 = 1632 samples at 0.1, against 11 *
        // 32 = 352 at 0.2 for the newer one.
        ASSERT_EQ (audio.getNumSamples(), 51 * block);
        // An equal minimum and maximum show that every sample has the one value. The tolerance
        // covers the 24-bit step of about 1.2e-7.
        EXPECT_NEAR (audio.findMinMax (0, 0, audio.getNumSamples()).getStart(), 0.1f, 1.0e-6f);
        EXPECT_NEAR (audio.findMinMax (0, 0, audio.getNumSamples()).getEnd(), 0.1f, 1.0e-6f);
    }

    // Two new phrases: the second restarts the copy's buffer, so the copy's
    // samples are gone; the latest phrase is written, not a mix of both.
    {
        test::LogCapture log;
        Feeder feeder;
        feeder.phrase (50, 0.1f);
        const auto copy = feeder.recorder.get_last_recording();
        feeder.phrase (10, 0.2f);
        feeder.phrase (5, 0.3f);
        const auto audio = read_wav (feeder.recorder.drag_last_recording (copy, "Two", {}));
        // 6 * 32 = 192 samples is the length of the third phrase; neither 1632 nor 352 may appear.
        ASSERT_EQ (audio.getNumSamples(), 6 * block);
        for (int c = 0; c < 2; ++c)
        {
            const auto range = audio.findMinMax (c, 0, audio.getNumSamples());
            EXPECT_NEAR (range.getStart(), 0.3f, 1.0e-6f);
            EXPECT_NEAR (range.getEnd(), 0.3f, 1.0e-6f);
        }
    }
}

TEST (Recorder, CopiesTakenWhilePhrasesRestartAreWhole)
{
    // The audio thread starts short phrases as fast as it can, each of one
    // value; every copy that succeeds holds one value only.
    Feeder feeder (0.05f);
    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        // The scope lasts for the whole thread, so every phrase is fed inside it.
        const AudioThread::Scope audio_thread;
        // Successive phrases differ in value, and so do those two apart that share a buffer, which
        // makes any mix visible. The longest has 6 * 32 = 192 samples and fits the 2400 of this
        // 0.05 s buffer.
        for (int k = 0; ! stop.load(); ++k)
            feeder.phrase (1 + k % 5, (float) (k % 50 + 1) / 64.0f);
    });

    int whole = 0;
    const auto until = juce::Time::getMillisecondCounter() + 300;
    while (juce::Time::getMillisecondCounter() < until)
    {
        juce::AudioBuffer<float> copy;
        // A failed copy is an accepted outcome when a restart overtakes it, and an empty one has
        // nothing to compare. Neither counts as whole.
        if (! feeder.recorder.get_last_recording().copy_samples (copy) || copy.getNumSamples() == 0)
            continue;
        for (int c = 0; c < 2; ++c)
        {
            const auto range = copy.findMinMax (c, 0, copy.getNumSamples());
            ASSERT_EQ (range.getStart(), range.getEnd()) << "a copy of " << copy.getNumSamples() << " samples";
        }
        ++whole;
    }
    // The flag must be set before the join, as the thread's loop has no other end. The thread also
    // uses the feeder, which has to outlive it.
    stop = true;
    audio.join();
    // Without this the test would pass even if every copy had failed.
    EXPECT_GT (whole, 0);
}

TEST (Recorder, PrepareDiscardsTheRecording)
{
    Feeder feeder;
    feeder.phrase (4, 0.5f);
    ASSERT_TRUE (feeder.recorder.can_drag());
    // Taken before prepare, this copy has to keep its samples and its own 48000 rate while the
    // recorder moves on to 96000.
    const auto kept = feeder.recorder.get_last_recording();
    feeder.recorder.prepare (96000.0);
    EXPECT_FALSE (feeder.recorder.can_drag());
    EXPECT_EQ (feeder.recorder.get_state(), Recorder::off);
    EXPECT_EQ (feeder.recorder.get_recording_position(), 0);
    // An earlier copy keeps its samples.
    juce::AudioBuffer<float> audio;
    ASSERT_TRUE (kept.copy_samples (audio));
    EXPECT_EQ (audio.getNumSamples(), 5 * block);
    EXPECT_EQ (kept.get_sample_rate(), 48000.0);
}

TEST (Recorder, PrepareAtTheSameRateKeepsTheBuffersUnlessACopyHoldsThem)
{
    struct Case
    {
        const char* name;
        double rate;
        bool hold_copy;
        bool allocates;
    };
    const Case cases[] = {
        { "same rate", 48000.0, false, false },
        { "same rate, a copy held", 48000.0, true, true },
        { "another rate", 44100.0, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Feeder feeder;
        feeder.phrase (4, 0.5f);
        // When no copy is held this is an empty RecordBuffer, so prepare may reuse its memory. A
        // held copy lives to the end of the loop body, which forces prepare to allocate instead of
        // overwriting it.
        const auto kept = c.hold_copy ? feeder.recorder.get_last_recording() : RecordBuffer();

        test::AllocationGuard guard;
        feeder.recorder.prepare (c.rate);
        // Disarmed before the checks, so that only allocations made by prepare are counted.
        guard.disarm();
        EXPECT_EQ (guard.allocations() > 0, c.allocates);
        EXPECT_FALSE (feeder.recorder.can_drag());
        EXPECT_EQ (feeder.recorder.get_recording_position(), 0);
        EXPECT_EQ (feeder.recorder.get_capacity(), (int) (30.0 * c.rate));
        if (c.hold_copy)
        {
            juce::AudioBuffer<float> audio;
            ASSERT_TRUE (kept.copy_samples (audio));
            EXPECT_EQ (audio.getNumSamples(), 5 * block);
            EXPECT_EQ (audio.getSample (1, 0), 0.5f);
        }

        // The next phrase records from its first sample, nothing of the old one.
        feeder.phrase (2, 0.25f);
        const auto copy = feeder.recorder.get_last_recording();
        juce::AudioBuffer<float> audio;
        ASSERT_TRUE (copy.copy_samples (audio));
        // The new phrase has 3 * 32 = 96 samples and the old one had 160, so anything left over
        // would show in the length or as 0.5 in place of 0.25.
        ASSERT_EQ (audio.getNumSamples(), 3 * block);
        EXPECT_EQ (audio.getSample (0, 0), 0.25f);
        EXPECT_EQ (audio.getSample (1, 3 * block - 1), 0.25f);
        EXPECT_EQ (copy.get_sample_rate(), c.rate);
    }
}

TEST (Recorder, BuffersAreResidentOnlyAheadOfThePhrase)
{
    // At each rate: a second of each buffer is resident at first, not 30;
    // while a 5 s phrase records (the message thread answering between
    // sub-blocks, as it does while audio runs), the pages stay a second ahead
    // of it, so that the capture takes no page fault; the message thread is
    // asked for more while most of the lead is left.
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        const int second = (int) rate;
        Feeder feeder (30.0f, rate);
        // Takes a fresh copy on each call, so the answer follows the latest recording and no copy
        // stays held between calls.
        auto resident = [&] { return feeder.recorder.get_last_recording().get_resident(); };
        EXPECT_GE (resident(), second);
        // Memory becomes resident in whole pages, so the count may go somewhat past one second;
        // 2048 samples are allowed for that.
        EXPECT_LT (resident(), second + 2048);

        juce::MidiBuffer on, none;
        const juce::uint8 note[] = { 0x90, 60, 100 };
        on.addEvent (note, 3, 0);
        long faults = 0;
        int blocks = 0;
        // Runs until at least five seconds are captured: 7500 sub-blocks at 48000, and 6891 at
        // 44100, where the last one passes the mark.
        for (int b = 0; b * block < 5 * second; ++b, ++blocks)
        {
            feeder.recorder.scan_midi (b == 0 ? on : none);
            // The counter is read right around capture, so faults from the scan, the message loop
            // or the test itself are left out.
            const long before = test::thread_page_faults();
            feeder.recorder.capture (feeder.output, block);
            // From the second sub-block on: the first brings the code's pages in.
            if (b > 0)
                faults += test::thread_page_faults() - before;
            const int position = feeder.recorder.get_recording_position();
            // Asked for early: with a quarter of the lead used, the message
            // thread has the pages to make resident.
            if (position + second * 3 / 4 >= resident())
            {
                ASSERT_TRUE (test::pump_messages ([&] { return resident() > position + second * 3 / 4; }, 2000));
            }
        }
        // The count is held to zero only where the platform reports faults exactly.
        if (test::page_faults_are_exact())
        {
            EXPECT_EQ (faults, 0);
        }
        const int position = feeder.recorder.get_recording_position();
        EXPECT_EQ (position, blocks * block);
        // The upper limit matters as much as the lead: pages may not run far ahead of the phrase,
        // or the whole 30 s would become resident.
        EXPECT_LE (resident(), position + second + 2048);
    }
}

TEST (Recorder, ScanAndCaptureAllocateNothing)
{
    // 0.1 s of buffer, so that it fills (and the end is relayed) on the way.
    Feeder feeder (0.1f);
    // The buffers are filled before the guard is armed, so building MIDI is not counted. The
    // fourth stays empty and serves the steps without events.
    std::vector<juce::MidiBuffer> midi (4);
    const juce::uint8 on[] = { 0x90, 60, 100 };
    const juce::uint8 off[] = { 0x80, 60, 0 };
    midi[0].addEvent (on, 3, 7);
    midi[1].addEvent (off, 3, 3);
    midi[2].addEvent (on, 3, 32 + 5);   // a time past the sub-block

    test::AllocationGuard guard;
    for (int b = 0; b < 2000; ++b)
    {
        // A cycle of 400 steps: note-on at 0, note-off at 200, the late note-on at 201, nothing
        // otherwise. The buffer holds 4800 samples, or 150 sub-blocks, so the first phrase fills
        // it before its release.
        feeder.recorder.scan_midi (midi[(size_t) (b % 400 == 0 ? 0 : b % 400 == 200 ? 1 : b % 400 == 201 ? 2 : 3)]);
        feeder.recorder.capture (feeder.output, block);
        (void) feeder.recorder.get_recording_position();
    }
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0u);
    // Frees are checked as well, since giving memory back on the audio path can block just as
    // allocating can.
    EXPECT_EQ (guard.frees(), 0u);
    // The last note-on comes at step 1801, leaving 199 sub-blocks, about 6368 samples. That is
    // more than the capacity of 4800, so the position must have stopped at the end.
    EXPECT_EQ (feeder.recorder.get_recording_position(), feeder.recorder.get_capacity());
}

} // namespace
} // namespace vlmk
