#pragma once
// NoteTransformer: the note bookkeeping of the MIDI strip's chord, scale and
// transpose blocks, and its three mappings MPChord, MPScale, MPTransposer.
//
// Every incoming note-on becomes one or more output notes (the subclass's
// transform calls add_output_note for each); the transformer remembers which
// output notes each key produced, so the key's note-off ends exactly those,
// even after the mapping changed. A count per output note keeps two keys that
// land on one pitch from cutting each other off: the output note-on goes out
// for the first key only, its note-off when the last one is released.
//
//     MPTransposer transposer;
//     transposer.on = true;  transposer.shift = 7;   // before every sub-block
//     transposer.process (midi);                     // audio thread, in place
//
// The mappings have a fixed capacity (every key of every channel with six
// output notes); an output note that finds no room is neither counted nor
// sent, and is counted as dropped. Audio thread only; the buffer handed to
// process() must be reserved with midi_note::reserve_strip_buffer.

#include "dsp/midi/note_counts.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace vlmk {

class NoteTransformer
{
public:
    static constexpr int max_outputs_per_key = 6;
    static constexpr int capacity = 16 * 128 * max_outputs_per_key;

    NoteTransformer();
    virtual ~NoteTransformer() = default;

    // One sub-block in place.
    void process (juce::MidiBuffer& midi) noexcept;
    // Forgets every mapping and count; sends nothing.
    void clear() noexcept;

    int get_live_count() const noexcept { return live; }
    const NoteCounts& get_counts() const noexcept { return counts; }
    std::int64_t get_dropped() const noexcept { return dropped; }

protected:
    // channel 1..16, note 0..127, velocity 0..1.
    virtual void transform (int channel, int note, float velocity) noexcept = 0;
    void add_output_note (int channel, int input_note, int output_note, float velocity) noexcept;

private:
    struct Mapping
    {
        juce::uint8 channel, input, output;
    };
    void release_key (const juce::uint8* note_off) noexcept;

    NoteCounts counts;
    std::array<Mapping, capacity> mappings {};
    int live = 0;
    juce::MidiBuffer output;
    int position = 0;
    std::int64_t dropped = 0;
};

// Up to six intervals; a zero right after a non-zero one adds the key itself.
class MPChord : public NoteTransformer
{
public:
    bool on = false;
    std::array<int, 6> intervals {};

protected:
    void transform (int channel, int note, float velocity) noexcept override;
};

// Moves a note outside the allowed pitch classes to the nearest allowed one
// (up before down); a mask of 0 allows everything.
class MPScale : public NoteTransformer
{
public:
    bool on = false;
    std::uint32_t mask = 0xfff;   // bit k: pitch class k (0 = C)

    static int snap (int note, std::uint32_t mask) noexcept;

protected:
    void transform (int channel, int note, float velocity) noexcept override;
};

class MPTransposer : public NoteTransformer
{
public:
    int shift = 0;
    bool on = false;

protected:
    void transform (int channel, int note, float velocity) noexcept override;
};

} // namespace vlmk
