/*
 * Checks that BpmSync turns a note division and a tempo into a rate of division times tempo over
 * 240, in Hz, and into the period, text and per-sample increment that follow from it. The fixture
 * builds a BpmSync on three real parameters and a playhead, and the tests steer it by setting
 * those. With sync above 0.5 the tempo comes from the playhead, otherwise from the bpm parameter.
 * For modulation, a StepSource is stored on a parameter and its offsets are computed at once.
 * TearDown takes the modulation off again and empties the release pool.
 */
#include "dsp/bpm_sync.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "allocation_guard.h"
#include "core/release_pool.h"
#include "params/voice.h"
#include "modulation/mod_src.h"
#include "params/param_modulation.h"
#include "params/float_value.h"
#include "params/param_spec.h"
#include "params/playhead.h"
#include "params/plugin_param.h"

namespace vlmk {
namespace {

constexpr int voice_count = 4;

std::shared_ptr<PluginParam> make_param (const juce::String& id, float min, float max, float centre)
{
    // Enters the parameter into the process-wide table.
    const ParamSpec entry (id, id, id, true, min, max, 0.5f, centre, "", "test");
    juce::ignoreUnused (entry);
    // The node is made from the id alone, so the spec with the range has to be in the table by
    // now.
    return std::make_shared<PluginParam> (make_dyn_param_node (id), nullptr, voice_count);
}

// A source whose value for voice 1 is 0.25, for other voices 0, and 0.1
// without a voice.
struct StepSource : IModSrc
{
    // A null voice gives 0 here and 0.1 in get_mono_value, so an expected offset of 0.1 also shows
    // which of the two was asked.
    float get_value (Voice* voice) override { return voice != nullptr && voice->get_index() == 1 ? 0.25f : 0.0f; }
    float get_mono_value() override { return 0.1f; }
};

class BpmSyncTest : public ::testing::Test
{
protected:
    // Declared first so that it is destroyed last: members go in reverse order, so the parameters
    // are gone before this hold on the pool is.
    juce::SharedResourcePointer<ReleasePool> pool;
    std::shared_ptr<PluginParam> bpm = make_param ("bpmsync_test_bpm", 20.0f, 400.0f, 120.0f);
    std::shared_ptr<PluginParam> division = make_param ("bpmsync_test_rate", 0.0f, 48.0f, 4.0f);
    std::shared_ptr<PluginParam> sync = make_param ("bpmsync_test_sync", 0.0f, 1.0f, 0.5f);
    std::shared_ptr<Playhead> playhead = std::make_shared<Playhead> (nullptr);
    // Has to follow the four members above, since its initialiser reads them and members are
    // constructed in order of declaration.
    BpmSync bpm_sync { bpm, division, sync, playhead };

    void TearDown() override
    {
        // Modulation comes off before the sweep, so that the computers stored by a test are no
        // longer held by the parameters. One sweep may not be enough, hence the loop until nothing
        // is left to report.
        division->clear_modulation();
        bpm->clear_modulation();
        while (pool->sweep() > 0) {}
    }

    // Routes a StepSource with depth 1 to the parameter and computes its offsets.
    void modulate (PluginParam& param, Voice* voice)
    {
        // With a depth of 1 the offset equals the source's value: 0.25 for voice 1, 0.1 without a
        // voice.
        juce::ValueTree route { "MOD" };
        route.setProperty ("value", 1.0, nullptr);
        ModValueOffsetComputer::Sources sources;
        sources.add (std::make_shared<StepSource>());
        ModValueOffsetComputer::Depths depths;
        depths.add (std::make_shared<ModulationDepthParam> (route, nullptr, "test"));
        param.get_modulation().store (std::make_shared<const ModValueOffsetComputer> (sources, depths));
        // Both calls are needed, because the tests read the parameter with this voice and without
        // one.
        param.compute_voice_offset_now (voice);
        param.compute_global_offsets_now();
    }

    // The division's plain value for a normalised offset, through its own range.
    float division_with_offset (float offset) const
    {
        const auto& range = division->get_float_value().get_range();
        // The offset is added in normalised space and clamped before the range is applied: 0.9
        // plus 0.25 becomes 1, which is the top of the range.
        const float x = juce::jlimit (0.0f, 1.0f, division->get_value01() + offset);
        return range.snapToLegalValue (range.convertFrom0to1 (x));
    }
};

TEST_F (BpmSyncTest, RateIsDivisionTimesTempoOverFourBeats)
{
    struct Case
    {
        float bpm, division;
    };
    // The cases span 80 Hz (400 BPM, division 48) down to about 0.0013 Hz (20 BPM, division
    // 0.015625), whose period of 768000 ms is still below the hour that stands for no rate.
    const Case cases[] = { { 120, 4 }, { 120, 1 }, { 120, 6 }, { 90, 0.25f }, { 400, 48 }, { 20, 0.015625f }, { 133, 2.6666667f } };

    for (const auto& c : cases)
    {
        bpm->set_value (c.bpm);
        division->set_value (c.division);
        // Worked out from the values read back, which may differ slightly from those set. The next
        // check allows that difference 0.1 percent, so the later ones can be tight.
        const double expected = (double) division->get_value() * bpm->get_value() / 240.0;
        EXPECT_NEAR (expected, (double) c.division * c.bpm / 240.0, 1e-3 * c.division * c.bpm / 240.0);

        EXPECT_NEAR (bpm_sync.get_bpm(), bpm->get_value(), 1e-9);
        EXPECT_NEAR (bpm_sync.get_rate_hz (nullptr), expected, 1e-9);
        EXPECT_NEAR (bpm_sync.get_period_ms (nullptr), 1000.0 / expected, 1e-6);

        bpm_sync.set_sample_rate (48000.0);
        EXPECT_NEAR (bpm_sync.get_rate_per_sample (nullptr), expected / 48000.0, 1e-12);
    }

    bpm->set_value (120.0f);
    division->set_value (4.0f);
    EXPECT_NEAR (bpm_sync.get_rate_hz (nullptr), 2.0, 1e-4);
}

TEST_F (BpmSyncTest, SyncFollowsThePlayhead)
{
    // 300 is far from the 120 expected next, so that 120 cannot have come from the parameter.
    bpm->set_value (300.0f);
    division->set_value (4.0f);
    sync->set_value01 (1.0f);

    // A host that never reported a tempo.
    EXPECT_EQ (bpm_sync.get_bpm(), 120.0);

    playhead->bpm.store (90.0);
    EXPECT_EQ (bpm_sync.get_bpm(), 90.0);
    // While sync is on, a change of the parameter must not show.
    bpm->set_value (50.0f);
    EXPECT_EQ (bpm_sync.get_bpm(), 90.0);
    EXPECT_NEAR (bpm_sync.get_rate_hz (nullptr), division->get_value() * 90.0 / 240.0, 1e-9);

    sync->set_value01 (0.5f);   // not above 0.5: off
    EXPECT_NEAR (bpm_sync.get_bpm(), 50.0, 1e-3);
}

TEST_F (BpmSyncTest, DivisionIsModulatedPerVoiceTempoIsNot)
{
    bpm->set_value (120.0f);
    division->set_value (4.0f);
    Voice first, second;
    first.set_index (0);
    second.set_index (1);

    modulate (*division, &second);
    // The tempo is routed as well, so that the test proves its modulation is ignored rather than
    // merely absent.
    modulate (*bpm, &second);

    const double tempo = bpm->get_value();
    EXPECT_NEAR (bpm_sync.get_bpm(), tempo, 1e-9);
    EXPECT_NEAR (bpm_sync.get_rate_hz (&first), division->get_value() * tempo / 240.0, 1e-9);
    EXPECT_NEAR (bpm_sync.get_rate_hz (&second), division_with_offset (0.25f) * tempo / 240.0, 1e-9);
    EXPECT_GT (bpm_sync.get_rate_hz (&second), bpm_sync.get_rate_hz (&first));
    // Without a voice, the voice-less modulation.
    EXPECT_NEAR (bpm_sync.get_rate_hz (nullptr), division_with_offset (0.1f) * tempo / 240.0, 1e-9);
}

TEST_F (BpmSyncTest, RateText)
{
    struct Case
    {
        float division;   // at 120 BPM
        const char* text;
    };
    // Division 6 at 120 BPM gives 6 * 120 / 240 = 3 Hz, so 333.3 ms, shown without decimals.
    // Division 0 has no finite period and shows as one hour.
    const Case cases[] = {
        { 4.0f, "500 ms = 2.0 hz" },
        { 1.0f, "2000 ms = 0.5 hz" },
        { 6.0f, "333 ms = 3.0 hz" },
        { 0.0f, "3600000 ms = 0.0 hz" },
    };
    bpm->set_value (120.0f);
    for (const auto& c : cases)
    {
        division->set_value (c.division);
        EXPECT_EQ (bpm_sync.get_rate_text(), c.text);
    }
    // The division is still 0 from the last case.
    EXPECT_EQ (bpm_sync.get_period_ms (nullptr), 3600000.0);
}

TEST_F (BpmSyncTest, UnknownSampleRateGivesNoIncrement)
{
    division->set_value (4.0f);
    // NaN compares false with everything, so it is a case of its own beside zero and negative
    // rates.
    for (double rate : { -1.0, 0.0, std::nan ("") })
    {
        bpm_sync.set_sample_rate (rate);
        EXPECT_EQ (bpm_sync.get_rate_per_sample (nullptr), 0.0);
    }
    EXPECT_EQ (BpmSync (bpm, division, sync, playhead).sample_rate, -1.0);

    // Missing parameters fall back instead of failing.
    BpmSync bare { nullptr, nullptr, nullptr, nullptr };
    EXPECT_EQ (bare.get_bpm(), 120.0);
    EXPECT_EQ (bare.get_rate_hz (nullptr), 0.0);
    EXPECT_EQ (bare.get_period_ms (nullptr), 3600000.0);
}

// The block-rate query keeps its last result: every change of division,
// tempo or sample rate between calls must still show, to the same bits as
// the query that reads the tempo itself.
TEST_F (BpmSyncTest, RateAtAGivenTempoFollowsEveryChangeBitForBit)
{
    Voice voice;
    voice.set_index (1);
    struct Step
    {
        float division;
        float bpm;
        double rate;
        bool modulated;   // the division routed (the voice reads its offset)
    };
    // Most steps change one input, so a stale result can be traced to it. The sixth changes
    // nothing but the routing, and the seventh takes the route off again.
    const Step steps[] = {
        { 4.0f, 120.0f, 48000.0, false }, { 4.0f, 120.0f, 48000.0, false },   // a repeat
        { 6.0f, 120.0f, 48000.0, false }, { 6.0f, 133.0f, 48000.0, false },
        { 6.0f, 133.0f, 44100.0, false }, { 6.0f, 133.0f, 44100.0, true },
        { 6.0f, 133.0f, 44100.0, false }, { 0.0f, 133.0f, 44100.0, false },
        { 0.0f, 133.0f, -1.0, false },    { 0.25f, 90.0f, 96000.0, false },
    };
    for (const auto& step : steps)
    {
        division->set_value (step.division);
        bpm->set_value (step.bpm);
        bpm_sync.set_sample_rate (step.rate);
        if (step.modulated)
            modulate (*division, &voice);
        else
            division->clear_modulation();
        EXPECT_EQ (bpm_sync.is_division_routed(), step.modulated);
        // While routed, the voice reads an offset of 0.25 and the null reader 0.1, so a result
        // kept for one must not be handed to the other.
        for (const Voice* reader : { (const Voice*) &voice, (const Voice*) nullptr })
        {
            const double expected = bpm_sync.get_rate_per_sample (reader);
            const double given = bpm_sync.get_rate_per_sample_at (reader, bpm_sync.get_bpm());
            // Comparing bits is stricter than ==, which would take 0.0 and -0.0 as equal.
            EXPECT_EQ (std::bit_cast<std::uint64_t> (given), std::bit_cast<std::uint64_t> (expected))
                << step.division << " at " << step.bpm << " BPM, " << step.rate << " Hz";
            // Without routes, the division read once serves every voice.
            if (! step.modulated)
            {
                const double shared = bpm_sync.get_rate_per_sample_of (division->get_value(), bpm_sync.get_bpm());
                EXPECT_EQ (std::bit_cast<std::uint64_t> (shared), std::bit_cast<std::uint64_t> (expected));
            }
        }
    }
    // The tempo passed in is the one used, not the parameter.
    bpm->set_value (120.0f);
    division->set_value (4.0f);
    bpm_sync.set_sample_rate (48000.0);
    // 4 * 60 / 240 is 1 Hz, half of what the parameter's 120 BPM would give.
    EXPECT_DOUBLE_EQ (bpm_sync.get_rate_per_sample_at (nullptr, 60.0), division->get_value() * 60.0 / 240.0 / 48000.0);
}

TEST_F (BpmSyncTest, AudioThreadQueriesDoNotAllocate)
{
    bpm->set_value (120.0f);
    division->set_value (4.0f);
    bpm_sync.set_sample_rate (44100.0);
    Voice voice;
    voice.set_index (2);

    test::AllocationGuard guard;
    double sum = 0.0;
    // The tempo of 90 + i is new on each pass, so the path that recomputes the kept result is
    // exercised too, not just the repeat.
    for (int i = 0; i < 100; ++i)
        sum += bpm_sync.get_rate_per_sample (&voice) + bpm_sync.get_rate_per_sample (nullptr) + bpm_sync.get_bpm()
             + bpm_sync.get_period_ms (&voice) + bpm_sync.get_rate_per_sample_at (&voice, 90.0 + i);
    // Disarmed before the checks, so that allocations made by the test framework are not counted.
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
    EXPECT_GT (sum, 0.0);
}

} // namespace
} // namespace vlmk
