#include "synth_rig.h"
#include "signal_measure.h"

#include "allocation_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>
#include <utility>

namespace vlmk {
namespace {

constexpr double test_rate = 48000.0;

// A synthesiser whose oscillator strip plays the wave generator's saw in
// every voice, and whose envelope opens at once.
struct ToneSynth : test::SynthRig
{
    explicit ToneSynth (int voices = 24) : SynthRig (voices, test_rate)
    {
        open_envelope();
        add_wave_generator();
    }

    int sounding() const { return synth->get_sounding_count(); }
    int being_stolen() const
    {
        int count = 0;
        for (auto* v : synth->voices)
            count += v->is_being_stolen() ? 1 : 0;
        return count;
    }
    TheVoice* voice_of_note (int note) const
    {
        for (int i = 0; i < synth->get_num_voices(); ++i)
            if (auto* v = synth->get_the_voice (i); v->isActive() && v->get_note().initialNote == note)
                return v;
        return nullptr;
    }
};

// The level (RMS of the left channel, 0.1 s to 0.2 s) of note 69 with
// these parameters at these plain values.
double level_of_a4 (const std::vector<std::pair<const char*, float>>& settings)
{
    ToneSynth rig;
    for (const auto& [id, plain] : settings)
        rig.set (id, plain);
    rig.play ({ test::note_on (1, 69) }, 9600);
    return test::rms (rig.left, 4800, 4800);
}

//==============================================================================
TEST (TheSynthPitch, NoteAndBendsGiveTheMeasuredFrequency)
{
    struct Case
    {
        const char* name;
        int channel;
        int note;
        float master_bend;       // channel 1
        int bend_channel;        // 0: none
        float channel_bend;
        float glide_range;
        float tune;
        double expected_note;
    };
    const Case cases[] {
        { "note 69 is 440 Hz", 1, 69, 0.0f, 0, 0.0f, 2.0f, 440.0f, 69.0 },
        { "an octave down", 1, 57, 0.0f, 0, 0.0f, 2.0f, 440.0f, 57.0 },
        { "master bend, range 2", 1, 69, 0.5f, 0, 0.0f, 2.0f, 440.0f, 70.0 },
        { "master bend reaches member channels", 2, 69, -1.0f, 0, 0.0f, 2.0f, 440.0f, 67.0 },
        { "member bend times the glide range", 2, 69, 0.0f, 2, 0.5f, 48.0f, 440.0f, 93.0 },
        { "another channel's bend leaves it", 2, 69, 0.0f, 5, 0.5f, 48.0f, 440.0f, 69.0 },
        { "note 0 plays as note 1", 1, 0, 0.0f, 0, 0.0f, 2.0f, 440.0f, 1.0 },
        { "note 127 plays as note 120", 1, 127, 0.0f, 0, 0.0f, 2.0f, 440.0f, 120.0 },
        { "master tune", 1, 69, 0.0f, 0, 0.0f, 2.0f, 432.0f, 69.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ToneSynth rig;
        rig.synth->set_glide_range (c.glide_range);
        rig.synth->set_master_tune (c.tune);
        std::vector<test::TimedEvent> events;
        if (c.master_bend != 0.0f)
            events.push_back (test::pitch_bend (1, c.master_bend));
        if (c.bend_channel != 0)
            events.push_back (test::pitch_bend (c.bend_channel, c.channel_bend));
        events.push_back (test::note_on (c.channel, c.note));
        rig.play (events, 24000);

        const double expected = test::note_hz (c.expected_note, c.tune);
        const double measured = test::dominant_frequency (rig.left, 4800, 19200, test_rate, expected * 0.9, expected * 1.1);
        // A few cycles of the lowest note bound the resolution in Hz.
        EXPECT_NEAR (measured, expected, std::max (2.0e-4 * expected, 0.005)) << measured;
    }
}

TEST (TheSynthPitch, BendTablesFollowTheWheel)
{
    ToneSynth rig;
    struct Case { int data; float bend; };
    for (const auto& c : { Case { 0x0000, -1.0f }, Case { 0x2000, 0.0f }, Case { 0x3fff, 8191.0f / 8192.0f } })
    {
        rig.play ({ { 0, juce::MidiMessage::pitchWheel (5, c.data) } }, 32);
        EXPECT_FLOAT_EQ (rig.synth->pitch_bend[5].load(), c.bend);
        EXPECT_FLOAT_EQ (rig.synth->get_channel_bend (5), c.bend);
    }
    // Channel 1 is the master bend, not a per-channel one.
    rig.play ({ { 0, juce::MidiMessage::pitchWheel (1, 0x3000) } }, 32);
    EXPECT_FLOAT_EQ (rig.synth->get_master_bend(), 0.5f);
    EXPECT_FLOAT_EQ (rig.synth->get_channel_bend (1), 0.0f);
}

TEST (TheSynthPitch, PitchFollowsABendWhileTheNoteSounds)
{
    ToneSynth rig;
    rig.play ({ test::note_on (3, 60) }, 9600);
    rig.play ({ test::pitch_bend (3, 0.25f) }, 24000);
    // glide range 2: a quarter bend is half a semitone.
    const double expected = test::note_hz (60.5);
    const double measured = test::dominant_frequency (rig.left, 9600 + 4800, 19200, test_rate, expected * 0.95, expected * 1.05);
    EXPECT_NEAR (measured / expected, 1.0, 2.0e-4);
}

// A held note with bends on its own and the master channel: each setting
// changed under it reaches its pitch.
TEST (TheSynthPitch, AHeldNoteFollowsEachPitchSetting)
{
    struct Case
    {
        const char* name;
        std::function<void (ToneSynth&)> change;
        double expected_note;   // at 440 Hz unless the case tunes
        float tune = 440.0f;
    };
    // note 60, master bend 0.5 at range 2, member bend 0.25 at glide range 2
    const Case cases[] {
        { "nothing", [] (ToneSynth&) {}, 61.5 },
        { "master tune", [] (ToneSynth& r) { r.synth->set_master_tune (432.0f); }, 61.5, 432.0f },
        { "bend range", [] (ToneSynth& r) { r.synth->set_pitchbend_range (12.0f); }, 66.5 },
        { "glide range", [] (ToneSynth& r) { r.synth->set_glide_range (24.0f); }, 67.0 },
        { "octave", [] (ToneSynth& r) { r.set ("osc1_oct", 1.0f); }, 73.5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ToneSynth rig;
        rig.synth->set_pitchbend_range (2.0f);
        rig.synth->set_glide_range (2.0f);
        rig.play ({ test::pitch_bend (1, 0.5f), test::pitch_bend (3, 0.25f), test::note_on (3, 60) }, 9600);
        c.change (rig);
        rig.play ({}, 24000);
        const double expected = test::note_hz (c.expected_note, c.tune);
        // From below the octave: a stale pitch an octave down is found, not
        // taken for its second harmonic.
        const double measured = test::dominant_frequency (rig.left, 9600 + 4800, 19200, test_rate, expected * 0.45,
                                                          expected * 1.05);
        EXPECT_NEAR (measured / expected, 1.0, 2.0e-4) << measured;
    }
}

// A held note follows the oscillator section's strip switch and mix: off
// (the section without a sample is silent), on again, then half wet.
TEST (TheSynthVoices, AHeldNoteFollowsTheOscillatorStripSwitchAndMix)
{
    ToneSynth rig;
    rig.set01 ("fx1_on", 0.0f);
    rig.play ({ test::note_on (3, 60) }, 9600);
    const double on = test::rms (rig.left, 4800, 4800);
    ASSERT_GT (on, 1.0e-3);
    struct Step { const char* id; float value01; double low, high; };
    for (const auto& step : { Step { "osc1_chain_on", 0.0f, 0.0, 1.0e-6 }, Step { "osc1_chain_on", 1.0f, 0.95, 1.05 },
                              Step { "osc1_chain_mix", 0.5f, 0.3, 0.7 } })
    {
        SCOPED_TRACE (juce::String (step.id) + " " + juce::String (step.value01));
        rig.set01 (step.id, step.value01);
        const int from = (int) rig.left.size();
        rig.play ({}, 9600);
        const double level = test::rms (rig.left, from + 4800, 4800) / on;
        EXPECT_GE (level, step.low);
        EXPECT_LE (level, step.high);
    }
}

//==============================================================================
TEST (TheSynthVoices, AtMostEightSoundOneStealPerSubBlock)
{
    struct Case
    {
        const char* name;
        int held_first;       // notes that sound 10 ms before the rest
        int played_together;
        float polyphony01;    // the polyphony parameter plays no part
    };
    // Voices stolen right at their start are at level 0 and free at once;
    // voices that have sounded fade out over 5 ms.
    const Case cases[] {
        { "twelve at once", 0, 12, 0.5f },
        { "eight sounding, four more", 8, 4, 0.5f },
        { "polyphony at its least", 0, 12, 0.0f },
        { "polyphony at its most", 8, 4, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ToneSynth rig;
        rig.set01 ("z04_Poly", c.polyphony01);
        std::vector<test::TimedEvent> first, rest;
        for (int i = 0; i < c.held_first; ++i)
            first.push_back (test::note_on (1, 40 + i));
        for (int i = 0; i < c.played_together; ++i)
            rest.push_back (test::note_on (1, 60 + i));
        rig.play (first, 480);
        ASSERT_EQ (rig.sounding(), c.held_first);

        int steals = 0;
        rig.play (rest, 32);
        for (int step = 1; step <= 4; ++step)
        {
            // Every step stole one more: sounding ones less the fading ones.
            steals = step;
            EXPECT_EQ (rig.sounding() - rig.being_stolen(), c.held_first + c.played_together - steals);
            rig.play ({}, 32);
        }
        EXPECT_EQ (rig.sounding() - rig.being_stolen(), 8);
        if (c.held_first > 0)
        {
            EXPECT_EQ (rig.being_stolen(), 4);
        }
        // No further steal: eight sound, the stolen ones are gone in 5 ms.
        rig.play ({}, 480);
        EXPECT_EQ (rig.sounding(), 8);
        EXPECT_EQ (rig.being_stolen(), 0);
        EXPECT_FALSE (rig.synth->needs_steal());
    }
}

TEST (TheSynthVoices, ANoteFindingEveryVoiceBusyIsDropped)
{
    ToneSynth rig (6);
    std::vector<test::TimedEvent> chord;
    for (int i = 0; i < 7; ++i)
        chord.push_back (test::note_on (1, 60 + i));
    rig.play (chord, 32);
    EXPECT_EQ (rig.sounding(), 6);
    EXPECT_EQ (rig.voice_of_note (66), nullptr);
}

TEST (TheSynthVoices, AVoiceSoundsForEachNoteThatTakesItAgain)
{
    // One voice: every note after the first finds it free again, its last
    // note over and the voice idle.
    ToneSynth rig (1);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        const int start = rig.rendered;
        rig.play ({ test::note_on (1, 60 + i) }, 4800);
        EXPECT_EQ (rig.sounding(), 1);
        EXPECT_GT (test::rms (rig.left, start + 2400, 2400), 1.0e-3);
        rig.play ({ test::note_off (1, 60 + i) }, 9600);
        EXPECT_EQ (rig.sounding(), 0);
    }
}

TEST (TheSynthVoices, StealingPrefersReleasedThenUnprotectedOldest)
{
    ToneSynth rig;
    // Oldest first: 50, 40 (lowest), 70 (highest), 55, 60.
    rig.play ({ test::note_on (1, 50) }, 32);
    rig.play ({ test::note_on (1, 40) }, 32);
    rig.play ({ test::note_on (1, 70) }, 32);
    rig.play ({ test::note_on (1, 55) }, 32);
    rig.set ("z00_main_adsr_R", 5.0f);
    rig.play ({ test::note_on (1, 60) }, 32);
    auto* synth = rig.synth.get();

    // Nothing released: the oldest that is neither lowest nor highest.
    EXPECT_EQ (synth->pick_voice_to_steal (nullptr), rig.voice_of_note (50));
    EXPECT_EQ (synth->pick_voice_to_steal (rig.voice_of_note (50)), rig.voice_of_note (55));

    // A released note goes first, even the youngest.
    rig.play ({ test::note_off (1, 60) }, 32);
    EXPECT_EQ (synth->pick_voice_to_steal (nullptr), rig.voice_of_note (60));

    // A released lowest note is not protected.
    rig.play ({ test::note_off (1, 40) }, 32);
    EXPECT_EQ (synth->pick_voice_to_steal (nullptr), rig.voice_of_note (40));
}

TEST (TheSynthVoices, ALoneVoiceIsTheOneReturned)
{
    ToneSynth rig;
    rig.play ({ test::note_on (1, 64) }, 32);
    EXPECT_EQ (rig.synth->pick_voice_to_steal (nullptr), rig.voice_of_note (64));
    EXPECT_FALSE (rig.synth->needs_steal());
}

TEST (TheSynthVoices, ReleaseAndFastReleaseTimes)
{
    struct Case
    {
        const char* name;
        float release_s;
        bool stolen;
        double expected_s;
    };
    const Case cases[] {
        { "release 0.1 s", 0.1f, false, 0.1 },
        { "release 0.5 s", 0.5f, false, 0.5 },
        { "stolen: 5 ms whatever the release", 2.0f, true, 0.005 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ToneSynth rig;
        rig.set ("z00_main_adsr_R", c.release_s);
        rig.play ({ test::note_on (1, 60) }, 4800);
        auto* voice = rig.voice_of_note (60);
        ASSERT_NE (voice, nullptr);
        if (c.stolen)
            voice->amp_envelope.force_release();
        else
            rig.play ({ test::note_off (1, 60) }, 32);
        int samples = c.stolen ? 0 : 32;
        while (voice->is_sounding() && samples < 10 * 48000)
        {
            rig.play ({}, 32);
            samples += 32;
        }
        EXPECT_FALSE (voice->isActive());
        EXPECT_NEAR (samples / test_rate, c.expected_s, 2.0 * 32 / test_rate);
        // The tail decays toward silence before the voice frees itself.
        EXPECT_LT (test::peak (rig.left, (int) rig.left.size() - 32, 32), 0.01f);
    }
}

TEST (TheSynthVoices, VoiceIsFreedAndReusedAfterItsRelease)
{
    ToneSynth rig (2);
    rig.set ("z00_main_adsr_R", 0.01f);
    rig.play ({ test::note_on (1, 60), test::note_on (1, 62) }, 32);
    rig.play ({ test::note_off (1, 60) }, 1600);
    EXPECT_EQ (rig.sounding(), 1);
    rig.play ({ test::note_on (1, 67) }, 32);
    EXPECT_NE (rig.voice_of_note (67), nullptr);
    EXPECT_EQ (rig.sounding(), 2);
}

//==============================================================================
TEST (TheSynthRequests, ResetFromAnotherThreadIsCarriedOutByTheAudioThread)
{
    ToneSynth rig;
    rig.synth->get_mono_state();
    rig.play ({ test::note_on (1, 60), test::note_on (1, 64), test::note_on (1, 67) }, 320);
    ASSERT_EQ (rig.sounding(), 3);

    std::thread message_thread ([&] { rig.synth->reset_voices(); });
    message_thread.join();
    // Requested only: the voices and the framework's notes are untouched.
    EXPECT_TRUE (rig.synth->has_pending_reset());
    EXPECT_EQ (rig.sounding(), 3);
    EXPECT_NE (rig.voice_of_note (64), nullptr);

    rig.play ({}, 32);
    EXPECT_FALSE (rig.synth->has_pending_reset());
    EXPECT_EQ (rig.sounding(), 0);
    rig.play ({}, 32);
    EXPECT_EQ (test::peak (rig.left, (int) rig.left.size() - 32, 32), 0.0f);
    // A new note plays again.
    rig.play ({ test::note_on (1, 72) }, 480);
    EXPECT_EQ (rig.sounding(), 1);
}

TEST (TheSynthRequests, AKillFromAnotherThreadIsOnlyAFlag)
{
    ToneSynth rig (4);
    rig.play ({ test::note_on (1, 60) }, 320);
    auto* playing = rig.voice_of_note (60);
    auto* free_voice = rig.synth->get_the_voice (3);
    ASSERT_NE (playing, nullptr);
    std::thread message_thread ([&] {
        playing->kill();
        free_voice->kill();
    });
    message_thread.join();
    EXPECT_TRUE (playing->is_kill_requested());
    EXPECT_TRUE (playing->isActive());
    EXPECT_EQ (rig.sounding(), 1);
    // A free voice keeps nothing of it for its next note.
    EXPECT_FALSE (free_voice->is_kill_requested());

    rig.play ({}, 32);
    EXPECT_FALSE (playing->isActive());
    EXPECT_EQ (rig.sounding(), 0);
    rig.play ({ test::note_on (1, 62), test::note_on (1, 64), test::note_on (1, 65), test::note_on (1, 67) }, 320);
    EXPECT_EQ (rig.sounding(), 4);
}

TEST (TheSynthRequests, ReadOutsFollowTheVoices)
{
    ToneSynth rig (4);
    rig.play ({ test::note_on (1, 60) }, 64);
    const auto positions = rig.synth->get_voice_play_positions();
    ASSERT_EQ (positions.size(), 4);
    EXPECT_GE (positions[0], 0.0f);
    EXPECT_EQ (positions[1], -1.0f);
    EXPECT_TRUE (rig.synth->is_voice_active (0));
    EXPECT_TRUE (rig.synth->is_voice_audible (0));
    EXPECT_FALSE (rig.synth->is_voice_active (1));
    EXPECT_FALSE (rig.synth->is_voice_active (7));
    EXPECT_EQ (rig.synth->first_voice_osc_chain(), rig.synth->get_the_voice (0)->get_osc_chain());
    EXPECT_DOUBLE_EQ (rig.synth->get_sample_length (1), Wt4Sample (nullptr).get_length());
    EXPECT_EQ (rig.synth->get_sample_length (3), 1.0);
}

//==============================================================================
TEST (TheSynthMix, EffectsSwitchAndMixCrossfadeTheBuses)
{
    // The effects strip is empty: its output is the effects bus, which gets
    // the voices times the send. The dry bus always gets them in full.
    struct Case
    {
        const char* name;
        float fx_on01;   // the switch's plain value is its normalised one
        float fx_mix;
        float send;
        double expected_gain;   // output over the dry signal, settled
    };
    const Case cases[] {
        { "effects off: dry alone", 0.0f, 1.0f, 0.5f, 1.0 },
        { "mix 1, send 0.5: effects bus alone", 1.0f, 1.0f, 0.5f, 0.5 },
        { "mix 0.5, send 0: half the dry bus", 1.0f, 0.5f, 0.0f, 0.5 },
        { "mix 0.5, send 1: both in full", 1.0f, 0.5f, 1.0f, 1.0 },
    };
    const double dry = level_of_a4 ({ { "fx1_on", 0.0f } });
    ASSERT_GT (dry, 0.01);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const double level = level_of_a4 ({ { "fx1_on", c.fx_on01 }, { "fx1_mix", c.fx_mix }, { "fx1_wet", c.send } });
        EXPECT_NEAR (level / dry, c.expected_gain, 1.0e-3);
    }
}

TEST (TheSynthMix, SwitchingTheEffectsOffFadesOverTwentyMilliseconds)
{
    ToneSynth rig;
    rig.set01 ("fx1_on", 1.0f);
    rig.set ("fx1_mix", 1.0f);
    rig.set ("fx1_wet", 0.0f);   // the effects bus is silent
    rig.play ({ test::note_on (1, 69) }, 4800);
    EXPECT_LT (test::peak (rig.left, 2400, 2400), 1.0e-6f);
    rig.set01 ("fx1_on", 0.0f);
    rig.play ({}, 4800);
    // 959 steps of the crossfade, then the dry bus in full.
    EXPECT_LT (test::peak (rig.left, 4800, 200), test::peak (rig.left, 4800 + 1100, 400));
    EXPECT_NEAR (test::peak (rig.left, 4800 + 1100, 2000), test::peak (rig.left, 4800 + 2400, 2000), 1.0e-3f);
}

TEST (TheSynthMix, AHeldNoteRampsItsEffectsSendSampleBySample)
{
    // A note on its sustain, the send raised from 0 to 1: the effects bus
    // gets the dry bus's signal times the send's ramp of 0.01 s (479 steps
    // at 48 kHz), one step per sample, not a jump at the sub-block.
    ToneSynth rig;
    rig.set01 ("fx1_on", 1.0f);
    rig.set ("fx1_mix", 0.5f);
    rig.set ("fx1_wet", 0.0f);
    rig.play ({ test::note_on (1, 69) }, 4800);
    rig.set ("fx1_wet", 1.0f);
    constexpr int steps = 479;
    const auto& dry = rig.synth->get_dry_bus();
    const auto& fx = rig.synth->get_fx_bus();
    float largest_error = 0.0f, dry_peak = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        rig.play ({}, test::SynthRig::sub_block);
        for (int i = 0; i < test::SynthRig::sub_block; ++i)
        {
            const int k = block * test::SynthRig::sub_block + i + 1;
            const float send = (float) juce::jmin (k, steps) / (float) steps;
            for (const auto& [d, w] : { std::pair { dry.left.data, fx.left.data }, std::pair { dry.right.data, fx.right.data } })
            {
                dry_peak = std::max (dry_peak, std::abs (d[i]));
                largest_error = std::max (largest_error, std::abs (w[i] - send * d[i]));
            }
        }
    }
    ASSERT_GT (dry_peak, 0.01f);
    EXPECT_LT (largest_error, 1.0e-4f * dry_peak);
}

TEST (TheSynthPrepare, SameRateTwiceDoesNothing)
{
    ToneSynth rig;
    rig.play ({ test::note_on (1, 60) }, 320);
    rig.synth->prepare (test_rate);
    EXPECT_EQ (rig.sounding(), 1);
    // A new rate releases every note.
    rig.synth->prepare (44100.0);
    EXPECT_EQ (rig.sounding(), 0);
}

} // namespace
} // namespace vlmk

namespace vlmk {
namespace {

// Ten seconds of eight sounding voices with a steal every second, bends,
// releases and new notes on the audio path, watched from the first note on
// (the note tracker's store never grows or shrinks): nothing allocated or
// freed, the output clean.
TEST (TheSynthAudioThread, TenSecondsOfEightVoicesAllocateNothing)
{
    ToneSynth rig;
    const int seconds = 10;
    rig.reserve_output (32 + 320 + seconds * 48000);
    std::vector<test::TimedEvent> chord;
    for (int i = 0; i < 8; ++i)
        chord.push_back (test::note_on (2 + i, 48 + 3 * i));
    // Per second: a ninth note (one steal), bends on member and master
    // channels, a chord note released and struck again, the ninth note's
    // release.
    const std::vector<test::TimedEvent> second {
        test::note_on (12, 90, 1000), test::pitch_bend (3, 0.3f, 4000), test::pitch_bend (1, -0.2f, 9000),
        test::note_off (5, 57, 15000), test::note_off (12, 90, 30000), test::note_on (5, 57, 35000),
        test::pitch_bend (3, 0.0f, 40000),
    };

    // One silent sub-block first: a Debug build's leak detectors register
    // their exit handlers on a type's first use, which can grow the C
    // library's list of them.
    rig.play ({}, 32);
    test::AllocationGuard guard;
    rig.play (chord, 320);
    const int sounding_after_chord = rig.sounding();
    for (int s = 0; s < seconds; ++s)
        rig.play (second, 48000);
    guard.disarm();
    EXPECT_EQ (sounding_after_chord, 8);
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
    EXPECT_EQ (rig.synth->get_note_tracker().dropped(), 0);

    EXPECT_GE (rig.sounding(), 7);
    int bad = 0;
    for (size_t i = 0; i < rig.left.size(); ++i)
        for (float v : { rig.left[i], rig.right[i] })
            if (! std::isfinite (v) || (v != 0.0f && std::abs (v) < std::numeric_limits<float>::min()))
                ++bad;
    EXPECT_EQ (bad, 0);
    EXPECT_GT (test::rms (rig.left, 0, (int) rig.left.size()), 0.01);
}

} // namespace
} // namespace vlmk

namespace vlmk {
namespace {

TEST (TheVoiceFilterStrip, SwitchWetAndGain)
{
    // The filter strip is empty, so its output is its input: what changes
    // the level is the filter section's gain, 2 to its power, applied only
    // while the strip is on.
    struct Case
    {
        const char* name;
        float fil_on01;
        float gain;
        float wet;
        double expected;   // over the level with the strip off
    };
    const Case cases[] {
        { "strip off: gain not applied", 0.0f, 2.0f, 1.0f, 1.0 },
        { "strip on, gain 0", 1.0f, 0.0f, 1.0f, 1.0 },
        { "gain 1 doubles", 1.0f, 1.0f, 1.0f, 2.0 },
        { "gain -3 is an eighth", 1.0f, -3.0f, 1.0f, 0.125 },
        { "wet 0 still takes the gain", 1.0f, 1.0f, 0.0f, 2.0 },
    };
    const double off = level_of_a4 ({ { "fil_on", 0.0f } });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const double level
            = level_of_a4 ({ { "fil_on", c.fil_on01 }, { "z03_03_fil_gain", c.gain }, { "fil_chain_mix", c.wet } });
        EXPECT_NEAR (level / off, c.expected, 1.0e-3 * c.expected);
    }
}

TEST (TheVoiceFilterStrip, SwitchingFadesWithoutAJumpInLevel)
{
    ToneSynth rig;
    rig.param ("osc1_WaveGenBlock_1_WaveForm")->select_choice (2);   // sine
    rig.set01 ("fil_on", 1.0f);
    rig.set ("z03_03_fil_gain", -3.0f);   // on: an eighth of the level
    rig.play ({ test::note_on (1, 69) }, 4800);
    const float on_level = test::peak (rig.left, 2400, 2400);
    for (float next : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (next);
        const int from = (int) rig.left.size();
        rig.set01 ("fil_on", next);
        rig.play ({}, 4800);
        // A 440 Hz sine moves at most 2 pi 440 / 48000 of its peak per
        // sample; the fades add a little. A step in gain would stand out.
        const float full = 8.0f * on_level;
        float largest_step = 0.0f;
        for (int i = from - 1; i < from + 2400; ++i)
            largest_step = std::max (largest_step, std::abs (rig.left[(size_t) i + 1] - rig.left[(size_t) i]));
        EXPECT_LT (largest_step, full * 0.07f);
        const float settled = test::peak (rig.left, from + 2400, 2400);
        EXPECT_NEAR (settled / on_level, next > 0.5f ? 1.0f : 8.0f, 0.05f * settled / on_level);
    }
}

TEST (TheVoiceChannels, TheLastVoiceOfAChannelTakesItsPressure)
{
    ToneSynth rig;
    rig.set ("z00_main_adsr_R", 0.01f);
    rig.play ({ { 0, juce::MidiMessage::channelPressureChange (3, 60) }, test::note_on (3, 60), test::note_on (3, 64),
                test::note_on (4, 67) },
              64);
    ASSERT_EQ (rig.synth->channel_tables.get_pressure (3), 60);
    rig.play ({ test::note_off (3, 60) }, 4800);
    EXPECT_EQ (rig.synth->channel_tables.get_pressure (3), 60);   // 64 still sounds there
    rig.play ({ test::note_off (3, 64) }, 4800);
    EXPECT_EQ (rig.synth->channel_tables.get_pressure (3), 0);
    EXPECT_EQ (rig.sounding(), 1);
}

} // namespace
} // namespace vlmk

namespace vlmk {
namespace {

// Records what the synthesiser tells every source.
struct RecordingSource : IModSrc
{
    void note_started (Voice* v) override { started.push_back (v->get_index()); }
    void note_stopped (Voice* v) override { stopped.push_back (v->get_index()); }
    void voice_ended (Voice* v) override { ended.push_back (v->get_index()); }
    void before_block (int n) override { blocks.push_back (n); }
    void after_block (int n) override { after_blocks.push_back (n); }
    void before_voice_block (Voice*, int n) override { voice_blocks.push_back (n); }
    void handle_controller (int channel, int controller, int value) override
    {
        controllers.push_back ({ channel, controller, value });
    }
    void handle_pitch_wheel (float position) override { wheel.push_back (position); }

    std::vector<int> started, stopped, ended, blocks, after_blocks, voice_blocks;
    std::vector<std::array<int, 3>> controllers;
    std::vector<float> wheel;
};

TEST (TheSynthSources, EventsAndBlocksReachEverySource)
{
    ToneSynth rig;
    rig.set ("z00_main_adsr_R", 0.01f);
    auto source = std::make_shared<RecordingSource>();
    rig.provider->add_mod_src (source);
    const auto count_before = rig.provider->get_sample_count();

    // A note at sample 10 splits the sub-block: 10 samples, then 22.
    rig.play ({ test::note_on (2, 60, 10), { 20, juce::MidiMessage::controllerEvent (3, 1, 64) },
                test::pitch_bend (1, 0.5f, 20), test::pitch_bend (4, 0.5f, 20) },
              32);
    EXPECT_EQ (source->blocks, (std::vector<int> { 10, 22 }));
    EXPECT_EQ (source->after_blocks, (std::vector<int> { 10, 22 }));
    EXPECT_EQ (rig.provider->get_sample_count() - count_before, 32);
    EXPECT_EQ (source->started, (std::vector<int> { 0 }));
    // The note's pre-tick of 10 samples, then its first 22.
    EXPECT_EQ (source->voice_blocks, (std::vector<int> { 10, 22 }));
    ASSERT_EQ (source->controllers.size(), 1u);
    EXPECT_EQ (source->controllers[0], (std::array<int, 3> { 3, 1, 64 }));
    // Only the master channel's wheel is the sources' pitch wheel.
    EXPECT_EQ (source->wheel, (std::vector<float> { 0.5f }));

    rig.play ({ test::note_off (2, 60) }, 32);
    EXPECT_EQ (source->stopped, (std::vector<int> { 0 }));
    EXPECT_TRUE (source->ended.empty());
    rig.play ({}, 4800);
    EXPECT_EQ (source->ended, (std::vector<int> { 0 }));
}

// The synthesiser's pass gives every voice it renders its sources' before
// block once; a voice rendered on its own (outside a pass) still runs it
// itself, and the next pass gives it one again.
TEST (TheSynthSources, AVoiceRenderedOnItsOwnRunsItsOwnBeforeBlock)
{
    ToneSynth rig;
    auto source = std::make_shared<RecordingSource>();
    rig.provider->add_mod_src (source);
    rig.play ({ test::note_on (2, 60) }, 64);
    EXPECT_EQ (source->voice_blocks, (std::vector<int> { 10, 32, 32 }));

    auto* voice = rig.synth->get_the_voice (0);
    ASSERT_TRUE (voice->isActive());
    juce::AudioBuffer<float> unused (2, 32);
    voice->renderNextBlock (unused, 0, 16);
    EXPECT_EQ (source->voice_blocks, (std::vector<int> { 10, 32, 32, 16 }));

    rig.play ({}, 32);
    EXPECT_EQ (source->voice_blocks, (std::vector<int> { 10, 32, 32, 16, 32 }));
}

} // namespace
} // namespace vlmk

namespace vlmk {
namespace {

TEST (TheSynthSubBlocks, TheSoundDoesNotDependOnTheSubBlockSize)
{
    // A chord with a release, rendered in sub-blocks of 32 and of other
    // sizes; events fall inside sub-blocks, which the framework splits.
    const std::vector<test::TimedEvent> events { test::note_on (2, 60, 5), test::note_on (3, 64, 700),
                                                 test::note_off (2, 60, 5000), test::note_on (4, 67, 6001) };
    ToneSynth reference;
    reference.set ("z00_main_adsr_A", 0.01f);
    reference.play (events, 9600, 32);
    for (int size : { 1, 7, 16, 31 })
    {
        SCOPED_TRACE (size);
        ToneSynth rig;
        rig.set ("z00_main_adsr_A", 0.01f);
        rig.play (events, 9600, size);
        float largest = 0.0f;
        for (size_t i = 0; i < rig.left.size(); ++i)
            largest = std::max (largest, std::abs (rig.left[i] - reference.left[i]));
        // The generator and the sources work per sub-block, which shows as
        // a small difference; an event a sample early or late would not.
        EXPECT_LT (largest, 0.02f * test::peak (reference.left, 0, 9600));
    }
}

} // namespace
} // namespace vlmk

namespace vlmk {
namespace {

// The 14-bit value of a 7-bit one as the voices take it.
int to14 (int v)
{
    return v <= 64 ? v * 128 : (int) ((float) (v - 64) * 8191.0f / 63.0f) + 8192;
}

TEST (TheSynthArpeggiator, ArpeggiatedNotesWithoutPressureTakeTheirChannelsPressure)
{
    // Key pressure of a key that is not down fills the synthesiser's
    // pressure table but no note's, so the notes start without pressure.
    struct Case
    {
        const char* name;
        bool arp_on;
        int expected_pressure;
    };
    const Case cases[] {
        { "arpeggiator on: channel 1 plus channel 3", true, to14 (10 + 60) },
        { "arpeggiator off: the note's own", false, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ToneSynth rig;
        auto arp = rig.midi_chain->blocks_of_type ("MidiArp").getFirst();
        ASSERT_NE (arp, nullptr);
        rig.midi_strip->add_module (arp->get_key());
        rig.set01 ("midi_on", 1.0f);
        rig.set01 ("midi_" + arp->instance_id + "_IsOn", c.arp_on ? 1.0f : 0.0f);
        // A new rate finds the arpeggiator in the MIDI strip.
        rig.synth->prepare (44100.0);
        rig.synth->prepare (48000.0);
        ASSERT_EQ (rig.synth->arp_active(), c.arp_on);
        // The strip's reset after the insert sweeps 16 sub-blocks of notes.
        rig.play ({}, 32 * BlockChain::reset_blocks);

        rig.play ({ { 0, juce::MidiMessage::aftertouchChange (1, 10, 10) },
                    { 0, juce::MidiMessage::aftertouchChange (3, 10, 60) }, test::note_on (3, 60, 1) },
                  9600);
        EXPECT_EQ (rig.synth->channel_tables.get_pressure (3), 60);
        TheVoice* voice = nullptr;
        for (int i = 0; i < rig.synth->get_num_voices() && voice == nullptr; ++i)
            if (rig.synth->get_the_voice (i)->isActive())
                voice = rig.synth->get_the_voice (i);
        ASSERT_NE (voice, nullptr);
        EXPECT_EQ (voice->get_note().midiChannel, 3);
        EXPECT_EQ (voice->get_note().pressure.as14BitInt(), c.expected_pressure);
    }
}

} // namespace
} // namespace vlmk

namespace vlmk {
namespace {

TEST (TheSynthPrepare, BeforeARateItRendersSilence)
{
    // The framework cannot render without a rate; the synthesiser leaves
    // the output silent until it is prepared.
    test::SynthRig services_of;
    SynthServices services;
    services.voice_count = 4;
    services.param_registry = services_of.registry;
    services.provider = services_of.provider;
    TheSynth synth (services);
    synth.create_voices();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    float left[32], right[32];
    std::fill (left, left + 32, 1.0f);
    std::fill (right, right + 32, 1.0f);
    synth.render_block (left, right, midi, 32);
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_EQ (left[i], 0.0f);
        EXPECT_EQ (right[i], 0.0f);
    }
    EXPECT_EQ (synth.get_sounding_count(), 0);
}

} // namespace
} // namespace vlmk
