// Grain imports of steady tones, from the file through the job, the stored
// form and the playable sample to the grain player: the grain data survives
// storing and the base pitch is the tone's.
#include "samples/grain4_src.h"
#include "samples/grain_psola_player.h"
#include "samples/resynth/decomposer.h"
#include "samples/resynth/resynthesis_job.h"
#include "samples/wt4_sample.h"

#include "pump_messages.h"
#include "resynth/resynth_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace vlmk {
namespace {

constexpr double two_pi = 6.283185307179586476925286766559;

// The peak is at most 0.4 + 0.15 = 0.55, so the WAV file has headroom. The phase step assumes
// 44100 samples per second, so the file must be written at that rate for hz to hold.
juce::Array<float> steady_tone (double hz, int count)
{
    return test::make_signal (count, [=] (int i) {
        const double phase = two_pi * hz * i / 44100.0;
        return 0.4 * std::sin (phase) + 0.15 * std::sin (2.0 * phase + 0.4);
    });
}

// Signed distance, 1200 per octave: 220 against 440 gives -1200, so an octave error can't slip
// under a 5 cent limit.
double cents (double hz, double reference) { return 1200.0 * std::log2 (hz / reference); }

// The frequency of the strongest component of x within ±250 cents of
// `around`: a Hann-windowed DFT scanned in steps of 5 cents, then of a
// quarter cent around the strongest step.
double strongest_near (const std::vector<float>& x, int from, int to, double rate, double around)
{
    // The window divides by n - 1, so the range needs at least two samples.
    const int n = to - from;
    std::vector<double> windowed ((size_t) n);
    for (int i = 0; i < n; ++i)
        windowed[(size_t) i] = (0.5 - 0.5 * std::cos (two_pi * i / (n - 1))) * x[(size_t) (from + i)];
    const auto power_at = [&] (double hz)
    {
        // The phasor turns by a fixed step: one complex product per sample.
        const std::complex<double> step = std::polar (1.0, -two_pi * hz / rate);
        // The phasor starts at 1 at `from`, not at the start of x. That only turns the phase of
        // the sum, which the squared magnitude ignores.
        std::complex<double> phasor = 1.0, sum = 0.0;
        for (double v : windowed)
        {
            sum += v * phasor;
            phasor *= step;
        }
        return std::norm (sum);
    };
    const auto scan = [&] (double from_cents, double to_cents, double step)
    {
        // Starting below zero lets the first step win even on silence. Equal powers keep the
        // lowest step.
        double best_cents = from_cents, best_power = -1.0;
        for (double c = from_cents; c <= to_cents; c += step)
        {
            const double p = power_at (around * std::pow (2.0, c / 1200.0));
            if (p > best_power)
            {
                best_power = p;
                best_cents = c;
            }
        }
        return best_cents;
    };
    // For 17640 samples at 44100 Hz the Hann main lobe reaches about 5 Hz to each side, while 5
    // cents at 440 Hz is about 1.3 Hz, so the coarse scan can't step over the peak.
    const double coarse = scan (-250.0, 250.0, 5.0);
    return around * std::pow (2.0, scan (coarse - 5.0, coarse + 5.0, 0.25) / 1200.0);
}

class GrainImport : public ::testing::Test
{
protected:
    // The defaults describe a job that never called back: no calls, failed, no set. A timeout
    // therefore can't pass for a finished import.
    struct Delivery
    {
        int count = 0;
        BackgroundJob::Outcome outcome = BackgroundJob::Outcome::failed;
        std::shared_ptr<NMFSet> set;
    };

    // The job's grain analysis of a file holding the tone.
    Delivery import (double hz, int count)
    {
        // Frequency and length are both in the name, so each case gets its own file in the shared
        // folder.
        const auto file = log.folder().getChildFile ("tone " + juce::String (hz) + " " + juce::String (count) + ".wav");
        EXPECT_TRUE (test::write_wav (file, { steady_tone (hz, count) }, 44100.0));
        ResynthesisJob job (3, [] (Decomposer& d) { d.max_iterations = 20; });
        Delivery d;
        // The callback writes into the local d by reference, so the function has to wait for it
        // before returning.
        job.start (file.getFullPathName(), 2, 1, [&d] (BackgroundJob::Outcome o, std::shared_ptr<NMFSet> s) {
            ++d.count;
            d.outcome = o;
            d.set = std::move (s);
        });
        // An ASSERT can't be used in a function that returns a value. After a timeout the caller's
        // check of the outcome ends the test instead.
        EXPECT_TRUE (test::pump_messages ([&] { return d.count > 0; }, 60000));
        return d;
    }

    test::CapturedLog log;
};

TEST_F (GrainImport, SteadyTonesKeepTheirGrainDataAndPitchThroughTheStoredForm)
{
    // Periods that are no whole number of samples, at lengths where the
    // period search's last mark may fall past the end of the signal.
    struct Case
    {
        double hz;
        int count;
    };
    // For example, 55 Hz has a period of 801.8 samples, so 12000 samples hold just under 15
    // cycles.
    const Case cases[] = { { 55.0, 12000 },  { 146.83, 11000 }, { 220.0, 12345 }, { 261.63, 10500 },
                           { 293.66, 9500 }, { 329.63, 11500 }, { 523.25, 10000 }, { 880.0, 9800 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hz) + " Hz, " + juce::String (c.count) + " samples");
        const auto d = import (c.hz, c.count);
        ASSERT_EQ (d.outcome, BackgroundJob::Outcome::finished);
        ASSERT_NE (d.set, nullptr);

        const auto stored = NMFSet::from_var (d.set->to_var());
        ASSERT_NE (stored, nullptr);
        ASSERT_NE (stored->grains, nullptr);
        EXPECT_TRUE (stored->grains->is_valid());
        EXPECT_EQ (stored->grains->marks, d.set->grains->marks);

        // The stored pitch is compared with the folded frequency, which need not be the frequency
        // of the file itself.
        const double expected = fold_into_octave (c.hz);
        EXPECT_LT (std::abs (cents (stored->base_pitch, expected)), 5.0) << stored->base_pitch;
        // Compared exactly, as both fields must hold the same number after the round trip, not
        // merely close ones.
        EXPECT_EQ (stored->grains->base_pitch, stored->base_pitch);

        const Wt4Sample sample (stored);
        ASSERT_NE (sample.grain_source, nullptr);
        EXPECT_LT (std::abs (cents (sample.grain_source->base_pitch, expected)), 5.0);
        EXPECT_LT (std::abs (cents (sample.base_pitch, expected)), 5.0);
    }
}

TEST_F (GrainImport, A220HzFilePlayedAtA4SoundsAt440InEveryGrainMode)
{
    const auto d = import (220.0, 22050);
    ASSERT_EQ (d.outcome, BackgroundJob::Outcome::finished);
    const auto sample = std::make_shared<const Wt4Sample> (NMFSet::from_var (d.set->to_var()));
    ASSERT_NE (sample->grain_source, nullptr);
    // The view refers to data owned by the sample, so the sample must outlive every player started
    // on it.
    const auto view = GrainSourceView::of (*sample->grain_source);

    const double rate = 44100.0;
    const float a4 = 440.0f;
    for (int mode : { Grain4PsolaPlayer::wave, Grain4PsolaPlayer::soft, Grain4PsolaPlayer::grain, Grain4PsolaPlayer::flat })
    {
        SCOPED_TRACE (mode);
        Grain4PsolaPlayer player;
        player.set_sample_rate (rate);
        player.start (view, 0.0f, a4, 0.3f, 0.0f, 0.5f, mode);
        std::vector<float> out (22050);
        // 22050 is 344 blocks of 64 and a rest of 34, which is why the last block is cut short.
        for (int done = 0; done < (int) out.size(); done += 64)
        {
            player.set_params (0.3f, 0.0f, 0.0f);
            player.render (out.data() + done, juce::jmin (64, (int) out.size() - done), a4, 0.5f);
        }
        double energy = 0.0;
        // The first 4410 samples (0.1 s) are left out, so the note's onset affects neither the
        // level nor the pitch. The level is checked first because the frequency search returns a
        // value even for silence.
        for (int i = 4410; i < (int) out.size(); ++i)
            energy += (double) out[(size_t) i] * out[(size_t) i];
        ASSERT_GT (energy / (out.size() - 4410), 1e-5);
        EXPECT_LT (std::abs (cents (strongest_near (out, 4410, (int) out.size(), rate, a4), a4)), 5.0);
    }
}

TEST_F (GrainImport, ACancelDuringTheMarkSearchDeliversNothing)
{
    const auto file = log.folder().getChildFile ("long tone.wav");
    ASSERT_TRUE (test::write_wav (file, { steady_tone (196.0, 44100 * 3) }, 44100.0));
    ResynthesisJob job (3);
    Delivery d;
    job.start (file.getFullPathName(), 2, 1, [&d] (BackgroundJob::Outcome o, std::shared_ptr<NMFSet> s) {
        ++d.count;
        d.outcome = o;
        d.set = std::move (s);
    });
    // The search comes first and reports its own share of the bar.
    ASSERT_TRUE (test::pump_messages ([&] { return job.get_progress() > 0.0f; }, 30000));
    // Read before cancelling, so the limit below tests where the job was when it was told to stop.
    const float at_cancel = job.get_progress();
    job.cancel();
    // A cancelled job still calls back once it has ended, with the cancelled outcome and a null
    // set, so the test waits for that call.
    ASSERT_TRUE (test::pump_messages ([&] { return d.count > 0; }, 30000));
    EXPECT_LT (at_cancel, 0.15f);
    EXPECT_EQ (d.outcome, BackgroundJob::Outcome::cancelled);
    EXPECT_EQ (d.set, nullptr);
    EXPECT_FALSE (log.has_start ("Median-tau:"));
}

} // namespace
} // namespace vlmk
