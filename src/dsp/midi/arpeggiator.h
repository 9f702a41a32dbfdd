#pragma once
// The arpeggiator engine of the MIDI strip: ClassicArp on its base ArpPlayer.
//
// Each sub-block the owner sets the clock (samples per tick), the pattern
// settings and the enabled flag, then hands the strip's MIDI buffer to
// process(). While enabled, the engine takes the note-ons and note-offs out of
// the buffer to keep the set of held keys, counts ticks, and at every step (48
// ticks) plays one held note chosen by the pattern mode; every played note
// gets its note-off a fixed note length later. Other messages pass through.
// The note matrix makes sure every note-on that leaves the engine (played or
// passed through) is switched off exactly once, also across switching the
// arpeggiator on and off while keys are held.
//
//     ClassicArp arp;
//     arp.set_sample_rate (48000.0);                   // message thread
//     arp.enabled = true;                              // audio thread, per sub-block
//     arp.samples_per_tick = 48000.0 * 5 / (4 * 120);
//     arp.process (midi, n, note_length_samples);
//
// All storage is fixed at construction: held keys (every channel and note
// fits), pending note-offs and the output buffer. The buffer handed to
// process() must be reserved with midi_note::reserve_strip_buffer. Audio
// thread only, apart from construction and set_sample_rate.

#include "dsp/primitives/lcg48.h"
#include "dsp/midi/note_counts.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace vlmk {

struct ArpNote
{
    int channel = 0;        // 1..16
    int note = 0;           // 0..127
    float velocity = 0.0f;  // 0..1
};

// A fixed-capacity list of notes, unique per (channel, note): either kept
// sorted (ascending by note, then channel) or in insertion order.
class ArpNoteSet
{
public:
    static constexpr int capacity = NoteCounts::columns * 16;   // every key of every channel

    int size() const noexcept { return count; }
    bool is_empty() const noexcept { return count == 0; }
    const ArpNote& operator[] (int i) const noexcept { return notes[(size_t) i]; }
    void clear() noexcept { count = 0; }

    // Sorted insert; an entry of the same channel and note takes the new velocity.
    void insert_sorted (const ArpNote& n) noexcept;
    // Binary search in a sorted set.
    void remove_sorted (int channel, int note) noexcept;
    // Insertion order: removes the entry of that key, then appends.
    void move_to_end (const ArpNote& n) noexcept;
    void remove (int channel, int note) noexcept;

private:
    static bool before (const ArpNote& a, int note, int channel) noexcept
    {
        return a.note < note || (a.note == note && a.channel < channel);
    }
    int lower_bound (int channel, int note) const noexcept;

    std::array<ArpNote, capacity> notes {};
    int count = 0;
};

// The pending note-offs on their own sample time line.
class ArpNoteList
{
public:
    static constexpr int capacity = 1504;

    struct Event
    {
        std::int64_t time = 0;   // the note-on's position on the list's time line
        juce::uint8 bytes[3] {};
    };

    // False (nothing stored) when full.
    bool add (std::int64_t time, const juce::uint8 (&bytes)[3]) noexcept;
    // Index of the smallest time, the first one on equal times; -1 when empty.
    int find_oldest() const noexcept;
    void remove (int index) noexcept;
    const Event& operator[] (int i) const noexcept { return events[(size_t) i]; }
    int size() const noexcept { return count; }
    void clear() noexcept { count = 0; }

    std::int64_t clock = 0;   // position of the current sub-block's first sample

private:
    std::array<Event, capacity> events {};
    int count = 0;
};

// Counts the note-ons that have left and lets only the last matching
// note-off through; a note-off for an uncounted note is dropped.
class NoteMatrix
{
public:
    NoteMatrix();

    // Passes b's events through the counts (in place).
    void process_note_offs (juce::MidiBuffer& b) noexcept;
    // Adds one note-off (velocity 127) for every sounding note to `out` at
    // offset 0, then forgets all counts.
    void release_all (juce::MidiBuffer& out) noexcept;
    void clear() noexcept { counts.clear(); }
    const NoteCounts& get_counts() const noexcept { return counts; }

private:
    NoteCounts counts;
    juce::MidiBuffer output;
};

class TicDivider
{
public:
    virtual ~TicDivider() = default;
    virtual void tick (int sample_offset, double tick_count) = 0;
    virtual void handle_midi (const juce::uint8* data, int size, int sample_offset) = 0;
};

class ArpPlayer : public TicDivider
{
public:
    ArpPlayer();

    void set_sample_rate (double rate) noexcept { sample_rate = rate; }
    double get_sample_rate() const noexcept { return sample_rate; }

    // Once per sub-block of n samples; b is replaced by the engine's output.
    void process (juce::MidiBuffer& b, int n, std::int64_t note_length) noexcept;
    // The next step is step 0, played at the next tick.
    void restart() noexcept;
    // Forgets held and pending notes and the matrix counts without sending
    // anything; restarts the step counter.
    void reset_midi() noexcept;

    void tick (int sample_offset, double tick_count) override;
    void handle_midi (const juce::uint8* data, int size, int sample_offset) override;

    virtual void play_step (int step) = 0;
    virtual void on_note_restart() {}
    virtual void on_bar_restart() {}

    // Written by the owner before every sub-block.
    double samples_per_tick = -1.0;
    bool enabled = false;
    bool legato_only = true;
    int pattern_length = 16;

    static constexpr int ticks_per_bar = 768;
    static constexpr int steps_per_bar = 16;
    static constexpr double ticks_per_step = (double) ticks_per_bar / steps_per_bar;

    bool is_active() const noexcept { return active; }
    std::int64_t get_sample_counter() const noexcept { return sample_counter; }
    int get_step_counter() const noexcept { return step_counter; }
    const ArpNoteSet& get_held() const noexcept { return held; }
    const ArpNoteList& get_pending() const noexcept { return pending; }
    const NoteMatrix& get_matrix() const noexcept { return matrix; }
    // Played notes left out because the pending list was full.
    std::int64_t get_dropped() const noexcept { return dropped; }

protected:
    // Plays (channel, note, velocity) at the current event offset.
    void emit_note (int channel, int note, float velocity) noexcept;

    double sample_rate = -1.0;
    double tick_count = 0.0;
    std::int64_t sample_counter = 0;   // 64-bit: never wraps in a session
    double next_tick_time = 0.0;
    ArpNoteSet held;
    bool record_as_played = false;
    ArpNoteSet as_played;
    juce::MidiBuffer output;
    bool active = false;
    ArpNoteList pending;
    NoteMatrix matrix;
    int event_offset = -1;
    double next_step_tick = -1.0;
    int step_counter = 0;
    std::int64_t dropped = 0;

private:
    void process_disabled (juce::MidiBuffer& b) noexcept;
    void become_active (juce::MidiBuffer& b, int n) noexcept;
    void run_active (juce::MidiBuffer& b, int n, std::int64_t note_length) noexcept;
};

class ClassicArp : public ArpPlayer
{
public:
    ClassicArp();

    static constexpr int num_modes = 8;
    static int mode_index (float pattern_value) noexcept;
    static int mode_count() noexcept { return num_modes; }
    static juce::String mode_name (int index);

    void play_step (int step) override;
    void on_note_restart() override;
    void on_bar_restart() override {}

    // The (held-set index, octave) a mode plays at step a, for g held notes
    // (h as played) and O octave passes; entry -1 for RANDOM (drawn apart).
    struct Choice { int entry; int octave; };
    static Choice choose (int mode, int a, int g, int h, int passes) noexcept;

    void set_seed (std::int64_t seed) noexcept { random.set_seed (seed); }

    // Written by the owner before every sub-block.
    float gate = 0.95f;
    int octaves = 3;
    bool restart_on_note = false;
    float pattern_value = 0.0f;
    int mode = 0;

private:
    Lcg48 random { Lcg48::fresh_seed() };
};

} // namespace vlmk
