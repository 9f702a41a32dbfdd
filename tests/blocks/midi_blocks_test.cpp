/*
 * Sends notes through the MIDI strip in sub-blocks of 32 samples and checks what comes out of its
 * chord, scale, transpose and arpeggio blocks. A shared runner keeps an absolute sample clock and
 * a record of the notes still sounding, so the tests can compare positions across sub-blocks and
 * look for hanging notes. Blocks must be inserted before keys are pressed, since insertion starts
 * a reset that has to run out first. The arpeggio tests build on the same fixture and rely on its
 * 48000 rate for their timing. The last test sends random notes and settings through all four
 * blocks together.
 */
#include "block_rig.h"
#include "../dsp/midi/midi_test_events.h"

#include "blocks/midi_arp_block.h"
#include "blocks/midi_note_blocks.h"
#include "params/playhead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace vlmk {
namespace {

using test::Ev;

// A model offering its play head to the blocks.
class MidiRig : public test::BlockRig
{
public:
    // The test and the blocks share one play head, so writing bpm or playing on the rig changes
    // what the blocks read on their next sub-block.
    std::shared_ptr<Playhead> get_playhead() const override { return playhead; }
    std::shared_ptr<Playhead> playhead = std::make_shared<Playhead> (nullptr);
};

class MidiStrip : public ::testing::Test
{
protected:
    MidiStrip()
    {
        rig.set01 ("midi_on", 1.0f);
        chain->set_sample_rate (48000.0);
    }

    // Inserting resets the strip: its note-off sweep runs first.
    void insert (const char* instance_id)
    {
        // Inserts behind the blocks already active, so the order of the calls is the order in
        // which notes pass through the strip.
        chain->insert_block (instance_id, chain->active_count());
        settle();
    }
    // Runs empty sub-blocks until the reset countdown is zero. A key pressed earlier would fall
    // into the sweep and spoil a test's first result.
    void settle()
    {
        while (chain->get_reset_countdown() > 0)
            run();
    }
    // Puts the strip prefix in front, so the leaf "on" addresses the switch of the whole strip and
    // "MidiArp_1_IsOn" that of one block.
    std::shared_ptr<PluginParam> param (const juce::String& leaf) const { return rig.param ("midi_" + leaf); }
    void set (const juce::String& leaf, float plain) const { param (leaf)->set_value (plain); }
    void set01 (const juce::String& leaf, float v) const { param (leaf)->set_value01 (v); }

    // One sub-block through the strip, under the allocation guard; positions
    // in the result are absolute.
    std::vector<Ev> run (const std::function<void (juce::MidiBuffer&)>& fill = {}, int n = 32)
    {
        // The runner moves the clock on by n with each call. A test that needs the start of a
        // sub-block must read the clock before the call or subtract n afterwards.
        return runner (fill, n, [&] (juce::MidiBuffer& midi) { chain->process_midi (midi, n); });
    }

    std::vector<Ev> press (int note, int channel = 1, int offset = 0, int velocity = 100)
    {
        return run ([=] (juce::MidiBuffer& b) { test::add_on (b, channel, note, velocity, offset); });
    }
    std::vector<Ev> release (int note, int channel = 1, int offset = 0)
    {
        return run ([=] (juce::MidiBuffer& b) { test::add_off (b, channel, note, offset); });
    }

    // Runs sub-blocks until `count` note-ons came out (or a limit), counting
    // those of `first` (the output of a sub-block already run).
    std::vector<Ev> collect_ons (int count, const std::vector<Ev>& first = {}, int limit_blocks = 20000)
    {
        // May return fewer than count if the limit runs out, or more if the last sub-block held
        // several, so callers check the size before indexing. The default limit is 640000 samples,
        // a little over 13 seconds.
        std::vector<Ev> ons = test::note_ons (first);
        for (int b = 0; b < limit_blocks && (int) ons.size() < count; ++b)
            for (const auto& e : test::note_ons (run()))
                ons.push_back (e);
        return ons;
    }

    // A multiset keeps duplicates, so a pitch sent twice does not pass for one sent once. Channel,
    // velocity and position are dropped and need checks of their own.
    static std::multiset<int> notes_of (const std::vector<Ev>& events, bool on)
    {
        std::multiset<int> out;
        for (const auto& e : events)
            if (on ? e.is_on() : e.is_off())
                out.insert (e.note);
        return out;
    }

    MidiRig rig;
    BlockStripState strip { "midi", rig.lock, &rig.undo, nullptr };
    std::shared_ptr<BlockChain> chain = test::block_defs().get_midi_def()->make_chain (&strip, nullptr, &rig);
    test::MidiRun runner;
    // References into the runner, which therefore has to be declared before them.
    test::SoundingNotes& sounding = runner.sounding;
    const std::int64_t& clock = runner.clock;
};

//==============================================================================
TEST_F (MidiStrip, RegistersTheFourBlocksUnderNumberedIds)
{
    for (const char* id : { "MidiChords_1", "MidiArp_1", "MidiScale_1", "MidiTransposer_1" })
        EXPECT_NE (chain->find_block (id), nullptr) << id;
    EXPECT_EQ (chain->find_block ("MidiChords_1")->get_widget_type(), "MidiChordsWidget");
    EXPECT_EQ (chain->find_block ("MidiArp_1")->get_widget_type(), "MidiArpWidget");
    EXPECT_EQ (chain->find_block ("MidiScale_1")->get_widget_type(), "MidiScaleWidget");
    EXPECT_EQ (chain->find_block ("MidiTransposer_1")->get_widget_type(), "GenericBlockWidget_2");
    EXPECT_EQ (chain->blocks_of_type ("MidiArp").size(), 1);

    // Defaults as the table gives them, through the skewed ranges.
    struct Case { const char* leaf; float plain; float tolerance; };
    const Case cases[] = {
        { "MidiArp_1_Rate", 4.0f, 1e-3f }, { "MidiArp_1_Bpm", 120.0f, 1e-3f }, { "MidiArp_1_Pattern", 0.0f, 0.0f },
        { "MidiArp_1_Oct", 1.2f, 1e-4f },  { "MidiArp_1_Gate", 0.95f, 1e-4f }, { "MidiArp_1_Steps", 3.0f, 0.0f },
        { "MidiArp_1_Sync", 0.0f, 0.0f },  { "MidiArp_1_Retrig", 1.0f, 0.0f }, { "MidiChords_1_T3", 0.0f, 1e-6f },
        { "MidiScale_1_P10", 1.0f, 0.0f }, { "MidiTransposer_1_Oct", 0.0f, 1e-6f },
    };
    for (const auto& c : cases)
    {
        ASSERT_NE (param (c.leaf), nullptr) << c.leaf;
        EXPECT_NEAR (param (c.leaf)->get_value(), c.plain, c.tolerance) << c.leaf;
    }
    auto arp = std::dynamic_pointer_cast<MidiArpBlock> (chain->find_block ("MidiArp_1"));
    EXPECT_EQ (arp->get_specific_count(), 2);
    EXPECT_EQ (arp->specific_param_id (1), "midi_MidiArp_1_Retrig");

    const auto scale = MidiScaleBlock::make_param_defs();
    // Scale entries are indexed by semitones above C, so 3 is Eb and 10 is Bb. Chord entries count
    // from zero while their names count from one, which puts T6 at index 5.
    EXPECT_EQ (scale[3].short_name, "Eb");
    EXPECT_EQ (scale[10].help, "Choose whether note Bb should be included in the scale.");
    const auto chord = MidiChordBlock::make_param_defs();
    EXPECT_EQ (chord[5].name, "T6");
    EXPECT_EQ (chord[5].short_name, "TRANS");
    EXPECT_EQ (chord[5].decimals, 0);
    const auto arp_defs = MidiArpBlock::make_param_defs();
    EXPECT_EQ (arp_defs[6].short_name, "RESTART");
    EXPECT_EQ (arp_defs[6].name, "Restart");
    EXPECT_EQ (arp_defs[7].choices, (juce::StringArray { "FREE", "NOTE-ON", "LEGATO", "TRANSPORT" }));
}

TEST_F (MidiStrip, NoteBlocksMapKeysAndOneNoteOffEndsWhatAKeyStarted)
{
    insert ("MidiChords_1");
    insert ("MidiScale_1");
    insert ("MidiTransposer_1");
    // The flag selects between a 0 to 1 position and a value in the parameter's own unit, such as
    // semitones.
    struct Setting { const char* leaf; float value; bool normalised; };
    // The distinct notes a key sounds.
    struct Case { std::vector<Setting> settings; int key; std::set<int> out; };
    const std::vector<Setting> c_e_g { { "MidiScale_1_P0", 1, true },  { "MidiScale_1_P1", 0, true },  { "MidiScale_1_P2", 0, true },
                                       { "MidiScale_1_P3", 0, true },  { "MidiScale_1_P4", 1, true },  { "MidiScale_1_P5", 0, true },
                                       { "MidiScale_1_P6", 0, true },  { "MidiScale_1_P7", 1, true },  { "MidiScale_1_P8", 0, true },
                                       { "MidiScale_1_P9", 0, true },  { "MidiScale_1_P10", 0, true }, { "MidiScale_1_P11", 0, true } };
    // Builds twelve switches with just one pitch class on; -1 matches none and leaves the scale
    // empty. The leaf names are still null here, so the list must pass through the next helper
    // before it is applied.
    auto only = [] (int pitch_class)
    {
        std::vector<Setting> s;
        for (int k = 0; k < 12; ++k)
            s.push_back ({ nullptr, k == pitch_class ? 1.0f : 0.0f, true });
        return s;
    };
    auto with_scale_ids = [] (std::vector<Setting> s)
    {
        static const char* const ids[] = { "MidiScale_1_P0", "MidiScale_1_P1", "MidiScale_1_P2", "MidiScale_1_P3",
                                           "MidiScale_1_P4", "MidiScale_1_P5", "MidiScale_1_P6", "MidiScale_1_P7",
                                           "MidiScale_1_P8", "MidiScale_1_P9", "MidiScale_1_P10", "MidiScale_1_P11" };
        for (size_t k = 0; k < s.size(); ++k)
            s[k].leaf = ids[k];
        return s;
    };
    // The played key stays in a chord whatever the intervals are. The scale picks the nearest
    // allowed note and goes up on a tie: 62 lies two from both 60 and 64 and becomes 64. At the
    // edges it stays in range, so with only C allowed 127 becomes 120, not 132. The transposer
    // folds by whole octaves: 100 + 24 + 36 = 160 comes down to 124, and 3 + 5 - 12 = -4 goes up
    // to 8.
    const Case cases[] = {
        { {}, 60, { 60 } },
        { { { "MidiChords_1_T2", 7, false } }, 60, { 60, 67 } },
        { { { "MidiChords_1_T2", 4, false }, { "MidiChords_1_T3", 7, false } }, 60, { 60, 64, 67 } },
        { { { "MidiChords_1_T1", 12, false } }, 60, { 72, 60 } },
        { { { "MidiChords_1_T1", 5, false } }, 50, { 55, 50 } },
        // 10 - 24 folds back onto 10 itself.
        { { { "MidiChords_1_T1", 3, false }, { "MidiChords_1_T4", -24, false } }, 10, { 13, 10 } },
        { c_e_g, 62, { 64 } },
        { c_e_g, 61, { 60 } },
        { c_e_g, 65, { 64 } },
        { c_e_g, 67, { 67 } },
        { with_scale_ids (only (11)), 0, { 11 } },
        { with_scale_ids (only (0)), 127, { 120 } },
        { with_scale_ids (only (2)), 61, { 62 } },
        { with_scale_ids (only (2)), 64, { 62 } },
        { with_scale_ids (only (2)), 60, { 62 } },
        { with_scale_ids (only (2)), 65, { 62 } },
        { with_scale_ids (only (-1)), 61, { 61 } },
        { { { "MidiTransposer_1_Trans", 5, false }, { "MidiTransposer_1_Oct", -1, false } }, 60, { 53 } },
        { { { "MidiTransposer_1_Trans", 5, false }, { "MidiTransposer_1_Oct", -1, false } }, 3, { 8 } },
        { { { "MidiTransposer_1_Trans", 24, false }, { "MidiTransposer_1_Oct", 3, false } }, 100, { 124 } },
        { { { "MidiTransposer_1_Oct", 1, false } }, 120, { 120 } },
        { { { "MidiTransposer_1_Oct", -1, false } }, 5, { 5 } },
    };
    int index = 0;
    for (const auto& c : cases)
    {
        for (const auto& s : c.settings)
            s.normalised ? set01 (s.leaf, s.value) : set (s.leaf, s.value);
        // Channel 3, offset 7 and velocity 90 differ from the defaults of the helper, so the
        // checks below show that they are carried over to the notes a block makes.
        const auto on = press (c.key, 3, 7, 90);
        EXPECT_EQ (notes_of (on, true), std::multiset<int> (c.out.begin(), c.out.end())) << "case " << index;
        for (const auto& e : on)
        {
            EXPECT_EQ (e.channel(), 3);
            EXPECT_EQ (e.velocity, 90);
            // The clock already stands at the end of the sub-block; taking off its 32 samples
            // gives the start, to which the offset is added.
            EXPECT_EQ (e.pos, (int) clock - 32 + 7);
        }
        // Changing the settings while the key is held does not change what ends.
        for (const auto& s : c.settings)
            param (s.leaf)->reset_to_default();
        // The release must follow what was recorded at the press. With T2 at 7, key 60 started 60
        // and 67, and both must end though T2 is back at 0 by now. Resetting the parameters also
        // leaves the next case with default settings.
        EXPECT_EQ (notes_of (release (c.key, 3), false), notes_of (on, true)) << "case " << index;
        EXPECT_EQ (sounding.count(), 0) << "case " << index;
        ++index;
    }
}

TEST_F (MidiStrip, KeysOnOnePitchShareItUntilTheLastIsReleased)
{
    insert ("MidiScale_1");
    // Switches off nine pitch classes and leaves C, E and G, so that keys 60 and 61 both map to
    // 60.
    for (int k : { 1, 2, 3, 5, 6, 8, 9, 10, 11 })
        set01 ("MidiScale_1_P" + juce::String (k), 0.0f);
    // The first key starts 60 and the second merely joins it, so no second note-on appears.
    // Releasing the first key is silent because the other still holds the pitch; only the last
    // release sends the note-off.
    EXPECT_EQ (notes_of (press (61), true), (std::multiset<int> { 60 }));
    EXPECT_TRUE (press (60).empty());
    EXPECT_TRUE (release (61).empty());
    EXPECT_TRUE (sounding.is_on (1, 60));
    EXPECT_EQ (notes_of (release (60), false), (std::multiset<int> { 60 }));
}

TEST_F (MidiStrip, SwitchingANoteBlockOffKeepsHeldKeysEndingCorrectly)
{
    insert ("MidiChords_1");
    set ("MidiChords_1_T2", 7.0f);
    // Bypassing the block and bypassing the whole strip must behave alike. Key 60 was pressed with
    // the chord on and must still end both 60 and 67, while key 62, pressed during the bypass,
    // sounds and ends alone.
    for (const char* switch_leaf : { "MidiChords_1_IsOn", "on" })
    {
        EXPECT_EQ (notes_of (press (60), true), (std::multiset<int> { 60, 67 })) << switch_leaf;
        set01 (switch_leaf, 0.0f);
        EXPECT_EQ (notes_of (press (62), true), (std::multiset<int> { 62 })) << switch_leaf;
        EXPECT_EQ (notes_of (release (60), false), (std::multiset<int> { 60, 67 })) << switch_leaf;
        EXPECT_EQ (notes_of (release (62), false), (std::multiset<int> { 62 })) << switch_leaf;
        set01 (switch_leaf, 1.0f);
        EXPECT_EQ (sounding.count(), 0);
    }
}

TEST_F (MidiStrip, UnknownNoteOffsAreSwallowedAndOtherMessagesPass)
{
    insert ("MidiChords_1");
    insert ("MidiScale_1");
    insert ("MidiTransposer_1");
    // A shift of two semitones is set so that a wrongly transposed poly pressure message would
    // show up as note 62.
    set ("MidiTransposer_1_Trans", 2.0f);
    EXPECT_TRUE (release (50).empty());
    // Offsets one to five fix the order of the output, which lets the checks address each message
    // by index.
    const auto out = run ([] (juce::MidiBuffer& b)
    {
        b.addEvent (juce::MidiMessage::aftertouchChange (1, 60, 33), 1);
        b.addEvent (juce::MidiMessage::controllerEvent (2, 74, 12), 2);
        b.addEvent (juce::MidiMessage::pitchWheel (3, 9000), 3);
        b.addEvent (juce::MidiMessage::channelPressureChange (4, 70), 4);
        // A note message whose note is no data byte is left alone.
        const juce::uint8 bad[] = { 0x90, 0xc8, 0x40 };
        b.addEvent (bad, 3, 5);
    });
    // The low four bits of a status byte hold the channel counted from zero, so channel 2 appears
    // as 0xb1. The fifth message carries 0xc8, or 200, which is above the data limit of 127 and
    // must come through unchanged.
    ASSERT_EQ (out.size(), 5u);
    EXPECT_EQ (out[0].status, 0xa0);
    EXPECT_EQ (out[0].note, 60);   // poly pressure is not transposed
    EXPECT_EQ (out[1].status, 0xb1);
    EXPECT_EQ (out[2].status, 0xe2);
    EXPECT_EQ (out[3].status, 0xd3);
    EXPECT_EQ (out[4].note, 0xc8);
}

TEST_F (MidiStrip, NoteMappingsHaveAFixedCapacityAndNeverLoseANoteOff)
{
    insert ("MidiChords_1");
    // Six different intervals make a key sound several pitches, so that many mappings share the
    // same notes and the reference counts are put to work as well.
    for (int k = 1; k <= 6; ++k)
        set ("MidiChords_1_T" + juce::String (k), (float) k);
    auto chord = std::dynamic_pointer_cast<MidiChordBlock> (chain->find_block ("MidiChords_1"));
    // Every key of every channel, three times over: twice the capacity.
    for (int round = 0; round < 3; ++round)
        for (int channel = 1; channel <= 16; ++channel)
            run ([channel] (juce::MidiBuffer& b) { for (int k = 0; k < 128; ++k) test::add_on (b, channel, k); });
    // Once the table is full, further presses are counted as dropped and the live count stays at
    // its capacity.
    EXPECT_EQ (chord->get_transformer().get_live_count(), NoteTransformer::capacity);
    EXPECT_GT (chord->get_transformer().get_dropped(), 0);
    for (int channel = 1; channel <= 16; ++channel)
        run ([channel] (juce::MidiBuffer& b) { for (int k = 0; k < 128; ++k) test::add_off (b, channel, k); });
    // One note-off for each key must clear all the mappings that its repeated presses made. A key
    // whose later presses were dropped must not leave a note sounding either.
    EXPECT_EQ (sounding.count(), 0);
    EXPECT_EQ (chord->get_transformer().get_live_count(), 0);
    EXPECT_EQ (chord->get_transformer().get_counts().get_total(), 0);
}

TEST_F (MidiStrip, ReferenceCountsGoBeyond255)
{
    insert ("MidiTransposer_1");
    // The values surround 256, where a count kept in eight bits would wrap to zero and either
    // start the note again or end it wrongly.
    for (int presses : { 255, 256, 257, 600 })
    {
        int ons = 0;
        for (int i = 0; i < presses; ++i)
            ons += (int) press (40).size();
        // Only the first press may produce output; the repeats add to the count in silence. A
        // single release then ends the note, however often the key was pressed.
        EXPECT_EQ (ons, 1) << presses;
        const auto off = release (40);
        EXPECT_EQ (notes_of (off, false), (std::multiset<int> { 40 })) << presses;
        EXPECT_EQ (sounding.count(), 0) << presses;
    }
}

TEST_F (MidiStrip, ChordShowsTheIntervalsInUseAndTheNextFreeOne)
{
    auto chord = std::dynamic_pointer_cast<MidiChordBlock> (chain->find_block ("MidiChords_1"));
    EXPECT_EQ (chord->shown_intervals(), (std::array<bool, 6> { true, false, false, false, false, false }));
    set ("MidiChords_1_T1", 4.0f);
    set ("MidiChords_1_T4", -3.0f);
    // Intervals that are not zero are shown, plus the first one still at zero. With T1 and T4 set,
    // T2 is the next free one and appears, while T3 stays hidden.
    EXPECT_EQ (chord->shown_intervals(), (std::array<bool, 6> { true, true, false, true, false, false }));
}

//==============================================================================
class ArpStrip : public MidiStrip
{
protected:
    ArpStrip()
    {
        // The insert waits for the reset to finish, so each arpeggio test begins with a settled
        // strip and no keys held.
        insert ("MidiArp_1");
        arp = std::dynamic_pointer_cast<MidiArpBlock> (chain->find_block ("MidiArp_1"));
    }

    std::shared_ptr<MidiArpBlock> arp;
};

TEST_F (ArpStrip, StepsLastOneDivisionOfTheTempo)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { float rate; float bpm; bool sync; double host_bpm; double step; };
    // A step lasts 48000 * (60 / bpm) * (4 / rate) samples. With Sync on the host tempo replaces
    // Bpm: rate 8 at a host tempo of 150 gives 48000 * 0.4 * 0.5 = 9600, and the block's own 300
    // is ignored.
    const Case cases[] = {
        { 4.0f, 120.0f, false, 120.0, 24000.0 },   // 0.5 s
        { 16.0f, 120.0f, false, 120.0, 6000.0 },   // 0.125 s
        { 4.0f, 60.0f, false, 120.0, 48000.0 },
        { 4.0f, 120.0f, true, 90.0, 32000.0 },
        { 8.0f, 300.0f, true, 150.0, 9600.0 },
        // A host tempo that is no finite positive number counts as 120.
        { 4.0f, 60.0f, true, nan, 24000.0 },
        { 4.0f, 60.0f, true, inf, 24000.0 },
        { 4.0f, 60.0f, true, -inf, 24000.0 },
        { 4.0f, 60.0f, true, 0.0, 24000.0 },
        { 4.0f, 60.0f, true, -40.0, 24000.0 },
    };
    for (const auto& c : cases)
    {
        set ("MidiArp_1_Rate", c.rate);
        set ("MidiArp_1_Bpm", c.bpm);
        set ("MidiArp_1_Sync", c.sync ? 1.0f : 0.0f);
        rig.playhead->bpm = c.host_bpm;
        // The strip is reset and run empty between cases, so that notes timed at the previous
        // tempo are not counted among the new ones.
        chain->reset();
        for (int i = 0; i < 20; ++i)
            run();
        // The output of the press itself is handed on, as the first note may already sound in that
        // sub-block.
        const auto ons = collect_ons (4, press (60));
        ASSERT_EQ (ons.size(), 4u) << c.rate << " " << c.host_bpm;
        // Only the second and third intervals are measured, which leaves out the one after the
        // first note. One sample of tolerance covers positions rounded to whole samples.
        EXPECT_NEAR (ons[3].pos - ons[2].pos, c.step, 1.0) << c.rate << " " << c.host_bpm;
        EXPECT_NEAR (ons[2].pos - ons[1].pos, c.step, 1.0) << c.rate << " " << c.host_bpm;
        release (60);
    }
}

TEST_F (ArpStrip, StepsSetThePatternLengthAndBelowFourItIsEight)
{
    set ("MidiArp_1_Rate", 48.0f);
    set ("MidiArp_1_Bpm", 400.0f);   // 600 samples a step
    set ("MidiArp_1_Gate", 0.5f);
    struct Case { float steps; std::vector<int> expected; const char* text; };
    // The default octave range adds 72, 76 and 79 above the three keys. With four steps the
    // pattern returns to 60 after 72. A value of 3 means off and gives eight steps: six notes,
    // then 60 and 64 again, after which the pattern restarts at 60. With seven steps the wrapped
    // 60 is followed at once by the 60 of the restart.
    const Case cases[] = {
        { 4.0f, { 60, 64, 67, 72, 60, 64, 67, 72, 60 }, "STPS 4" },
        { 3.0f, { 60, 64, 67, 72, 76, 79, 60, 64, 60, 64 }, "OFF" },
        { 7.0f, { 60, 64, 67, 72, 76, 79, 60, 60 }, "STPS 7" },
    };
    for (const auto& c : cases)
    {
        set ("MidiArp_1_Steps", c.steps);
        EXPECT_EQ (MidiArpBlock::steps_text (param ("MidiArp_1_Steps")->get_value()), c.text);
        // The keys arrive together and out of order, while the expected notes rise from the
        // lowest. Pitch, not arrival, must set the order in the default pattern.
        const auto ons = collect_ons ((int) c.expected.size(), run ([] (juce::MidiBuffer& b)
        {
            test::add_on (b, 1, 67);
            test::add_on (b, 1, 60);
            test::add_on (b, 1, 64);
        }));
        std::vector<int> played;
        for (const auto& e : ons)
            played.push_back (e.note);
        EXPECT_EQ (played, c.expected) << c.steps;
        run ([] (juce::MidiBuffer& b) { test::add_off (b, 1, 67); test::add_off (b, 1, 60); test::add_off (b, 1, 64); });
        // Forty sub-blocks are 1280 samples, more than two steps, so the last half-step note has
        // time to end before the check.
        for (int i = 0; i < 40; ++i)
            run();
        EXPECT_EQ (sounding.count(), 0);
    }
    struct Length { float steps; int length; };
    // The value is rounded before it is judged: 3.4 becomes 3 and means eight, while 3.6 becomes
    // 4. Anything above 32 is held there, and a value that is not a number falls back to eight.
    for (const auto& l : { Length { 3.0f, 8 }, Length { 0.4f, 8 }, Length { 3.4f, 8 }, Length { 3.6f, 4 }, Length { 4.0f, 4 },
                           Length { 32.0f, 32 }, Length { 40.0f, 32 }, Length { std::nanf (""), 8 } })
        EXPECT_EQ (MidiArpBlock::pattern_length_for (l.steps), l.length) << l.steps;
}

TEST_F (ArpStrip, GateIsTheNoteLengthInSteps)
{
    set ("MidiArp_1_Rate", 48.0f);
    set ("MidiArp_1_Bpm", 400.0f);   // 600 samples a step
    // One key over two octaves: 60 and 72 alternate, so each note-off is
    // the note's own, not hidden by the next note of its pitch.
    struct Case { float gate; int length; };
    // The expected length is the gate times the 600 samples of a step, so 1.5 lasts 900 and
    // overlaps the next note by 300.
    for (const auto& c : { Case { 0.5f, 300 }, Case { 1.0f, 600 }, Case { 1.5f, 900 } })
    {
        set ("MidiArp_1_Gate", c.gate);
        std::vector<Ev> all = press (60);
        for (int b = 0; b < 100; ++b)
            for (const auto& e : run())
                all.push_back (e);
        const auto on = std::find_if (all.begin(), all.end(), [] (const Ev& e) { return e.is_on(); });
        // Must stop the test here if no note came out, since the next search starts one past this
        // position and the end may not be advanced.
        ASSERT_NE (on, all.end());
        const auto next_on = std::find_if (on + 1, all.end(), [] (const Ev& e) { return e.is_on(); });
        // Searches for the end of this very pitch. With a gate above one, the next note starts
        // before this one stops.
        const auto off = std::find_if (on, all.end(), [&] (const Ev& e) { return e.is_off() && e.note == on->note; });
        ASSERT_NE (off, all.end());
        ASSERT_NE (next_on, all.end());
        EXPECT_NEAR (next_on->pos - on->pos, 600, 1) << c.gate;
        EXPECT_NEAR (off->pos - on->pos, c.length, 1) << c.gate;
        release (60);
        for (int i = 0; i < 200; ++i)
            run();
        EXPECT_EQ (sounding.count(), 0);
    }
}

TEST_F (ArpStrip, RestartRules)
{
    set ("MidiArp_1_Rate", 48.0f);
    set ("MidiArp_1_Bpm", 400.0f);   // 600 samples a step
    set ("MidiArp_1_Gate", 0.5f);
    // Whether a key restarts the pattern: a restart plays step 0 (the lowest
    // held note) at the first tick after the key, within 12.5 samples.
    struct Case { const char* mode; bool second_key; bool key_after_release; };
    const Case cases[] = {
        { "FREE", false, false },
        { "NOTE-ON", true, true },
        { "LEGATO", false, true },
        { "TRANSPORT", false, false },
    };
    // Looks for a note-on in the 13 whole samples from pos on, which covers the wait for the next
    // tick.
    auto plays_at = [] (const std::vector<Ev>& events, int pos, int note)
    {
        return std::any_of (events.begin(), events.end(), [=] (const Ev& e)
        {
            return e.is_on() && e.note == note && e.pos >= pos && e.pos < pos + 13;
        });
    };
    for (const auto& c : cases)
    {
        param ("MidiArp_1_Retrig")->select_choice (juce::StringArray { "FREE", "NOTE-ON", "LEGATO", "TRANSPORT" }.indexOf (c.mode));
        chain->reset();
        for (int i = 0; i < 20; ++i)
            run();
        press (60);
        // Together with the press this makes 42 sub-blocks, or 1344 samples. With steps counted
        // from the first key, they fall at 1200 and 1800, well away from the second key at 1349,
        // so a note there points to a restart.
        for (int i = 0; i < 41; ++i)
            run();

        // Worked out before the press, because the press moves the clock on by a sub-block.
        const int second = (int) clock + 5;
        // The note looked for is 60, not the new key 64, since a restart begins with the lowest
        // held note.
        EXPECT_EQ (plays_at (press (64, 1, 5), second, 60), c.second_key) << c.mode;
        for (int i = 0; i < 40; ++i)
            run();
        // Lets go of both keys, so the third key arrives with none held. This is where LEGATO
        // differs from its answer to the second key: it restarts on a first key but not on one
        // added to others.
        run ([] (juce::MidiBuffer& b) { test::add_off (b, 1, 60); test::add_off (b, 1, 64); });
        for (int i = 0; i < 40; ++i)
            run();
        const int third = (int) clock + 9;
        EXPECT_EQ (plays_at (press (67, 1, 9), third, 67), c.key_after_release) << c.mode;
        release (67);
    }
}

TEST_F (ArpStrip, TransportRestartsOnlyWhenTheHostStartsPlaying)
{
    set ("MidiArp_1_Rate", 48.0f);
    set ("MidiArp_1_Bpm", 400.0f);
    param ("MidiArp_1_Retrig")->select_choice (3);
    press (60);
    for (int i = 0; i < 10; ++i)
        run();
    // The restart plays step 0 (the held note itself) at the first tick.
    auto starts_with_step_zero = [this]
    {
        // Read before the sub-block runs, so the window begins where that sub-block begins.
        const int at = (int) clock;
        const auto out = run();
        return std::any_of (out.begin(), out.end(), [at] (const Ev& e) { return e.is_on() && e.pos < at + 13 && e.note == 60; });
    };
    rig.playhead->playing = true;
    EXPECT_TRUE (starts_with_step_zero());
    // Playing stays true through these rounds, and only the change from stopped to playing may
    // restart the pattern. Each round takes 19 sub-blocks, the last of them inside the helper.
    for (int i = 0; i < 9; ++i)
    {
        for (int k = 0; k < 18; ++k)
            run();
        EXPECT_FALSE (starts_with_step_zero()) << i;   // steps fall 600 samples apart, never on these
    }
    rig.playhead->playing = false;
    // One sub-block has to pass while the host is stopped; without it the block would never see
    // the stop and the next start would be no change.
    run();
    rig.playhead->playing = true;
    EXPECT_TRUE (starts_with_step_zero());
}

TEST_F (ArpStrip, SwitchingOffReleasesEverythingAtOffsetZero)
{
    set ("MidiArp_1_Rate", 48.0f);
    set ("MidiArp_1_Bpm", 400.0f);
    set ("MidiArp_1_Gate", 4.0f);   // notes overlap: several sound at once
    // The switch of the block and the switch of the whole strip must both release the sounding
    // notes.
    for (const char* switch_leaf : { "MidiArp_1_IsOn", "on" })
    {
        run ([] (juce::MidiBuffer& b) { test::add_on (b, 1, 60); test::add_on (b, 1, 63); });
        collect_ons (5);
        // Makes sure that there are overlapping notes to release; with none sounding the checks
        // below would prove nothing.
        ASSERT_GE (sounding.count(), 2) << switch_leaf;
        set01 (switch_leaf, 0.0f);
        const int at = (int) clock;
        const auto out = run();
        EXPECT_FALSE (out.empty());
        for (const auto& e : out)
        {
            EXPECT_TRUE (e.is_off());
            // Each note-off must sit on the first sample of the sub-block after the switch, not
            // where the note would have ended by its gate.
            EXPECT_EQ (e.pos, at);
        }
        EXPECT_EQ (sounding.count(), 0) << switch_leaf;
        // The held keys are forgotten; their releases are swallowed.
        EXPECT_TRUE (run ([] (juce::MidiBuffer& b) { test::add_off (b, 1, 60); test::add_off (b, 1, 63); }).empty());
        // Switches back on and runs one sub-block, so the second round starts from a strip that is
        // working again.
        set01 (switch_leaf, 1.0f);
        run();
    }
}

TEST_F (ArpStrip, PatternNameFollowsThePatternValue)
{
    struct Case { float value01; const char* name; };
    // The positions 0 and 0.07 both give UP, so a name covers a stretch of the range and not just
    // a single point.
    for (const auto& c : { Case { 0.0f, "UP" }, Case { 0.07f, "UP" }, Case { 0.43f, "DN OCTS" }, Case { 0.95f, "AS PLAYED" } })
    {
        set01 ("MidiArp_1_Pattern", c.value01);
        EXPECT_EQ (arp->pattern_name(), c.name) << c.value01;
    }
    set ("MidiArp_1_Rate", 4.0f);
    // At the default 120 bpm a rate of 4 makes a step of half a second, hence 500 ms and two steps
    // a second.
    EXPECT_EQ (arp->rate_tooltip(), "The rate of the arp is 500 ms = 2.0 hz");
}

TEST_F (ArpStrip, ResetOfTheStripForgetsNotesAfterItsSweep)
{
    set ("MidiArp_1_Gate", 4.0f);
    press (60);
    collect_ons (2);
    chain->reset();
    // Runs just as many sub-blocks as the reset takes. Afterwards the sounding notes, the held
    // keys and the reference counts must all be empty, though key 60 was never released.
    for (int i = 0; i < BlockChain::reset_blocks; ++i)
        run();
    EXPECT_EQ (sounding.count(), 0);
    EXPECT_EQ (arp->get_arp().get_held().size(), 0);
    EXPECT_EQ (arp->get_arp().get_matrix().get_counts().get_total(), 0);
}

//==============================================================================
TEST_F (MidiStrip, TenThousandRandomNotesThroughTheWholeStripLeaveNoneHanging)
{
    for (const char* id : { "MidiChords_1", "MidiArp_1", "MidiScale_1", "MidiTransposer_1" })
        insert (id);
    set ("MidiArp_1_Rate", 32.0f);
    set ("MidiArp_1_Bpm", 300.0f);
    // A fixed seed makes each run draw the same sequence, so a failure can be repeated. Adding,
    // removing or moving a draw changes everything after it.
    juce::Random random (20261227);
    // Has 17 rows so that channels 1 to 16 can be used as indices directly; row 0 stays unused.
    bool down[17][128] {};
    int events = 0;
    for (int block = 0; events < 10000; ++block)
    {
        // Settings change between sub-blocks, as the editor and the host change them.
        if (random.nextInt (40) == 0)
        {
            // Drawing from 49 values and taking off 24 gives -24 to 24 semitones, both ends
            // included.
            set ("MidiChords_1_T" + juce::String (1 + random.nextInt (6)), (float) (random.nextInt (49) - 24));
            set01 ("MidiScale_1_P" + juce::String (random.nextInt (12)), random.nextBool() ? 1.0f : 0.0f);
            set ("MidiTransposer_1_Trans", (float) (random.nextInt (49) - 24));
            set ("MidiTransposer_1_Oct", (float) (random.nextInt (7) - 3));
            set01 ("MidiArp_1_Pattern", random.nextFloat());
            set01 ("MidiArp_1_Gate", random.nextFloat());
            set01 ("MidiArp_1_Steps", random.nextFloat());
            param ("MidiArp_1_Retrig")->select_choice (random.nextInt (4));
        }
        // The switches change independently of the settings and of each other, so keys get pressed
        // under one combination and released under another.
        if (random.nextInt (25) == 0)
            set01 ("MidiArp_1_IsOn", random.nextBool() ? 1.0f : 0.0f);
        if (random.nextInt (60) == 0)
            set01 ("MidiChords_1_IsOn", random.nextBool() ? 1.0f : 0.0f);
        if (random.nextInt (60) == 0)
            set01 ("MidiScale_1_IsOn", random.nextBool() ? 1.0f : 0.0f);
        if (random.nextInt (200) == 0)
            set01 ("on", random.nextBool() ? 1.0f : 0.0f);

        run ([&] (juce::MidiBuffer& b)
        {
            const int count = random.nextInt (4);
            for (int i = 0; i < count; ++i)
            {
                const int channel = 1 + random.nextInt (3);
                const int note = 36 + random.nextInt (48);
                const int pos = random.nextInt (32);
                // Mostly well-formed streams, with some repeated note-ons and stray note-offs.
                const bool on = down[channel][note] ? random.nextInt (8) == 0 : random.nextInt (8) != 0;
                // A key marked as down gets another note-on one time in eight, and a key marked as
                // up gets a stray note-off just as often.
                if (on)
                    test::add_on (b, channel, note, 1 + random.nextInt (127), pos);
                else
                    test::add_off (b, channel, note, pos);
                down[channel][note] = on;
                ++events;
            }
        });
    }
    // Every key up; the strip on with every block on, so each has its say.
    set01 ("on", 1.0f);
    for (const char* id : { "MidiChords_1", "MidiArp_1", "MidiScale_1", "MidiTransposer_1" })
        set01 (juce::String (id) + "_IsOn", 1.0f);
    run ([&] (juce::MidiBuffer& b)
    {
        // Goes over all 16 channels though only the first three were played; the table decides
        // which keys need a note-off.
        for (int channel = 1; channel <= 16; ++channel)
            for (int note = 0; note < 128; ++note)
                if (down[channel][note])
                    test::add_off (b, channel, note, 0);
    });
    // Pending arpeggio notes run out (the longest gate is four steps).
    for (int i = 0; i < 2000; ++i)
        run();
    // At rate 32 and 300 bpm a step is 1200 samples, so even a four-step note ends within 4800,
    // and the 2000 sub-blocks above give 64000. The count must reach zero by itself here, before
    // the arpeggio is switched off below and could release a leftover.
    EXPECT_EQ (sounding.count(), 0);
    set01 ("MidiArp_1_IsOn", 0.0f);
    run();
    EXPECT_EQ (sounding.count(), 0);
}

} // namespace
} // namespace vlmk
