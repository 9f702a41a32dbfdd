// Stored grain sets outside what the analysis makes, grains whose window
// steps past its end, and long builds and searches that are asked to stop.
#include "samples/grain4_src.h"
#include "samples/grain_psola_player.h"
#include "samples/nmf_set.h"
#include "samples/psola_index.h"
#include "samples/resynth/decomposer.h"
#include "samples/wt4_sample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vlmk {
namespace {

constexpr double two_pi = 6.283185307179586476925286766559;

juce::Array<float> tone (double hz, int count, float amplitude = 0.5f)
{
    juce::Array<float> x;
    for (int i = 0; i < count; ++i)
        x.add (amplitude * (float) std::sin (two_pi * hz * i / 44100.0));
    return x;
}

// A playable set whose grain layers are a tone, with marks `spacing` apart.
std::shared_ptr<NMFSet> grain_set (int count, int spacing, double rate = 44100.0, double pitch = 220.0)
{
    auto set = std::make_shared<NMFSet> (true);
    set->grains = std::make_shared<Grain4Set>();
    auto& g = *set->grains;
    for (int layer = 0; layer < 4; ++layer)
        g.layers.add (tone (220.0, count, 0.25f));
    g.sample_rate = rate;
    g.base_pitch = pitch;
    g.duration = count / 44100.0;
    g.name = "tone";
    for (int m = 0; m < count; m += spacing)
        g.marks.add (m);
    return set;
}

// The stored form of the grain set with element `index` replaced.
Grain4Set stored_with (const NMFSet& set, int index, juce::var value)
{
    auto stored = set.grains->to_var();
    stored.getArray()->set (index, value);
    return Grain4Set (stored);
}

TEST (GrainSetLimits, NumbersOutsideWhatTheAnalysisMakesAreNotRead)
{
    const auto set = grain_set (4096, 200);
    ASSERT_TRUE (Grain4Set (set->grains->to_var()).is_valid());
    struct Case
    {
        const char* name;
        int index;
        double value;
        bool valid;
    };
    const Case cases[] = {
        { "rate 44.1 kHz", 1, 44100.0, true },
        { "rate 1e12", 1, 1.0e12, false },
        { "rate 1e-3", 1, 1.0e-3, false },
        { "pitch 1e-30", 2, 1.0e-30, false },
        { "pitch 1e12", 2, 1.0e12, false },
        { "pitch of a reference note (A4)", 2, 440.0, true },
        { "pitch of one long cycle", 2, 44100.0 / 2048.0, true },
        { "pitch not a number", 2, std::numeric_limits<double>::quiet_NaN(), false },
        { "negative duration", 3, -1.0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto g = stored_with (*set, c.index, c.value);
        EXPECT_EQ (g.is_valid(), c.valid);
    }
}

TEST (GrainSetLimits, LayersLongerThanTheAnalysisKeepsAreNotRead)
{
    // 20 s at 44.1 kHz is the longest layer the analysis makes; a stored
    // layer beyond it would build several hundred megabytes.
    EXPECT_EQ (Grain4Set::max_layer_length, 882000);
    const float sample = 0.1f;
    std::vector<float> longest ((size_t) Grain4Set::max_layer_length, sample);
    EXPECT_EQ (layer_array_from_var (layer_array_to_var (longest.data(), (int) longest.size())).size(), Grain4Set::max_layer_length);
    longest.push_back (sample);
    EXPECT_TRUE (layer_array_from_var (layer_array_to_var (longest.data(), (int) longest.size())).isEmpty());
}

TEST (GrainSetLimits, GrainWindowsStepPastTheirEndWithoutNegativeWeight)
{
    // Marks one sample apart and a high note: every step of a grain's window
    // is longer than the window.
    const auto sample = std::make_shared<const Wt4Sample> (grain_set (16384, 1));
    ASSERT_NE (sample->grain_source, nullptr);
    const auto view = GrainSourceView::of (*sample->grain_source);
    for (int mode : { Grain4PsolaPlayer::wave, Grain4PsolaPlayer::flat })
    {
        SCOPED_TRACE (mode);
        Grain4PsolaPlayer player;
        player.set_sample_rate (44100.0);
        player.start (view, 0.0f, 9000.0f, 0.3f, 0.0f, 0.5f, mode);
        std::vector<float> out (8192);
        float peak = 0.0f;
        for (int done = 0; done < (int) out.size(); done += 64)
        {
            player.set_params (0.3f, 0.0f, 0.0f);
            player.render (out.data() + done, 64, 9000.0f, 0.5f);
        }
        for (float v : out)
        {
            ASSERT_TRUE (std::isfinite (v));
            peak = std::max (peak, std::abs (v));
        }
        // Four layers of amplitude 0.25 at full weight, a few grains at a
        // time with weights in 0 .. 1, then the diffusion's gain.
        EXPECT_LT (peak, 16.0f);
    }
}

TEST (GrainSetLimits, AGrainSourceBuildStopsWhenAsked)
{
    const auto set = grain_set (16384, 200);
    struct Case
    {
        const char* name;
        int checks_before_stop;   // -1: never stops
    };
    const Case cases[] = { { "at once", 0 }, { "part way", 7 }, { "never", -1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int checks = 0;
        const Wt4Sample sample (set, [&] { return c.checks_before_stop >= 0 && checks++ >= c.checks_before_stop; });
        EXPECT_EQ (sample.stopped, c.checks_before_stop >= 0);
        EXPECT_EQ (sample.grain_source == nullptr, c.checks_before_stop >= 0);
        EXPECT_EQ (sample.levels->mips.size(), 8u);   // the wavetable part is always there
    }
}

TEST (GrainSetLimits, TheMarkSearchStopsWhenAskedAndReportsWhereItIs)
{
    const auto x = tone (233.0, 30000);
    std::vector<double> progress;
    bool stop = false;
    SearchControl control;
    control.should_stop = [&] { return stop; };
    control.progress = [&] (double p) { progress.push_back (p); stop = p > 0.3; };
    const juce::Array<int> candidates { 1024, 768, 512, 384, 256, 192, 128, 96, 64 };
    EXPECT_TRUE (pitch_marks (x.getRawDataPointer(), x.size(), candidates, &control).isEmpty());
    ASSERT_GE (progress.size(), 2u);
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_GE (progress[i], progress[i - 1]);
    EXPECT_LT (progress.back(), 0.5);

    // Not stopped: the same marks as without a control, progress up to near 1.
    progress.clear();
    control.progress = [&] (double p) { progress.push_back (p); };
    stop = false;
    EXPECT_EQ (pitch_marks (x.getRawDataPointer(), x.size(), candidates, &control),
               pitch_marks (x.getRawDataPointer(), x.size(), candidates));
    EXPECT_GT (progress.back(), 0.9);
    EXPECT_LT (progress.back(), 1.0);
}

TEST (GrainSetLimits, ACancelDuringTheMarkSearchLeavesNoGrains)
{
    AnalysisSample sample;
    sample.name = "tone";
    sample.sample_rate = 44100.0;
    sample.samples = tone (233.0, 44100);
    Decomposer job (nullptr);
    job.max_iterations = 20;
    bool cancelled = false;
    double last_search = 0.0;
    int stage_reports = 0;
    job.search_progress_hook = [&] (double p) { last_search = p; cancelled = cancelled || p > 0.2; };
    job.progress_hook = [&] (double) { ++stage_reports; };
    job.aborted_hook = [&] { return cancelled; };
    const auto set = job.analyse_grains (sample, "tone.wav");
    EXPECT_TRUE (cancelled);
    EXPECT_LT (last_search, 1.0);
    EXPECT_EQ (stage_reports, 0);   // nothing after the search ran
    EXPECT_EQ (set->grains, nullptr);
    EXPECT_FALSE (set->is_valid());
}

} // namespace
} // namespace vlmk
