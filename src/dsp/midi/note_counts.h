#pragma once
// NoteCounts: how many note-ons of each note on each MIDI channel are
// sounding, plus the small note helpers the MIDI strip's processors share.
//
//     NoteCounts counts;
//     if (counts.add (channel, note) == 0) send_note_on();     // first one sounds
//     if (counts.remove (channel, note) == 1) send_note_off(); // last one ends it
//
// Counts are 32-bit and saturate instead of wrapping, so no number of
// repeated note-ons turns a sounding note into one that never ends.
// Everything here is allocation-free and meant for the audio thread.

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace vlmk {

// Keeps the pitch class and lands in 0..127: below 0 in the lowest octave,
// 128 and above in the top one (116..127).
constexpr int fold_note (int note) noexcept
{
    if (note < 0)
        return 11 - ((-note - 1) % 12);
    if (note >= 128)
        return (note - 128) % 12 + 116;
    return note;
}

// Raw MIDI bytes. A note message whose note byte is not a data byte (128 or
// more) is malformed and counts as neither note-on nor note-off.
namespace midi_note {

inline bool is_note_on (const juce::uint8* d, int size) noexcept
{
    return size >= 3 && (d[0] & 0xf0) == 0x90 && d[1] < 128 && d[2] > 0;
}

inline bool is_note_off (const juce::uint8* d, int size) noexcept
{
    return size >= 3 && d[1] < 128 && ((d[0] & 0xf0) == 0x80 || ((d[0] & 0xf0) == 0x90 && d[2] == 0));
}

// 1..16 from the status byte.
inline int channel_of (const juce::uint8* d) noexcept { return (d[0] & 0x0f) + 1; }

inline juce::uint8 velocity_byte (float velocity01) noexcept
{
    return (juce::uint8) juce::jlimit (0, 127, juce::roundToInt (velocity01 * 127.0f));
}

// status | (channel - 1 limited to 0..15)
inline juce::uint8 status_for (int status, int channel) noexcept
{
    return (juce::uint8) (status | juce::jlimit (0, 15, channel - 1));
}

// Bytes of MIDI storage that every buffer of the MIDI strip reserves, its
// own and the strip's: room for a release of every note of every channel
// plus a sub-block's traffic, so that no processor allocates while it
// writes or copies a sub-block's events.
constexpr int strip_buffer_bytes = 64 * 1024;

// Message thread (prepare or construction).
inline void reserve_strip_buffer (juce::MidiBuffer& midi) { midi.ensureSize ((size_t) strip_buffer_bytes); }

// dest takes src's events; dest's storage is reused, never shrunk.
inline void copy_events (juce::MidiBuffer& dest, const juce::MidiBuffer& src) noexcept
{
    dest.data.clearQuick();
    // The pointer form copies in one block (the array form goes byte by byte).
    dest.data.addArray (src.data.begin(), src.data.size());
}

// Appends one event at the end of the buffer in the framework's layout
// (32-bit position, 16-bit size, the bytes), without the search for its
// place that addEvent makes: the caller adds in time order, so position is
// not below any position already in the buffer.
inline void append_event (juce::MidiBuffer& dest, const juce::uint8* bytes, int size, int position) noexcept
{
    const auto pos = (juce::int32) position;
    const auto length = (juce::uint16) size;
    juce::uint8 header[sizeof (pos) + sizeof (length)];
    std::memcpy (header, &pos, sizeof (pos));
    std::memcpy (header + sizeof (pos), &length, sizeof (length));
    dest.data.addArray (static_cast<const juce::uint8*> (header), (int) sizeof (header));
    dest.data.addArray (bytes, size);
}

} // namespace midi_note

class NoteCounts
{
public:
    static constexpr int rows = 17;      // channels 1..16; row 0 unused
    static constexpr int columns = 128;

    // Count + 1 (saturating); returns the count before.
    std::uint32_t add (int channel, int note) noexcept
    {
        auto& c = counts[index (channel, note)];
        const auto before = c;
        if (c != UINT32_MAX)
        {
            ++c;
            ++total;
        }
        return before;
    }

    // Count - 1 when above 0; returns the count before (0: nothing sounded).
    std::uint32_t remove (int channel, int note) noexcept
    {
        auto& c = counts[index (channel, note)];
        const auto before = c;
        if (c > 0)
        {
            --c;
            --total;
        }
        return before;
    }

    std::uint32_t get (int channel, int note) const noexcept { return counts[index (channel, note)]; }
    std::int64_t get_total() const noexcept { return total; }

    // Calls f (channel, note) for every count above 0, channels then notes ascending.
    template <typename F>
    void for_each_sounding (F&& f) const
    {
        if (total == 0)
            return;
        for (int channel = 1; channel < rows; ++channel)
            for (int note = 0; note < columns; ++note)
                if (counts[index (channel, note)] > 0)
                    f (channel, note);
    }

    void clear() noexcept
    {
        counts.fill (0);
        total = 0;
    }

private:
    static std::size_t index (int channel, int note) noexcept
    {
        return (std::size_t) (juce::jlimit (0, rows - 1, channel) * columns + juce::jlimit (0, columns - 1, note));
    }

    std::array<std::uint32_t, rows * columns> counts {};
    std::int64_t total = 0;
};

} // namespace vlmk
