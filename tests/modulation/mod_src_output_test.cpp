/*
 * Drives a ModSrcOutput stage with a fake strip, a curve and a small synth of test voices, and
 * checks what its reads return. A raw value is written to a voice's slot or to the extra voiceless
 * slot; a live read passes it through the curve, then through the strip, and leaves a result that
 * stored reads return without running the strip again. Swapped strips and curves reach the audio
 * side at its next value read, and the pool lets go of the replaced ones in a later sweep. The
 * fixture gives each test its own synth, owner and output, so no state passes between tests.
 */
#include "modulation/mod_src_output.h"

#include "allocation_guard.h"
#include "mod_src_test_synth.h"
#include "modulation/linear_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using namespace vlmk;

// A strip that scales values and records what it is told.
class FakeStrip : public IModStrip
{
public:
    // Room for 256 records is taken here, so that push_back in record does not allocate while
    // AudioCallsAllocateNothing is counting.
    FakeStrip() { calls.reserve (256); }

    float process_mod_value (Voice* voice, float v) override
    {
        // The count tells a live read, which comes through here, from a stored read, which must
        // leave it unchanged.
        ++processed;
        last_voice = voice;
        return v * gain;
    }
    void mod_note_started (Voice* v) override { record ("started", v, 0); }
    void mod_note_stopped (Voice* v) override { record ("stopped", v, 0); }
    void before_block (Voice* v, int n) override { record ("before", v, n); }
    void after_block (Voice* v, int n) override { record ("after", v, n); }
    void call_block_hook() override { record ("hook", nullptr, 0); }
    void set_bipolar (bool b) override { bipolar = b; }
    void set_sample_rate (double r) override { rate = r; }
    void attach_mod_src (IModSrc* s) override { attached = s; }
    void remove_all_modules() override { ++cleared; }

    // The voice is null for the hook and for events sent without a voice.
    struct Call { const char* what; Voice* voice; int n; };

    float gain = 1.0f;
    int processed = 0;
    Voice* last_voice = nullptr;
    std::vector<Call> calls;
    bool bipolar = false;
    // Zero means that no rate has arrived. The stage's own unknown rate is -1, so forwarding it by
    // mistake would show up here.
    double rate = 0.0;
    IModSrc* attached = nullptr;
    int cleared = 0;

private:
    void record (const char* what, Voice* v, int n) { calls.push_back ({ what, v, n }); }
};

class Owner : public IModSrc
{
public:
    using IModSrc::IModSrc;
    juce::String get_type_name() const override { return "OWNER"; }
};

// The numbers are x and y pairs in a flat list: 0, 1, 1, 0 is a line from (0, 1) down to (1, 0).
// ValueTree is a shared handle, so a later setProperty on the returned tree also reaches a curve
// built from it.
juce::ValueTree curve_tree (std::initializer_list<float> points)
{
    juce::ValueTree tree ("KEYTRACK");
    tree.setProperty ("LINEAR_CURVE", test::curve_var (points), nullptr);
    return tree;
}

class ModSrcOutputTest : public ::testing::Test
{
protected:
    test::ModSrcTestSynth t;
    Owner owner { "owner", t.synth };
    // Built from the synth and the owner, so it must stay declared after them: members are
    // constructed in this order and destroyed in reverse.
    ModSrcOutput output { t.synth, owner };
    // Voice slots run from 0 to num_voices - 1, which puts the voiceless slot at index num_voices.
    int last = test::ModSrcTestSynth::num_voices;
};

TEST_F (ModSrcOutputTest, FreshStageReadsZeroEverywhere)
{
    EXPECT_EQ (output.get_num_slots(), test::ModSrcTestSynth::num_voices + 1);
    EXPECT_FALSE (output.is_bipolar());
    EXPECT_EQ (output.get_sample_rate(), -1.0);
    EXPECT_EQ (output.get_strip(), nullptr);
    for (int i = 0; i < test::ModSrcTestSynth::num_voices; ++i)
        EXPECT_EQ (output.value (&t.voice (i)), 0.0f);
    EXPECT_EQ (output.value (nullptr), 0.0f);
    // An active voice is needed here: with none, the maximum would be zero whatever the slots
    // held.
    t.play (0, 60);
    EXPECT_EQ (output.max_over_voices(), 0.0f);
    EXPECT_EQ (output.stored_max_over_voices(), 0.0f);

    // Without a strip the block events do nothing.
    output.note_started (&t.voice (0));
    output.before_block (32);
    output.clear_strip();
    output.attach_source (owner);
}

TEST_F (ModSrcOutputTest, VoicelessSlotIsTheLastOne)
{
    output.set_slot (nullptr, 0.7f);
    output.set_slot (&t.voice (2), 0.3f);
    EXPECT_EQ (output.get_slot (nullptr), 0.7f);
    EXPECT_EQ (output.value (nullptr), 0.7f);
    EXPECT_EQ (output.value_at (last), 0.7f);
    // Indexes past the end and below zero both fall back to the voiceless slot instead of reading
    // outside the slots.
    EXPECT_EQ (output.value_at (last + 5), 0.7f);
    EXPECT_EQ (output.value_at (-1), 0.7f);
    EXPECT_EQ (output.value_at (2), 0.3f);
    EXPECT_EQ (output.value (&t.voice (2)), 0.3f);
    EXPECT_EQ (output.slot_of (nullptr), last);

    // A voice whose index has no slot of its own is treated like no voice at all.
    Voice stranger;
    stranger.set_index (40);
    EXPECT_EQ (output.slot_of (&stranger), last);
    EXPECT_EQ (output.stored_value_at (last), 0.7f);
}

TEST_F (ModSrcOutputTest, CurveThenStrip)
{
    auto tree = curve_tree ({ 0.0f, 1.0f, 1.0f, 0.0f });   // falling line
    auto curve = std::make_shared<LinearCurve> (tree, juce::Identifier ("LINEAR_CURVE"));
    // Parsed separately from the same property, so the expected numbers come from the points and
    // not from the curve object under test.
    auto data = LinearCurveData::from_var (tree.getProperty ("LINEAR_CURVE"));
    output.set_curve (curve);

    Voice* v = &t.voice (1);
    output.set_slot (v, 0.25f);
    EXPECT_FLOAT_EQ (output.value (v), data.lookup (0.25f));
    // The lookup does not interpolate: 0.25 * 127 = 31.75 takes entry 31, and the falling line
    // gives 1 - 31/127, about 0.756.
    EXPECT_NEAR (output.value (v), 1.0f - 31.0f / 127.0f, 1e-6f);

    output.set_bipolar (true);
    output.set_slot (v, -0.5f);
    // In bipolar mode -0.5 is mapped to (-0.5 + 1) / 2 = 0.25 before the lookup, and the result is
    // mapped back: 2 * 0.756 - 1, about 0.512.
    EXPECT_FLOAT_EQ (output.value (v), 2.0f * data.lookup (0.25f) - 1.0f);

    auto strip = std::make_shared<FakeStrip>();
    strip->gain = 0.5f;
    output.set_strip (strip);
    EXPECT_FLOAT_EQ (output.value (v), 0.5f * (2.0f * data.lookup (0.25f) - 1.0f));
    EXPECT_EQ (strip->last_voice, v);
    EXPECT_FLOAT_EQ (output.stored_value (v), 0.5f * (2.0f * data.lookup (0.25f) - 1.0f));

    // A null curve takes the curve out, so the raw -0.5 goes straight to the strip, which halves
    // it.
    output.set_curve (nullptr);
    EXPECT_FLOAT_EQ (output.value (v), -0.25f);
}

TEST_F (ModSrcOutputTest, MaxOverVoices)
{
    struct Case { bool bipolar; std::vector<float> values; float expected; };
    const std::vector<Case> cases {
        { true, { -0.8f, 0.5f }, 0.5f },
        { true, { -0.8f }, -0.8f },
        { false, { -0.8f }, 0.0f },
        { false, { 0.2f, 0.9f, 0.4f }, 0.9f },
        { true, { 0.3f, -0.2f }, 0.3f },
    };
    // The best value starts at 0. In bipolar mode a value replaces it when it is greater or lies
    // further from zero: for -0.8 and 0.5 the best goes 0, -0.8, 0.5. In unipolar mode only a
    // greater value counts, so -0.8 alone leaves 0.
    for (const auto& c : cases)
    {
        // Nothing here clears the slots, so the voices must be ended first: voice 3 still has 0.5
        // from the first case and would turn the second result from -0.8 into 0.5.
        for (int i = 0; i < test::ModSrcTestSynth::num_voices; ++i)
            t.end (i);
        output.set_bipolar (c.bipolar);
        for (int i = 0; i < (int) c.values.size(); ++i)
        {
            const int voice = 2 * i + 1;   // active voices need not be adjacent
            t.play (voice, 60);
            output.set_slot (&t.voice (voice), c.values[(size_t) i]);
        }
        EXPECT_FLOAT_EQ (output.max_over_voices(), c.expected);
        EXPECT_FLOAT_EQ (output.stored_max_over_voices(), c.expected);
    }

    // Three active voices, two counted as playing: only the first two are seen.
    for (int i = 0; i < test::ModSrcTestSynth::num_voices; ++i)
        t.end (i);
    output.set_bipolar (false);
    for (int i : { 0, 2, 4 })
        t.play (i, 60);
    output.set_slot (&t.voice (0), 0.1f);
    output.set_slot (&t.voice (2), 0.2f);
    output.set_slot (&t.voice (4), 0.9f);
    // The count is lowered by hand after three play calls. The scan goes up by index and stops
    // once it has met two active voices, so the 0.9 of voice 4 does not count.
    t.synth.playing_voices = 2;
    EXPECT_FLOAT_EQ (output.max_over_voices(), 0.2f);
}

TEST_F (ModSrcOutputTest, MaxOverVoicesThroughACurveFollowsEachChange)
{
    // Without a strip a repeated read may reuse its last result: every
    // input it depends on moves here once, each read against the curve's data.
    auto tree = curve_tree ({ 0.0f, 0.0f, 1.0f, 1.0f });
    auto curve = std::make_shared<LinearCurve> (tree, juce::Identifier ("LINEAR_CURVE"));
    output.set_curve (curve);
    // Recomputes the maximum from the raw slots, the voices' state and the tree at the moment of
    // the call. The tree is parsed anew each time, so the step that changes its points changes the
    // expectation too.
    const auto expected = [&]
    {
        const auto data = LinearCurveData::from_var (tree.getProperty ("LINEAR_CURVE"));
        const bool bipolar = output.is_bipolar();
        float best = 0.0f;
        for (int i = 0; i < test::ModSrcTestSynth::num_voices; ++i)
        {
            if (t.voice (i).active.load() == Voice::free)
                continue;
            const float x = output.get_slot (&t.voice (i));
            const float v = bipolar ? 2.0f * data.lookup ((x + 1.0f) * 0.5f) - 1.0f : data.lookup (x);
            // The result depends on index order: in the last step voice 1 gives about -0.748 and
            // voice 3 about -0.386, which wins because it is greater, although it is nearer to
            // zero.
            if (v > best || (bipolar && std::abs (v) > std::abs (best)))
                best = v;
        }
        return best;
    };

    t.play (1, 60);
    t.play (3, 60);
    output.set_slot (&t.voice (1), 0.25f);
    output.set_slot (&t.voice (3), 0.5f);
    // The steps run in order and build on the state left by those before them, so moving or
    // dropping one changes what the later ones test.
    const std::vector<std::function<void()>> steps {
        [] {},                                                           // nothing moves
        [&] { output.set_slot (&t.voice (1), 0.75f); },                  // a raw value
        [&] { t.play (4, 60); output.set_slot (&t.voice (4), 0.9f); },   // a voice starts
        [&] { t.end (4); },                                              // and ends
        [&] { tree.setProperty ("LINEAR_CURVE", test::curve_var ({ 0.0f, 1.0f, 1.0f, 0.0f }), nullptr); },
        [&] { output.set_bipolar (true); output.set_slot (&t.voice (3), -0.9f); },
        [&] { output.set_slot (&t.voice (3), -0.9f); },                  // the same value again
        [&] { output.set_slot (&t.voice (3), 0.4f); },
    };
    for (size_t i = 0; i < steps.size(); ++i)
    {
        // Step 4 turns the line round, which also changes the winning voice: voice 3 with 0.5 now
        // gives 1 - 63/127, about 0.504, and beats voice 1 with 0.75, which gives 1 - 95/127,
        // about 0.252.
        steps[i]();
        EXPECT_FLOAT_EQ (output.max_over_voices(), expected()) << "step " << i;
        EXPECT_FLOAT_EQ (output.stored_max_over_voices(), expected()) << "step " << i;
    }
}

TEST_F (ModSrcOutputTest, StoredValuesDoNotRunTheStrip)
{
    auto strip = std::make_shared<FakeStrip>();
    strip->gain = 2.0f;
    output.set_strip (strip);
    t.play (0, 60);
    t.play (1, 60);
    output.set_slot (&t.voice (0), 0.1f);
    output.set_slot (&t.voice (1), 0.3f);
    EXPECT_FLOAT_EQ (output.max_over_voices(), 0.6f);
    // Taken after the live maximum has run the strip; from here on the count must stand still.
    const int runs = strip->processed;
    EXPECT_FLOAT_EQ (output.stored_max_over_voices(), 0.6f);
    EXPECT_FLOAT_EQ (output.stored_value (&t.voice (1)), 0.6f);
    EXPECT_EQ (strip->processed, runs);
}

TEST_F (ModSrcOutputTest, StripReceivesPolarityRateAndEvents)
{
    // Polarity is set before there is a strip, so the check below shows that set_strip passes on
    // the current state and not just later changes.
    output.set_bipolar (true);
    auto strip = std::make_shared<FakeStrip>();
    output.set_strip (strip);
    EXPECT_TRUE (strip->bipolar);
    EXPECT_EQ (strip->rate, 0.0);   // unknown rate is not passed

    output.set_sample_rate (44100.0);
    EXPECT_EQ (strip->rate, 44100.0);
    output.set_bipolar (false);
    EXPECT_FALSE (strip->bipolar);

    auto second = std::make_shared<FakeStrip>();
    output.set_strip (second);
    EXPECT_EQ (second->rate, 44100.0);
    // Unlike set_curve, where null removes the curve, a null strip leaves the current one in
    // place.
    output.set_strip (nullptr);   // ignored
    EXPECT_EQ (output.get_strip(), second);

    Voice* v = &t.voice (3);
    output.note_started (v);
    output.before_voice_block (v, 10);
    output.after_voice_block (v, 10);
    output.before_block (32);
    output.after_block (32);
    output.note_stopped (nullptr);
    output.call_block_hook();
    struct Expected { const char* what; Voice* voice; int n; };
    // Voice blocks and whole blocks arrive at the same two strip methods, and the voice tells them
    // apart: before_voice_block (v, 10) arrives as v and 10, before_block (32) as null and 32.
    const Expected expected[] = { { "started", v, 0 }, { "before", v, 10 }, { "after", v, 10 }, { "before", nullptr, 32 },
                                  { "after", nullptr, 32 }, { "stopped", nullptr, 0 }, { "hook", nullptr, 0 } };
    // A wrong size has to stop the test, since the loop below uses one index for both lists.
    ASSERT_EQ (second->calls.size(), std::size (expected));
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        EXPECT_STREQ (second->calls[i].what, expected[i].what);
        EXPECT_EQ (second->calls[i].voice, expected[i].voice);
        EXPECT_EQ (second->calls[i].n, expected[i].n);
    }
    // The replaced strip is still alive through this pointer, but events go only to the current
    // one.
    EXPECT_TRUE (strip->calls.empty());

    output.attach_source (owner);
    EXPECT_EQ (second->attached, &owner);
    output.clear_strip();
    EXPECT_EQ (second->cleared, 1);
}

TEST_F (ModSrcOutputTest, ReplacedStripAndCurveOutliveTheAudioSide)
{
    auto first = std::make_shared<FakeStrip>();
    std::weak_ptr<FakeStrip> first_alive = first;
    output.set_strip (first);
    output.value (nullptr);   // the audio side now uses it
    output.set_strip (std::make_shared<FakeStrip>());
    // The test's own reference must go first, or the strip could not expire; the weak pointer only
    // watches it.
    first.reset();
    t.pool->sweep();
    EXPECT_FALSE (first_alive.expired());   // still the audio side's snapshot
    output.value (nullptr);                 // the audio side moves on
    // The read and the sweep are both needed: the sweep above left the strip alive because the
    // snapshot still held it.
    t.pool->sweep();
    EXPECT_TRUE (first_alive.expired());

    auto tree = curve_tree ({ 0.0f, 0.0f, 1.0f, 1.0f });
    auto curve = std::make_shared<LinearCurve> (tree, juce::Identifier ("LINEAR_CURVE"));
    std::weak_ptr<LinearCurve> curve_alive = curve;
    output.set_curve (curve);
    output.value (nullptr);
    // Taking a curve out follows the same path as replacing a strip: until the next read the
    // snapshot still holds the old curve.
    output.set_curve (nullptr);
    curve.reset();
    t.pool->sweep();
    EXPECT_FALSE (curve_alive.expired());
    output.value (nullptr);
    t.pool->sweep();
    EXPECT_TRUE (curve_alive.expired());
}

TEST_F (ModSrcOutputTest, AudioCallsAllocateNothing)
{
    auto tree = curve_tree ({ 0.0f, 0.0f, 1.0f, 1.0f });
    output.set_curve (std::make_shared<LinearCurve> (tree, juce::Identifier ("LINEAR_CURVE")));
    output.set_strip (std::make_shared<FakeStrip>());
    t.play (0, 60);
    Voice* v = &t.voice (0);
    output.value (v);   // first refresh of both snapshots

    // Counting starts after the setup, because building the curve and the strip allocates.
    test::AllocationGuard guard;
    output.set_slot (v, 0.4f);
    float sum = output.value (v) + output.value_at (last) + output.max_over_voices() + output.stored_max_over_voices();
    output.before_voice_block (v, 32);
    output.after_voice_block (v, 32);
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
    EXPECT_TRUE (std::isfinite (sum));
}

} // namespace
