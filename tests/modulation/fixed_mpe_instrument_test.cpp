/*
 * Checks FixedMpeInstrument against juce::MPEInstrument by feeding both the same random MIDI and
 * comparing what they report after each message. random_stream makes the messages, a Recorder on
 * each instrument turns its callbacks into lines of text, and the notes_of overloads describe the
 * held notes in the same format. Two further tests run FixedMpeInstrument alone: one fills its
 * store and counts drops and releases, the other reads the bend of a note that lies outside the
 * active zones.
 */
#include "modulation/fixed_mpe_instrument.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vlmk {
namespace {

// Every note callback with every value of the note it carries.
// The framework leaves the total bend of a note started outside every zone
// (on the master channel of an inactive upper zone) undefined until a bend
// reaches it inside a zone: such a total is not compared.
bool total_defined (const juce::MPEInstrument& instrument, const juce::MPENote& n)
{
    // Legacy mode takes notes by channel range instead of by zone, so the zone loop below cannot
    // answer for it.
    if (instrument.isLegacyModeEnabled())
        return true;
    const auto layout = instrument.getZoneLayout();
    // isUsing alone is not enough: an upper zone without members still claims channel 16 as its
    // master. With only a lower zone of 7, a note on 16 passes isUsing for the upper zone, and
    // isActive is what turns it away.
    for (const auto& zone : { layout.getLowerZone(), layout.getUpperZone() })
        if (zone.isActive() && zone.isUsing (n.midiChannel))
            return true;
    return false;
}

// Keeps callbacks as text so that two logs compare with == and a mismatch prints readably. Since
// the log is a vector, the order of callbacks counts as much as their content.
struct Recorder : juce::MPEInstrument::Listener
{
    explicit Recorder (const juce::MPEInstrument& layout_source) : instrument (layout_source) {}

    // Consulted for its mode and zone layout only, and it need not be the instrument being
    // recorded. It is held by reference, so it must outlive the recorder.
    const juce::MPEInstrument& instrument;
    std::vector<std::string> calls;
    // IDs of held notes that began outside the active zones. An ID stays here even if a later
    // layout covers the channel, until a bend arrives inside a zone or the note is released.
    std::set<int> undefined_totals;

    std::string describe (const char* what, const juce::MPENote& n) const
    {
        // Values are written as raw 14-bit integers, so they compare exactly. The casts to int
        // make the byte-sized channel and key print as numbers, not characters. The total is
        // written with the stream's default six significant digits, so 1.2345678 appears as
        // 1.23457 and smaller differences do not show.
        std::ostringstream s;
        s << what << " id" << n.noteID << " ch" << (int) n.midiChannel << " key" << (int) n.initialNote
          << " v" << n.noteOnVelocity.as14BitInt() << " pb" << n.pitchbend.as14BitInt()
          << " pr" << n.pressure.as14BitInt() << " it" << n.initialTimbre.as14BitInt()
          << " tb" << n.timbre.as14BitInt() << " off" << n.noteOffVelocity.as14BitInt()
          << " ks" << (int) n.keyState;
        // Both tests are needed: the first looks at the layout now, the second remembers how the
        // note began.
        if (total_defined (instrument, n) && undefined_totals.count (n.noteID) == 0)
            s << " total" << n.totalPitchbendInSemitones;
        return s.str();
    }

    void noteAdded (juce::MPENote n) override
    {
        if (! total_defined (instrument, n))
            undefined_totals.insert (n.noteID);
        calls.push_back (describe ("added", n));
    }
    void notePressureChanged (juce::MPENote n) override { calls.push_back (describe ("pressure", n)); }
    void notePitchbendChanged (juce::MPENote n) override
    {
        // Erased before describe runs, so the line for this bend already includes the total.
        if (total_defined (instrument, n))
            undefined_totals.erase (n.noteID);
        calls.push_back (describe ("bend", n));
    }
    void noteTimbreChanged (juce::MPENote n) override { calls.push_back (describe ("timbre", n)); }
    void noteKeyStateChanged (juce::MPENote n) override { calls.push_back (describe ("keys", n)); }
    void noteReleased (juce::MPENote n) override
    {
        // Described before the ID is erased, so a total that is still undefined is left out of the
        // release line too. The erase then lets a later note with the same ID start afresh.
        calls.push_back (describe ("released", n));
        undefined_totals.erase (n.noteID);
    }
};

// A random stream of what a controller or a DAW sends: notes (with
// velocity-0 note-offs and retriggers), bends, channel and key pressure,
// 7- and 14-bit timbre and pressure controllers, both pedals, resets and
// all-notes-off, and now and then a zone-layout RPN.
std::vector<juce::MidiMessage> random_stream (unsigned seed, int length, int first_channel, int last_channel)
{
    // A seed repeats its stream within one build. The standard leaves the distribution's algorithm
    // to the library, so another standard library may give a different stream for the same seed.
    std::mt19937 rng (seed);
    auto pick = [&] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); };
    std::vector<juce::MidiMessage> out;
    // The length is a minimum: a zone-layout RPN adds several messages in one pass, so the stream
    // can end slightly longer.
    while ((int) out.size() < length)
    {
        // The branches below test rising limits, so each share is the gap between neighbours:
        // rolls 22 to 37 give 16% note-offs, and 98 and 99 leave 2% for layout changes. A new
        // branch must keep the limits in order.
        const int roll = pick (0, 99);
        // Master channels (1 and 16) get a good share of the expression and pedals.
        const int channel = pick (0, 3) == 0 ? (pick (0, 1) == 0 ? 1 : 16) : pick (first_channel, last_channel);
        // Only twelve keys, so that note-offs often match a held note and note-ons often retrigger
        // one.
        const int key = 60 + pick (0, 11);
        if (roll < 22)
            out.push_back (juce::MidiMessage::noteOn (channel, key, (juce::uint8) pick (1, 127)));
        else if (roll < 38)
            out.push_back (juce::MidiMessage::noteOff (channel, key, (juce::uint8) pick (0, 127)));
        else if (roll < 42)
            out.push_back (juce::MidiMessage::noteOn (channel, key, (juce::uint8) 0));
        else if (roll < 54)
            out.push_back (juce::MidiMessage::pitchWheel (channel, pick (0, 16383)));
        else if (roll < 62)
            out.push_back (juce::MidiMessage::channelPressureChange (channel, pick (0, 127)));
        else if (roll < 66)
            out.push_back (juce::MidiMessage::aftertouchChange (channel, key, pick (0, 127)));
        else if (roll < 74)
            out.push_back (juce::MidiMessage::controllerEvent (channel, 74, pick (0, 127)));
        else if (roll < 77)
            out.push_back (juce::MidiMessage::controllerEvent (channel, pick (0, 1) == 0 ? 106 : 102, pick (0, 127)));
        else if (roll < 80)
            out.push_back (juce::MidiMessage::controllerEvent (channel, 70, pick (0, 127)));
        else if (roll < 87)
            out.push_back (juce::MidiMessage::controllerEvent (channel, 64, pick (0, 1) * 127));
        else if (roll < 93)
            out.push_back (juce::MidiMessage::controllerEvent (channel, 66, pick (0, 1) * 127));
        else if (roll < 95)
            out.push_back (juce::MidiMessage::allNotesOff (channel));
        else if (roll < 97)
            out.push_back (juce::MidiMessage::controllerEvent (channel, 121, 0));
        else if (roll < 98)
            out.push_back (juce::MidiMessage::controllerEvent (channel, 1, pick (0, 127)));   // ignored
        else
        {
            // One layout change in three sets the upper zone. Its member count may be 0, which
            // switches that zone off and can leave channel 16 outside the active zones, the case
            // total_defined deals with.
            const auto rpn = pick (0, 2) == 0 ? juce::MPEMessages::setUpperZone (pick (0, 7), pick (1, 96), pick (0, 12))
                                              : juce::MPEMessages::setLowerZone (pick (3, 15), pick (1, 96), pick (0, 12));
            for (const auto meta : rpn)
                out.push_back (meta.getMessage());
        }
    }
    return out;
}

// Reads the notes by index, so the comparison also covers the order in which they are stored. The
// recorder only lends its format and its set of undefined totals; nothing is added to its log.
std::vector<std::string> notes_of (const juce::MPEInstrument& framework, const Recorder& recorder)
{
    std::vector<std::string> out;
    for (int i = 0; i < framework.getNumPlayingNotes(); ++i)
        out.push_back (recorder.describe ("held", framework.getNote (i)));
    return out;
}

std::vector<std::string> notes_of (const FixedMpeInstrument& ours, const Recorder& recorder)
{
    std::vector<std::string> out;
    for (int i = 0; i < ours.num_notes(); ++i)
        out.push_back (recorder.describe ("held", ours.note_at (i)));
    return out;
}

using Mode = juce::MPEInstrument::TrackingMode;

// The same stream through the framework's instrument and ours: the same
// callbacks in the same order with the same notes, and the same held notes
// at every step.
TEST (FixedMpeInstrument, BehavesAsTheFrameworkInstrument)
{
    struct Case
    {
        const char* name;
        // The two setups must configure their instruments alike, or the comparison means nothing.
        // Empty ones rely on a default-constructed FixedMpeInstrument being a lower zone of 15
        // channels.
        std::function<void (juce::MPEInstrument&)> framework_setup;
        std::function<void (FixedMpeInstrument&)> our_setup;
        Mode pitchbend, pressure, timbre;
        int first_channel, last_channel;
    };
    // The lower zone takes channels 1 to 8 and the upper zone 10 to 16, so channel 9 belongs to
    // neither and its messages are tested as well.
    auto two_zones = [] {
        juce::MPEZoneLayout layout;
        layout.setLowerZone (7, 24, 2);
        layout.setUpperZone (6, 48, 12);
        return layout;
    };
    const std::vector<Case> cases {
        { "lower zone of 15, all notes (as the synthesiser)", [] (juce::MPEInstrument&) {}, [] (FixedMpeInstrument&) {},
          Mode::lastNotePlayedOnChannel, Mode::allNotesOnChannel, Mode::allNotesOnChannel, 2, 16 },
        { "lower zone of 15, last note", [] (juce::MPEInstrument&) {}, [] (FixedMpeInstrument&) {},
          Mode::lastNotePlayedOnChannel, Mode::lastNotePlayedOnChannel, Mode::lastNotePlayedOnChannel, 2, 16 },
        { "two zones, lowest and highest", [&] (juce::MPEInstrument& i) { i.setZoneLayout (two_zones()); },
          [&] (FixedMpeInstrument& i) { i.setZoneLayout (two_zones()); },
          Mode::lowestNoteOnChannel, Mode::highestNoteOnChannel, Mode::allNotesOnChannel, 1, 16 },
        { "legacy, all channels", [] (juce::MPEInstrument& i) { i.enableLegacyMode (12); },
          [] (FixedMpeInstrument& i) { i.enableLegacyMode (12); },
          Mode::allNotesOnChannel, Mode::lastNotePlayedOnChannel, Mode::highestNoteOnChannel, 1, 16 },
        { "legacy, channels 3 to 8", [] (juce::MPEInstrument& i) { i.enableLegacyMode (2, { 3, 9 }); },
          [] (FixedMpeInstrument& i) { i.enableLegacyMode (2, { 3, 9 }); },
          Mode::lowestNoteOnChannel, Mode::allNotesOnChannel, Mode::lastNotePlayedOnChannel, 1, 10 },
    };

    for (const auto& c : cases)
    {
        for (unsigned seed : { 1u, 2u, 3u })
        {
            // The synthesiser's default instrument.
            juce::MPEInstrument framework { juce::MPEZone (juce::MPEZone::Type::lower, 15) };
            FixedMpeInstrument ours;
            // Both recorders read the framework's layout, so they leave out a total by the same
            // rule.
            Recorder framework_calls { framework }, our_calls { framework };
            framework.addListener (&framework_calls);
            ours.set_listener (&our_calls);
            c.framework_setup (framework);
            c.our_setup (ours);
            framework.setPitchbendTrackingMode (c.pitchbend);
            ours.setPitchbendTrackingMode (c.pitchbend);
            framework.setPressureTrackingMode (c.pressure);
            ours.setPressureTrackingMode (c.pressure);
            framework.setTimbreTrackingMode (c.timbre);
            ours.setTimbreTrackingMode (c.timbre);

            const auto stream = random_stream (seed, 3000, c.first_channel, c.last_channel);
            size_t most_held = 0;
            for (size_t i = 0; i < stream.size(); ++i)
            {
                // The framework goes first, so when our callbacks are recorded the layout they
                // consult already reflects this message.
                framework.processNextMidiEvent (stream[i]);
                ours.processNextMidiEvent (stream[i]);
                // Compares the whole logs so far. ASSERT ends the test at the first event that
                // differs, which keeps the cause in view instead of repeating the mismatch for
                // each later event.
                ASSERT_EQ (our_calls.calls, framework_calls.calls)
                    << c.name << ", seed " << seed << ", event " << i << ": " << stream[i].getDescription();
                ASSERT_EQ (notes_of (ours, our_calls), notes_of (framework, framework_calls)) << c.name << ", seed " << seed << ", event " << i;
                most_held = std::max (most_held, (size_t) ours.num_notes());
            }
            // Two empty logs would also be equal, so this and the next check make sure the stream
            // really produced callbacks and overlapping notes.
            EXPECT_GT (framework_calls.calls.size(), 1000u) << c.name;
            EXPECT_GE (most_held, 4u) << c.name;

            // The release of every note at the end, as the framework's.
            framework.releaseAllNotes();
            ours.release_all_notes();
            EXPECT_EQ (our_calls.calls, framework_calls.calls) << c.name;
            EXPECT_EQ (ours.num_notes(), 0) << c.name;
            // The stream has at most 16 x 12 = 192 pairs of channel and key, fewer than the store
            // holds, so a drop here would be an error.
            EXPECT_EQ (ours.dropped(), 0) << c.name;
            framework.removeListener (&framework_calls);
        }
    }
}

// A full store drops new notes and counts them; every stored note still gets
// its release, through note-offs, the sustain pedal and all-notes-off.
TEST (FixedMpeInstrument, FullStoreDropsNewNotesAndKeepsEveryRelease)
{
    struct Case
    {
        const char* name;
        std::function<void (FixedMpeInstrument&)> release_all;
    };
    const std::vector<Case> cases {
        { "note-offs",
          [] (FixedMpeInstrument& i) {
              // Covers all 270 keys, including those that were dropped; a note-off for a dropped
              // key must cause no release.
              for (int ch = 2; ch <= 16; ++ch)
                  for (int key = 0; key < 18; ++key)
                      i.processNextMidiEvent (juce::MidiMessage::noteOff (ch, 20 + key, (juce::uint8) 30));
          } },
        { "sustain released after the note-offs",
          [] (FixedMpeInstrument& i) {
              // Channel 1 is the master of the lower zone, so its pedal holds the notes of all
              // member channels. The note-offs then release nothing until the pedal comes up.
              i.processNextMidiEvent (juce::MidiMessage::controllerEvent (1, 64, 127));
              for (int ch = 2; ch <= 16; ++ch)
                  for (int key = 0; key < 18; ++key)
                      i.processNextMidiEvent (juce::MidiMessage::noteOff (ch, 20 + key, (juce::uint8) 30));
              i.processNextMidiEvent (juce::MidiMessage::controllerEvent (1, 64, 0));
          } },
        { "all notes off on the master channel",
          [] (FixedMpeInstrument& i) { i.processNextMidiEvent (juce::MidiMessage::allNotesOff (1)); } },
    };

    for (const auto& c : cases)
    {
        FixedMpeInstrument ours;
        struct Counter : juce::MPEInstrument::Listener
        {
            int added = 0, released = 0;
            // IDs added and not yet released. Counts alone could hide one note released twice and
            // another not at all.
            std::vector<int> ids;
            void noteAdded (juce::MPENote n) override { ++added; ids.push_back (n.noteID); }
            void noteReleased (juce::MPENote n) override
            {
                ++released;
                ids.erase (std::remove (ids.begin(), ids.end(), (int) n.noteID), ids.end());
            }
        } counter;
        ours.set_listener (&counter);

        // 15 channels x 18 keys = 270 note-ons: the last 14 find no room.
        for (int ch = 2; ch <= 16; ++ch)
            for (int key = 0; key < 18; ++key)
                ours.processNextMidiEvent (juce::MidiMessage::noteOn (ch, 20 + key, (juce::uint8) 100));
        ASSERT_EQ (ours.num_notes(), FixedMpeInstrument::capacity) << c.name;
        EXPECT_EQ (counter.added, FixedMpeInstrument::capacity) << c.name;
        EXPECT_EQ (ours.dropped(), 15 * 18 - FixedMpeInstrument::capacity) << c.name;
        // Channels 2 to 15 fill 14 x 18 = 252 places and keys 20 to 23 on channel 16 take the last
        // four. Key 37 on channel 16 is the last note-on refused.
        EXPECT_FALSE (ours.find_note (16, 20 + 17).isValid()) << c.name;

        // A retrigger of a stored key still works when full.
        ours.processNextMidiEvent (juce::MidiMessage::noteOn (2, 20, (juce::uint8) 64));
        // The old note is released and a new one added, so the store stays full and the drop count
        // does not move.
        EXPECT_EQ (counter.added, FixedMpeInstrument::capacity + 1) << c.name;
        EXPECT_EQ (counter.released, 1) << c.name;
        EXPECT_EQ (ours.find_note (2, 20).noteOnVelocity.as7BitInt(), 64) << c.name;

        c.release_all (ours);
        EXPECT_EQ (ours.num_notes(), 0) << c.name;
        // One release for each note first stored, plus the one from the retrigger: 256 + 1 = 257.
        EXPECT_EQ (counter.released, FixedMpeInstrument::capacity + 1) << c.name;
        EXPECT_TRUE (counter.ids.empty()) << c.name;
        EXPECT_EQ (ours.dropped(), 15 * 18 - FixedMpeInstrument::capacity) << c.name;

        // Room again once released.
        ours.processNextMidiEvent (juce::MidiMessage::noteOn (16, 37, (juce::uint8) 100));
        // This is the same channel and key that was refused while the store was full.
        EXPECT_EQ (ours.num_notes(), 1) << c.name;
    }
}

// A note on the master channel of an inactive upper zone is taken, as the
// framework takes it, and has no bend rather than an undefined one.
TEST (FixedMpeInstrument, NoteOutsideEveryZoneHasNoBend)
{
    juce::MPEZoneLayout layout;
    layout.setLowerZone (7);
    FixedMpeInstrument ours (layout);
    // Both wheels move before the notes start, so the notes must pick up bends that are already in
    // place.
    ours.processNextMidiEvent (juce::MidiMessage::pitchWheel (1, 16383));
    ours.processNextMidiEvent (juce::MidiMessage::pitchWheel (16, 0));
    ours.processNextMidiEvent (juce::MidiMessage::noteOn (16, 60, (juce::uint8) 100));
    ours.processNextMidiEvent (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100));
    ASSERT_EQ (ours.num_notes(), 2);
    // Exactly zero although the wheel of channel 16 is fully down; a bend applied by mistake would
    // make it negative.
    EXPECT_EQ (ours.find_note (16, 60).totalPitchbendInSemitones, 0.0);
    // The member note follows the lower zone's master bend (2 semitones).
    EXPECT_NEAR (ours.find_note (3, 60).totalPitchbendInSemitones, 2.0, 1e-3);
}

} // namespace
} // namespace vlmk
