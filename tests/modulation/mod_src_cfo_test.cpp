/*
 * Drives ModSrcCFO through the calls a synthesiser would make and checks its phase, values, strip
 * calls and threading. Most tests build a source on the fixture's rig, set its cfo1_ parameters,
 * start voices, then step blocks and compare with a phase worked out in double precision. The
 * phase lives in slots: one per voice when POLY applies, or a shared one, read here as slot 24 or
 * with a null voice. Within a block the calls run from before_block through the voices to
 * after_block. The last tests change parameters or the sample rate from a second thread.
 */
#include "mod_src_test_rig.h"

#include "allocation_guard.h"

#include "core/release_pool.h"
#include "modulation/mod_src_cfo.h"
#include "modulation/mod_src_registry.h"
#include "params/param_spec.h"
#include "params/playhead.h"
#include "params/plugin_param.h"
#include "core/ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace vlmk {
namespace {

using test::SourceRig;

// Stand-ins for the offset block's parameters.
const ParamSpec offset_spec ("lfo_test_offset", "OFFSET", "Offset", true, -1.0f, 1.0f, 0.5f, 0.0f, {}, {});
// The ids of these specs are the strings passed to make_dyn_param_node below; the two have to stay
// in step.
const ParamSpec mode_spec ("lfo_test_mode", "MODE", "Mode", false, 0.0f, 1.0f, 0.0f, 0.5f, {}, {});
const ParamSpec on_spec ("lfo_test_on", "ON", "On", false, 0.0f, 1.0f, 1.0f, 0.5f, {}, {});

// An offset block whose conditions can be switched one by one. power is seen through
// is_switched_on, while handed_on goes to the source as a parameter of its own, so a test can turn
// off either without the other.
class FakeOffsetBlock : public ILfoOffsetBlock
{
public:
    explicit FakeOffsetBlock (juce::UndoManager* undo)
        : offset (std::make_shared<PluginParam> (make_dyn_param_node ("lfo_test_offset"), undo, 24)),
          mode (std::make_shared<PluginParam> (make_dyn_param_node ("lfo_test_mode"), undo, 24)),
          power (std::make_shared<PluginParam> (make_dyn_param_node ("lfo_test_on"), undo, 24)),
          handed_on (std::make_shared<PluginParam> (make_dyn_param_node ("lfo_test_on"), undo, 24))
    {
    }

    bool is_in_use() const noexcept override { return in_use; }
    bool is_switched_on() const noexcept override { return power->is_on(); }

    // What the block does when the source attaches itself.
    static void attach (const std::shared_ptr<FakeOffsetBlock>& block, IModSrc* source)
    {
        // The cast leaves sources of other types alone. The block is passed along with its
        // parameters because the source also asks it whether it is in use and switched on.
        if (auto* lfo = dynamic_cast<ModSrcCFO*> (source))
            lfo->set_offset_params (block, block->mode, block->offset, block->handed_on);
    }

    bool in_use = true;
    std::shared_ptr<PluginParam> offset, mode, power, handed_on;
};

// Every test gets a new rig, so the first source made in it without a stored index takes number 1.
// That is why the helpers address the cfo1_ parameters.
class ModSrcCFOTest : public ::testing::Test
{
protected:
    // A tree of a source just added (no MOD_SRC_INDEX), with a rising ramp
    // 0..1 as its shape unless told otherwise.
    static juce::ValueTree ramp_tree()
    {
        auto tree = ModSrcCFO::make_mseg_tree();
        // Replaces the sine of the default tree. On a ramp the value equals the phase, which lets
        // tests read one from the other.
        tree.setProperty (MSEG, mseg_to_var (mseg_default()), nullptr);
        return tree;
    }

    std::unique_ptr<ModSrcCFO> make (juce::ValueTree tree)
    {
        // The source works on the caller's tree, as a ValueTree copy refers to the same data.
        // Changes on either side are seen by the other.
        return std::make_unique<ModSrcCFO> (tree, get_object_id (tree), rig.synth);
    }

    std::shared_ptr<PluginParam> p (const char* key) { return rig.param ("cfo1_" + juce::String (key)); }
    void set_switch (const char* key, bool on) { p (key)->set_value01 (on ? 1.0f : 0.0f); }

    // Phase advance of one sample from the parameters, in double precision.
    double expected_increment (double bpm)
    {
        // RATE counts cycles per four beats, and bpm / 240 is the number of four-beat spans in a
        // second. RATE 1 at 120 bpm gives 0.5 Hz, about 0.0000104 of a cycle per sample at 48000.
        return (double) p ("RATE")->get_value() * bpm / 240.0 / rig.synth.sample_rate;
    }

    SourceRig rig;
};

TEST_F (ModSrcCFOTest, DefaultTreeAndNaming)
{
    auto tree = ModSrcCFO::make_mseg_tree();
    EXPECT_EQ (tree.getType().toString(), "CFO");
    EXPECT_EQ ((int) tree["SNAP"], 8);
    EXPECT_EQ (mseg_from_var (tree[MSEG]), mseg_preset_sine());
    // The random id has 32 characters. Its form tells the source below that it may be replaced by
    // a readable name.
    EXPECT_EQ (get_object_id (tree).length(), 32);
    EXPECT_FALSE (tree.hasProperty (MOD_SRC_INDEX));

    // A new source with a random id takes "CFO_" + its number and writes it back.
    auto lfo = make (tree);
    EXPECT_EQ (lfo->get_src_index(), 1);
    EXPECT_EQ (lfo->get_name(), "CFO_1");
    EXPECT_EQ (get_object_id (tree), "CFO_1");
    EXPECT_EQ (lfo->get_type_name(), "CFO");
    EXPECT_EQ (lfo->get_display_kind(), "LFO 1");
    // BIPOLAR is not among these ids, although the source reads cfo1_BIPOLAR and a new source
    // resets it.
    EXPECT_EQ (lfo->get_param_ids(),
               juce::StringArray ({ "cfo1_BPM", "cfo1_RATE", "cfo1_SYNC", "cfo1_POLY", "cfo1_RETRIG", "cfo1_LOOPS" }));

    // A readable id is kept.
    auto named = ModSrcCFO::make_mseg_tree();
    // Name and number are deliberately at odds, 3 against 2, to show that neither is derived from
    // the other when both are stored.
    named.setProperty (object_id, "CFO_3", nullptr);
    named.setProperty (MOD_SRC_INDEX, 2, nullptr);
    auto second = make (named);
    EXPECT_EQ (second->get_name(), "CFO_3");
    EXPECT_EQ (second->get_src_index(), 2);
}

TEST_F (ModSrcCFOTest, Registration)
{
    auto& registry = *rig.model->get_mod_src_registry();
    register_cfo_mod_src (registry);
    const auto entry = registry.get_entry ("CFO");
    EXPECT_EQ (entry.type_name, "CFO");
    EXPECT_TRUE (entry.listed_in_strip);
    EXPECT_EQ (entry.max_index, 3);
    EXPECT_EQ (entry.id_for_index (3), "CFO_3");
    EXPECT_EQ (mseg_from_var (entry.default_tree[MSEG]), mseg_preset_sine());

    // The registry's path has to end in the same state as direct construction: a ModSrcCFO that
    // takes number 1 and its name.
    auto tree = registry.create_default_tree ("CFO");
    auto source = registry.create_mod_src (tree, rig.synth);
    ASSERT_NE (dynamic_cast<ModSrcCFO*> (source.get()), nullptr);
    EXPECT_EQ (source->get_name(), "CFO_1");
}

TEST_F (ModSrcCFOTest, NewSourceResetsItsParametersLoadedSourceKeepsThem)
{
    // Values away from the defaults, so that a reset and a kept value can be told apart.
    p ("RATE")->set_value (4.0f);
    set_switch ("RETRIG", false);
    set_switch ("BIPOLAR", false);

    auto loaded = ModSrcCFO::make_mseg_tree();
    // The stored index is what marks the tree as loaded; without it the constructor resets the
    // parameters.
    loaded.setProperty (MOD_SRC_INDEX, 1, nullptr);
    // The source is a temporary that is gone after this statement. What the next lines read is the
    // effect of its constructor on the rig's parameters.
    make (loaded);
    EXPECT_NEAR (p ("RATE")->get_value(), 4.0f, 1e-4f);
    EXPECT_TRUE (p ("RETRIG")->is_off());

    make (ModSrcCFO::make_mseg_tree());
    EXPECT_NEAR (p ("RATE")->get_value(), 1.0f, 1e-4f);
    EXPECT_NEAR (p ("BPM")->get_value(), 120.0f, 1e-3f);
    EXPECT_TRUE (p ("RETRIG")->is_on());
    EXPECT_TRUE (p ("LOOPS")->is_on());
    EXPECT_TRUE (p ("BIPOLAR")->is_on());
    EXPECT_TRUE (p ("SYNC")->is_off());
    EXPECT_TRUE (p ("POLY")->is_off());
}

TEST_F (ModSrcCFOTest, RatesFollowRateTimesTempoOverFourBeats)
{
    struct Case { float rate; float bpm; bool sync; double host_bpm; double sample_rate; double expected_hz; };
    const Case cases[] = {
        { 1.0f, 120.0f, false, 120.0, 48000.0, 0.5 },    // the defaults
        { 4.0f, 200.0f, true, 90.0, 48000.0, 1.5 },      // host tempo wins while synced
        { 2.0f, 60.0f, false, 140.0, 44100.0, 0.5 },
        { 48.0f, 400.0f, false, 120.0, 96000.0, 80.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected_hz);
        // Set before the source is built, because the source takes its rate from the synth at
        // construction.
        rig.synth.sample_rate = c.sample_rate;
        auto lfo = make (ramp_tree());
        p ("RATE")->set_value (c.rate);
        p ("BPM")->set_value (c.bpm);
        set_switch ("SYNC", c.sync);
        rig.playhead->bpm = c.host_bpm;

        // The tempo is read back from the parameter, so any rounding there enters both sides and
        // cannot upset the tight phase tolerance below.
        const double bpm = c.sync ? c.host_bpm : (double) p ("BPM")->get_value();
        const double increment = expected_increment (bpm);
        EXPECT_NEAR (increment * c.sample_rate, c.expected_hz, c.expected_hz * 1e-4);

        // 50 blocks of 32 are 1600 samples. At 80 Hz and 96000 that makes 1.333 cycles, so the
        // last case also passes the wrap and ends near 0.333.
        double expected = 0.0;
        for (int block = 0; block < 50; ++block)
        {
            lfo->before_block (32);
            expected = std::fmod (expected + 32.0 * increment, 1.0);
        }
        EXPECT_NEAR (lfo->get_phasor().get_phase (nullptr), expected, 1e-9);
        // Slot 24 is the shared slot, the one that get_phase reads for a null voice.
        EXPECT_NEAR (lfo->get_phasor().get_slot (24).increment.load(), increment, 1e-12);
    }
}

TEST_F (ModSrcCFOTest, UnknownSampleRateNeverGivesNaN)
{
    // A negative, a zero and a NaN rate: dividing by them would give a backward, an infinite or a
    // NaN increment.
    for (double rate : { -1.0, 0.0, std::nan ("") })
    {
        rig.synth.sample_rate = rate;
        auto lfo = make (ramp_tree());
        // The same rate goes in a second way, so both the constructor and the setter have to cope
        // with it.
        lfo->set_sample_rate (rate);
        lfo->note_started (rig.play (0));
        for (int i = 0; i < 4; ++i)
        {
            lfo->before_block (32);
            lfo->before_voice_block (rig.voices[0].get(), 32);
        }
        const double phase = lfo->get_phasor().get_phase (nullptr);
        EXPECT_TRUE (std::isfinite (phase));
        // The phase must stay in the half-open range from 0 to 1 while looping, as it is used to
        // look up the shape.
        EXPECT_GE (phase, 0.0);
        EXPECT_LT (phase, 1.0);
        EXPECT_TRUE (std::isfinite (lfo->get_value (rig.voices[0].get())));
        EXPECT_TRUE (std::isfinite (lfo->get_mono_value()));
    }
}

TEST_F (ModSrcCFOTest, BipolarShiftsTheShapeWithoutRescaling)
{
    auto lfo = make (ModSrcCFO::make_mseg_tree());   // the sine
    // Built with the source's own table size, so both sides interpolate alike and the tolerance
    // can be tight.
    const ModSrcCFO::Shape sine (mseg_preset_sine(), ModSrcCFO::table_size);
    // The sine preset starts at 0.5, so the shift by -0.5 brings phase 0 to about zero.
    EXPECT_NEAR (lfo->get_value (nullptr), sine.get_value (0.0f) - 0.5f, 1e-6f);
    EXPECT_NEAR (lfo->get_value (nullptr), 0.0f, 1e-3f);
    EXPECT_TRUE (lfo->is_bipolar());

    float low = 1.0f, high = -1.0f;
    for (int i = 0; i < 1000; ++i)
    {
        // i / 999 covers both ends, 0 and 1. The extremes of -0.5 and 0.5 show a span of one,
        // where rescaling to -1..1 would give two.
        const float v = lfo->value_from_phase (nullptr, (float) i / 999.0f);
        low = juce::jmin (low, v);
        high = juce::jmax (high, v);
    }
    EXPECT_NEAR (low, -0.5f, 1e-3f);
    EXPECT_NEAR (high, 0.5f, 1e-3f);

    set_switch ("BIPOLAR", false);
    EXPECT_FALSE (lfo->is_bipolar());
    EXPECT_NEAR (lfo->value_from_phase (nullptr, 0.25f), sine.get_value (0.25f), 1e-6f);
}

TEST_F (ModSrcCFOTest, RetriggerResetsTheSharedPhaseOnlyWhenOn)
{
    auto lfo = make (ramp_tree());
    auto& phasor = lfo->get_phasor();
    const double increment = expected_increment (p ("BPM")->get_value());

    for (int i = 0; i < 10; ++i)
        lfo->before_block (32);
    // Ten blocks of 32 samples make 320, far from a full cycle of 96000 at the default rate, so no
    // wrap enters the expectation.
    EXPECT_NEAR (phasor.get_phase (nullptr), 320.0 * increment, 1e-12);

    lfo->note_started (rig.play (0));   // RETRIG on (default)
    // Compared exactly: a retrigger sets the phase to zero rather than near it.
    EXPECT_EQ (phasor.get_phase (nullptr), 0.0);
    EXPECT_TRUE (phasor.is_slot_running (24));

    for (int i = 0; i < 10; ++i)
        lfo->before_block (32);
    // Changed after the phase has moved away from zero, since a wrong reset could not be seen at
    // zero.
    set_switch ("RETRIG", false);
    lfo->note_started (rig.play (1));   // loops on: no reset
    EXPECT_NEAR (phasor.get_phase (nullptr), 320.0 * increment, 1e-12);
}

TEST_F (ModSrcCFOTest, OneShotStopsAtTheEndAndRestarts)
{
    auto lfo = make (ramp_tree());
    set_switch ("BIPOLAR", false);
    set_switch ("LOOPS", false);
    p ("RATE")->set_value (48.0f);   // 24 Hz: one cycle in 2000 samples
    auto& phasor = lfo->get_phasor();

    lfo->note_started (rig.play (0));
    // 3200 samples against a cycle of 2000, so the end is passed well before the loop finishes.
    for (int i = 0; i < 100; ++i)
        lfo->before_block (32);
    // A finished one-shot rests at exactly 1.0 instead of wrapping to 0, so the value stays at the
    // end of the shape and not at its start.
    EXPECT_EQ (phasor.get_phase (nullptr), 1.0);
    EXPECT_FALSE (phasor.get_slot (24).running.load());
    EXPECT_NEAR (lfo->get_value (nullptr), 1.0f, 1e-6f);   // holds the shape's end value

    // RETRIG on: a note start restarts it.
    lfo->note_started (rig.play (1));
    EXPECT_EQ (phasor.get_phase (nullptr), 0.0);

    // RETRIG off: a note start during the cycle changes nothing...
    set_switch ("RETRIG", false);
    // One block is 32 / 2000 = 0.016 of the cycle, so the note below arrives with the one-shot
    // still running.
    lfo->before_block (32);
    const double mid = phasor.get_phase (nullptr);
    ASSERT_GT (mid, 0.0);
    ASSERT_LT (mid, 1.0);
    lfo->note_started (rig.play (2));
    EXPECT_EQ (phasor.get_phase (nullptr), mid);

    // ...and restarts it once it has finished.
    for (int i = 0; i < 100; ++i)
        lfo->before_block (32);
    ASSERT_EQ (phasor.get_phase (nullptr), 1.0);
    // RETRIG is still off here. The restart comes from the one-shot having finished, not from the
    // retrigger switch.
    lfo->note_started (rig.play (3));
    EXPECT_EQ (phasor.get_phase (nullptr), 0.0);
}

TEST_F (ModSrcCFOTest, PerVoiceSlotsRunWithTheirVoices)
{
    auto lfo = make (ramp_tree());
    set_switch ("POLY", true);
    auto& phasor = lfo->get_phasor();
    const double increment = expected_increment (p ("BPM")->get_value());
    auto* v0 = rig.play (0);
    auto* v5 = rig.play (5);

    lfo->note_started (v0);
    lfo->before_voice_block (v0, 10);   // the synth's pass right after a note start
    // A voice's slot moves by the samples passed to its own before_voice_block; before_block has
    // not been called yet in this test.
    EXPECT_NEAR (phasor.get_phase (v0), 10.0 * increment, 1e-12);
    EXPECT_TRUE (phasor.is_slot_running (0));
    // Voice 5 is already playing in the rig, but its slot starts with note_started and not before.
    EXPECT_FALSE (phasor.is_slot_running (5));

    lfo->note_started (v5);
    lfo->before_voice_block (v0, 32);
    lfo->before_voice_block (v5, 32);
    // 10 samples from the first call and 32 from this one make 42, while voice 5 has its own 32.
    // One voice's block must not move the other's phase.
    EXPECT_NEAR (phasor.get_phase (v0), 42.0 * increment, 1e-12);
    EXPECT_NEAR (phasor.get_phase (v5), 32.0 * increment, 1e-12);

    // The shared slot does not run in per-voice mode.
    lfo->before_block (32);
    EXPECT_FALSE (phasor.is_slot_running (24));
    EXPECT_FALSE (lfo->is_slot_running (24));
    EXPECT_EQ (phasor.get_phase (nullptr), 0.0);

    lfo->voice_ended (v0);
    EXPECT_FALSE (phasor.is_slot_running (0));
    // A block for an ended voice leaves its phase where it was, at 42 samples, rather than moving
    // or clearing it.
    lfo->before_voice_block (v0, 32);
    EXPECT_NEAR (phasor.get_phase (v0), 42.0 * increment, 1e-12);

    // The value a voice gets is the shape at its own phase.
    EXPECT_NEAR (lfo->get_value (v5), (float) (32.0 * increment) - 0.5f, 1e-4f);
}

TEST_F (ModSrcCFOTest, PolyInMonoModeSharesOnePhaseResetByThePhraseVoice)
{
    auto lfo = make (ramp_tree());
    set_switch ("POLY", true);
    // Mono mode overrides POLY, so is_per_voice is false although the switch is on.
    rig.synth.mono = true;
    rig.synth.phrase_voice = 2;
    auto& phasor = lfo->get_phasor();
    EXPECT_FALSE (phasor.is_per_voice());

    for (int i = 0; i < 10; ++i)
        lfo->before_block (32);
    const double phase = phasor.get_phase (nullptr);
    ASSERT_GT (phase, 0.0);

    lfo->note_started (rig.play (4));   // not the phrase voice
    // Voice 4 reads the shared phase. Its own note start leaves that phase alone because it is not
    // the phrase voice.
    EXPECT_EQ (phasor.get_phase (rig.voices[4].get()), phase);
    lfo->note_started (rig.play (2));
    // The phrase voice's start resets the phase for all, which shows when it is read through voice
    // 4.
    EXPECT_EQ (phasor.get_phase (rig.voices[4].get()), 0.0);
    EXPECT_EQ (phasor.get_mono_voice(), rig.voices[2].get());

    // The mono value is the phrase voice's.
    lfo->before_block (320);
    EXPECT_NEAR (lfo->get_mono_value(), lfo->get_value (rig.voices[2].get()), 1e-7f);
}

TEST_F (ModSrcCFOTest, MonoValueOverVoicesInPerVoiceMode)
{
    auto lfo = make (ramp_tree());
    set_switch ("POLY", true);
    // With no active voice the result is exactly 0, not the shape's start value, which would be
    // -0.5 for this bipolar ramp.
    EXPECT_EQ (lfo->get_mono_value(), 0.0f);   // no active voice

    // Ramp shape, bipolar: the value is phase - 0.5.
    const double increment = expected_increment (p ("BPM")->get_value());
    // Turns a wanted phase into a block length: 0.1 at the default rate is 9600 samples and 0.7 is
    // 67200.
    const auto samples_for = [&] (double phase) { return (int) std::lround (phase / increment); };

    struct Case { double first; double second; float expected; };
    // A later voice takes over when its value is greater or larger in magnitude. In the first case
    // 0.2 follows -0.4 and wins as the greater; in the second -0.4 follows 0.2 and wins by
    // magnitude. The order of the voices thus decides the result.
    const Case cases[] = { { 0.1, 0.7, 0.2f }, { 0.7, 0.1, -0.4f } };
    for (const auto& c : cases)
    {
        // Each case has its own rig, so the voices of one case do not count as active in the
        // other. The increment from the fixture still holds, as both rigs use the same defaults.
        SourceRig local;
        ModSrcCFO source (ramp_tree(), "x", local.synth);
        local.param ("cfo1_POLY")->set_value01 (1.0f);
        auto* a = local.play (0);
        auto* b = local.play (1);
        source.note_started (a);
        source.note_started (b);
        source.before_voice_block (a, samples_for (c.first));
        source.before_voice_block (b, samples_for (c.second));
        EXPECT_NEAR (source.get_value (a), (float) c.first - 0.5f, 1e-3f);
        EXPECT_NEAR (source.get_mono_value(), c.expected, 1e-3f);
    }
}

// One sub-block as the synthesiser runs it with three voices in per-voice
// mode: the mono value before the voices, each voice's block start and read,
// and the display value at the end share their computations (each value goes
// through the strip once), and a switch changed within the block shows from
// the next block on.
TEST_F (ModSrcCFOTest, ABlockComputesEachValueOnceWithTheSwitchesItStartedWith)
{
    auto strip = rig.add_strip ("cfo1");
    auto lfo = make (ramp_tree());
    set_switch ("POLY", true);
    set_switch ("BIPOLAR", true);
    std::vector<Voice*> playing;
    for (int i : { 0, 3, 7 })
    {
        playing.push_back (rig.play (i));
        lfo->note_started (playing.back());
        // Blocks of 100, 400 and 800 samples put the voices at different phases, so a value taken
        // from the wrong voice is noticed.
        lfo->before_voice_block (playing.back(), 100 * (i + 1));   // three different phases
    }

    auto run_block = [&] (std::vector<float>& values)
    {
        values.clear();
        lfo->before_block (32);
        // The result is dropped; the call is made because it computes all three voices' values
        // before they move.
        lfo->get_mono_value();
        for (auto* v : playing)
        {
            lfo->before_voice_block (v, 32);
            values.push_back (lfo->get_value (v));
            if (v == playing.front())
                set_switch ("BIPOLAR", ! lfo->bipolar_on());   // the editor, in mid-block
            lfo->after_voice_block (v, 32);
        }
        lfo->after_block (32);
    };

    std::vector<float> values;
    // Cleared after the setup, so the count below covers one block.
    strip->processed = 0;
    run_block (values);
    EXPECT_EQ (strip->processed, 6);   // three voices before they move, three after
    // The switch went off after the first voice: the block kept the shift.
    float largest = 0.0f;
    for (auto* v : playing)
    {
        const float phase = (float) lfo->get_phasor().get_phase (v);
        // Finds the voice's entry by its place in the playing list, since voice indices 0, 3 and 7
        // are not positions in the vector.
        const float value = values[(size_t) (std::find (playing.begin(), playing.end(), v) - playing.begin())];
        EXPECT_NEAR (value, phase - 0.5f, 1e-3f);
        if (value > largest || std::abs (value) > std::abs (largest))   // bipolar: greater or larger magnitude
            largest = value;
    }
    EXPECT_EQ (lfo->get_display_value(), largest);

    // The next block reads the switch as the editor left it.
    run_block (values);
    for (size_t i = 0; i < playing.size(); ++i)
        EXPECT_NEAR (values[i], (float) lfo->get_phasor().get_phase (playing[i]), 1e-3f);
}

TEST_F (ModSrcCFOTest, AVoiceEndingInABlockLeavesTheOtherVoicesValues)
{
    // A voice ends while the voices render; the block end then reads the
    // display value. The other voices' values of the block must not run the
    // strip again (a stateful block such as a slew would step twice).
    auto strip = rig.add_strip ("cfo1");
    auto lfo = make (ramp_tree());
    set_switch ("POLY", true);
    std::vector<Voice*> playing;
    for (int i : { 0, 3, 7 })
    {
        playing.push_back (rig.play (i));
        lfo->note_started (playing.back());
        lfo->before_voice_block (playing.back(), 100 * (i + 1));
    }

    lfo->before_block (32);
    lfo->get_mono_value();
    // The batch calls fill the block's values for all three voices, which the later single reads
    // are expected to reuse.
    lfo->before_voices_block (playing.data(), (int) playing.size(), 32);
    std::vector<float> values (playing.size());
    lfo->get_values (playing.data(), (int) playing.size(), values.data());
    const int processed = strip->processed;

    // The middle voice ends, so there are neighbours on both sides whose stored values could be
    // disturbed.
    auto* ended = playing[1];
    lfo->voice_ended (ended);
    ended->active = Voice::free;
    --rig.synth.playing_voices;
    for (size_t i : { (size_t) 0, (size_t) 2 })
        EXPECT_EQ (lfo->get_value (playing[i]), values[i]);
    EXPECT_EQ (strip->processed, processed);
    // The two remaining voices close their block; the ended one gets no further call.
    for (size_t i : { (size_t) 0, (size_t) 2 })
        lfo->after_voice_block (playing[i], 32);
    lfo->after_block (32);
    EXPECT_EQ (strip->processed, processed);
}

TEST_F (ModSrcCFOTest, OffsetBlockShiftsThePhase)
{
    auto strip = rig.add_strip ("cfo1");
    auto block = std::make_shared<FakeOffsetBlock> (&rig.undo);
    // Must be set before the source is made, because the strip attaches its blocks during the
    // source's construction.
    strip->on_attach = [block] (IModSrc* source) { FakeOffsetBlock::attach (block, source); };

    auto lfo = make (ramp_tree());
    ASSERT_EQ (strip->attached.size(), 1u);
    EXPECT_EQ (strip->attached[0], lfo.get());
    set_switch ("BIPOLAR", false);

    // Phase 0.75 of the shared slot.
    p ("RATE")->set_value (48.0f);
    const double increment = expected_increment (p ("BPM")->get_value());
    // At RATE 48 a cycle is 2000 samples, so 0.75 of it is one block of 1500.
    lfo->before_block ((int) std::lround (0.75 / increment));
    ASSERT_NEAR (lfo->get_phasor().get_phase (nullptr), 0.75, 1e-3);
    const float p0 = (float) lfo->get_phasor().get_phase (nullptr);

    struct Case { float offset; bool clamp; float expected; };
    // From phase 0.75, an offset of 0.5 gives 1.25, which rotates to 0.25 or clamps to 1. An
    // offset of -1 gives -0.25, which rotates back to 0.75 or clamps to 0.
    const Case cases[] = {
        { 0.5f, false, p0 + 0.5f - 1.0f },   // ROTATE
        { 0.5f, true, 1.0f },                // CLAMP
        { -1.0f, true, 0.0f },
        { -1.0f, false, p0 },                // -1 rotates once round
        { 0.0f, false, p0 },
    };
    for (const auto& c : cases)
    {
        block->offset->set_value (c.offset);
        block->mode->set_value01 (c.clamp ? 1.0f : 0.0f);
        EXPECT_NEAR (lfo->get_phase_value (nullptr), c.expected, 1e-5f) << c.offset << " " << c.clamp;
    }

    block->offset->set_value (0.5f);
    block->mode->set_value01 (0.0f);
    // The offset reaches the value as well: the ramp at the rotated phase of 0.25 gives about
    // 0.25.
    EXPECT_NEAR (lfo->get_value (nullptr), p0 - 0.5f, 1e-3f);

    // Block off, not in use, or its handed-over switch off: no offset.
    block->power->set_value01 (0.0f);
    // Exact equality, since a block that is off must leave the phase untouched and not add an
    // offset of zero through the wrap.
    EXPECT_EQ (lfo->get_phase_value (nullptr), p0);
    block->power->set_value01 (1.0f);
    block->in_use = false;
    EXPECT_EQ (lfo->get_phase_value (nullptr), p0);
    block->in_use = true;
    block->handed_on->set_value01 (0.0f);
    EXPECT_EQ (lfo->get_phase_value (nullptr), p0);
    block->handed_on->set_value01 (1.0f);
    // With all three conditions back on, the offset returns. So each of the checks above failed
    // the offset through its own switch and not through lasting damage.
    EXPECT_NE (lfo->get_phase_value (nullptr), p0);
}

TEST_F (ModSrcCFOTest, OffsetNeedsExactlyOneBlockAndAllThreeParameters)
{
    auto strip = rig.add_strip ("cfo1");
    auto first = std::make_shared<FakeOffsetBlock> (&rig.undo);
    auto second = std::make_shared<FakeOffsetBlock> (&rig.undo);
    first->offset->set_value (0.5f);
    second->offset->set_value (0.5f);

    strip->on_attach = [&] (IModSrc* source)
    {
        FakeOffsetBlock::attach (first, source);
        FakeOffsetBlock::attach (second, source);
    };
    auto two = make (ramp_tree());
    // Two blocks attach to one source, and their offsets neither add up nor does one win: the
    // phase stays at 0 and not at 0.5.
    EXPECT_EQ (two->get_phase_value (nullptr), 0.0f);

    strip->on_attach = [&] (IModSrc* source)
    {
        // A null Mode with the other parameters present must turn the offset off as a whole,
        // rather than fall back to one of the two modes.
        if (auto* lfo = dynamic_cast<ModSrcCFO*> (source))
            lfo->set_offset_params (first, nullptr, first->offset, first->handed_on);   // no Mode
    };
    auto no_mode = make (ramp_tree());
    EXPECT_EQ (no_mode->get_phase_value (nullptr), 0.0f);
}

TEST_F (ModSrcCFOTest, StripGetsEventsBipolarAndRate)
{
    auto strip = rig.add_strip ("cfo1");
    auto lfo = make (ramp_tree());
    // BIPOLAR is on by default, yet the strip starts unipolar and takes up the switch with the
    // first voice block.
    EXPECT_FALSE (strip->bipolar);   // set unipolar at construction
    EXPECT_EQ (strip->sample_rate, 48000.0);

    auto* v = rig.play (0);
    lfo->note_started (v);
    lfo->before_voice_block (v, 32);
    EXPECT_TRUE (strip->bipolar);    // follows BIPOLAR at every voice block
    lfo->after_voice_block (v, 32);
    lfo->before_block (32);
    lfo->after_block (32);
    lfo->note_stopped (v);
    EXPECT_EQ (strip->notes_started, 1);
    EXPECT_EQ (strip->notes_stopped, 1);
    // before_block and before_voice_block each reach the strip, so one call of either makes two.
    // The same holds for the two calls that end a block.
    EXPECT_EQ (strip->blocks_before, 2);
    EXPECT_EQ (strip->blocks_after, 2);

    strip->doubling = true;
    set_switch ("BIPOLAR", false);
    // The ramp at 0.25 gives 0.25 and the doubling strip makes it 0.5, which shows that
    // value_from_phase includes the strip.
    EXPECT_NEAR (lfo->value_from_phase (nullptr, 0.25f), 0.5f, 1e-6f);

    lfo->update_mod_strip();
    EXPECT_EQ (strip->removed, 1);

    // A stored number outside 1..3 gets no strip and no parameters, and still runs.
    for (int index : { 4, -3, 1000 })
    {
        auto stray_tree = ramp_tree();
        stray_tree.setProperty (MOD_SRC_INDEX, index, nullptr);
        auto stray = make (stray_tree);
        stray->note_started (v);
        stray->before_block (32);
        stray->before_voice_block (v, 32);
        EXPECT_TRUE (std::isfinite (stray->get_value (v)));
        EXPECT_TRUE (std::isfinite (stray->get_mono_value()));
        if (stray->get_src_index() > 3)   // numbers below 1 are renumbered
        {
            EXPECT_EQ (stray->get_output().get_strip(), nullptr);
            // With no RATE to read, the increment is zero, so the 32 samples above leave the phase
            // at its start.
            EXPECT_EQ (stray->get_phasor().get_phase (nullptr), 0.0);   // no RATE parameter: no motion
        }
    }
}

TEST_F (ModSrcCFOTest, ShapeFollowsTheTreeAndTheEditorReadsStoredValues)
{
    auto tree = ramp_tree();
    auto lfo = make (tree);
    set_switch ("BIPOLAR", false);
    EXPECT_NEAR (lfo->value_from_phase (nullptr, 0.25f), 0.25f, 1e-3f);

    // Setting the property is enough: the source follows its tree, and the next read already shows
    // the new shape.
    tree.setProperty (MSEG, mseg_to_var (mseg_preset_flat()), nullptr);
    const ModSrcCFO::Shape flat (mseg_preset_flat(), ModSrcCFO::table_size);
    EXPECT_NEAR (lfo->value_from_phase (nullptr, 0.25f), flat.get_value (0.25f), 1e-6f);

    // A malformed shape reads as the default ramp.
    tree.setProperty (MSEG, "garbage", nullptr);
    EXPECT_NEAR (lfo->value_from_phase (nullptr, 0.25f), 0.25f, 1e-3f);
    EXPECT_EQ (lfo->get_latest_mseg()->points, mseg_default());

    for (int i = 0; i < 100; ++i)
        lfo->before_block (32);
    lfo->after_block (32);
    // The point pairs a phase with its value. With the ramp and BIPOLAR off the two numbers agree,
    // which the checks below use.
    const auto [phase, value] = lfo->get_display_point (24);
    EXPECT_NEAR (phase, (float) lfo->get_phasor().get_phase (nullptr), 1e-7f);
    EXPECT_NEAR (value, phase, 1e-3f);
    EXPECT_EQ (lfo->get_display_value(), lfo->get_mono_value());

    // Voice slots beyond the voices read the shared phase.
    EXPECT_EQ (lfo->get_display_point (99).first, phase);
}

// Voices of a shared phase share its lookup within a block; a new shape
// shows from the next block even where the phase stands still.
TEST_F (ModSrcCFOTest, SharedPhaseReadsTheBlocksShapeForEveryVoice)
{
    auto tree = ramp_tree();
    auto lfo = make (tree);
    set_switch ("POLY", false);
    set_switch ("BIPOLAR", false);
    std::vector<Voice*> playing;
    for (int i : { 0, 2, 5 })
    {
        playing.push_back (rig.play (i));
        lfo->note_started (playing.back());
    }
    // Moves the shared phase off zero before the rate drops, so that the ramp and the flat shape
    // are compared at a phase within the cycle.
    lfo->before_block (100);
    lfo->after_block (100);
    // At this rate the phase hardly moves between blocks, so a lookup kept for an unchanged phase
    // would go on showing the old shape.
    p ("RATE")->set_value (p ("RATE")->get_float_value().get_range().start);   // the slowest rate

    const ModSrcCFO::Shape flat (mseg_preset_flat(), ModSrcCFO::table_size);
    struct Case
    {
        bool flat_shape;
    };
    // The shape changes in both directions, so going back to the ramp must be noticed as well as
    // leaving it.
    for (const auto& c : { Case { false }, Case { true }, Case { false } })
    {
        tree.setProperty (MSEG, mseg_to_var (c.flat_shape ? mseg_preset_flat() : mseg_default()), nullptr);
        lfo->before_block (32);
        const float phase = (float) lfo->get_phasor().get_phase (nullptr);
        const float expected = c.flat_shape ? flat.get_value (phase) : phase;
        EXPECT_NEAR (lfo->get_mono_value(), expected, 1e-3f);
        for (auto* v : playing)
        {
            lfo->before_voice_block (v, 32);
            EXPECT_NEAR (lfo->get_value (v), expected, 1e-3f) << v->get_index();
            lfo->after_voice_block (v, 32);
        }
        lfo->after_block (32);
    }
}

TEST_F (ModSrcCFOTest, AudioThreadCallsDoNotAllocate)
{
    auto strip = rig.add_strip ("cfo1");
    auto block = std::make_shared<FakeOffsetBlock> (&rig.undo);
    strip->on_attach = [block] (IModSrc* source) { FakeOffsetBlock::attach (block, source); };
    auto tree = ModSrcCFO::make_mseg_tree();
    auto lfo = make (tree);
    auto* v = rig.play (0);
    auto* w = rig.play (1);

    for (bool poly : { false, true })
    {
        set_switch ("POLY", poly);
        // A new shape that the audio side has not picked up yet.
        tree.setProperty (MSEG, mseg_to_var (poly ? mseg_preset_tri() : mseg_preset_square()), nullptr);
        // Armed after the new shape is in the tree, because storing it allocates on the editor's
        // side. What is measured is the audio side picking it up, including letting go of the old
        // shape.
        test::AllocationGuard guard;
        lfo->note_started (v);
        // The second voice enters by a retrigger rather than a start, so both ways in are covered
        // by the guard.
        lfo->note_retriggered (w);
        for (int i = 0; i < 8; ++i)
        {
            lfo->before_block (32);
            lfo->before_voice_block (v, 32);
            lfo->before_voice_block (w, 32);
            (void) lfo->get_value (v);
            (void) lfo->get_value (nullptr);
            (void) lfo->get_mono_value();
            (void) lfo->get_display_value();
            lfo->after_voice_block (v, 32);
            lfo->after_voice_block (w, 32);
            lfo->after_block (32);
        }
        lfo->note_stopped (v);
        lfo->voice_ended (v);
        // Disarmed before the expectations, which may allocate themselves.
        guard.disarm();
        EXPECT_EQ (guard.allocations(), 0u);
        EXPECT_EQ (guard.frees(), 0u);
    }
}

TEST_F (ModSrcCFOTest, OffsetParamsMayChangeWhileTheAudioSideReads)
{
    // Holds the shared pool for the whole test, so the loop below can sweep it from this thread.
    juce::SharedResourcePointer<ReleasePool> pool;
    auto strip = rig.add_strip ("cfo1");
    auto block = std::make_shared<FakeOffsetBlock> (&rig.undo);
    strip->on_attach = [block] (IModSrc* source) { FakeOffsetBlock::attach (block, source); };
    auto lfo = make (ramp_tree());
    auto* v = rig.play (0);
    lfo->note_started (v);

    std::atomic<bool> stop { false };
    std::atomic<int> rounds { 0 };
    std::thread audio ([&]
    {
        // Made inside the audio thread, because the main thread allocates new parameters all the
        // while and those must not count.
        test::AllocationGuard guard;
        float sum = 0.0f;
        while (! stop)
        {
            lfo->before_block (32);
            sum += lfo->get_value (v) + lfo->get_phase_value (v);
            // Counted at the end of a round, which wait_for_audio relies on.
            ++rounds;
        }
        guard.disarm();
        EXPECT_EQ (guard.allocations(), 0u);
        EXPECT_EQ (guard.frees(), 0u);
        EXPECT_TRUE (std::isfinite (sum));
    });

    auto wait_for_audio = [&]
    {
        // Two rounds are needed: the first to finish may have begun before the parameters were
        // replaced, while the second began after it and reads the new ones. The five-second limit
        // keeps a stalled thread from hanging the test.
        const int seen = rounds.load();
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        while (rounds.load() < seen + 2 && std::chrono::steady_clock::now() < give_up)
            std::this_thread::yield();
    };
    for (int i = 0; i < 100; ++i)
    {
        // Parameters that only the source holds: each one replaced is gone
        // unless it is kept for the audio side.
        auto mode = std::make_shared<PluginParam> (make_dyn_param_node ("lfo_test_mode"), &rig.undo, 24);
        auto offset = std::make_shared<PluginParam> (make_dyn_param_node ("lfo_test_offset"), &rig.undo, 24);
        auto on = std::make_shared<PluginParam> (make_dyn_param_node ("lfo_test_on"), &rig.undo, 24);
        offset->set_value ((float) (i % 5) * 0.2f);
        // The pointers are moved in, so the test keeps no owner. When the next round replaces
        // them, nothing here would keep them alive for a reader.
        lfo->set_offset_params (block, std::move (mode), std::move (offset), std::move (on));
        wait_for_audio();
        // Sweeping after the audio side has moved on lets the replaced parameters be freed on this
        // thread, and the guard checks that none is freed on the other.
        pool->sweep();
    }
    stop = true;
    // The thread uses the source, the voice and the flags by reference, so it has to end before
    // these locals go.
    audio.join();
}

TEST_F (ModSrcCFOTest, SampleRateMayChangeWhileSourcesAreBuilt)
{
    std::atomic<bool> stop { false };
    std::thread prepare ([&]
    {
        // Flips between two valid rates as fast as it can, so that a construction is likely to
        // meet a change.
        for (int i = 0; ! stop; ++i)
            rig.synth.sample_rate = (i % 2) != 0 ? 44100.0 : 48000.0;
    });
    for (int i = 0; i < 20; ++i)
    {
        auto lfo = make (ramp_tree());
        const double rate = lfo->get_phasor().get_sample_rate();
        // Either rate is right, depending on timing. Any other number would mean a value read
        // while half written or a rate not taken from the synth.
        EXPECT_TRUE (rate == 44100.0 || rate == 48000.0) << rate;
    }
    stop = true;
    prepare.join();
}

} // namespace
} // namespace vlmk
