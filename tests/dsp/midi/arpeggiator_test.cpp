/*
 * Drives ClassicArp through short sub-blocks of MIDI and checks which notes come out, when, and
 * that each one is released. The ArpEngine fixture sets a clock of one sample per tick, hold
 * presses keys, and play runs sub-blocks until enough note-ons have appeared. Its runner carries
 * the absolute sample clock and the set of sounding notes from one sub-block to the next, so the
 * order of calls within a test matters. Changes to the engine's public settings are picked up by
 * the next run. The last three tests check the helpers fold_note, Lcg48 and NoteCounts on their
 * own.
 */
#include "dsp/midi/arpeggiator.h"
#include "dsp/primitives/lcg48.h"
#include "midi_test_events.h"


#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace vlmk {
namespace {

using test::Ev;

// Lets a test move the engine's clock far into a session.
class LongSessionArp : public ClassicArp
{
public:
    // Both values move together, so the next tick is due at once at the new position. The runner's
    // clock does not jump, so reported event positions carry on from where they were.
    void jump_clock (std::int64_t samples)
    {
        sample_counter = samples;
        next_tick_time = (double) samples;
    }
};

class ArpEngine : public ::testing::Test
{
protected:
    ArpEngine()
    {
        arp.set_sample_rate (48000.0);
        arp.samples_per_tick = 1.0;   // one step every 48 samples
        arp.enabled = true;
        arp.pattern_length = 12;
        arp.octaves = 1;
        arp.gate = 0.5f;
        arp.restart_on_note = true;   // each key press starts the pattern at step 0
        arp.set_seed (7);
    }

    // With the fixture's settings this is 0.5 * 48 * 1 = 24 samples. run evaluates it when the
    // sub-block is processed, so a gate changed between two runs applies to the notes started from
    // then on.
    std::int64_t note_length() const { return (std::int64_t) (arp.gate * ArpPlayer::ticks_per_step * arp.samples_per_tick); }

    // One sub-block; `fill` adds the incoming events. Positions in the
    // result are absolute.
    std::vector<Ev> run (const std::function<void (juce::MidiBuffer&)>& fill = {}, int n = 32,
                         std::int64_t length = -1)
    {
        // A negative length selects the one derived from the gate; a test passes its own to keep
        // notes from falling due.
        return runner (fill, n, [&] (juce::MidiBuffer& midi) { arp.process (midi, n, length < 0 ? note_length() : length); });
    }

    // Presses the keys in one sub-block; a note the running engine plays in
    // it is the first that play() reports.
    void hold (std::initializer_list<int> notes, int velocity = 100)
    {
        // This replaces the backlog, so notes of an earlier hold that were not fetched with play
        // are lost.
        backlog = test::note_ons (run ([&] (juce::MidiBuffer& b) { for (int k : notes) test::add_on (b, 1, k, velocity); }));
    }

    // The next `steps` played notes (note-on events).
    std::vector<Ev> play (int steps)
    {
        std::vector<Ev> played = std::move (backlog);
        backlog.clear();
        // The guard ends the loop when the engine stays silent, and the result is then shorter
        // than asked for. Callers that index into it check the size first.
        for (int guard = 0; guard < 100000 && (int) played.size() < steps; ++guard)
            for (const auto& e : test::note_ons (run()))
                played.push_back (e);
        played.resize ((size_t) juce::jmin (steps, (int) played.size()));
        return played;
    }

    static std::vector<int> notes_of (const std::vector<Ev>& events)
    {
        std::vector<int> out;
        for (const auto& e : events)
            out.push_back (e.note);
        return out;
    }

    LongSessionArp arp;
    // The two references below bind to members of runner, so it is declared before them; they show
    // its state live, after each run.
    test::MidiRun runner;
    test::SoundingNotes& sounding = runner.sounding;
    const std::int64_t& clock = runner.clock;
    std::vector<Ev> backlog;
};

TEST_F (ArpEngine, ModesPlayTheirSequencesForAHeldChord)
{
    // Pressed in the order G, C, E; held sorted C E G; one extra octave.
    struct Case { int mode; const char* name; std::vector<int> expected; };
    // UP-DN 1 plays its end notes once, giving 4 steps per octave for three keys, and UP-DN 2
    // plays them twice, giving 6. The OCTS modes take each key through both octaves before moving
    // to the next. Mode 6 is random and is checked separately below.
    const Case cases[] = {
        { 0, "UP", { 60, 64, 67, 72, 76, 79, 60, 64, 67, 72, 76, 79 } },
        { 1, "UP OCTS", { 60, 72, 64, 76, 67, 79, 60, 72, 64, 76, 67, 79 } },
        { 2, "DOWN", { 67, 64, 60, 79, 76, 72, 67, 64, 60, 79, 76, 72 } },
        { 3, "DN OCTS", { 67, 79, 64, 76, 60, 72, 67, 79, 64, 76, 60, 72 } },
        { 4, "UP-DN 1", { 60, 64, 67, 64, 72, 76, 79, 76, 60, 64, 67, 64 } },
        { 5, "UP-DN 2", { 60, 64, 67, 67, 64, 60, 72, 76, 79, 79, 76, 72 } },
        { 7, "AS PLAYED", { 67, 60, 64, 79, 72, 76, 67, 60, 64, 79, 72, 76 } },
    };
    for (const auto& c : cases)
    {
        // Drops the chord and the step position of the previous case, so each mode starts from its
        // first note.
        arp.reset_midi();
        arp.pattern_value = (float) c.mode / 7.0f;
        hold ({ 67, 60, 64 });
        EXPECT_EQ (notes_of (play (12)), c.expected) << c.name;
        EXPECT_EQ (ClassicArp::mode_name (c.mode), c.name);
        EXPECT_EQ (arp.mode, c.mode);
    }

    // RANDOM: the block's own generator picks the note, the octave climbs
    // once per chord length of steps.
    arp.reset_midi();
    arp.set_seed (99);
    // The reference stays in step only if the engine draws exactly one number per step, beginning
    // with the first. The draw indexes the keys in ascending order, not in the order pressed.
    Lcg48 reference (99);
    arp.pattern_value = 6.0f / 7.0f;
    hold ({ 67, 60, 64 });
    const int held[] = { 60, 64, 67 };
    const auto played = notes_of (play (12));
    ASSERT_EQ (played.size(), 12u);
    // Steps 0 to 2 stay in the base octave, 3 to 5 are 12 higher, and 6 to 8 are back at the base.
    for (int a = 0; a < 12; ++a)
        EXPECT_EQ (played[(size_t) a], held[reference.next_int (3)] + 12 * ((a / 3) % 2)) << a;
    EXPECT_EQ (ClassicArp::mode_name (6), "RANDOM");
}

TEST_F (ArpEngine, PatternValueRoundsToItsMode)
{
    struct Case { float value; int mode; };
    // The value is scaled by 7 and rounded: 0.07 gives 0.49 and mode 0, 0.08 gives 0.56 and mode
    // 1, 0.5 gives 3.5 and mode 4. Values outside 0 to 1 end at the first or last mode.
    const Case cases[] = { { 0.0f, 0 }, { 0.07f, 0 }, { 0.08f, 1 }, { 0.5f, 4 }, { 0.95f, 7 }, { 1.0f, 7 }, { -1.0f, 0 }, { 3.0f, 7 } };
    for (const auto& c : cases)
        EXPECT_EQ (ClassicArp::mode_index (c.value), c.mode) << c.value;
    EXPECT_EQ (ClassicArp::mode_count(), 8);
}

TEST_F (ArpEngine, EdgeCasesOfTheNoteChoice)
{
    // One note in UP-DN 1 repeats, climbing through the octaves.
    arp.pattern_value = 4.0f / 7.0f;
    // An up-down cycle that plays its ends once has 2n - 2 steps, 4 for three keys but 0 for one,
    // so a single key is a case of its own.
    hold ({ 60 });
    EXPECT_EQ (notes_of (play (4)), (std::vector<int> { 60, 72, 60, 72 }));

    // No extra octaves: every mode stays within the held notes.
    for (int mode = 0; mode < 8; ++mode)
    {
        arp.reset_midi();
        arp.octaves = 0;
        arp.pattern_value = (float) mode / 7.0f;
        hold ({ 62, 65, 69 });
        for (int note : notes_of (play (9)))
            EXPECT_TRUE (note == 62 || note == 65 || note == 69) << mode << " " << note;
    }

    // Beyond 127 a note keeps its pitch class in the top octave.
    arp.reset_midi();
    arp.octaves = 1;
    arp.pattern_value = 0.0f;
    // An octave up these would be 132 and 137; each comes back down by 12, to 120 and 125.
    hold ({ 120, 125 });
    EXPECT_EQ (notes_of (play (4)), (std::vector<int> { 120, 125, 120, 125 }));
}

TEST_F (ArpEngine, SameKeyTwiceKeepsOneEntryWithTheNewerVelocity)
{
    // Both presses fall in one sub-block, at offsets 0 and 5, so the later one has to update the
    // entry made by the first.
    run ([] (juce::MidiBuffer& b) { test::add_on (b, 1, 60, 40); test::add_on (b, 1, 60, 110, 5); });
    EXPECT_EQ (arp.get_held().size(), 1);
    const auto played = play (2);
    ASSERT_EQ (played.size(), 2u);
    EXPECT_EQ (played[0].velocity, 110);
}

TEST_F (ArpEngine, FirstStepFallsOnTheFirstTickAfterTheEnablingSubBlock)
{
    // The enabling sub-block plays nothing; the first tick is the first
    // sample after it; steps follow every 48 ticks.
    const auto first = run ([] (juce::MidiBuffer& b) { test::add_on (b, 1, 60); });
    EXPECT_TRUE (test::note_ons (first).empty());
    const auto played = play (3);
    ASSERT_EQ (played.size(), 3u);
    // The first sub-block covers samples 0 to 31, so the steps fall at 32, 80 and 128.
    EXPECT_EQ (played[0].pos, 32);
    EXPECT_EQ (played[1].pos - played[0].pos, 48);
    EXPECT_EQ (played[2].pos - played[1].pos, 48);
}

TEST_F (ArpEngine, NotesEndAfterTheNoteLength)
{
    arp.gate = 0.5f;   // 24 samples
    hold ({ 60 });
    std::vector<Ev> all;
    for (int b = 0; b < 6; ++b)
        for (const auto& e : run())
            all.push_back (e);
    ASSERT_GE (all.size(), 4u);
    EXPECT_TRUE (all[0].is_on());
    EXPECT_TRUE (all[1].is_off());
    EXPECT_EQ (all[1].pos - all[0].pos, 24);
    EXPECT_EQ (all[1].note, all[0].note);
    // The note-off repeats the velocity of its note-on rather than a fixed release value.
    EXPECT_EQ (all[1].velocity, all[0].velocity);
}

TEST_F (ArpEngine, SwitchingOffEndsEveryStartedNoteAtOffsetZero)
{
    hold ({ 60, 64 });
    play (2);   // with a long gate both still sound
    // A gate of 4 makes a note last 192 samples, four steps long, so successive notes overlap and
    // something is sounding when the engine is switched off.
    arp.gate = 4.0f;
    play (2);
    ASSERT_GT (sounding.count(), 0);
    arp.enabled = false;
    const auto events = run ([] (juce::MidiBuffer& b) { b.addEvent (juce::MidiMessage::controllerEvent (1, 1, 5), 3); });
    for (const auto& e : events)
    {
        if (e.is_off())
        {
            // The runner's clock has already advanced past this sub-block, so clock - 32 is its
            // start and the difference is the offset within it.
            EXPECT_EQ (e.pos - (int) (clock - 32), 0);
        }
    }
    EXPECT_EQ (sounding.count(), 0);
    EXPECT_FALSE (arp.is_active());
    EXPECT_EQ (arp.get_held().size(), 0);
    // Other messages pass, at their own position.
    ASSERT_FALSE (events.empty());
    EXPECT_EQ ((events.back().status & 0xf0), 0xb0);
}

TEST_F (ArpEngine, AKeyPressedWhileSwitchingOnIsArpeggiatedAndEndsWithItsRelease)
{
    arp.enabled = false;
    // This run lets the engine see the off state, so that the next one is a real change from off
    // to on.
    run();
    arp.enabled = true;
    const auto enabling = run ([] (juce::MidiBuffer& b) { test::add_on (b, 1, 60, 100, 3); });
    EXPECT_TRUE (test::note_ons (enabling).empty());
    EXPECT_EQ (notes_of (play (2)), (std::vector<int> { 60, 72 }));
    run ([] (juce::MidiBuffer& b) { test::add_off (b, 1, 60, 1); });
    // Four sub-blocks are 128 samples, well beyond the note length of 24, so the last started note
    // has time to end.
    for (int i = 0; i < 4; ++i)
        run();
    EXPECT_EQ (sounding.count(), 0);
}

TEST_F (ArpEngine, AKeyPressedAtTheSwitchOffSoundsAndEndsWithItsRelease)
{
    arp.gate = 4.0f;
    hold ({ 60 });
    play (1);
    ASSERT_TRUE (sounding.is_on (1, 60));
    arp.enabled = false;
    // The arpeggio's note-off and this note-on share channel, key and offset 0. In the opposite
    // order the release would silence the key just pressed.
    run ([] (juce::MidiBuffer& b) { test::add_on (b, 1, 60, 90, 0); });
    EXPECT_TRUE (sounding.is_on (1, 60));   // the release of the arpeggio comes before it
    run ([] (juce::MidiBuffer& b) { test::add_off (b, 1, 60, 4); });
    EXPECT_FALSE (sounding.is_on (1, 60));
}

TEST_F (ArpEngine, EventsOutsideTheSubBlockAreHandledAtItsEdges)
{
    hold ({ 72 });
    // A sub-block of 32 samples has offsets 0 to 31. Events at 45, -3 and 32 must still act within
    // the call that receives them, or a key would stay held.
    run ([] (juce::MidiBuffer& b) { test::add_on (b, 1, 60, 100, 45); });
    EXPECT_EQ (arp.get_held().size(), 2);
    run ([] (juce::MidiBuffer& b) { test::add_off (b, 1, 60, -3); test::add_off (b, 1, 72, 32); });
    EXPECT_EQ (arp.get_held().size(), 0);
    for (int i = 0; i < 4; ++i)
        run();
    EXPECT_EQ (sounding.count(), 0);
}

TEST_F (ArpEngine, MatrixCountsBeyond255RepeatedNoteOns)
{
    // Notes pass a switched-off arpeggiator through its matrix: only the
    // last of the note-offs goes out, however many note-ons came first.
    arp.enabled = false;
    // The values lie on both sides of 255, where an 8-bit count would wrap: 256 presses would read
    // as 0. With 300 presses the first 299 releases are absorbed and only the last is sent.
    for (int repeats : { 1, 255, 256, 300, 600 })
    {
        for (int i = 0; i < repeats; ++i)
            run ([] (juce::MidiBuffer& b) { test::add_on (b, 2, 61); });
        int offs = 0;
        for (int i = 0; i < repeats; ++i)
        {
            const auto out = run ([] (juce::MidiBuffer& b) { test::add_off (b, 2, 61); });
            offs += (int) out.size();
            if (i + 1 < repeats)
            {
                EXPECT_TRUE (sounding.is_on (2, 61)) << repeats << " " << i;
            }
        }
        EXPECT_EQ (offs, 1) << repeats;
        EXPECT_FALSE (sounding.is_on (2, 61)) << repeats;
        EXPECT_EQ (arp.get_matrix().get_counts().get_total(), 0);
    }
    // A note-off for an uncounted note is dropped.
    EXPECT_TRUE (run ([] (juce::MidiBuffer& b) { test::add_off (b, 3, 10); }).empty());
}

TEST_F (ArpEngine, EveryKeyOfEveryChannelFitsTheHeldSet)
{
    run ([] (juce::MidiBuffer& b)
    {
        for (int channel = 1; channel <= 16; ++channel)
            for (int note = 0; note < 128; ++note)
                test::add_on (b, channel, note);
    });
    // A key is identified by channel and note together, so 16 * 128 = 2048 entries are the most
    // that can be held.
    EXPECT_EQ (arp.get_held().size(), ArpNoteSet::capacity);
    EXPECT_EQ (ArpNoteSet::capacity, 2048);
    EXPECT_FALSE (play (5).empty());
    run ([] (juce::MidiBuffer& b)
    {
        for (int channel = 1; channel <= 16; ++channel)
            for (int note = 0; note < 128; ++note)
                test::add_off (b, channel, note);
    });
    EXPECT_EQ (arp.get_held().size(), 0);
}

TEST_F (ArpEngine, AFullPendingListDropsNotesAndStillReleasesAll)
{
    hold ({ 60, 61, 62 });
    // A note length far beyond the session: nothing falls due.
    const std::int64_t endless = 1LL << 40;
    // A sub-block is shorter than a step and adds at most one note, so the loop stops exactly at
    // capacity, before anything has been dropped.
    for (int i = 0; i < 5000 && arp.get_pending().size() < ArpNoteList::capacity; ++i)
        run ({}, 32, endless);
    ASSERT_EQ (arp.get_pending().size(), ArpNoteList::capacity);
    EXPECT_EQ (arp.get_dropped(), 0);
    // These 320 samples contain at least six steps. Each must be left out entirely, because a
    // note-on without a pending entry would have no release.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE (test::note_ons (run ({}, 32, endless)).empty());
    EXPECT_GT (arp.get_dropped(), 0);
    arp.enabled = false;
    run();
    EXPECT_EQ (sounding.count(), 0);
}

TEST_F (ArpEngine, ClockKeepsRunningPast32BitSampleCounts)
{
    hold ({ 60 });
    play (1);
    // Eight steps span more than 300 samples, so the count passes INT_MAX during the run.
    arp.jump_clock ((std::int64_t) INT_MAX - 100);
    const auto played = play (8);
    ASSERT_EQ (played.size(), 8u);
    for (size_t i = 2; i < played.size(); ++i)
        EXPECT_EQ (played[i].pos - played[i - 1].pos, 48) << i;
    EXPECT_GT (arp.get_sample_counter(), (std::int64_t) INT_MAX);
}

TEST_F (ArpEngine, AnUnusableClockPlaysNothingAndResumesInTime)
{
    hold ({ 60 });
    arp.samples_per_tick = 10.0;   // a step every 480 samples
    play (2);
    // NaN needs its own case because comparisons with it are false, so a plain test for zero or
    // less would let it through.
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 0.0, -3.0 })
    {
        arp.samples_per_tick = bad;
        for (int i = 0; i < 100; ++i)
            EXPECT_TRUE (test::note_ons (run()).empty()) << bad;
    }
    arp.samples_per_tick = 10.0;
    const auto played = play (3);
    ASSERT_EQ (played.size(), 3u);
    // The unusable stretch lasts 4 * 100 * 32 = 12800 samples, more than 26 steps. An even gap of
    // 480 shows that the missed steps are not played in a burst afterwards.
    EXPECT_EQ (played[2].pos - played[1].pos, 480);
}

TEST_F (ArpEngine, ResetForgetsEverythingWithoutSending)
{
    arp.gate = 4.0f;
    hold ({ 60, 64 });
    play (2);
    // The pending note-offs are discarded, not sent, so notes already started go on sounding at
    // the receiver.
    arp.reset_midi();
    EXPECT_EQ (arp.get_held().size(), 0);
    EXPECT_EQ (arp.get_pending().size(), 0);
    EXPECT_EQ (arp.get_matrix().get_counts().get_total(), 0);
    EXPECT_EQ (arp.get_step_counter(), -1);
    EXPECT_TRUE (run().empty());
}

TEST (FoldNote, KeepsThePitchClassWithinMidiRange)
{
    struct Case { int in, out; };
    // Notes move by whole octaves until they fit: 140 needs two, as 128 is still too high, and
    // ends at 116; -13 goes up two, to 11.
    const Case cases[] = { { 132, 120 }, { -7, 5 }, { -1, 11 }, { -12, 0 }, { -13, 11 }, { 128, 116 },
                           { 139, 127 }, { 140, 116 }, { 60, 60 }, { 0, 0 }, { 127, 127 }, { 184, 124 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (fold_note (c.in), c.out) << c.in;
        // The remainder of a negative number is negative in C++, so 12 is added before the second
        // one: -7 gives 5.
        EXPECT_EQ (((fold_note (c.in) % 12) + 12) % 12, ((c.in % 12) + 12) % 12) << c.in;
    }
}

TEST (Lcg48, GivesTheFrameworkGeneratorsSequence)
{
    for (juce::int64 seed : { (juce::int64) 0, (juce::int64) 1, (juce::int64) 12345678901LL, (juce::int64) -5 })
    {
        Lcg48 ours (seed);
        juce::Random theirs (seed);
        for (int i = 0; i < 200; ++i)
        {
            // Mixing the three kinds of draw on one state shows that each advances it as far as
            // the framework's does; a single extra step would shift the rest of the sequence.
            switch (i % 3)
            {
                case 0: ASSERT_EQ (ours.next_int(), theirs.nextInt()) << seed; break;
                case 1: ASSERT_EQ (ours.next_float(), theirs.nextFloat()) << seed; break;
                default: ASSERT_EQ (ours.next_int (7 + i), theirs.nextInt (7 + i)) << seed; break;
            }
        }
    }
}

TEST (NoteCounts, SaturateInsteadOfWrapping)
{
    NoteCounts counts;
    for (int i = 0; i < 300; ++i)
        counts.add (16, 127);
    EXPECT_EQ (counts.get (16, 127), 300u);
    EXPECT_EQ (counts.get_total(), 300);
    // remove returns the count from before the removal, 300 here with 299 left, so a result of 1
    // marks the last release. Removing an uncounted note returns 0 and leaves the total alone.
    EXPECT_EQ (counts.remove (16, 127), 300u);
    EXPECT_EQ (counts.remove (1, 0), 0u);
    EXPECT_EQ (counts.get_total(), 299);
}

} // namespace
} // namespace vlmk
