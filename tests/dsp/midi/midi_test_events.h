#pragma once
// MIDI events as tests read and write them, and the notes a synthesiser
// would hold after a stream of them.

#include "allocation_guard.h"
#include "dsp/midi/note_counts.h"

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace vlmk::test {

struct Ev
{
    int pos;
    int status;   // full status byte
    int note;
    int velocity;

    int channel() const { return (status & 0x0f) + 1; }
    bool is_on() const { return (status & 0xf0) == 0x90 && velocity > 0; }
    bool is_off() const { return (status & 0xf0) == 0x80 || ((status & 0xf0) == 0x90 && velocity == 0); }
};

inline std::vector<Ev> events_of (const juce::MidiBuffer& b)
{
    std::vector<Ev> out;
    for (const auto m : b)
        out.push_back ({ m.samplePosition, m.data[0], m.numBytes > 1 ? m.data[1] : -1, m.numBytes > 2 ? m.data[2] : -1 });
    return out;
}

inline std::vector<Ev> note_ons (const std::vector<Ev>& events)
{
    std::vector<Ev> out;
    for (const auto& e : events)
        if (e.is_on())
            out.push_back (e);
    return out;
}

inline void add_on (juce::MidiBuffer& b, int channel, int note, int velocity = 100, int pos = 0)
{
    b.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity), pos);
}

inline void add_off (juce::MidiBuffer& b, int channel, int note, int pos = 0)
{
    b.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 64), pos);
}

// The notes an MPE voice allocator holds: a note-on starts (or retriggers)
// the note of its channel and number, a note-off ends it.
struct SoundingNotes
{
    std::array<bool, 17 * 128> on {};

    void apply (const juce::MidiBuffer& b)
    {
        for (const auto& e : events_of (b))
        {
            if (e.note < 0 || e.note > 127)
                continue;
            if (e.is_on())
                on[(size_t) (e.channel() * 128 + e.note)] = true;
            else if (e.is_off())
                on[(size_t) (e.channel() * 128 + e.note)] = false;
        }
    }
    bool is_on (int channel, int note) const { return on[(size_t) (channel * 128 + note)]; }
    int count() const
    {
        int n = 0;
        for (bool b : on)
            n += b ? 1 : 0;
        return n;
    }
};

// Sub-blocks of a MIDI processor as the strip runs them: the buffer (its
// storage reserved as the strip's is), the notes its output leaves sounding
// and the sample clock.
struct MidiRun
{
    MidiRun() { midi_note::reserve_strip_buffer (midi); }

    // `fill` adds the incoming events, `process` runs under the allocation
    // guard (it may neither allocate nor free); positions in the result are
    // absolute.
    std::vector<Ev> operator() (const std::function<void (juce::MidiBuffer&)>& fill, int n,
                                const std::function<void (juce::MidiBuffer&)>& process)
    {
        midi.clear();
        if (fill)
            fill (midi);
        {
            AllocationGuard guard;
            process (midi);
            guard.disarm();
            EXPECT_EQ (guard.allocations(), 0u);
            EXPECT_EQ (guard.frees(), 0u);
        }
        sounding.apply (midi);
        auto events = events_of (midi);
        for (auto& e : events)
            e.pos += (int) clock;
        clock += n;
        return events;
    }

    juce::MidiBuffer midi;
    SoundingNotes sounding;
    std::int64_t clock = 0;
};

} // namespace vlmk::test
