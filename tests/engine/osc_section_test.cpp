/*
 * Tests the oscillator section inside a running synthesiser: how settings and a held note become a
 * pitch, how that pitch becomes a frequency bounded by the sample rate, and which switches let
 * sound through. A wave generator in the oscillator strip supplies the audible signal, because the
 * oscillator itself has no sample here and plays silence. A typical test sets parameters, plays a
 * note for a few sub-blocks and then reads the oscillator's state or the rendered channels.
 * Pitches are in semitones.
 */
#include "synth_rig.h"
#include "signal_measure.h"

#include "allocation_guard.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <map>

namespace vlmk {
namespace {

constexpr double test_rate = 48000.0;

// Four voices, with the generator already in the strip. The single-note tests read voice 0, so
// they rely on the first note of a fresh synthesiser landing there.
struct ToneSynth : test::SynthRig
{
    ToneSynth() : SynthRig (4, test_rate)
    {
        open_envelope();
        add_wave_generator();
    }
    TheVoice& voice (int i = 0) const { return *synth->get_the_voice (i); }
    TheOsc& osc (int i = 0) const { return voice (i).get_osc(); }
};

TEST (OscSectionPitch, TranspositionSettings)
{
    struct Setting
    {
        const char* id;
        float plain;
    };
    struct Case
    {
        const char* name;
        bool transpose_block;
        std::vector<Setting> settings;
        int note;
        float expected_pitch;
    };
    const float on = 1.0f;
    // The expected pitch is the note, or 60 plus the offset when the pitch is fixed, plus
    // semitones, cents / 100 and 12 for each octave of block and section. For example 69 + 12 - 24
    // = 57, and 60 + 5 + 2 = 67 whatever the key. Quantising rounds the semitones alone: -2.49
    // becomes -2, and with an octave down 60 gives 46.
    const Case cases[] {
        { "no transposition", false, {}, 69, 69.0f },
        { "section octave", false, { { "osc1_oct", 1.0f } }, 69, 81.0f },
        { "block semitones", true, { { "osc1_TransposeBlock_Trans", 7.0f } }, 69, 76.0f },
        { "block cents", true, { { "osc1_TransposeBlock_Tune", 50.0f } }, 69, 69.5f },
        { "block octave and section octave", true, { { "osc1_TransposeBlock_Oct", 1.0f }, { "osc1_oct", -2.0f } }, 69, 57.0f },
        { "quantised semitones", true, { { "osc1_TransposeBlock_Trans", 2.4f }, { "osc1_TransposeBlock_is_trans_q", on } }, 60, 62.0f },
        // Halves round away from zero, both ways.
        { "quantised half semitone up", true, { { "osc1_TransposeBlock_Trans", 2.5f }, { "osc1_TransposeBlock_is_trans_q", on } }, 60, 63.0f },
        { "quantised half semitone down", true, { { "osc1_TransposeBlock_Trans", -2.5f }, { "osc1_TransposeBlock_is_trans_q", on } }, 60, 57.0f },
        { "quantised just below a half", true, { { "osc1_TransposeBlock_Trans", -2.49f }, { "osc1_TransposeBlock_is_trans_q", on }, { "osc1_oct", -1.0f } }, 60, 46.0f },
        { "unquantised semitones", true, { { "osc1_TransposeBlock_Trans", 2.4f }, { "osc1_TransposeBlock_is_trans_q", 0.0f } }, 60, 62.4f },
        { "fixed pitch: every note at 60", true, { { "osc1_TransposeBlock_is_fixed", on } }, 45, 60.0f },
        { "fixed pitch plus offset and transposition", true,
          { { "osc1_TransposeBlock_is_fixed", on }, { "osc1_TransposeBlock_fixed_pitch", 5.0f }, { "osc1_TransposeBlock_Trans", 2.0f } }, 80, 67.0f },
        { "block switched off", true, { { "osc1_TransposeBlock_Trans", 7.0f }, { "osc1_TransposeBlock_IsOn", 0.0f } }, 69, 69.0f },
        { "strip switched off", true, { { "osc1_TransposeBlock_Trans", 7.0f }, { "osc1_chain_on", 0.0f } }, 69, 69.0f },
        { "block not in the strip", false, { { "osc1_TransposeBlock_Trans", 7.0f } }, 69, 69.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ToneSynth rig;
        // Switched on before the case's own settings, so that a case without the block in its
        // strip tests its absence and not its switch, and a case can still turn it off.
        rig.set ("osc1_TransposeBlock_IsOn", 1.0f);
        if (c.transpose_block)
            rig.add_osc_module ("TransposeBlock");
        for (const auto& s : c.settings)
            rig.set (s.id, s.plain);
        rig.play ({ test::note_on (1, c.note) }, 64);
        EXPECT_NEAR (rig.osc().get_pitch(), c.expected_pitch, 1.0e-4f);
        EXPECT_NEAR (rig.osc().get_frequency(), test::note_hz (c.expected_pitch), 1.0e-3 * test::note_hz (c.expected_pitch));
    }
}

TEST (OscSectionPitch, AHeldNoteFollowsEachTranspositionChange)
{
    // One note held through a series of edits: each step's pitch comes from
    // the readings of that step, whichever of them changed.
    struct Step
    {
        const char* name;
        const char* id;
        float plain;
        float expected_pitch;
    };
    // The steps build on each other. With the block on again: 69 + 5 + 0.5 - 12 + 12 = 74.5. Fixed
    // pitch swaps 69 for 60, giving 65.5, and the offset of 2 makes 67.5. Semitones of 4.6 then
    // count as 5, the value before, and unquantised as 4.6, which gives 67.1.
    const Step steps[] {
        { "semitones", "osc1_TransposeBlock_Trans", 7.0f, 76.0f },
        { "other semitones", "osc1_TransposeBlock_Trans", 5.0f, 74.0f },
        { "cents", "osc1_TransposeBlock_Tune", 50.0f, 74.5f },
        { "block octave", "osc1_TransposeBlock_Oct", -1.0f, 62.5f },
        { "block off", "osc1_TransposeBlock_IsOn", 0.0f, 69.0f },
        { "section octave with the block off", "osc1_oct", 1.0f, 81.0f },
        { "block on again", "osc1_TransposeBlock_IsOn", 1.0f, 74.5f },
        { "fixed pitch", "osc1_TransposeBlock_is_fixed", 1.0f, 65.5f },
        { "fixed pitch offset", "osc1_TransposeBlock_fixed_pitch", 2.0f, 67.5f },
        // Quantised by default: the semitones round, the cents stay.
        { "fractional semitones", "osc1_TransposeBlock_Trans", 4.6f, 67.5f },
        { "unquantised", "osc1_TransposeBlock_is_trans_q", 0.0f, 67.1f },
    };
    ToneSynth rig;
    rig.set ("osc1_TransposeBlock_IsOn", 1.0f);
    rig.add_osc_module ("TransposeBlock");
    rig.play ({ test::note_on (1, 69) }, 64);
    ASSERT_NEAR (rig.osc().get_pitch(), 69.0f, 1.0e-4f);
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        rig.set (step.id, step.plain);
        rig.play ({}, 64);
        EXPECT_NEAR (rig.osc().get_pitch(), step.expected_pitch, 1.0e-4f);
    }
    // Out of the strip under the same note, the block transposes nothing,
    // whatever its settings; put back, it follows the next edit.
    rig.osc_strip->remove_module_at (0);
    // Edited while the block is out of the strip, so the 7 must not count: 69 plus the section's
    // octave is 81.
    rig.set ("osc1_TransposeBlock_Trans", 7.0f);
    rig.play ({}, 64);
    EXPECT_NEAR (rig.osc().get_pitch(), 81.0f, 1.0e-4f);
    rig.add_osc_module ("TransposeBlock");
    // The 86 expected below is 69 + 12 + 5: after being taken out and put back, the block no
    // longer applies its earlier cents, octave or fixed pitch.
    rig.set ("osc1_TransposeBlock_Trans", 5.0f);
    rig.play ({}, 64);
    EXPECT_NEAR (rig.osc().get_pitch(), 86.0f, 1.0e-4f);
}

TEST (OscSectionPitch, VoicesOfOnePassKeepTheirOwnRoutedOctave)
{
    // The voices of a pass share what no route modulates: a per-voice route
    // still gives each voice its own octave, and an edit without a route
    // reaches every voice at the next sub-block.
    const int notes[] { 30, 100 };
    // Each voice's pitch over its note, the section octave keytracked; the
    // oscillator octave set while the notes sound.
    auto offsets = [&] (const std::vector<int>& played, float octave)
    {
        ToneSynth rig;
        const auto keytrack = rig.add_source ("KEYTRACK");
        rig.routes->add_modulation (keytrack->get_name(), "osc1_oct", 1.0f, false);
        std::vector<test::TimedEvent> on;
        for (size_t i = 0; i < played.size(); ++i)
            on.push_back (test::note_on (1 + (int) i, played[i]));
        rig.play (on, 128);
        // Changed after the notes have started, so the voices have to pick it up while rendering
        // and not at their note start.
        rig.set ("z07_iris1_oct", octave);
        rig.play ({}, 64);
        std::map<int, float> result;
        // Results are stored by note and not by voice, as the two runs may give a note different
        // voices.
        for (int v = 0; v < 4; ++v)
            if (rig.voice (v).isActive())
            {
                const int note = rig.voice (v).getCurrentlyPlayingNote().initialNote;
                result[note] = rig.osc (v).get_pitch() - (float) note;
                // Compared exactly: the keytrack route moves the section octave and leaves the
                // oscillator octave alone, so the ratio is 1 for octave 0 and 2 for octave 1.
                EXPECT_EQ (rig.osc (v).get_speed_ratio(), std::exp2 (octave)) << note;
            }
        return result;
    };
    for (const float octave : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (octave);
        const auto together = offsets ({ notes[0], notes[1] }, octave);
        ASSERT_EQ (together.size(), 2u);
        // Different offsets prove that the route is at work; without it the equality below would
        // show nothing.
        EXPECT_NE (together.at (notes[0]), together.at (notes[1]));
        // Each voice must match the same note played alone, with no tolerance, so that a value
        // shared within the pass cannot carry one voice's routed octave into the other.
        for (const int note : notes)
            EXPECT_EQ (together.at (note), offsets ({ note }, octave).at (note)) << note;
    }
}

TEST (OscSectionPitch, OscillatorTuningChangesOnlyTheSpeedRatio)
{
    ToneSynth rig;
    rig.set ("z07_iris1_oct", 1.0f);
    rig.set ("z05_iris1_fine", 50.0f);
    rig.set ("z05_iris1_coarse", 3.0f);
    rig.play ({ test::note_on (1, 69) }, 64);
    EXPECT_FLOAT_EQ (rig.osc().get_pitch(), 69.0f);
    // The exponent adds up octaves: 1 + 0.04167 + 0.25 = 1.29167, a ratio of about 2.448.
    EXPECT_NEAR (rig.osc().get_speed_ratio(), std::pow (2.0, 1.0 + 50.0 / 1200.0 + 3.0 / 12.0), 1.0e-5);
}

TEST (OscSectionPitch, FoldingIsBoundedForAnyInput)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float hz;
        double rate;
        float expected;   // < 0: only the bounds are checked
    };
    // Frequencies above 0.4 x rate are brought under it by halving: at 48 kHz the limit is 19200
    // Hz, so 20000 becomes 10000. Infinity, NaN, zero and negative input give the floor of 2 Hz.
    // With a rate that is negative, zero or NaN these inputs come back unchanged.
    const Case cases[] {
        { 8372.0f, 44100.0, 8372.0f },     // below 0.4 x rate: unchanged
        { 20000.0f, 48000.0, 10000.0f },   // halved once
        { 1.0f, 48000.0, 2.0f },            // at least 2 Hz
        { 0.0f, 48000.0, 2.0f },
        { -440.0f, 48000.0, 2.0f },
        { inf, 48000.0, 2.0f },
        { nan, 48000.0, 2.0f },
        { 3.0e38f, 48000.0, -1.0f },
        { 5000.0f, -1.0, 5000.0f },        // no rate yet: nothing to fold against
        { 5000.0f, 0.0, 5000.0f },
        { 5000.0f, (double) nan, 5000.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.hz << " Hz at " << c.rate);
        const float folded = TheOsc::fold_frequency (c.hz, c.rate);
        EXPECT_TRUE (std::isfinite (folded));
        EXPECT_GE (folded, 2.0f);
        if (c.rate > 0.0)
        {
            EXPECT_LE (folded, 0.4 * c.rate);
        }
        if (c.expected > 0.0f)
        {
            EXPECT_FLOAT_EQ (folded, c.expected);
        }
    }
}

TEST (OscSectionPitch, HeldPitchFoldsAgainstANewRate)
{
    // Two octaves above the top key: folded below 0.4 x 48 kHz, not at 96 kHz.
    ToneSynth rig;
    rig.set ("osc1_oct", 2.0f);
    rig.play ({ test::note_on (1, 120) }, 64);
    // Key 120 plus two octaves is 144, about 33488 Hz. The limit is 19200 Hz at 48 kHz, so it
    // halves to 16744; at 96 kHz the limit is 38400 Hz and the tone fits.
    const double hz = test::note_hz (144.0f);
    EXPECT_NEAR (rig.osc().get_frequency(), 0.5 * hz, 1.0e-4 * hz);
    rig.osc().prepare (96000.0);
    // set_pitch takes the pitch before the section's octaves and adds them itself, so 24 comes off
    // first. The pitch is thus the one already held, and the frequency must still be worked out
    // anew for the new rate.
    rig.osc().set_pitch (rig.osc().get_pitch() - 24.0f);
    EXPECT_NEAR (rig.osc().get_frequency(), hz, 1.0e-4 * hz);
}

TEST (OscSectionPitch, NonFinitePitchGivesAFiniteFrequency)
{
    ToneSynth rig;
    rig.play ({ test::note_on (1, 60) }, 32);
    // 1.0e9 is finite as a note but overflows to infinity once turned into hertz.
    for (float note : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e9f })
    {
        rig.osc().set_pitch (note);
        EXPECT_TRUE (std::isfinite (rig.osc().get_frequency()));
        EXPECT_LE (rig.osc().get_frequency(), 0.4f * 48000.0f);
    }
}

TEST (OscSectionSwitches, ActiveAndStripSwitches)
{
    struct Case
    {
        const char* name;
        float active01;
        float chain_on01;
        bool sounds;
    };
    // The oscillator strip's generator sounds whenever the strip runs, also
    // on the silence of a switched-off oscillator.
    const Case cases[] {
        { "both on", 1.0f, 1.0f, true },
        { "oscillator off, strip on", 0.0f, 1.0f, true },
        { "oscillator on, strip off", 1.0f, 0.0f, false },
        { "both off", 0.0f, 0.0f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ToneSynth rig;
        rig.set01 ("osc1_active", c.active01);
        rig.set01 ("osc1_chain_on", c.chain_on01);
        rig.play ({ test::note_on (1, 69) }, 9600);
        EXPECT_EQ (test::rms (rig.left, 4800, 4800) > 0.01, c.sounds);
    }
}

TEST (OscSectionCpuMode, ModeChangeAtANoteStartSelectsAPreparedOversampler)
{
    ToneSynth rig;
    // One note before, so that the framework's note list has its room.
    rig.play ({ test::note_on (1, 60) }, 64);
    rig.play ({ test::note_off (1, 60) }, 4800);
    // No voice may be left over, so that the next key is a true note start, where a new mode is
    // taken up.
    ASSERT_EQ (rig.synth->get_sounding_count(), 0);

    struct Case { int mode; int exponent; };
    // Mode and exponent match from 0 to 4, and values outside are clamped: 9 gives 4, -2 gives 0.
    // The oscillator runs at test_rate times 2 to the exponent, 384000 for 3.
    for (const auto& c : { Case { 3, 3 }, Case { 9, 4 }, Case { -2, 0 }, Case { 1, 1 } })
    {
        SCOPED_TRACE (c.mode);
        rig.synth->set_cpu_mode (c.mode);
        // Room for 64 + 4800 samples is made ahead, so that the growing output does not allocate
        // under the guard. The event lists are built before it for the same reason.
        rig.reserve_output (4864);
        const std::vector<test::TimedEvent> on { test::note_on (1, 64) }, off { test::note_off (1, 64) };
        test::AllocationGuard guard;
        rig.play (on, 64);
        rig.play (off, 4800);
        // Disarmed before the checks, so that whatever they allocate is not counted.
        guard.disarm();
        EXPECT_EQ (guard.allocations(), 0u);
        EXPECT_EQ (guard.frees(), 0u);
        EXPECT_EQ (rig.osc().get_os_exponent(), c.exponent);
        EXPECT_DOUBLE_EQ (rig.osc().get_iris().get_sample_rate(), test_rate * (1 << c.exponent));
    }
    // The rendered output stayed clean through every switch.
    for (float v : rig.left)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (OscSectionSwitches, OscillatorWithoutSampleAddsExactlyNothing)
{
    // With no sample the oscillator plays silence: switching it on leaves
    // the voices' output (the strip's generator) bit for bit as it is with
    // the oscillator off, through note starts, overlaps and releases.
    struct Case
    {
        const char* name;
        int cpu_mode;
        float gain_db;
        float pan;
    };
    const Case cases[] {
        { "plain rate", 0, 0.0f, 0.0f },
        { "plain rate, gain and pan", 0, -6.0f, 0.4f },
        { "oversampled", 2, 3.0f, -0.7f },
    };
    // Notes overlap on three channels and channel 1 is used again; the 12000 samples played leave
    // 3800 after the last release at 8200.
    const std::vector<test::TimedEvent> notes {
        test::note_on (1, 60), test::note_on (2, 64, 700), test::note_off (1, 60, 3000),
        test::note_on (3, 67, 3100), test::note_off (2, 64, 5000), test::note_on (1, 72, 6100),
        test::note_off (3, 67, 7000), test::note_off (1, 72, 8200),
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<float> outputs[2][2];
        for (int on = 0; on < 2; ++on)
        {
            ToneSynth rig;
            // Half the generator, half what reaches the strip.
            rig.set ("osc1_WaveGenBlock_1_Mix", 0.5f);
            rig.synth->set_cpu_mode (c.cpu_mode);
            rig.set ("osc1_gain", c.gain_db);
            rig.set ("osc1_pan", c.pan);
            rig.set01 ("osc1_active", (float) on);
            ASSERT_EQ (rig.osc().is_active(), on == 1);
            rig.play (notes, 12000);
            EXPECT_TRUE (rig.osc().get_iris().is_silent_note());
            outputs[on][0] = rig.left;
            outputs[on][1] = rig.right;
        }
        // Rules out that the comparison below passes on two silent outputs.
        EXPECT_GT (test::rms (outputs[1][0], 1000, 4000), 0.01);
        for (int ch = 0; ch < 2; ++ch)
        {
            ASSERT_EQ (outputs[0][ch].size(), outputs[1][ch].size());
            // Comparing bits also tells -0 from +0, which == treats as equal.
            for (size_t i = 0; i < outputs[0][ch].size(); ++i)
                ASSERT_EQ (std::bit_cast<std::uint32_t> (outputs[0][ch][i]),
                           std::bit_cast<std::uint32_t> (outputs[1][ch][i]))
                    << "channel " << ch << " sample " << i;
        }
    }
}

} // namespace
} // namespace vlmk
