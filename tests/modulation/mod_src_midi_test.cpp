/*
 * Checks the path from MIDI input to a modulation value: a per-channel table of pressure and
 * slide, the 7-bit to unit conversion, and the expression sources that read both. A source
 * captures a raw value into a slot, per voice or global, on note events, controller messages or
 * reads. Reading the source then sends that raw value through the setup's response curve and, if
 * one exists, the mod strip, which is why the tests compare get_slot with exact numbers and
 * get_value with curved ones. Kind, controller and curve come from the setup shared through the
 * rig, and changes there reach sources that already exist. The last tests cover registration,
 * repair of a strip's tree, and display names.
 */
#include "mod_src_test_rig.h"

#include "allocation_guard.h"

#include "modulation/cc74_tracker.h"
#include "modulation/linear_curve.h"
#include "modulation/mod_src_midi.h"
#include "modulation/mod_src_registry.h"
#include "modulation/midi_cc_names.h"
#include "core/ids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vlmk {
namespace {

using test::SourceRig;
namespace K = MidiSrcKind;

// The framework's 7-bit to 14-bit MPE conversion, in double precision.
double reference_unit7 (int v)
{
    // Clamped first, so 200 converts like 127 and -5 like 0.
    v = juce::jlimit (0, 127, v);
    // Two straight segments meet at 64, which lands on 8192. Above it the step is about 130: 65
    // gives floor(130.02) + 8192 = 8322, and 127 gives 8191 + 8192 = 16383, so full scale is
    // exactly 1.
    const double v14 = v <= 64 ? v * 128.0 : std::floor ((v - 64) * 8191.0 / 63.0) + 8192.0;
    return v14 / 16383.0;
}

// What the setup's default response curve (the identity, sampled at 128
// points) makes of a raw value.
float curved (float x)
{
    // Truncates to the sample below instead of interpolating: 0.5 * 127 = 63.5 becomes 63/127,
    // about 0.496. Only multiples of 1/127 pass unchanged, so expected values must go through here
    // before they are compared with get_value.
    return std::trunc (juce::jlimit (0.0f, 1.0f, x) * 127.0f) / 127.0f;
}

float curved_bipolar (float x)
{
    // Maps -1..1 onto the curve's 0..1 and back. Zero does not survive exactly: 0.5 truncates to
    // 63/127, which returns as -1/127. Tests for an exact zero bend therefore look at the raw
    // slot.
    return 2.0f * curved ((x + 1.0f) * 0.5f) - 1.0f;
}

juce::MidiBuffer buffer_of (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer buffer;
    // Each message gets its own sample position, one after the other, so a scan meets them in the
    // order of the list.
    int position = 0;
    for (const auto& m : messages)
        buffer.addEvent (m, position++);
    return buffer;
}

TEST (Cc74TrackerTest, StoresPressureAndSlidePerChannel)
{
    Cc74Tracker tracker;
    for (int c = 0; c < Cc74Tracker::num_slots; ++c)
    {
        EXPECT_EQ (tracker.get_pressure (c), 0);
        // A slide nobody has sent rests at the centre, 64, while pressure rests at 0.
        EXPECT_EQ (tracker.get_slide (c), 64);
    }

    // Three kinds of message feed the same pressure entry: channel pressure, polyphonic aftertouch
    // (its note number, 60, plays no part) and controller 70. Controller 74 alone feeds the slide.
    tracker.scan (buffer_of ({ juce::MidiMessage::controllerEvent (3, 74, 100),
                               juce::MidiMessage::channelPressureChange (5, 40),
                               juce::MidiMessage::aftertouchChange (7, 60, 33),
                               juce::MidiMessage::controllerEvent (9, 70, 21),
                               juce::MidiMessage::controllerEvent (2, 1, 99),     // ignored
                               juce::MidiMessage::pitchWheel (4, 0) }));          // ignored
    EXPECT_EQ (tracker.get_slide (3), 100);
    EXPECT_EQ (tracker.get_pressure (5), 40);
    EXPECT_EQ (tracker.get_pressure (7), 33);
    EXPECT_EQ (tracker.get_pressure (9), 21);
    EXPECT_EQ (tracker.get_pressure (2), 0);
    EXPECT_EQ (tracker.get_slide (2), 64);
    EXPECT_EQ (tracker.get_pressure (4), 0);

    // Slots outside the table read the initial values; truncated messages are ignored.
    EXPECT_EQ (tracker.get_pressure (17), 0);
    EXPECT_EQ (tracker.get_slide (-1), 64);
    // A controller message on channel 1 that lacks its value byte. The length passed to take is
    // what tells it so, and the slide of channel 1 has to stay at 64.
    const juce::uint8 short_cc[] = { 0xB0, 74 };
    tracker.take (short_cc, 2);
    EXPECT_EQ (tracker.get_slide (1), 64);
}

TEST (ModSrcMidiTest, Unit7IsTheMpeConversion)
{
    struct Case { int in; float out; };
    // The cases sit on both sides of the bend at 64, at the ends, and beyond them, where the input
    // is clamped.
    const Case cases[] = { { 0, 0.0f }, { 1, 128.0f / 16383.0f }, { 64, 8192.0f / 16383.0f },
                           { 65, 8322.0f / 16383.0f }, { 100, 12872.0f / 16383.0f }, { 127, 1.0f },
                           { 200, 1.0f }, { -5, 0.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (midi_unit7 (c.in), c.out) << c.in;
    for (int v = 0; v <= 127; ++v)
        EXPECT_NEAR (midi_unit7 (v), reference_unit7 (v), 1e-6) << v;
}

class ModSrcMidiSourceTest : public ::testing::Test
{
protected:
    // Expression source 1 with the kind and controller chosen in the setup.
    std::unique_ptr<ModSrcExp> make (int kind, int cc = 1)
    {
        // The setup is filled in before the source is built, so the source starts out with this
        // kind and controller. Index 1 below is what ties it to E1Mode and E1CC.
        rig.model->setup->E1Mode.set (kind);
        rig.model->setup->E1CC.set (cc);
        auto tree = make_tree_with_object_id ("EXP");
        tree.setProperty (MOD_SRC_INDEX, 1, nullptr);
        return std::make_unique<ModSrcExp> (tree, get_object_id (tree), rig.synth);
    }

    // Sources are locals of the test bodies, so they are destroyed before the rig and the synth
    // they were built with.
    SourceRig rig;
};

TEST_F (ModSrcMidiSourceTest, PressureSumsChannelOneAndTheVoiceChannel)
{
    auto& tables = rig.synth.channel_tables;
    auto source = make (K::PRESSURE);

    tables.scan (buffer_of ({ juce::MidiMessage::channelPressureChange (1, 64) }));
    auto* on_one = rig.play (0, 1);
    source->note_started (on_one);
    EXPECT_FLOAT_EQ (source->get_value (on_one), 1.0f);   // channel 1 counts twice: unit7(128)

    // Channel 1 acts as a master channel: 40 + 10 = 50 for a voice on channel 3. The sum is taken
    // on the 7-bit numbers before conversion, which matters because the conversion is not one
    // straight line.
    tables.scan (buffer_of ({ juce::MidiMessage::channelPressureChange (1, 40),
                              juce::MidiMessage::channelPressureChange (3, 10) }));
    auto* on_three = rig.play (1, 3);
    source->note_started (on_three);
    EXPECT_NEAR (source->get_value (on_three), curved (midi_unit7 (50)), 1e-6f);
    // The slot keeps the raw value; the curve is applied on the way out and not stored here.
    EXPECT_FLOAT_EQ (source->get_output().get_slot (on_three), midi_unit7 (50));

    // Channels outside 1..16 read channel 1.
    for (int channel : { 0, 17 })
    {
        // Reading channel 1 for both parts of the sum gives 40 + 40 = 80. No slide was sent on it,
        // so that stays at 64.
        auto* odd = rig.play (2, channel);
        EXPECT_FLOAT_EQ (source->pressure (odd), midi_unit7 (80));
        EXPECT_FLOAT_EQ (source->slide (odd), midi_unit7 (64));
    }
    EXPECT_EQ (source->pressure (nullptr), 0.0f);
    EXPECT_FALSE (source->is_bipolar());
}

TEST_F (ModSrcMidiSourceTest, PresslideAndSlide)
{
    auto& tables = rig.synth.channel_tables;
    auto source = make (K::PRESSLIDE);
    auto* voice = rig.play (0, 2);

    // Pressure alone covers the lower half of the range, and slide adds the upper half once the
    // summed pressure reaches 127. So 60 + 67 with slide 127 gives 1, while 126 with the same
    // slide stays at half of unit7(126), just under 0.5.
    struct Case { int ch1; int ch2; int slide; float expected; };
    const Case cases[] = {
        { 0, 127, 0, 0.5f },
        { 0, 127, 127, 1.0f },
        { 60, 67, 127, 1.0f },
        { 0, 126, 127, midi_unit7 (126) * 0.5f },
        { 0, 0, 127, 0.0f },
    };
    for (const auto& c : cases)
    {
        // The table keeps the last value per channel, so each case sends all three messages to
        // leave nothing over from the case before.
        tables.scan (buffer_of ({ juce::MidiMessage::channelPressureChange (1, c.ch1),
                                  juce::MidiMessage::channelPressureChange (2, c.ch2),
                                  juce::MidiMessage::controllerEvent (2, 74, c.slide) }));
        source->note_pressure_changed (voice);
        EXPECT_FLOAT_EQ (source->get_output().get_slot (voice), c.expected) << c.ch2 << " " << c.slide;
        EXPECT_NEAR (source->get_value (voice), curved (c.expected), 1e-6f);
    }

    // The kind can change on a live source. Slide then takes the voice channel's controller 74
    // alone, with no part for pressure.
    source->set_kind (K::SLIDE);
    tables.scan (buffer_of ({ juce::MidiMessage::controllerEvent (2, 74, 100) }));
    source->note_timbre_changed (voice);
    EXPECT_FLOAT_EQ (source->get_output().get_slot (voice), midi_unit7 (100));
}

TEST_F (ModSrcMidiSourceTest, ControllerKindFollowsItsNumberOnAnyChannel)
{
    auto source = make (K::CC, 7);
    auto* voice = rig.play (0);

    // Channel 9 is not the voice's channel, yet the value counts: controller sources have one
    // global value.
    source->handle_controller (9, 7, 127);
    EXPECT_FLOAT_EQ (source->get_mono_value(), 1.0f);
    EXPECT_FLOAT_EQ (source->get_value (voice), 1.0f);   // the global value, per voice
    // A different controller number leaves the stored value alone.
    source->handle_controller (1, 8, 0);
    EXPECT_FLOAT_EQ (source->get_mono_value(), 1.0f);
    source->handle_controller (1, 7, 0);
    EXPECT_FLOAT_EQ (source->get_value (voice), 0.0f);
    source->handle_pitch_wheel (1.0f);                    // not this kind
    EXPECT_FLOAT_EQ (source->get_mono_value(), 0.0f);
}

TEST_F (ModSrcMidiSourceTest, PitchWheelMapsToZeroOne)
{
    auto source = make (K::PITCHBEND);
    struct Case { float in; float out; };
    // The mapping is (x + 1) / 2, so the wheel at rest gives a raw 0.5. The curve then turns that
    // into 63/127, hence the separate comparison for the values read back.
    for (const auto& c : { Case { -1.0f, 0.0f }, Case { 0.0f, 0.5f }, Case { 1.0f, 1.0f } })
    {
        source->handle_pitch_wheel (c.in);
        // A null voice selects the global slot, which is where the wheel is kept. Voices read it
        // too, even one that has not been started, as voice 3 shows.
        EXPECT_FLOAT_EQ (source->get_output().get_slot (nullptr), c.out);
        EXPECT_NEAR (source->get_mono_value(), curved (c.out), 1e-6f);
        EXPECT_NEAR (source->get_value (rig.voices[3].get()), curved (c.out), 1e-6f);
    }
}

TEST_F (ModSrcMidiSourceTest, GlideIsTheChannelBendHalvedOnChange)
{
    auto source = make (K::GLIDE);
    EXPECT_TRUE (source->is_bipolar());
    // Channel 1 has a bend on purpose: a voice on that channel must still read 0, at its start and
    // after a change.
    rig.synth.pitch_bend[1] = 0.7f;
    rig.synth.pitch_bend[2] = 0.4f;

    auto* on_one = rig.play (0, 1);
    source->note_started (on_one);
    source->note_pitchbend_changed (on_one);
    EXPECT_EQ (source->get_output().get_slot (on_one), 0.0f);

    auto* on_two = rig.play (1, 2);
    source->note_started (on_two);
    EXPECT_FLOAT_EQ (source->get_output().get_slot (on_two), 0.4f);
    EXPECT_NEAR (source->get_value (on_two), curved_bipolar (0.4f), 1e-6f);
    // The start stored the whole 0.4, whereas the change event stores half of the same bend, 0.2.
    source->note_pitchbend_changed (on_two);
    EXPECT_FLOAT_EQ (source->get_output().get_slot (on_two), 0.2f);

    // A channel beyond the table reads no bend.
    auto* odd = rig.play (2, 40);
    source->note_started (odd);
    EXPECT_EQ (source->get_output().get_slot (odd), 0.0f);
}

TEST_F (ModSrcMidiSourceTest, LiftAndVelocity)
{
    auto source = make (K::LIFT);
    auto* voice = rig.play (0);
    // Velocities are 14-bit here, so full scale is 16383.
    voice->note_on_velocity = 8000;
    voice->note_off_velocity = 12000;
    source->note_started (voice);
    // Lift has no value until the release; the note stop is what captures the note-off velocity.
    EXPECT_EQ (source->get_value (voice), 0.0f);
    source->note_stopped (voice);
    EXPECT_FLOAT_EQ (source->get_output().get_slot (voice), 12000.0f / 16383.0f);

    source->set_kind (K::VELOCITY);
    // The switch to velocity is followed by a new start, because this event captures the note-on
    // velocity. 8000/16383 * 127 is about 62.02, so the curved value is 62/127.
    source->note_started (voice);
    const float velocity = curved (8000.0f / 16383.0f);
    EXPECT_FLOAT_EQ (source->get_output().get_slot (voice), 8000.0f / 16383.0f);

    // Mono mode: every voice gets the mono voice's velocity.
    auto* other = rig.play (1);
    // So soft that its own curved value truncates to 0 (100/16383 * 127 is about 0.78). Reading
    // the mono voice's velocity for this voice therefore cannot be mistaken for its own.
    other->note_on_velocity = 100;
    source->note_started (other);
    rig.synth.mono = true;
    rig.synth.mono_voice = 0;
    EXPECT_FLOAT_EQ (source->get_value (other), velocity);
    EXPECT_FLOAT_EQ (source->get_mono_value(), velocity);
    rig.synth.mono_voice = -1;
    // Mono mode without a mono voice has nothing to report, even though two voices hold a
    // velocity.
    EXPECT_EQ (source->get_mono_value(), 0.0f);

    // Poly: the largest over the playing voices.
    rig.synth.mono = false;
    EXPECT_FLOAT_EQ (source->get_mono_value(), velocity);
}

TEST_F (ModSrcMidiSourceTest, MonoPressureReadsTheMonoVoice)
{
    auto& tables = rig.synth.channel_tables;
    auto source = make (K::PRESSURE);
    // Only channel 4 has pressure. The second voice, on channel 5, would read 0 by itself.
    tables.scan (buffer_of ({ juce::MidiMessage::channelPressureChange (4, 100) }));
    rig.play (0, 4);
    auto* other = rig.play (1, 5);
    rig.synth.mono = true;
    rig.synth.mono_voice = 0;
    (void) source->get_value (other);
    // Neither voice had a note event, so it was the read above that fetched the pressure. It wrote
    // the mono voice's 0 + 100 into the slot of the voice that was asked for.
    EXPECT_FLOAT_EQ (source->get_output().get_slot (other), midi_unit7 (100));
}

TEST_F (ModSrcMidiSourceTest, ExpressionSourcesFollowTheSetup)
{
    // The strip is in place before the sources are built; the one with index 2 finds it under the
    // name exp2.
    auto strip = rig.add_strip ("exp2");
    auto& setup = *rig.model->setup;

    // Defaults: 1 velocity, 2 controller 1, 3 pressure.
    struct Case { int index; int kind; int cc; };
    for (const auto& c : { Case { 1, K::VELOCITY, 1 }, Case { 2, K::CC, 1 }, Case { 3, K::PRESSURE, 1 } })
    {
        auto tree = make_tree_with_object_id ("EXP");
        tree.setProperty (MOD_SRC_INDEX, c.index, nullptr);
        ModSrcExp source (tree, get_object_id (tree), rig.synth);
        EXPECT_EQ (source.get_kind(), c.kind);
        EXPECT_EQ (source.get_cc(), c.cc);
        // The tree arrives without a number in its id. Construction derives the name from the
        // index and writes it back to the tree, so the two agree.
        EXPECT_EQ (source.get_name(), "EXP_" + juce::String (c.index));
        EXPECT_EQ (get_object_id (tree), source.get_name());
        EXPECT_EQ (source.get_type_name(), "EXP");
    }

    auto tree = make_tree_with_object_id ("EXP");
    tree.setProperty (MOD_SRC_INDEX, 2, nullptr);
    ModSrcExp source (tree, get_object_id (tree), rig.synth);
    EXPECT_EQ (source.get_output().get_strip(), strip);

    // A change in the setup reaches the existing source and also its strip, whose bipolar flag
    // follows the kind: set for glide, cleared for a controller.
    setup.E2Mode.set (K::GLIDE);
    EXPECT_EQ (source.get_kind(), K::GLIDE);
    EXPECT_TRUE (strip->bipolar);
    setup.E2Mode.set (K::CC);
    setup.E2CC.set (64);
    EXPECT_EQ (source.get_cc(), 64);
    EXPECT_FALSE (strip->bipolar);

    // The curve of the setup shapes the value; the strip runs after it.
    source.handle_controller (1, 64, 127);
    EXPECT_FLOAT_EQ (source.get_mono_value(), 1.0f);
    // A curve from (0, 0) to (1, 0.5) halves the value, so the stored controller value 1 reads as
    // 0.5 with no new MIDI message. The doubling strip then brings it back to 1.
    LinearCurveData half;
    half.xs = { 0.0f, 1.0f };
    half.ys = { 0.0f, 0.5f };
    half.rebuild_table();
    setup.E2Curve.set (half.to_var());
    EXPECT_NEAR (source.get_mono_value(), 0.5f, 1e-6f);
    strip->doubling = true;
    EXPECT_NEAR (source.get_mono_value(), 1.0f, 1e-6f);
}

// Within a block a voice's output runs the strip once while its raw value
// stays: repeated reads and the mono value at the block's end share it. A
// new raw value, the voice's own block start or a note event runs it again.
TEST_F (ModSrcMidiSourceTest, ABlockRunsTheStripOncePerVoiceWhileTheRawValueStays)
{
    auto strip = rig.add_strip ("exp1");
    // Doubling makes the strip's effect visible in the values, and processed counts its runs.
    strip->doubling = true;
    auto& tables = rig.synth.channel_tables;
    auto source = make (K::PRESSURE);
    tables.scan (buffer_of ({ juce::MidiMessage::channelPressureChange (2, 30),
                              juce::MidiMessage::channelPressureChange (3, 90) }));
    std::vector<Voice*> playing;
    for (int i : { 0, 1 })
    {
        playing.push_back (rig.play (i, 2 + i));
        source->note_started (playing.back());
    }

    // Starting the notes may already have run the strip, so the count begins here.
    strip->processed = 0;
    source->before_block (32);
    const float mono = source->get_mono_value();   // the global refresh: each voice once
    EXPECT_EQ (strip->processed, 2);
    for (auto* v : playing)
    {
        // This call ends the sharing with the global refresh, so the next read runs the strip once
        // more for the voice. Two voices add two runs and take the count from 2 to 4.
        source->before_voice_block (v, 32);
        const float first = source->get_value (v);
        EXPECT_EQ (source->get_value (v), first);    // a second read shares the first
        // The doubling comes after the curve and may pass 1: pressure 90 curves to 89/127 and
        // leaves the strip as 178/127.
        EXPECT_FLOAT_EQ (first, 2.0f * curved (source->pressure (v)));
        source->after_voice_block (v, 32);
    }
    EXPECT_EQ (strip->processed, 4);
    source->after_block (32);
    EXPECT_EQ (strip->processed, 4);               // the display value reuses the voices'
    EXPECT_FLOAT_EQ (source->get_display_value(), mono);

    // A raw value that moved within the block is computed again.
    source->before_block (32);
    const int before = strip->processed;
    source->before_voice_block (playing[0], 32);
    const float old_value = source->get_value (playing[0]);
    // Pressure on channel 2 goes from 30 to 70 between two reads of the same block. The read
    // compares raw values, so it notices without any event.
    tables.scan (buffer_of ({ juce::MidiMessage::channelPressureChange (2, 70) }));
    const float moved = source->get_value (playing[0]);
    EXPECT_GT (moved, old_value);
    EXPECT_FLOAT_EQ (moved, 2.0f * curved (source->pressure (playing[0])));
    source->note_stopped (playing[1]);               // an event: computed afresh
    source->get_value (playing[0]);
    // The three runs are the first read, the read after the pressure moved, and the one after the
    // note stop. That stop was on the other voice, yet it makes this voice's value be computed
    // again as well.
    EXPECT_EQ (strip->processed, before + 3);
    source->after_voice_block (playing[0], 32);
    source->after_block (32);
}

TEST_F (ModSrcMidiSourceTest, SetupNumbersAreReadCheckedWhateverTheyHold)
{
    auto tree = make_tree_with_object_id ("EXP");
    tree.setProperty (MOD_SRC_INDEX, 1, nullptr);
    ModSrcExp source (tree, get_object_id (tree), rig.synth);
    // Writing by property name puts raw vars into the setup, so values of the wrong type or size
    // reach the source as they are.
    auto& values = *rig.model->setup->setup;

    // Kinds within 0..7, controllers within 0..127; no number: pressure, controller 1.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    struct Case { juce::var mode; juce::var cc; int kind; int controller; };
    // Finite numbers are clamped and truncated: 1e300 becomes kind 7 and controller 127, 2.9
    // becomes kind 2. Strings holding a number are parsed. NaN, infinity and text without a number
    // take the defaults instead of an end of the range, so -inf gives controller 1 while -1e300
    // gives 0.
    const Case cases[] = {
        { 1.0e300, 1.0e300, K::PRESSLIDE, 127 }, { nan, nan, K::PRESSURE, 1 },   { "6", "74", K::CC, 74 },
        { -3, -inf, K::PRESSURE, 1 },            { 2.9, -1.0e300, K::SLIDE, 0 }, { "junk", true, K::PRESSURE, 1 },
    };
    for (const auto& c : cases)
    {
        values.set_value ("E1Mode", c.mode);
        values.set_value ("E1CC", c.cc);
        EXPECT_EQ (source.get_kind(), c.kind) << c.mode.toString();
        EXPECT_EQ (source.get_cc(), c.controller) << c.cc.toString();
    }
}

TEST_F (ModSrcMidiSourceTest, NamesAndIndexesOutsideTheStrips)
{
    auto kept = make_tree_with_object_id ("EXP");
    // An id that already has its number is kept, even where the index disagrees with it.
    kept.setProperty (object_id, "EXP_3", nullptr);
    kept.setProperty (MOD_SRC_INDEX, 2, nullptr);
    ModSrcExp named (kept, get_object_id (kept), rig.synth);
    EXPECT_EQ (named.get_name(), "EXP_3");
    EXPECT_EQ (named.get_src_index(), 2);

    // An index beyond 3: no strip, no curve, no setup; it still runs.
    auto far = make_tree_with_object_id ("EXP");
    far.setProperty (MOD_SRC_INDEX, 7, nullptr);
    ModSrcExp stray (far, get_object_id (far), rig.synth);
    EXPECT_EQ (stray.get_output().get_strip(), nullptr);
    auto* voice = rig.play (0);
    stray.note_started (voice);
    stray.before_voice_block (voice, 32);
    stray.before_block (32);
    stray.after_block (32);
    EXPECT_TRUE (std::isfinite (stray.get_value (voice)));

    // A kind outside 0..7 reads the stored slot.
    stray.set_kind (42);
    EXPECT_EQ (stray.get_value (voice), 0.0f);
}

TEST_F (ModSrcMidiSourceTest, AudioThreadCallsDoNotAllocate)
{
    // With a strip present, its processing is part of what the guard measures.
    rig.add_strip ("exp1");
    auto source = make (K::PRESSURE);
    auto* voice = rig.play (0, 2);
    // Building the buffer allocates, so it is done once, outside the guarded part.
    const auto midi = buffer_of ({ juce::MidiMessage::channelPressureChange (2, 90),
                                   juce::MidiMessage::controllerEvent (2, 74, 30) });

    // PRESSLIDE is the highest kind, 7, so the loop covers all eight.
    for (int kind = 0; kind <= K::PRESSLIDE; ++kind)
    {
        source->set_kind (kind);
        // Odd kinds run in mono mode and even kinds in poly mode, so both ways of reading are
        // exercised.
        rig.synth.mono = (kind % 2) == 1;
        rig.synth.mono_voice = 0;
        test::AllocationGuard guard;
        rig.synth.channel_tables.scan (midi);
        source->note_started (voice);
        source->note_pressure_changed (voice);
        source->note_pitchbend_changed (voice);
        source->note_timbre_changed (voice);
        source->handle_controller (1, 1, 64);
        source->handle_pitch_wheel (0.25f);
        source->before_block (32);
        source->before_voice_block (voice, 32);
        (void) source->get_value (voice);
        (void) source->get_value (nullptr);
        (void) source->get_mono_value();
        (void) source->get_display_value();
        source->after_voice_block (voice, 32);
        source->after_block (32);
        source->note_stopped (voice);
        // Counting stops before the expectations, so that memory used by the test framework to
        // report a failure is not charged to the source.
        guard.disarm();
        EXPECT_EQ (guard.allocations(), 0u) << kind;
        EXPECT_EQ (guard.frees(), 0u) << kind;
    }
}

TEST_F (ModSrcMidiSourceTest, RegistrationAndSanitizer)
{
    auto& registry = *rig.model->get_mod_src_registry();
    register_expression_mod_src (registry);
    const auto entry = registry.get_entry ("EXP");
    EXPECT_EQ (entry.type_name, "EXPRESSION");
    EXPECT_FALSE (entry.listed_in_strip);
    EXPECT_EQ (entry.max_index, 3);
    // The default tree has no index; whoever creates a source has to set one first, as done below.
    EXPECT_EQ (entry.default_tree.getNumProperties(), 1);   // object_id only
    EXPECT_EQ (entry.id_for_index (2), "EXP_2");

    auto built = registry.create_default_tree ("EXP");
    built.setProperty (MOD_SRC_INDEX, 1, nullptr);
    auto source = registry.create_mod_src (built, rig.synth);
    ASSERT_NE (dynamic_cast<ModSrcExp*> (source.get()), nullptr);
    EXPECT_EQ (source->get_name(), "EXP_1");

    auto& strip = *rig.model->get_mod_strip();
    ModSrcExpSanitizer sanitizer;
    juce::ValueTree tree ("mod_strip");
    // Number 2 is left out, and a child of another type follows, which the sanitizer must leave in
    // place and not count as an expression source.
    for (int n : { 1, 3 })
    {
        auto child = registry.create_default_tree ("EXP");
        child.setProperty (MOD_SRC_INDEX, n, nullptr);
        tree.appendChild (child, nullptr);
    }
    tree.appendChild (juce::ValueTree ("CFO"), nullptr);
    sanitizer.sanitize (strip, tree);
    // An assertion, since the lines below rely on a fourth child being there.
    ASSERT_EQ (tree.getNumChildren(), 4);
    const auto added = tree.getChild (3);
    EXPECT_EQ (added.getType().toString(), "EXP");
    EXPECT_EQ (get_object_id (added), "EXP_2");
    // The added child is known by its id alone. A later pass therefore cannot go by the index
    // only, or it would add EXP_2 a second time.
    EXPECT_FALSE (added.hasProperty (MOD_SRC_INDEX));

    // Complete, also while the added one is still unnumbered: unchanged.
    sanitizer.sanitize (strip, tree);
    EXPECT_EQ (tree.getNumChildren(), 4);

    juce::ValueTree empty ("mod_strip");
    sanitizer.sanitize (strip, empty);
    ASSERT_EQ (empty.getNumChildren(), 3);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ (get_object_id (empty.getChild (n - 1)), "EXP_" + juce::String (n));
}

TEST (ModSrcMidiNamesTest, KindNames)
{
    struct Case { int kind; int cc; const char* name; };
    // The controller number matters only for kind 6 and for kinds above 7, which are named like
    // controllers; a negative kind gives an empty name. Controller 1 has a name without the usual
    // prefix, and 0 counts as invalid here although a source accepts it as its number.
    const Case cases[] = {
        { 0, 1, "PRESSURE" }, { 1, -1, "VELOCITY" }, { 2, 5, "SLIDE" }, { 3, 0, "GLIDE" },
        { 4, 0, "PITCHBEND" }, { 5, 0, "LIFT" }, { 7, 99, "PRESSLIDE" },
        { 6, 1, "Modwheel" }, { 6, 0, "invalid CC" }, { 6, 128, "invalid CC" },
        { 9, 64, "CC 64 (Sustain)" }, { 6, 74, "CC 74 (Slide)" }, { -1, 1, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (get_midi_kind_name (c.kind, c.cc), juce::String (c.name)) << c.kind << " " << c.cc;
}

} // namespace
} // namespace vlmk
