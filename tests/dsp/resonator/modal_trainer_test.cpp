/*
 * Writes synthetic tones to WAV files, trains modal banks from them and compares the modes with
 * the partials that went in. Training reads a file, estimates a pitch and fits a left and a right
 * bank; some tests call the reading, the fit or the octave step directly. Ratios and gains are
 * relative to the strongest partial, which comes first with ratio 1. Whatever cannot be read, is
 * silent or is stopped must end in the default bank, so callers get a usable pair in these cases
 * too.
 */
#include "dsp/resonator/modal_trainer.h"
#include "test_wav.h"
#include "temp_data_roots.h"
#include "../../state/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vlmk {
namespace {

using test::Partial;

// GoogleTest builds a new fixture for each test, so each one has its own folder, and the
// destructor removes it even when an assertion ended the test early.
class ModalTrainerTest : public ::testing::Test
{
protected:
    ~ModalTrainerTest() override { folder.deleteRecursively(); }

    juce::File wav (const juce::String& name, double rate, const std::vector<std::vector<float>>& channels)
    {
        auto f = folder.getChildFile (name);
        // EXPECT and not ASSERT, because the fatal form returns without a value and does not
        // compile in a function that returns one.
        EXPECT_TRUE (test::write_wav (f, rate, channels));
        return f;
    }

    juce::File folder = test::make_temp_folder ("trainer");
};

// The default bank is recognised by its name and its 16 modes, so a test that tells a trained bank
// from it must check at least one of them.
void expect_default (const ModalBank& bank, const char* what)
{
    EXPECT_EQ (bank.get_name(), "OVERTONES") << what;
    EXPECT_EQ (bank.get_num_modes(), 16) << what;
}

TEST_F (ModalTrainerTest, TrainedModesAreThePartialsOfATone)
{
    // At 32768 Hz a 131072-point frame has bins 0.25 Hz apart: partials on
    // bins, a frame inside the tone, so the peaks give exact amplitude ratios
    // (the sum stays below full scale: the file must not clip).
    const double rate = 32768.0;
    const std::vector<Partial> partials { { 250.0, 0.4 }, { 500.0, 0.2 }, { 812.5, 0.32 }, { 1337.0, 0.08 } };
    const auto file = wav ("Bell 01.wav", rate, { test::partial_tone (rate, 5 * 32768, partials) });
    const auto pair = train_modal_bank (file.getFullPathName());

    const auto& bank = pair.left;
    EXPECT_EQ (bank.get_name(), "Bell 01");
    ASSERT_GE (bank.get_num_modes(), 4);
    EXPECT_LE (bank.get_num_modes(), 32);
    EXPECT_EQ (bank.get_ratios()[0], 1.0f);
    // Strongest first; ratios to the strongest partial, gains relative to it.
    const Partial expected[] = { partials[0], partials[2], partials[1], partials[3] };
    // The order is by amplitude, not by frequency: the ratios are 1, 3.25, 2 and 5.348 with gains
    // 1, 0.8, 0.5 and 0.2.
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR (bank.get_ratios()[k], expected[k].hz / 250.0, 1e-4) << k;
        EXPECT_NEAR (bank.get_gains()[k], expected[k].amplitude / 0.4, 1e-3) << k;
    }
    // The fit may return more modes than the tone has partials, but these extras have to be weaker
    // than a thousandth of the strongest.
    for (int k = 4; k < bank.get_num_modes(); ++k)
        EXPECT_LT (bank.get_gains()[k], 1e-3) << k;
    // A mono file trains both sides alike.
    EXPECT_EQ (pair.right.get_ratios(), bank.get_ratios());
    EXPECT_EQ (pair.right.get_gains(), bank.get_gains());
    EXPECT_EQ (pair.right.get_name(), "Bell 01");
}

TEST_F (ModalTrainerTest, PeaksCloserThanTwoHertzMakeOneMode)
{
    // 1000 and 1001.5 Hz are four bins apart: two spectral peaks, inside the
    // spacing of five bins at 48 kHz, so only the stronger becomes a mode.
    const double rate = 48000.0;
    const auto tone = test::partial_tone (rate, 192000, { { 1000.0, 0.5 }, { 1001.5, 0.3 }, { 1500.0, 0.2 } });
    const auto bank = fit_modal_bank (juce::Array<float> (tone.data(), (int) tone.size()), rate, "x", 200.0f);
    ASSERT_GE (bank.get_num_modes(), 2);
    EXPECT_EQ (bank.get_ratios()[0], 1.0f);     // 1000 Hz, the strongest
    int strong_near = 0;
    bool has_fifth = false;
    for (int k = 0; k < bank.get_num_modes(); ++k)
    {
        // Ratios refer to the strongest partial at 1000 Hz and not to the 200 passed to the fit,
        // so 1500 Hz comes back as 1.5.
        const float hz = bank.get_ratios()[k] * 1000.0f;
        // Were the partial at 1001.5 Hz kept, its gain would be 0.3 / 0.5 = 0.6, far above the
        // 0.05 that screens out weak peaks.
        if (bank.get_gains()[k] > 0.05f && hz > 998.0f && hz < 1004.0f)
            ++strong_near;
        has_fifth = has_fifth || std::abs (hz - 1500.0f) < 0.5f;
    }
    EXPECT_EQ (strong_near, 1);
    EXPECT_TRUE (has_fifth);
}

TEST_F (ModalTrainerTest, StereoChannelsTrainApartAndSilenceGivesTheDefault)
{
    const double rate = 44100.0;
    const auto left = test::partial_tone (rate, 44100, { { 300.0, 0.5 }, { 750.0, 0.5 } });
    const auto file = wav ("pair.wav", rate, { left, std::vector<float> (left.size(), 0.0f) });
    const auto pair = train_modal_bank (file.getFullPathName());
    EXPECT_EQ (pair.left.get_name(), "pair");
    // A count other than 16 shows that the left bank was trained while the right one fell back:
    // the sides are decided separately.
    EXPECT_NE (pair.left.get_num_modes(), 16);
    expect_default (pair.right, "silent right");
}

TEST_F (ModalTrainerTest, ReadsOnlyRegularAudioFilesWithAPositiveRate)
{
    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("not audio at all");
    const auto sub = folder.getChildFile ("folder.wav");
    sub.createDirectory();

    // A valid file whose header then claims a sample rate of 0.
    const auto zero_rate = wav ("zero_rate.wav", 44100.0, { test::partial_tone (44100.0, 8000, { { 440.0, 0.5 } }) });
    juce::MemoryBlock bytes;
    zero_rate.loadFileAsData (bytes);
    auto* data = static_cast<char*> (bytes.getData());
    // In a WAV file the sample rate lies 12 bytes after the start of the "fmt " tag: 4 for the
    // tag, 4 for the chunk size, 2 for the format and 2 for the channel count. The loop bound
    // keeps those 4 bytes inside the block, and adding to i avoids an unsigned underflow on a
    // short one.
    for (size_t i = 0; i + 16 < bytes.getSize(); ++i)
        if (std::memcmp (data + i, "fmt ", 4) == 0)
            std::memset (data + i + 12, 0, 4);
    zero_rate.replaceWithData (bytes.getData(), bytes.getSize());

    struct Case { const char* what; juce::String path; };
    const Case cases[] = {
        { "missing", folder.getChildFile ("missing.wav").getFullPathName() },
        { "text", text.getFullPathName() },
        { "folder", sub.getFullPathName() },
        { "device", "/dev/zero" },
        { "empty path", "" },
        { "relative path", "pair.wav" },
        { "zero rate", zero_rate.getFullPathName() },
    };
    for (const auto& c : cases)
    {
        // juce::File expects an absolute path, so the empty and the relative path are read here as
        // an empty File. train_modal_bank gets the raw string and has to sort these out itself.
        EXPECT_FALSE (read_training_audio (juce::File::isAbsolutePath (c.path) ? juce::File (c.path) : juce::File()).read) << c.what;
        const auto pair = train_modal_bank (c.path);
        expect_default (pair.left, c.what);
        expect_default (pair.right, c.what);
    }
}

TEST_F (ModalTrainerTest, ALongFileIsReadOnlyAsFarAsTheFitLooks)
{
    const double rate = 48000.0;
    const auto tone = test::partial_tone (rate, 480000, { { 220.0, 0.6 }, { 440.0, 0.3 }, { 990.0, 0.2 } });
    const auto file = wav ("long.wav", rate, { tone });
    const auto audio = read_training_audio (file);
    ASSERT_TRUE (audio.read);
    EXPECT_EQ (audio.length(), max_read_samples);

    // The fit of the whole tone equals the one of what was read.
    juce::Array<float> whole (tone.data(), (int) tone.size());
    // The reference is fitted on the full ten seconds with the pitch given by hand, while the
    // trained bank estimates its own from the shortened audio. Equal modes show that the samples
    // past the cut have no influence.
    const auto reference = fit_modal_bank (whole, rate, "long", 220.0f);
    const auto trained = train_modal_bank (file.getFullPathName()).left;
    ASSERT_EQ (trained.get_num_modes(), reference.get_num_modes());
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_FLOAT_EQ (trained.get_ratios()[k], reference.get_ratios()[k]);
        EXPECT_NEAR (trained.get_gains()[k], reference.get_gains()[k], 1e-4);
    }
}

TEST_F (ModalTrainerTest, ShortFilesArePaddedAndStoppingGivesDefaults)
{
    // 1000 samples are far fewer than the 131072 points of a frame, yet the tone must still yield
    // a bank with its own name.
    const double rate = 44100.0;
    const auto file = wav ("short.wav", rate, { test::partial_tone (rate, 1000, { { 2205.0, 0.5 } }) });
    const auto pair = train_modal_bank (file.getFullPathName());
    EXPECT_EQ (pair.left.get_name(), "short");
    EXPECT_EQ (pair.left.get_ratios()[0], 1.0f);

    // The callback asks for a stop from the start. The same file trained successfully just above,
    // so the defaults can only come from stopping.
    const auto stopped = train_modal_bank (file.getFullPathName(), [] { return true; });
    expect_default (stopped.left, "stopped");
    expect_default (stopped.right, "stopped");
}

TEST_F (ModalTrainerTest, OneTrainingWritesSixLogLines)
{
    // Declared before the capture and therefore destroyed after it, so the temporary roots outlast
    // the log.
    test::TempDataRoots roots;
    test::LogCapture log;
    const double rate = 44100.0;
    const auto file = wav ("log.wav", rate, { test::partial_tone (rate, 44100, { { 440.0, 0.5 } }) });
    train_modal_bank (file.getFullPathName());
    juce::StringArray trainer_lines;
    // Each line is cut to the text after "STATIC: " up to and including the first colon, which
    // drops the measured pitch. The frame-size lines have no colon there and are kept whole.
    for (const auto& line : log.lines())
        if (line.contains ("Modal bank trainer") || line.contains ("compute modal filter"))
            trainer_lines.add (line.fromFirstOccurrenceOf ("STATIC: ", false, false).upToFirstOccurrenceOf (":", true, false));
    // The frame-size line keeps its historical spelling, which log readers match.
    EXPECT_EQ (trainer_lines, (juce::StringArray { "Modal bank trainer - estimated pitch:", "Modal bank trainer - octave adjusted pitch:",
                                                   "compute modal filter with fame_size=131072", "Modal bank trainer - second pitch adjustment:",
                                                   "compute modal filter with fame_size=131072", "Modal bank trainer - second pitch adjustment:" }));
}

TEST (ModalTrainer, OctaveAdjustmentTakesOneStepEachWay)
{
    struct Case { float in, out; };
    // One call doubles or halves at most once: 50 becomes 100 and stops, although 100 passed in by
    // itself becomes 200. Between 190 and 364 the rows show values left as they are.
    for (const auto& c : { Case { 100, 200 }, Case { 400, 200 }, Case { 50, 100 }, Case { 181, 362 }, Case { 190, 190 }, Case { 364, 364 } })
        EXPECT_FLOAT_EQ (adjust_training_octave (c.in), c.out) << c.in;
}

} // namespace
} // namespace vlmk
