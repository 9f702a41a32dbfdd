/*
 * Checks how sources, scaled by their depths, add up to the per-voice, mono and display offsets of
 * a modulation. A test builds a computer from routes, publishes it with store, runs a refresh and
 * reads the offsets back; before that refresh a newly routed modulation reads 0. The fake sources
 * and fixed depths hold plain numbers, so expected sums can be worked out by hand. Other tests
 * cover the split between threads: audio-side refreshes must not allocate, must acknowledge a new
 * computer and must leave no sum of a route that went. The tests at the end share one store of
 * cells between modulations.
 */
#include "fixed_depth.h"
#include "params/param_modulation.h"

#include "allocation_guard.h"
#include "params/voice.h"
#include "modulation/mod_src.h"
#include "params/float_value.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace vlmk;

// Hands out whatever the test has written into its fields. The voice is dereferenced without a
// check, so it must not be null, and its index must lie within the 32 entries.
class FakeSource : public IModSrc
{
public:
    // 32 entries cover the 25 voices of the fixture, including index 24, which has no slot in the
    // modulation.
    std::array<float, 32> per_voice {};
    float mono = 0.0f;
    // Kept apart from mono so that a test can give the two different values and tell which one a
    // sum was taken from.
    float display = 0.0f;

    float get_value (Voice* voice) override { return per_voice[(size_t) voice->get_index()]; }
    float get_mono_value() override { return mono; }
    float get_display_value() override { return display; }
};

// One source with its depth. The route shares both objects with the computer built from it, so a
// test can change a value or a depth afterwards and see it at the next refresh.
struct Route
{
    std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
    std::shared_ptr<test::FixedDepth> depth;
    explicit Route (float d) : depth (std::make_shared<test::FixedDepth> (d)) {}
};

// The source and the depth of a route are added in the same pass, so they share an index in both
// lists. An empty list gives a computer without routes, and storing that one takes the routes away
// again.
ParamModulation::ComputerPtr make_computer (const std::vector<Route*>& routes)
{
    ModValueOffsetComputer::Sources sources;
    ModValueOffsetComputer::Depths depths;
    for (auto* r : routes)
    {
        sources.add (r->source);
        depths.add (r->depth);
    }
    return std::make_shared<const ModValueOffsetComputer> (sources, depths);
}

// Gives a test a modulation with 24 voice slots and 25 voices numbered 0 to 24, so that the last
// voice falls just outside the slots.
class ParamModulationTest : public ::testing::Test
{
protected:
    ParamModulationTest()
    {
        for (int i = 0; i < 25; ++i)
            voices[(size_t) i].set_index (i);
    }

    // Holding the pointer keeps the shared pool alive for the whole test. It is declared before
    // the modulation and is therefore destroyed after it.
    juce::SharedResourcePointer<ReleasePool> pool;
    std::array<Voice, 25> voices;   // 24 of the synth, one past the slots
    ParamModulation modulation { 24 };
};

TEST_F (ParamModulationTest, WithoutRoutesEveryOffsetIsZero)
{
    // No computer has been stored yet, so both kinds of refresh have to cope with having nothing
    // to sum.
    modulation.update_global_offsets();
    modulation.update_voice_offset (&voices[3]);
    EXPECT_FALSE (modulation.has_sources());
    EXPECT_EQ (modulation.get_mono_offset(), 0.0f);
    EXPECT_EQ (modulation.get_display_offset(), 0.0f);
    for (auto& v : voices)
        EXPECT_EQ (modulation.get_voice_offset (&v), 0.0f);
    EXPECT_EQ (modulation.get_voice_offset (nullptr), 0.0f);
}

TEST_F (ParamModulationTest, VoiceOffsetIsTheSumOfSourceTimesDepth)
{
    Route a (0.5f), b (-0.25f);
    // Index 24 gets values too: 1.0 * 0.5 + 2.4 * -0.25 = -0.1. The 0 expected for that voice at
    // the end therefore comes from its missing slot and not from a sum that happens to be 0.
    for (size_t i = 0; i < 25; ++i)
    {
        a.source->per_voice[i] = 1.0f;
        b.source->per_voice[i] = 0.1f * (float) i;
    }
    modulation.store (make_computer ({ &a, &b }));
    EXPECT_TRUE (modulation.has_sources());

    // Nothing changes before the voice's refresh.
    EXPECT_EQ (modulation.get_voice_offset (&voices[3]), 0.0f);
    for (int i = 0; i < 24; ++i)
        modulation.update_voice_offset (&voices[(size_t) i]);

    for (int i = 0; i < 24; ++i)
    {
        // For voice 10 this is 0.5 + 1.0 * -0.25 = 0.25. The comparison allows for rounding, since
        // most multiples of 0.1 are not exact in a float.
        const float expected = 1.0f * 0.5f + (0.1f * (float) i) * -0.25f;
        EXPECT_FLOAT_EQ (modulation.get_voice_offset (&voices[(size_t) i]), expected) << i;
    }
    // The voice whose index equals the slot count reads 0.
    modulation.update_voice_offset (&voices[24]);
    EXPECT_EQ (modulation.get_voice_offset (&voices[24]), 0.0f);
}

TEST_F (ParamModulationTest, OpposedDepthsCancel)
{
    // Multiplying by 1 and by -1 is exact, so 0.7 and -0.7 cancel to exactly 0 and the checks need
    // no tolerance.
    Route a (1.0f), b (-1.0f);
    a.source->per_voice[0] = b.source->per_voice[0] = 0.7f;
    a.source->mono = b.source->mono = 0.3f;
    modulation.store (make_computer ({ &a, &b }));
    modulation.update_voice_offset (&voices[0]);
    modulation.update_global_offsets();
    EXPECT_EQ (modulation.get_voice_offset (&voices[0]), 0.0f);
    EXPECT_EQ (modulation.get_mono_offset(), 0.0f);
}

TEST_F (ParamModulationTest, GlobalOffsetsUseMonoAndDisplayValues)
{
    // The mono sum is 0.4 * 0.5 + 0.1 * 1.0 = 0.3 and the display sum is -1.0 * 0.5 + 0.2 * 1.0 =
    // -0.3. The opposite signs would show a mix-up of the two.
    Route a (0.5f), b (1.0f);
    a.source->mono = 0.4f;
    a.source->display = -1.0f;
    b.source->mono = 0.1f;
    b.source->display = 0.2f;
    modulation.store (make_computer ({ &a, &b }));
    modulation.update_global_offsets();
    EXPECT_FLOAT_EQ (modulation.get_mono_offset(), 0.4f * 0.5f + 0.1f);
    EXPECT_FLOAT_EQ (modulation.get_display_offset(), -0.5f + 0.2f);

    // A depth change shows at the next refresh, without a new computer.
    a.depth->depth = -0.5f;
    modulation.update_global_offsets();
    EXPECT_FLOAT_EQ (modulation.get_mono_offset(), 0.4f * -0.5f + 0.1f);
}

TEST_F (ParamModulationTest, MessageThreadComputesFromTheLatestComputer)
{
    Route a (1.0f);
    a.source->per_voice[5] = 0.25f;
    // Mono and display differ on purpose: the mono offset expected below is 0.75, which can only
    // come from the display value.
    a.source->mono = 0.5f;
    a.source->display = 0.75f;
    modulation.store (make_computer ({ &a }));
    modulation.compute_voice_offset_now (&voices[5]);
    modulation.compute_global_offsets_now();
    EXPECT_EQ (modulation.get_voice_offset (&voices[5]), 0.25f);
    // Off the audio thread the sums come from the stored display values.
    EXPECT_EQ (modulation.get_mono_offset(), 0.75f);
    EXPECT_EQ (modulation.get_display_offset(), 0.75f);
    modulation.compute_voice_offset_now (nullptr);   // nothing happens
}

TEST_F (ParamModulationTest, ClearingSourcesZeroesReadsAndReleasesTheSources)
{
    Route a (1.0f);
    a.source->per_voice[2] = 0.5f;
    a.source->mono = 0.5f;
    // A weak pointer watches the source without keeping it alive.
    std::weak_ptr<FakeSource> watched = a.source;

    modulation.store (make_computer ({ &a }));
    modulation.update_voice_offset (&voices[2]);
    modulation.update_global_offsets();
    ASSERT_EQ (modulation.get_voice_offset (&voices[2]), 0.5f);

    modulation.clear_sources();
    EXPECT_FALSE (modulation.has_sources());
    // Reads are 0 at once, even before any recomputation.
    EXPECT_EQ (modulation.get_voice_offset (&voices[2]), 0.0f);
    EXPECT_EQ (modulation.get_mono_offset(), 0.0f);

    // Neither slot refers to the old routes: after a sweep the source is gone.
    a.source.reset();
    pool->sweep();
    EXPECT_TRUE (watched.expired());

    // A new first route starts from zero offsets.
    Route b (1.0f);
    modulation.store (make_computer ({ &b }));
    EXPECT_EQ (modulation.get_voice_offset (&voices[2]), 0.0f);
    EXPECT_EQ (modulation.get_mono_offset(), 0.0f);
}

TEST_F (ParamModulationTest, AudioThreadRefreshAllocatesAndFreesNothing)
{
    Route a (0.5f), b (0.5f);
    a.source->per_voice.fill (1.0f);
    modulation.store (make_computer ({ &a, &b }));
    // This refresh takes up the first computer. The store after it leaves the guarded loop to
    // change over to the second one, and giving up the first must not free memory there.
    modulation.update_voice_offset (&voices[0]);
    modulation.store (make_computer ({ &a }));   // a replaced computer is waiting

    test::AllocationGuard guard;
    float sum = 0.0f;
    for (int i = 0; i < 24; ++i)
    {
        modulation.update_voice_offset (&voices[(size_t) i]);
        sum += modulation.get_voice_offset (&voices[(size_t) i]);
    }
    modulation.update_global_offsets();
    sum += modulation.get_mono_offset() + modulation.get_display_offset();
    // Disarmed before the checks, so that memory the test macros may use is not counted.
    guard.disarm();

    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
    // With one route left, a voice reads 1.0 * 0.5 = 0.5, and 24 voices give 12; mono and display
    // add 0. Had the first computer stayed in use, its two routes would give 1.0 per voice and 24
    // in total.
    EXPECT_FLOAT_EQ (sum, 12.0f);
}

TEST_F (ParamModulationTest, AudioSideAcknowledgesTheLatestComputer)
{
    Route a (1.0f);
    a.source->per_voice.fill (0.5f);
    EXPECT_TRUE (modulation.audio_has_seen_latest());   // nothing published since construction

    modulation.store (make_computer ({ &a }));
    EXPECT_FALSE (modulation.audio_has_seen_latest());
    modulation.update_voice_offset (nullptr);            // no voice: no refresh
    EXPECT_FALSE (modulation.audio_has_seen_latest());
    modulation.update_voice_offset (&voices[0]);
    EXPECT_TRUE (modulation.audio_has_seen_latest());

    // A store after the refresh needs another one; either kind of refresh counts.
    modulation.store (make_computer ({}));
    EXPECT_FALSE (modulation.audio_has_seen_latest());
    EXPECT_EQ (modulation.get_voice_offset (&voices[0]), 0.0f);
    modulation.update_global_offsets();
    EXPECT_TRUE (modulation.audio_has_seen_latest());

    // The message thread's own computations do not count as the audio side.
    modulation.store (make_computer ({ &a }));
    modulation.compute_global_offsets_now();
    modulation.compute_voice_offset_now (&voices[0]);
    EXPECT_FALSE (modulation.audio_has_seen_latest());

    // Acknowledging settles it without the audio side, which may not run.
    modulation.acknowledge_latest();
    EXPECT_TRUE (modulation.audio_has_seen_latest());
    // A refresh after the acknowledgement still works as usual and gives 0.5 * 1.0.
    modulation.update_voice_offset (&voices[0]);
    EXPECT_EQ (modulation.get_voice_offset (&voices[0]), 0.5f);
}

// A source whose voice-less value waits until the test lets it go, to hold an
// audio-side refresh in the middle of its run.
class HeldSource : public FakeSource
{
public:
    float get_mono_value() override
    {
        // Set before the wait, so that the test knows the refresh is inside this call and has not
        // finished.
        entered = true;
        while (! released)
            std::this_thread::yield();
        return mono;
    }

    // Atomic because the audio thread and the test both use them. Until released is set, the
    // refresh cannot end, so the test has to set it before joining the audio thread.
    std::atomic<bool> entered { false }, released { false };
};

TEST_F (ParamModulationTest, ARefreshRunningWhileTheRouteGoesWritesNoStaleSum)
{
    auto held = std::make_shared<HeldSource>();
    held->mono = 1.0f;
    auto depth = std::make_shared<test::FixedDepth> (1.0f);
    modulation.store (std::make_shared<const ModValueOffsetComputer> (ModValueOffsetComputer::Sources { held },
                                                                      ModValueOffsetComputer::Depths { depth }));

    std::thread audio ([&] { modulation.update_global_offsets(); });
    while (! held->entered)
        std::this_thread::yield();

    // The route goes and a new one comes while the refresh of the old one runs.
    Route next (1.0f);
    next.source->mono = 0.25f;
    std::atomic<bool> replaced { false };
    // The stores run on a thread of their own, so the test can still release the source even if a
    // store waits for the running refresh.
    std::thread message ([&]
    {
        modulation.store (make_computer ({}));
        modulation.store (make_computer ({ &next }));
        replaced = true;
    });
    // Gives the stores time to run, or to start waiting, while the old refresh is still held. The
    // expected result is the same in both cases.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    held->released = true;
    audio.join();
    message.join();
    ASSERT_TRUE (replaced);

    // The new route starts from zero, not from the old route's sum.
    EXPECT_EQ (modulation.get_mono_offset(), 0.0f);
    modulation.update_global_offsets();
    EXPECT_EQ (modulation.get_mono_offset(), 0.25f);
}

TEST_F (ParamModulationTest, DepthsAreLimited)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float depth;
        float source_value;
        float expected;
    };
    // Finite depths are limited to -1..1: 3.0 counts as 1, giving 1 * 0.5 = 0.5, and -9.0 counts
    // as -1. A depth that is NaN or infinite counts as 0 and is not limited to 1, so its route
    // adds nothing.
    const Case cases[] = { { 0.5f, 0.8f, 0.4f }, { 3.0f, 0.5f, 0.5f }, { -9.0f, 0.5f, -0.5f },
                           { nan, 0.5f, 0.0f },  { inf, 0.5f, 0.0f },  { -inf, 0.5f, 0.0f } };
    for (const auto& c : cases)
    {
        // The second route adds 1.0 * 0.25 in each case. It shows that a bad depth leaves the rest
        // of the sum intact, whereas a NaN let through would turn the whole sum into NaN.
        Route bad (c.depth), good (0.25f);
        bad.source->per_voice[1] = c.source_value;
        bad.source->mono = c.source_value;
        bad.source->display = c.source_value;
        good.source->per_voice[1] = 1.0f;
        good.source->mono = 1.0f;
        good.source->display = 1.0f;
        modulation.store (make_computer ({ &bad, &good }));
        modulation.update_voice_offset (&voices[1]);
        modulation.update_global_offsets();
        EXPECT_FLOAT_EQ (modulation.get_voice_offset (&voices[1]), c.expected + 0.25f) << c.depth << " " << c.source_value;
        EXPECT_FLOAT_EQ (modulation.get_mono_offset(), c.expected + 0.25f);
        EXPECT_FLOAT_EQ (modulation.get_display_offset(), c.expected + 0.25f);
    }
}

} // namespace

// Modulations whose cells share a store keep to their own cells: each voice
// of each of them reads back what was set for it, across chunk boundaries;
// a column handed on by a modulation that went starts clear for the next.
TEST (ModulationCellStore, NeighboursKeepTheirOwnCellsAndReusedColumnsStartClear)
{
    juce::SharedResourcePointer<ReleasePool> pool;
    struct Case { int voices; int modulations; };
    // The second case goes one modulation past a chunk and so needs a second one; the third fills
    // two chunks and puts five modulations into another.
    const Case cases[] = { { 1, 3 }, { 4, ModulationCellStore::chunk_width + 1 }, { 24, 2 * ModulationCellStore::chunk_width + 5 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.voices);
        auto store = std::make_shared<ModulationCellStore> (c.voices);
        std::vector<Voice> voices ((size_t) c.voices);
        for (int v = 0; v < c.voices; ++v)
            voices[(size_t) v].set_index (v);
        Route route (1.0f);
        // The route is needed because a modulation without sources reads 0, whatever its cells
        // hold.
        auto routed_modulation = [&]
        {
            auto m = std::make_unique<ParamModulation> (c.voices, store);
            m->store (make_computer ({ &route }));
            return m;
        };
        // Distinct for each cell, as there are fewer than 1000 voices: modulation 2, voice 3 gives
        // 2003. Whole numbers up to 16777216 are exact in a float, so marks in that range can be
        // compared without tolerance.
        auto mark = [] (int m, int v) { return (float) (1000 * m + v); };

        std::vector<std::unique_ptr<ParamModulation>> modulations;
        for (int m = 0; m < c.modulations; ++m)
            modulations.push_back (routed_modulation());
        // The cells are all written before the first is read, so a write that landed in a
        // neighbour's cell is found. The value is the negated offset, which keeps the two apart.
        for (int m = 0; m < c.modulations; ++m)
            for (int v = 0; v < c.voices; ++v)
                modulations[(size_t) m]->set_voice_offset (v, mark (m, v), -mark (m, v), 0.5f);
        for (int m = 0; m < c.modulations; ++m)
            for (int v = 0; v < c.voices; ++v)
            {
                EXPECT_EQ (modulations[(size_t) m]->get_voice_offset (&voices[(size_t) v]), mark (m, v));
                EXPECT_EQ (modulations[(size_t) m]->get_voice_value (v), -mark (m, v));
                EXPECT_TRUE (modulations[(size_t) m]->holds_value_for (v, mark (m, v), 0.5f));
            }

        // The first modulation has to be gone before the next is made, so that its column can be
        // handed on.
        modulations.front().reset();
        const auto next = routed_modulation();
        for (int v = 0; v < c.voices; ++v)
        {
            EXPECT_EQ (next->get_voice_offset (&voices[(size_t) v]), 0.0f);
            // NaN equals no number, so a cleared cell matches no earlier value. For voice 0 the
            // old mark was 0 as well, so there it is this check that tells a cleared cell from a
            // used one.
            EXPECT_TRUE (std::isnan (next->get_voice_value (v)));
        }
    }
}

// A store for another number of voices is not used: the modulation keeps
// cells of its own, one per voice.
TEST (ModulationCellStore, AStoreForOtherVoicesIsNotUsed)
{
    juce::SharedResourcePointer<ReleasePool> pool;
    auto store = std::make_shared<ModulationCellStore> (4);
    ParamModulation modulation (8, store);
    Route route (1.0f);
    modulation.store (make_computer ({ &route }));
    // Voices 4 to 7 would have no place in the store made for 4, so reading back 0 to 7 shows that
    // the modulation has eight cells to itself.
    for (int v = 0; v < 8; ++v)
        modulation.set_voice_offset (v, (float) v, 0.0f);
    std::array<Voice, 8> voices;
    for (int v = 0; v < 8; ++v)
    {
        voices[(size_t) v].set_index (v);
        EXPECT_EQ (modulation.get_voice_offset (&voices[(size_t) v]), (float) v);
    }
}
