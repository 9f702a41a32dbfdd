/*
 * Tests single-voice playing at two levels. The first group drives the MonoState record directly
 * with voice numbers and pitches; the second sends MIDI through a whole synthesiser and reads the
 * voices, their envelopes and the rendered sound. Two roles recur: the current voice sounds for
 * the length of a phrase, while the recent voice belongs to the key whose pitch the current one
 * takes. The synthesiser tests render some samples after a change before they look at its result.
 */
#include "synth_rig.h"
#include "signal_measure.h"

#include "engine/mono_state.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

constexpr double test_rate = 48000.0;

//==============================================================================
// The record alone.

TEST (MonoStateRecord, OutsideMonoNothingChanges)
{
    MonoState state (4);
    state.note_on (1, 60.0);
    state.note_off (1);
    state.set_voice_pitch (1, 62.0);
    EXPECT_EQ (state.get_current_voice(), -1);
    EXPECT_EQ (state.get_held_count(), 0);
    EXPECT_TRUE (state.renders (3));
    EXPECT_FALSE (state.is_current (1));
}

TEST (MonoStateRecord, NearestHeldKeyAndTies)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, double>> keys;   // voice, pitch, pressed in order
        int released;
        int expected;
    };
    // First case: voice 2 leaves 67, which is 3 semitones from 64 and 7 from 60, so voice 1 is
    // next. In the tie, 60 and 64 are both 2 away from 62, and voice 1 wins over voice 2 although
    // it was pressed later.
    const Case cases[] {
        { "nearest below the released one", { { 0, 60 }, { 1, 64 }, { 2, 67 } }, 2, 1 },
        { "a tie goes to the lower voice number", { { 2, 64 }, { 1, 60 }, { 0, 62 } }, 0, 1 },
        { "none other held", { { 3, 60 } }, 3, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MonoState state (4);
        state.set_mono (true);
        for (auto [voice, pitch] : c.keys)
            state.note_on (voice, pitch);
        EXPECT_EQ (state.nearest_held (c.released), c.expected);
        state.note_off (c.released);
        // With no other key held, the released voice stays the recent one.
        EXPECT_EQ (state.get_recent_voice(), c.expected == -1 ? c.released : c.expected);
        EXPECT_EQ (state.get_held_count(), (int) c.keys.size() - 1);
    }
}

TEST (MonoStateRecord, GlideSteps)
{
    MonoState state (2);
    state.prepare (1000.0);
    state.set_mono (true);
    state.set_porta (true);
    // 0.1 s at 1000 steps a second, so the 10 semitones from 60 to 70 are covered at 0.1 a step.
    state.set_glide_time (0.1);   // 100 steps
    state.note_on (0, 60.0);
    EXPECT_DOUBLE_EQ (state.next_glide_value(), 60.0);   // the first key jumps
    state.note_on (1, 70.0);
    // One step per read, n per advance, linear.
    EXPECT_NEAR (state.next_glide_value(), 60.1, 1.0e-9);
    // One read and 49 more steps make 50, at 65.0; the next read is step 51, at 65.1.
    state.advance (49);
    EXPECT_NEAR (state.next_glide_value(), 65.1, 1.0e-9);
    // A new time goes on from here to the same target over its own length.
    state.set_glide_time (0.02);   // 20 steps for the remaining 4.9
    // Ten of the 20 new steps cover half of the remaining 4.9, which gives 67.55. getCurrentValue
    // looks without taking a step.
    state.advance (10);
    EXPECT_NEAR (state.get_glide().getCurrentValue(), 65.1 + 4.9 * 10.0 / 20.0, 1.0e-9);
    state.advance (1000);
    EXPECT_DOUBLE_EQ (state.next_glide_value(), 70.0);
    // Portamento off: the current value follows at once.
    state.set_porta (false);
    state.set_voice_pitch (1, 72.0);
    EXPECT_DOUBLE_EQ (state.next_glide_value(), 72.0);
}

TEST (MonoStateRecord, ClearingTheCurrentVoiceEndsThePhrase)
{
    MonoState state (3);
    state.set_mono (true);
    state.note_on (0, 60.0);
    state.note_on (1, 64.0);
    EXPECT_EQ (state.get_current_voice(), 0);
    EXPECT_EQ (state.get_recent_voice(), 1);
    // Voice 0 is current as the first of the phrase and voice 1 recent as the last pressed.
    // Clearing the current one resets both, and the glide value, to -1, though key 64 still counts
    // as held until mono mode ends.
    state.voice_cleared (0);
    EXPECT_EQ (state.get_current_voice(), -1);
    EXPECT_EQ (state.get_recent_voice(), -1);
    EXPECT_DOUBLE_EQ (state.next_glide_value(), -1.0);
    EXPECT_EQ (state.get_held_count(), 1);
    state.set_mono (false);
    EXPECT_EQ (state.get_held_count(), 0);
}

//==============================================================================
// Mono mode in the synthesiser.

struct MonoSynth : test::SynthRig
{
    explicit MonoSynth (bool porta, float glide_s = 0.5f) : SynthRig (24, test_rate)
    {
        open_envelope (0.2f);
        add_wave_generator();
        set01 ("mono_mode", 1.0f);
        set01 ("porta_mode", porta ? 1.0f : 0.0f);
        set ("legato_time", glide_s);
    }

    TheVoice* current() const
    {
        return synth->get_the_voice (synth->get_mono_state().get_current_voice());
    }
    float current_pitch() const { return current() != nullptr ? current()->get_osc().get_pitch() : -1.0f; }
    // Counts the voices that reach the output. This can be below get_sounding_count, which also
    // counts voices held silently beside the current one.
    int audible() const
    {
        int count = 0;
        for (int i = 0; i < synth->get_num_voices(); ++i)
            count += synth->is_voice_audible (i) ? 1 : 0;
        return count;
    }
};

TEST (MonoSynth, WithoutPortamentoANewKeyJumpsAndRetriggersFromThePresentLevel)
{
    MonoSynth rig (false);
    rig.set ("z00_main_adsr_A", 0.2f);
    rig.play ({ test::note_on (1, 60) }, 4800);
    auto* c = rig.current();
    ASSERT_NE (c, nullptr);
    const double level = c->amp_envelope.output;
    // A level well inside the attack lets the check below tell a restart from this level from a
    // restart at zero.
    ASSERT_GT (level, 0.1);
    ASSERT_LT (level, 0.9);

    rig.play ({ test::note_on (1, 64) }, 32);
    EXPECT_EQ (rig.current(), c);
    EXPECT_FLOAT_EQ (rig.current_pitch(), 64.0f);
    EXPECT_EQ (c->amp_envelope.stage, AnalogADSR::stage_attack);
    EXPECT_GE (c->amp_envelope.output, level);
    EXPECT_EQ (rig.synth->get_sounding_count(), 2);
    EXPECT_EQ (rig.audible(), 1);

    // Only the current voice sounds, at the new key's pitch.
    rig.clear_output();
    // With the output cleared, sample positions count from here. The band of 200 to 400 Hz used
    // below holds both 261.6 Hz (key 60) and 329.6 Hz (key 64), so the old pitch would be found if
    // it still sounded.
    rig.play ({}, 24000);
    const double measured = test::dominant_frequency (rig.left, 4800, 19200, test_rate, 200.0, 400.0);
    EXPECT_NEAR (measured / test::note_hz (64), 1.0, 2.0e-4);
}

TEST (MonoSynth, PortamentoGlidesThirtyThreeStepsPerSubBlockWithoutRetrigger)
{
    MonoSynth rig (true, 0.5f);
    rig.play ({ test::note_on (1, 60) }, 4800);
    // The first key jumps.
    EXPECT_FLOAT_EQ (rig.current_pitch(), 60.0f);
    auto* c = rig.current();
    const int stage = c->amp_envelope.stage;

    rig.play ({ test::note_on (1, 64) }, 32);
    EXPECT_EQ (c->amp_envelope.stage, stage);
    int samples = 32;
    while (rig.current_pitch() < 64.0f - 1.0e-4f && samples < 48000)
    {
        rig.play ({}, 32);
        samples += 32;
    }
    // 24000 glide steps, 33 per 32-sample sub-block.
    const double expected = std::ceil (24000.0 / 33.0) * 32.0;
    EXPECT_NEAR (samples, expected, 64.0);
    EXPECT_GT (samples, 23000);
}

TEST (MonoSynth, ReleasingTheRecentKeyFallsBackToTheNearestHeld)
{
    MonoSynth rig (false);
    rig.play ({ test::note_on (1, 60) }, 320);
    rig.play ({ test::note_on (1, 64) }, 320);
    rig.play ({ test::note_on (1, 67) }, 320);
    EXPECT_FLOAT_EQ (rig.current_pitch(), 67.0f);
    rig.play ({ test::note_off (1, 67) }, 64);
    EXPECT_FLOAT_EQ (rig.current_pitch(), 64.0f);
    EXPECT_EQ (rig.synth->get_sounding_count(), 2);
    rig.play ({ test::note_off (1, 64) }, 64);
    EXPECT_FLOAT_EQ (rig.current_pitch(), 60.0f);
}

TEST (MonoSynth, ReleasingEveryKeyReleasesTheCurrentVoice)
{
    MonoSynth rig (true);
    rig.play ({ test::note_on (1, 60) }, 320);
    rig.play ({ test::note_on (1, 64) }, 320);
    auto* c = rig.current();
    rig.play ({ test::note_off (1, 64) }, 64);
    EXPECT_NE (c->amp_envelope.stage, AnalogADSR::stage_release);
    rig.play ({ test::note_off (1, 60) }, 64);
    EXPECT_EQ (c->amp_envelope.stage, AnalogADSR::stage_release);

    // A key during that release with portamento on retriggers the envelope.
    const double released_level = c->amp_envelope.output;
    // Portamento normally leaves the envelope running; here it has to restart, or the new key
    // would fade away with the old release.
    rig.play ({ test::note_on (1, 67) }, 32);
    EXPECT_EQ (rig.current(), c);
    EXPECT_NE (c->amp_envelope.stage, AnalogADSR::stage_release);
    EXPECT_GT (c->amp_envelope.output, released_level);

    // Once the release ends the phrase is over.
    rig.play ({ test::note_off (1, 67) }, 48000);
    EXPECT_EQ (rig.synth->get_sounding_count(), 0);
    EXPECT_EQ (rig.synth->get_mono_state().get_current_voice(), -1);
    EXPECT_EQ (rig.synth->phrase_voice.load(), -1);
}

TEST (MonoSynth, SwitchingMonoOffKillsEveryVoice)
{
    MonoSynth rig (false);
    rig.play ({ test::note_on (1, 60), test::note_on (1, 64) }, 320);
    EXPECT_EQ (rig.synth->get_sounding_count(), 2);
    EXPECT_TRUE (rig.synth->mono.load());
    rig.set01 ("mono_mode", 0.0f);
    // The switch is acted on while rendering, so a sub-block has to pass before the voices are
    // gone.
    rig.play ({}, 32);
    EXPECT_EQ (rig.synth->get_sounding_count(), 0);
    EXPECT_FALSE (rig.synth->mono.load());
    EXPECT_EQ (rig.synth->get_mono_state().get_held_count(), 0);
    rig.play ({}, 32);
    // left keeps growing with each play, so its last 32 samples are those rendered after the
    // voices were killed.
    EXPECT_EQ (test::peak (rig.left, (int) rig.left.size() - 32, 32), 0.0f);
}

TEST (MonoSynth, ManyKeysKeepTheCurrentVoiceSoundingAtTheLastKey)
{
    struct Case
    {
        const char* name;
        bool pedal;           // sustain pedal down before the first key
        bool porta;
        std::vector<int> keys;
        int spacing;          // samples from one key to the next
        int held_for;         // samples until its key is released; 0: held
    };
    // Thirty different keys, more than there are voices.
    std::vector<int> melody;
    // 7 and 30 have no common factor, so (i * 7) % 30 takes each value once: the keys run 36, 43,
    // 50, 57, 64, 41 and on to 59, all between 36 and 65.
    for (int i = 0; i < 30; ++i)
        melody.push_back (36 + (i * 7) % 30);
    const Case cases[] {
        { "nine keys held", false, false, { 60, 40, 80, 41, 42, 43, 44, 45, 46 }, 480, 0 },
        { "pedal melody", true, false, melody, 2400, 1200 },
        { "pedal melody with portamento", true, true, melody, 2400, 1200 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int last = c.keys.back();
        const int tail = 24000;

        MonoSynth rig (c.porta, 0.01f);
        std::vector<test::TimedEvent> events;
        if (c.pedal)
            events.push_back ({ 0, juce::MidiMessage::controllerEvent (1, 64, 127) });
        for (size_t i = 0; i < c.keys.size(); ++i)
        {
            // The first key comes at sample 32, after the pedal at sample 0. In the pedal cases a
            // key is up 1200 samples after it went down, and from then on the pedal alone keeps it
            // sounding.
            const int at = 32 + (int) i * c.spacing;
            events.push_back (test::note_on (1, c.keys[i], at));
            if (c.held_for > 0)
                events.push_back (test::note_off (1, c.keys[i], at + c.held_for));
        }
        const int length = 32 + (int) c.keys.size() * c.spacing + tail;
        rig.play (events, length);

        // No voice is left fading out unheard, and the voices in use stay
        // within what stealing allows.
        int being_stolen = 0;
        for (auto* v : rig.synth->voices)
            being_stolen += v->is_being_stolen() ? 1 : 0;
        EXPECT_EQ (being_stolen, 0);
        EXPECT_LE (rig.synth->get_sounding_count(), TheSynth::max_sounding + 1);
        EXPECT_EQ (rig.audible(), 1);

        // The last key alone sets the level to expect.
        MonoSynth alone (c.porta, 0.01f);
        alone.play ({ test::note_on (1, last, 32) }, 32 + tail);
        const int window = 19200;
        const double level = test::rms (rig.left, length - window, window);
        const double reference = test::rms (alone.left, 32 + tail - window, window);
        ASSERT_GT (reference, 0.01);
        EXPECT_NEAR (20.0 * std::log10 (level / reference), 0.0, 1.0) << level << " " << reference;

        // From below the octave under the key to below its second harmonic:
        // a lower note's fundamental would be found, not one of its harmonics.
        const double expected = test::note_hz (last);
        // For the nine held keys the last is 46, about 116.5 Hz, so the band runs from 52 to 175
        // Hz and includes the previous key, 45, at 110 Hz.
        const double measured = test::dominant_frequency (rig.left, length - window, window, test_rate,
                                                          expected * 0.45, expected * 1.5, 2400);
        EXPECT_NEAR (measured / expected, 1.0, 2.0e-4) << measured;
    }
}

} // namespace
} // namespace vlmk
