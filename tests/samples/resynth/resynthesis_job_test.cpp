// The decomposition of a file as a job: dispatch and its messages, the
// channel a stereo file gives each oscillator, delivery, cancel and failure,
// and what it leaves alone.
#include "samples/resynth/resynthesis_job.h"

#include "samples/resynth/decomposer.h"

#include "pump_messages.h"
#include "resynth_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace vlmk {
namespace {

constexpr double two_pi = 6.283185307179586476925286766559;

// A sine with a half-strength octave above it. The sum stays within 0.6 of full scale, so writing
// it as 24-bit audio clips nothing.
juce::Array<float> tone (double hz, int count, double rate = 44100.0)
{
    return test::make_signal (count, [=] (int i) { return 0.4 * std::sin (two_pi * hz * i / rate) + 0.2 * std::sin (2.0 * two_pi * hz * i / rate); });
}

// GoogleTest builds a new fixture for each test, so the log and the folder for audio files are set
// up afresh each time. Within one test the log lines of all cases accumulate.
class ResynthesisFiles : public ::testing::Test
{
protected:
    juce::File file (const juce::String& name) const { return log.folder().getChildFile (name); }

    juce::File wav (const juce::String& name, const juce::Array<juce::Array<float>>& channels, double rate = 44100.0)
    {
        auto f = file (name);
        // A failed write is recorded but the path is still returned, since a function with a
        // result cannot use the ASSERT macros.
        EXPECT_TRUE (test::write_wav (f, channels, rate));
        return f;
    }

    test::CapturedLog log;
};

TEST_F (ResynthesisFiles, PathsAndModesThatAreNotAnalysed)
{
    const auto folder = file ("folder");
    folder.createDirectory();
    const auto text = file ("notes.txt");
    text.replaceWithText ("not audio");
    const auto audio = wav ("a.wav", { tone (300.0, 9000) });

    struct Case
    {
        const char* name;
        juce::String path;
        int mode;
        juce::String message;
    };
    // The path is checked before the audio is opened, and its message has the same prefix in both
    // modes. Text that cannot be decoded is reported by the chosen mode itself, hence the two
    // prefixes. The empty path leaves two spaces in its message.
    const Case cases[] = {
        { "empty path", "", 1, "Resynthesizer:  is not a file." },
        { "a folder", folder.getFullPathName(), 1, "Resynthesizer: " + folder.getFullPathName() + " is not a file." },
        { "missing", file ("gone.wav").getFullPathName(), 2, "Resynthesizer: " + file ("gone.wav").getFullPathName() + " is not a file." },
        { "relative", "a.wav", 1, "Resynthesizer: a.wav is not a file." },
        { "mode 0", audio.getFullPathName(), 0, "Resynthesizer: invalid mode 0" },
        { "mode 3", audio.getFullPathName(), 3, "Resynthesizer: invalid mode 3" },
        { "not audio, classic", text.getFullPathName(), 1, "Re-synthesizer: " + text.getFullPathName() + " cant be read as audio file." },
        { "not audio, grains", text.getFullPathName(), 2, "Grain4Nmf: " + text.getFullPathName() + " cant be read as audio file." },
    };
    // The instance number appears in the log as a prefix, which texts() removes, so the expected
    // messages do not contain it.
    const int instance = 3;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Decomposer job (&instance);
        auto set = job.run (c.path, c.mode, 1);
        // A refused run still returns an object. Callers recognise it by is_valid() being false
        // and by the negative sample rate, not by a null pointer.
        ASSERT_NE (set, nullptr);
        EXPECT_FALSE (set->is_valid());
        EXPECT_LT (set->sample_rate, 0.0);
        EXPECT_TRUE (log.has (c.message)) << log.texts().joinIntoString ("\n");
    }
}

TEST_F (ResynthesisFiles, SettingsWithAZeroStepAreRefused)
{
    const auto audio = wav ("a.wav", { tone (300.0, 9000) });
    struct Case
    {
        const char* name;
        std::function<void (Decomposer&)> change;
    };
    const Case cases[] = {
        { "frame step 0", [] (Decomposer& d) { d.min_frame_step = 0; } },
        { "one envelope point", [] (Decomposer& d) { d.envelope_points = 1; } },
        { "frame size not a power of two", [] (Decomposer& d) { d.frame_size = 3000; } },
        { "no frames", [] (Decomposer& d) { d.frame_count = 0; } },
        { "overlap 0", [] (Decomposer& d) { d.grain_overlap = 0; } },
        { "FFT order 40", [] (Decomposer& d) { d.grain_fft_order = 40; } },
    };
    // Each setting is tried in both modes, so a value is refused even when its name suggests that
    // only the other mode uses it.
    for (const auto& c : cases)
        for (int mode : { 1, 2 })
        {
            SCOPED_TRACE (c.name);
            Decomposer job (nullptr);
            c.change (job);
            auto set = job.run (audio.getFullPathName(), mode, 1);
            EXPECT_FALSE (set->is_valid());
            EXPECT_LT (set->sample_rate, 0.0);
        }
    EXPECT_TRUE (log.has ("Resynthesizer: settings out of range, nothing analysed."));
}

TEST_F (ResynthesisFiles, EachOscillatorTakesItsChannelOfAStereoFile)
{
    // Left at 300 Hz, right at 220 Hz; a mono file gives its one channel to both.
    const auto stereo = wav ("s.wav", { tone (300.0, 12000), tone (220.0, 12000) });
    const auto mono = wav ("m.wav", { tone (220.0, 12000) });
    struct Case
    {
        juce::File f;
        int osc;
        double expected_hz;
    };
    // Oscillator 1 takes the left channel and oscillator 2 the right.
    const Case cases[] = { { stereo, 1, 300.0 }, { stereo, 2, 220.0 }, { mono, 1, 220.0 }, { mono, 2, 220.0 } };
    for (const auto& c : cases)
    {
        Decomposer job (nullptr);
        // Ten iterations are enough because only the pitch, the name and the validity are checked,
        // not how well the layers fit.
        job.max_iterations = 10;
        auto set = job.run (c.f.getFullPathName(), 1, c.osc);
        ASSERT_TRUE (set->is_valid()) << c.f.getFileName() << " osc " << c.osc;
        // Two percent is 6 Hz at 300 Hz and 4.4 Hz at 220 Hz, far less than the 80 Hz between the
        // channels, so a swapped channel cannot pass.
        EXPECT_NEAR (set->base_pitch, c.expected_hz, c.expected_hz * 0.02) << c.f.getFileName() << " osc " << c.osc;
        EXPECT_EQ (set->name, c.f.getFileName());
    }
}

// What the callback of a job has delivered so far. An empty outcome means that no call has come,
// and the count shows a call that comes twice.
struct Delivery
{
    std::optional<BackgroundJob::Outcome> outcome;
    std::shared_ptr<NMFSet> set;
    int count = 0;
};

// Few iterations: a run takes moments even in a sanitizer build.
void quick (Decomposer& d) { d.max_iterations = 40; }

// The callback keeps a reference to the Delivery, which therefore has to live for as long as the
// callback can still be called.
ResynthesisJob::Done record (Delivery& d)
{
    return [&d] (BackgroundJob::Outcome o, std::shared_ptr<NMFSet> s) {
        d.outcome = o;
        d.set = std::move (s);
        ++d.count;
    };
}

TEST_F (ResynthesisFiles, JobDeliversAValidSetOnceAndReRunsAreIdentical)
{
    const auto audio = wav ("a.wav", { tone (250.0, 9000) });
    juce::var first;
    for (int run = 0; run < 2; ++run)
    {
        ResynthesisJob job (5, quick);
        Delivery d;
        job.start (audio.getFullPathName(), 2, 1, record (d));
        // The callback arrives through the message loop, so the test has to pump messages while it
        // waits; merely blocking would never see it.
        ASSERT_TRUE (test::pump_messages ([&] { return d.count > 0; }, 60000));
        // Pumping a little longer gives a second, unwanted delivery the chance to arrive before
        // the count is checked.
        test::pump_for (20);
        EXPECT_EQ (d.count, 1);
        ASSERT_EQ (d.outcome, BackgroundJob::Outcome::finished);
        ASSERT_NE (d.set, nullptr);
        EXPECT_TRUE (d.set->is_valid());
        EXPECT_TRUE (d.set->grains != nullptr && d.set->grains->is_valid());
        // The stored form of the first run outlives its job and is the reference for the second,
        // which is made by a new job with the same settings.
        if (run == 0)
            first = d.set->to_var();
        else
            EXPECT_TRUE (d.set->to_var() == first) << "a second run differs";
    }
    // Only the start of the line is compared; what follows it is left open.
    EXPECT_TRUE (log.has_start ("Median-tau:"));
}

TEST_F (ResynthesisFiles, CancelledOrFailedJobsDeliverNoSet)
{
    const auto audio = wav ("long.wav", { tone (250.0, 44100 * 4) });
    {
        ResynthesisJob job (5);   // all 2000 iterations: the cancel comes first
        Delivery d;
        job.start (audio.getFullPathName(), 1, 1, record (d));
        // Waiting for progress above zero makes sure that the cancel meets a run already under
        // way, not one that has yet to begin.
        ASSERT_TRUE (test::pump_messages ([&] { return job.get_progress() > 0.0f; }, 30000));
        job.cancel();
        // A cancelled job still calls back, with its own outcome and a null set, so the owner
        // learns that the run is over.
        ASSERT_TRUE (test::pump_messages ([&] { return d.count > 0; }, 30000));
        EXPECT_EQ (d.outcome, BackgroundJob::Outcome::cancelled);
        EXPECT_EQ (d.set, nullptr);
        EXPECT_TRUE (log.has ("Re-synthesizer has been aborted."));
    }
    {
        ResynthesisJob job (5, quick);
        Delivery d;
        // Decomposer::run answers a missing file with an invalid set. The job turns this into the
        // outcome failed and passes on no set.
        job.start (file ("missing.wav").getFullPathName(), 1, 1, record (d));
        ASSERT_TRUE (test::pump_messages ([&] { return d.count > 0; }, 30000));
        EXPECT_EQ (d.outcome, BackgroundJob::Outcome::failed);
        EXPECT_EQ (d.set, nullptr);
    }
}

TEST_F (ResynthesisFiles, ANewRunFirstHandsOverTheSetOfTheRunBefore)
{
    const auto audio = wav ("a.wav", { tone (250.0, 9000) });
    const auto other = wav ("b.wav", { tone (330.0, 9000) });
    ResynthesisJob job (5, quick);
    Delivery first, second;
    job.start (audio.getFullPathName(), 2, 1, record (first));
    // This waits for the worker without pumping messages, so the finished set is ready but its
    // callback has not yet run.
    ASSERT_TRUE (job.wait_for_work (60000));
    // Its delivery is still on its way to the message thread.
    job.start (other.getFullPathName(), 2, 1, record (second));
    // No message has been pumped since the work ended, so the first callback can only have been
    // called from within the second start().
    EXPECT_EQ (first.count, 1);
    EXPECT_EQ (first.outcome, BackgroundJob::Outcome::finished);
    ASSERT_NE (first.set, nullptr);
    EXPECT_EQ (first.set->name, "a.wav");

    ASSERT_TRUE (test::pump_messages ([&] { return second.count > 0; }, 60000));
    test::pump_for (20);
    // The message queued for the first run may still be processed while pumping; it must not
    // deliver that set a second time.
    EXPECT_EQ (first.count, 1);
    EXPECT_EQ (second.outcome, BackgroundJob::Outcome::finished);
    ASSERT_NE (second.set, nullptr);
    EXPECT_EQ (second.set->name, "b.wav");
}

TEST_F (ResynthesisFiles, AJobWhoseOwnerIsGoneDeliversNothing)
{
    const auto audio = wav ("a.wav", { tone (250.0, 9000) });
    // The Delivery is declared outside the block so that it outlives the job and can still be
    // checked after a late callback.
    Delivery d;
    {
        ResynthesisJob job (5, quick);
        job.start (audio.getFullPathName(), 2, 1, record (d));
        // The work is finished but not delivered when the block ends, so the job is destroyed
        // exactly while its callback is pending.
        job.wait_for_work (60000);
    }
    // Pumping lets the pending message run; it has to notice that its job is gone and call
    // nothing.
    test::pump_for (50);
    EXPECT_EQ (d.count, 0);
}

TEST_F (ResynthesisFiles, TheProcessRandomGeneratorIsNeitherSeededNorDrawnFrom)
{
    const auto audio = wav ("a.wav", { tone (250.0, 9000) });
    // The same seed gives the same first number, so that number is noted and the generator is then
    // put back to its starting point.
    std::srand (4242);
    const int expected = std::rand();
    std::srand (4242);
    for (int mode : { 1, 2 })
    {
        Decomposer job (nullptr);
        job.max_iterations = 20;
        ASSERT_TRUE (job.run (audio.getFullPathName(), mode, 1)->is_valid());
    }
    // A single draw during the two runs, or a new seed, would shift the sequence, and the next
    // number would no longer be the first one after the seed.
    EXPECT_EQ (std::rand(), expected);
}

} // namespace
} // namespace vlmk
