#include "engine/output_stage.h"

#include "allocation_guard.h"
#include "modulation_rig.h"

#include "params/plugin_param.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vlmk {
namespace {

constexpr int block = 32;

// The cubic ceiling in double precision, from its definition.
double ceiling_reference (double x)
{
    const double a = std::abs (x);
    const double y = a <= 1.0 ? a : a >= 2.0 ? 5.0 / 3.0 : (1.0 - a / 3.0) * a * a + 1.0 / 3.0;
    return std::copysign (y, x);
}

// The limiter's static curve in dB (threshold 0, knee 12, ratio 1000:1).
double limiter_reduction_db (double level_db)
{
    const double slope = 1.0 / 1000.0 - 1.0;
    if (level_db <= -6.0)
        return 0.0;
    if (level_db <= 6.0)
        return slope * (level_db + 6.0) * (level_db + 6.0) * 0.5 / 12.0;
    return slope * level_db;
}

double db_gain (double db) { return std::pow (10.0, 0.05 * db); }

// The output stage on the real global parameters, fed in 32-sample blocks.
struct OutRig
{
    explicit OutRig (double rate_ = 48000.0) : rate (rate_), rig (1, rate_), out (*rig.params)
    {
        set ("master_gain", 0.0f);
        out.prepare (rate);
    }

    void set (const char* id, float plain) { rig.params->get_param (id)->set_value (plain); }
    void set_on (const char* id, bool on) { rig.params->get_param (id)->set_value01 (on ? 1.0f : 0.0f); }

    // Runs the samples through (both channels get them unless right is given).
    std::vector<float> run (const std::vector<float>& left, std::vector<float>* right_out = nullptr,
                            const std::vector<float>* right_in = nullptr)
    {
        std::vector<float> result (left.size());
        for (size_t done = 0; done < left.size(); done += block)
        {
            const int n = (int) std::min<size_t> (block, left.size() - done);
            for (int i = 0; i < n; ++i)
            {
                buffer.left[i] = left[done + (size_t) i];
                buffer.right[i] = right_in != nullptr ? (*right_in)[done + (size_t) i] : left[done + (size_t) i];
            }
            out.process (buffer, n);
            for (int i = 0; i < n; ++i)
            {
                result[done + (size_t) i] = buffer.left[i];
                if (right_out != nullptr)
                    (*right_out)[done + (size_t) i] = buffer.right[i];
            }
        }
        return result;
    }

    // Lets the gain ramp and the stage crossfades settle on silence.
    void settle() { run (std::vector<float> ((size_t) (0.1 * rate), 0.0f)); }

    const double rate;
    test::ModulationRig rig;
    TheOut out;
    StereoBuffer buffer { block };
};

TEST (OutputStage, CeilingFollowsTheCubicKneeAndCapsAtFiveThirds)
{
    OutRig rig;
    rig.settle();
    std::vector<float> input;
    for (float x = -3.0f; x <= 3.0f; x += 0.0625f)
        input.push_back (x);
    const auto output = rig.run (input);
    for (size_t i = 0; i < input.size(); ++i)
        EXPECT_NEAR (output[i], ceiling_reference (input[i]), 2.0e-7) << input[i];

    // The stated figures.
    struct Case { float in; float out; };
    const Case cases[] = { { 0.5f, 0.5f }, { 1.5f, 1.4583333f }, { -1.5f, -1.4583333f },
                           { 3.0f, 1.6666666f }, { -3.0f, -1.6666666f }, { 1.0f, 1.0f } };
    for (const auto& c : cases)
    {
        const auto y = rig.run (std::vector<float> (block, c.in));
        EXPECT_FLOAT_EQ (y.back(), c.out) << c.in;
    }
}

TEST (OutputStage, MinusSixDbActsBeforeTheCeilingWithoutLimiterAndAfterTheLimiterWithIt)
{
    // Without the limiter: 3.0 is halved to 1.5, then the ceiling gives 1.4583333.
    OutRig rig;
    rig.set_on ("minus_6db", true);
    rig.settle();
    EXPECT_FLOAT_EQ (rig.run (std::vector<float> (block, 3.0f)).back(), 1.4583333f);

    // With it: the limiter works on the full level and its output is halved.
    const std::vector<float> hot (4800, 0.9f);
    OutRig limited;
    limited.set_on ("limiter_on", true);
    limited.settle();
    const auto reference = limited.run (hot);
    OutRig both;
    both.set_on ("limiter_on", true);
    both.set_on ("minus_6db", true);
    both.settle();
    const auto halved = both.run (hot);
    for (size_t i = 0; i < hot.size(); i += 97)
        EXPECT_FLOAT_EQ (halved[i], 0.5f * reference[i]) << i;
    // 0.9 lies in the knee: the output is the limited level, not 0.9 halved.
    const double level_db = 20.0 * std::log10 (0.9);
    EXPECT_NEAR (halved.back(), 0.5 * 0.9 * db_gain (limiter_reduction_db (level_db) - 0.2), 1.0e-5);
}

TEST (OutputStage, GainAndStagesRampInAfterPrepare)
{
    // The master gain rises from 0 over 959 samples at 48 kHz; a stage whose
    // option is on fades in from bypass over 2400 samples, before the gain.
    struct Case { bool minus; };
    for (const auto& c : { Case { false }, Case { true } })
    {
        OutRig rig;
        rig.set_on ("minus_6db", c.minus);
        const std::vector<float> input (4000, 0.25f);
        const auto output = rig.run (input);
        for (size_t i = 0; i < input.size(); ++i)
        {
            const double gain = std::min (1.0, (double) (i + 1) / 959.0);
            const double mix = c.minus ? std::min (1.0, (double) (i + 1) / 2400.0) : 0.0;
            const double expected = 0.25 * (1.0 - 0.5 * mix) * gain;
            ASSERT_NEAR (output[i], expected, 1.0e-5) << "sample " << i << (c.minus ? " with -6 dB" : "");
        }
    }
}

TEST (OutputStage, MasterGainIsDecibels)
{
    struct Case { float db; };
    for (const auto& c : { Case { 0.0f }, Case { -6.0206f }, Case { 6.0f }, Case { -80.0f }, Case { -20.0f } })
    {
        OutRig rig;
        rig.set ("master_gain", c.db);
        rig.settle();
        EXPECT_NEAR (rig.run (std::vector<float> (block, 0.25f)).back(), 0.25 * db_gain (c.db), 1.0e-6) << c.db;
    }
}

TEST (OutputStage, LimiterGainDipStartsOneLookAheadBeforeTheSpike)
{
    // Look-ahead and delay are trunc(0.005 s as a float x rate) samples.
    struct Case { double rate; int delay; };
    for (const auto& c : { Case { 48000.0, 239 }, Case { 44100.0, 220 }, Case { 96000.0, 479 } })
    {
        OutRig rig (c.rate);
        rig.set_on ("limiter_on", true);
        rig.settle();
        EXPECT_EQ (rig.out.get_limiter_delay_samples(), c.delay);

        // A quiet carrier (no reduction at -40 dB) shows the gain; one
        // full-scale sample is the spike.
        const double quiet = 0.01;
        const int spike = 1000;
        std::vector<float> input (3000, (float) quiet);
        input[spike] = 1.0f;
        const auto output = rig.run (input);

        const double makeup = db_gain (-0.2);
        const double dip_db = limiter_reduction_db (0.0);   // -1.4985 dB
        const int arrival = spike + c.delay;
        EXPECT_NEAR (output[(size_t) arrival], db_gain (dip_db - 0.2), 1.0e-5);

        // The gain at output sample t, from the delayed input.
        auto gain_at = [&] (int t) { return output[(size_t) t] / input[(size_t) (t - c.delay)]; };
        for (int t = c.delay; t <= arrival - c.delay; ++t)
            ASSERT_NEAR (gain_at (t), makeup, 1.0e-6) << "before the dip, sample " << t;
        for (int k = c.delay - 1; k >= 1; --k)
        {
            const int t = arrival - k;
            const double ramp_db = dip_db * (1.0 - (double) k / c.delay);
            ASSERT_NEAR (gain_at (t), db_gain (ramp_db - 0.2), 2.0e-5) << k << " samples before the spike";
            ASSERT_LT (gain_at (t), gain_at (t - 1)) << "falling, " << k << " samples before";
        }
        // Released with the 10 ms time constant after the spike.
        const double release = std::exp (-1.0 / (c.rate * 0.01));
        for (int j = 1; j < 200; j += 17)
            EXPECT_NEAR (gain_at (arrival + j), db_gain (dip_db * std::pow (release, j) - 0.2), 2.0e-5) << j;
    }
}

TEST (OutputStage, TurningTheLimiterOnCrossfadesToTheDelayedSignal)
{
    OutRig rig;
    rig.settle();
    rig.set_on ("limiter_on", true);
    std::vector<float> input (3000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (float) (0.1 * std::sin (0.05 * (double) i));
    const auto output = rig.run (input);
    const double makeup = db_gain (-0.2);
    for (size_t i = 0; i < input.size(); ++i)
    {
        const double mix = std::min (1.0, (double) (i + 1) / 2400.0);
        const double delayed = i >= 239 ? input[i - 239] : 0.0;
        ASSERT_NEAR (output[i], (1.0 - mix) * input[i] + mix * makeup * delayed, 1.0e-5) << i;
    }
}

TEST (OutputStage, PrepareAgainKeepsTheOptionsWithoutFadingIn)
{
    // A host re-prepare (here to 96 kHz) settles the ramps on their targets:
    // no second fade of the gain or the stages, only the limiter's delay
    // lines start from silence at the new length.
    OutRig rig;
    rig.set_on ("limiter_on", true);
    rig.set_on ("minus_6db", true);
    rig.settle();
    rig.out.prepare (96000.0);
    EXPECT_EQ (rig.out.get_limiter_delay_samples(), 479);
    std::vector<float> input (1000, 0.25f);
    const auto output = rig.run (input);
    const double makeup = db_gain (-0.2);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (output[i], i < 479 ? 0.0 : 0.5 * 0.25 * makeup, 1.0e-6) << i;
}

TEST (OutputStage, IndicatorShowsClipAndLimiterForTenThousandSamples)
{
    // The limiter lights the indicator while its reduction (released with
    // 10 ms) is beyond 0.01 dB, and for 10000 samples after that.
    const double hot_reduction = -limiter_reduction_db (20.0 * std::log10 (0.9));
    const double release_samples = 480.0 * std::log (hot_reduction / 0.01);
    struct Case { const char* name; bool limiter; float level; int lit; double lit_samples; };
    const Case cases[] = {
        { "clipped sample", false, 1.5f, 2, 10000.0 },
        { "limiter reducing", true, 0.9f, 1, 10000.0 + release_samples },
        { "quiet", true, 0.3f, 0, 0.0 },
    };
    for (const auto& c : cases)
    {
        OutRig rig;
        rig.set_on ("limiter_on", c.limiter);
        rig.settle();
        EXPECT_EQ (rig.out.get_indicator_state(), 0) << c.name;
        rig.run (std::vector<float> (block, c.level));
        // The limiter's reduction is seen one sub-block later.
        rig.run (std::vector<float> (block, 0.0f));
        EXPECT_EQ (rig.out.get_indicator_state(), c.lit) << c.name;
        if (c.lit == 0)
            continue;

        int quiet_samples = block;
        while (rig.out.get_indicator_state() == c.lit && quiet_samples < 48000)
        {
            rig.run (std::vector<float> (block, 0.0f));
            quiet_samples += block;
        }
        EXPECT_EQ (rig.out.get_indicator_state(), 0) << c.name;
        // The counters move in whole sub-blocks, and the reduction is seen one later.
        EXPECT_NEAR (quiet_samples, c.lit_samples, 3 * block) << c.name;
    }
}

TEST (OutputStage, OutputIsAlwaysFiniteNormalAndBounded)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> input;
    for (int i = 0; i < 6000; ++i)
    {
        const float values[] = { nan, inf, -inf, 1.0e-40f, -1.0e30f, 0.7f, 2.5f, -1.0e-39f };
        input.push_back (values[i % 8] * (i % 3 == 0 ? 1.0f : 0.5f));
    }
    struct Case { bool limiter; bool minus; };
    for (const auto& c : { Case { false, false }, Case { true, false }, Case { false, true }, Case { true, true } })
    {
        OutRig rig;
        rig.set_on ("limiter_on", c.limiter);
        rig.set_on ("minus_6db", c.minus);
        rig.set ("master_gain", 48.0f);
        std::vector<float> right (input.size());
        const auto left = rig.run (input, &right);
        for (const std::vector<float>* channel : { &left, (const std::vector<float>*) &right })
            for (float y : *channel)
                ASSERT_TRUE (y == 0.0f || (std::isnormal (y) && std::abs (y) <= 1.6666666f)) << y;
        for (const auto* meter : { rig.out.get_left_meter().get(), rig.out.get_right_meter().get() })
        {
            EXPECT_TRUE (std::isfinite (meter->get_level()));
            EXPECT_LE (meter->get_level(), 1.6666666f);
        }
    }

    // A NaN sample becomes 0 and leaves the meter where the signal put it.
    OutRig rig;
    rig.settle();
    std::vector<float> signal (block, 0.5f);
    signal[10] = nan;
    EXPECT_EQ (rig.run (signal)[10], 0.0f);
    EXPECT_NEAR (rig.out.get_left_meter()->get_level(), 0.5f, 0.01f);
}

TEST (SimpleLimiter, RecoversFromNonFiniteInput)
{
    // On its own the limiter may see what the ceiling would have caught; a
    // NaN or infinite side chain must not stick its smoothed reduction.
    SimpleLimiter limiter;
    limiter.prepare ({ 48000.0, 32, 2 });
    std::vector<float> left (block), right (block);
    float* channels[] = { left.data(), right.data() };
    auto run = [&] (float value)
    {
        std::fill (left.begin(), left.end(), value);
        std::fill (right.begin(), right.end(), value);
        juce::dsp::AudioBlock<float> audio (channels, 2, (size_t) block);
        limiter.process (juce::dsp::ProcessContextReplacing<float> (audio));
    };
    run (std::numeric_limits<float>::quiet_NaN());
    run (std::numeric_limits<float>::infinity());
    for (int b = 0; b < 400; ++b)
        run (0.1f);
    EXPECT_TRUE (std::isfinite (limiter.get_gain_computer().get_state()));
    EXPECT_NEAR (left.back(), 0.1 * db_gain (-0.2), 1.0e-6);
}

TEST (PeakMeter, DecayAndClipHoldFollowTheResponse)
{
    struct Case { float response; double rate; float decay; int hold; };
    const Case cases[] = {
        { 0.03f, 48000.0, 0.99968243f, 23424 },
        { 0.03f, 44100.0, 0.99968243f, 21520 },
        { 2.0f, 48000.0, 0.9f, 4800 },
        { 0.0f, 48000.0, 0.99992f, 24000 },
    };
    for (const auto& c : cases)
    {
        PeakMeter meter (c.response);
        meter.set_sample_rate (c.rate);
        EXPECT_FLOAT_EQ (meter.get_decay(), c.decay) << c.response;
        EXPECT_EQ (meter.get_clip_hold(), c.hold) << c.response << " at " << c.rate;
    }
}

TEST (PeakMeter, FollowsPeaksAndDecaysPerSample)
{
    PeakMeter meter (0.03f);
    meter.set_sample_rate (48000.0);
    std::vector<float> samples (block, 0.0f);
    samples[0] = -0.5f;
    meter.process (samples.data(), block);
    // Held at 0.5 on its sample, then 31 decays.
    EXPECT_NEAR (meter.get_level(), 0.5 * std::pow ((double) meter.get_decay(), 31.0), 1.0e-6);
    EXPECT_FLOAT_EQ (meter.get_peak_max(), 0.5f);

    // Below 0.001 the follower drops to 0.
    std::vector<float> silence (block, 0.0f);
    for (int i = 0; i < 1000 && meter.get_level() > 0.0f; ++i)
        meter.process (silence.data(), block);
    EXPECT_EQ (meter.get_level(), 0.0f);

    struct Case { float level; float db; float display; };
    const Case cases[] = { { 1.0f, 3.0103f, 0.8751431f }, { 0.0f, -60.0f, 0.0f }, { 0.5f, -3.0103f, 0.7915236f } };
    for (const auto& c : cases)
    {
        PeakMeter m (0.03f);
        std::vector<float> one (1, c.level);
        m.process (one.data(), 1);
        EXPECT_NEAR (m.get_level_db(), c.db, 1.0e-4) << c.level;
        EXPECT_NEAR (m.get_display_level(), c.display, 1.0e-5) << c.level;
    }
    EXPECT_FLOAT_EQ (meter.get_zero_db_position(), 60.0f / 72.0f);
}

TEST (PeakMeter, BlocksGiveThePlainPerSampleFollower)
{
    // The follower stepped one sample at a time, as a reference.
    struct Plain
    {
        float decay, level = 0.0f, largest = 0.0f;
        void run (const float* s, int n)
        {
            for (int i = 0; i < n; ++i)
            {
                const float m = std::abs (s[i]);
                const float decayed = level > 0.001f ? level * decay : 0.0f;
                level = m > level ? m : decayed;
                largest = std::max (largest, m);
            }
        }
    };
    struct Case { const char* name; float response; int n; int spacing; };
    const Case cases[] = {
        { "slow, full blocks, sparse peaks", 0.03f, 32, 97 },
        { "slow, odd blocks, dense peaks", 0.03f, 7, 3 },
        { "fast, past the 0.001 floor", 2.0f, 32, 211 },
        { "fast, long blocks", 2.0f, 75, 41 },
        { "one sample at a time", 0.5f, 1, 13 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PeakMeter meter (c.response);
        meter.set_sample_rate (48000.0);
        Plain plain { meter.get_decay() };
        // Peaks every `spacing` samples under a swell that rises and falls
        // (to silence), signs alternating, a NaN among them.
        std::vector<float> signal (4000, 0.0f);
        for (size_t i = 0; i < signal.size(); i += (size_t) c.spacing)
            signal[i] = ((i / (size_t) c.spacing) % 2 == 0 ? 1.5f : -1.5f)
                        * (float) std::pow (std::sin (0.003 * (double) i), 2.0);
        signal[1000] = std::numeric_limits<float>::quiet_NaN();
        for (size_t done = 0; done + (size_t) c.n <= signal.size(); done += (size_t) c.n)
        {
            meter.process (signal.data() + done, c.n);
            plain.run (signal.data() + done, c.n);
            ASSERT_EQ (meter.get_level(), plain.level) << done;
        }
        EXPECT_EQ (meter.get_peak_max(), plain.largest);
    }
}

TEST (PeakMeter, ClipStaysSetForTheHoldTime)
{
    PeakMeter meter (0.03f);
    meter.set_sample_rate (48000.0);
    std::vector<float> loud (block, 0.0f);
    loud[block - 1] = 1.01f;
    std::vector<float> silence (block, 0.0f);
    meter.process (loud.data(), block);
    EXPECT_TRUE (meter.is_clipped());
    int samples_after = 0;
    while (meter.is_clipped() && samples_after < 48000)
    {
        meter.process (silence.data(), block);
        samples_after += block;
    }
    // 0.488 s, to within one block.
    EXPECT_NEAR (samples_after, 23424, block);
}

TEST (OutputStage, ProcessingAllocatesNothing)
{
    OutRig rig;
    std::vector<float> input (4800);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (float) (1.8 * std::sin (0.01 * (double) i));
    input[500] = std::numeric_limits<float>::quiet_NaN();

    // Each option switched in turn, so that every crossfade runs.
    struct Case { bool limiter; bool minus; };
    for (const auto& c : { Case { false, false }, Case { true, false }, Case { true, true }, Case { false, true } })
    {
        rig.set_on ("limiter_on", c.limiter);
        rig.set_on ("minus_6db", c.minus);
        test::AllocationGuard guard;
        for (size_t done = 0; done < input.size(); done += block)
        {
            for (int i = 0; i < block; ++i)
                rig.buffer.left[i] = rig.buffer.right[i] = input[done + (size_t) i];
            rig.out.process (rig.buffer, block);
            (void) rig.out.get_indicator_state();
            (void) rig.out.get_left_meter()->get_display_level();
        }
        guard.disarm();
        EXPECT_EQ (guard.allocations(), 0u) << c.limiter << c.minus;
        EXPECT_EQ (guard.frees(), 0u) << c.limiter << c.minus;
    }
}

} // namespace
} // namespace vlmk
