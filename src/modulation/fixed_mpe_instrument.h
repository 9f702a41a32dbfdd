#pragma once
// FixedMpeInstrument: the framework's MPE instrument with a note store of
// fixed capacity, so that starting and ending notes on the audio thread
// neither allocates nor frees.
//
// The framework's instrument keeps its notes in a growable array that
// reallocates on note-on and shrinks on note-off. This one overrides every
// virtual event handler and keeps the notes in a fixed array in the same
// order, so its callbacks, their order and the notes' values are the
// framework's. The zone layout, the legacy-mode settings, the RPN tracking
// and the 14-bit controller halves stay in the base (the base's own note list
// stays empty); the per-channel last values, the sustained channels and the
// tracking modes live here, since the base keeps them private.
//
// The base's listener list is private too, so the note callbacks go to one
// listener given here (the synthesiser); the base still calls its own
// listeners for layout changes. The base's releaseAllNotes, getNumPlayingNotes
// and getNote are not virtual and see none of these notes: use
// release_all_notes, num_notes, note_at and find_note.
//
//     FixedMpeInstrument instrument;            // lower zone of 15 members
//     instrument.set_listener (&synth);
//     instrument.processNextMidiEvent (m);      // audio thread, no allocation
//
// Not locked: the synthesiser calls it under its own note-state lock. A
// note-on that finds the store full is dropped and counted; its note-off
// then finds nothing, and every stored note still gets its release.

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace vlmk {

class FixedMpeInstrument : public juce::MPEInstrument
{
public:
    // Far more than the voices can sound; small enough for a linear scan per
    // event.
    static constexpr int capacity = 256;

    // The framework synthesiser's default layout: a lower zone of 15 members.
    FixedMpeInstrument();
    explicit FixedMpeInstrument (juce::MPEZoneLayout layout);

    void set_listener (Listener* new_listener) noexcept { listener = new_listener; }

    // The base keeps its tracking modes private: these hide its setters.
    void setPressureTrackingMode (TrackingMode mode);
    void setPitchbendTrackingMode (TrackingMode mode);
    void setTimbreTrackingMode (TrackingMode mode);

    // The base's layout changes release only the base's own notes: these hide
    // them and release the stored notes first, as the framework does.
    void setZoneLayout (juce::MPEZoneLayout layout);
    void enableLegacyMode (int pitchbend_range = 2, juce::Range<int> channel_range = { 1, 17 });
    void setLegacyModeChannelRange (juce::Range<int> channel_range);
    void setLegacyModePitchbendRange (int pitchbend_range);

    void processNextMidiEvent (const juce::MidiMessage& message) override;
    void noteOn (int midi_channel, int note_number, juce::MPEValue velocity) override;
    void noteOff (int midi_channel, int note_number, juce::MPEValue velocity) override;
    void pitchbend (int midi_channel, juce::MPEValue value) override;
    void pressure (int midi_channel, juce::MPEValue value) override;
    void timbre (int midi_channel, juce::MPEValue value) override;
    void polyAftertouch (int midi_channel, int note_number, juce::MPEValue value) override;
    void sustainPedal (int midi_channel, bool is_down) override;
    void sostenutoPedal (int midi_channel, bool is_down) override;

    // Every stored note off (velocity 64) and released, newest first.
    void release_all_notes();

    int num_notes() const noexcept { return count; }
    // Oldest first; index below num_notes.
    const juce::MPENote& note_at (int index) const noexcept { return notes[(size_t) index]; }
    // The stored note of the channel and key; an invalid note when none.
    juce::MPENote find_note (int midi_channel, int note_number) const noexcept;
    // Note-ons dropped because the store was full.
    int dropped() const noexcept { return dropped_count.load (std::memory_order_relaxed); }

private:
    enum class Dim { pitchbend, pressure, timbre };

    struct Zones
    {
        juce::MPEZone lower { juce::MPEZone::Type::lower };
        juce::MPEZone upper { juce::MPEZone::Type::upper };
        bool legacy = false;
        juce::Range<int> legacy_range;
        int legacy_bend_range = 2;
    };

    Zones zones() const noexcept;
    bool is_member_channel (const Zones& z, int channel) const noexcept;
    bool is_master_channel (const Zones& z, int channel) const noexcept;
    bool is_using_channel (const Zones& z, int channel) const noexcept;

    static juce::MPEValue& value_of (juce::MPENote& note, Dim dim) noexcept;
    juce::MPEValue* last_values (Dim dim) noexcept;
    TrackingMode& mode_of (Dim dim) noexcept;

    int find (int channel, int note_number) const noexcept;
    int last_played (int channel) const noexcept;
    int tracked (int channel, TrackingMode mode) const noexcept;
    void remove (int index) noexcept;
    void reset_all_controllers (int channel);

    juce::MPEValue initial_value (const Zones& z, int channel, Dim dim) noexcept;
    void update_dimension (int channel, Dim dim, juce::MPEValue value);
    void update_dimension_master (const Zones& z, bool lower, Dim dim, juce::MPEValue value);
    void update_dimension_for_note (const Zones& z, juce::MPENote& note, Dim dim, juce::MPEValue value);
    void dimension_changed (const juce::MPENote& note, Dim dim);
    void update_total_pitchbend (const Zones& z, juce::MPENote& note) noexcept;
    void sustain_or_sostenuto (int channel, bool is_down, bool is_sostenuto);

    void added (const juce::MPENote& n) { if (listener != nullptr) listener->noteAdded (n); }
    void released (const juce::MPENote& n) { if (listener != nullptr) listener->noteReleased (n); }
    void key_state_changed (const juce::MPENote& n) { if (listener != nullptr) listener->noteKeyStateChanged (n); }

    std::array<juce::MPENote, capacity> notes {};
    int count = 0;
    std::atomic<int> dropped_count { 0 };
    Listener* listener = nullptr;

    std::array<juce::MPEValue, 16> last_pitchbend {}, last_pressure {}, last_timbre {};
    std::array<bool, 16> channel_sustained {};
    TrackingMode pitchbend_mode = lastNotePlayedOnChannel;
    TrackingMode pressure_mode = lastNotePlayedOnChannel;
    TrackingMode timbre_mode = lastNotePlayedOnChannel;
};

} // namespace vlmk
