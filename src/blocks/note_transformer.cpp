/*
 * Rewrites MIDI in one pass: process() sends note-ons through the subclass's transform() and
 * note-offs through release_key(), collects the result in a scratch buffer and copies it back over
 * the input. The first live entries of mappings are the valid ones, and each holds one count on
 * its output note, so the two must change together.
 */
#include "blocks/note_transformer.h"

namespace vlmk {

NoteTransformer::NoteTransformer()
{
    midi_note::reserve_strip_buffer (output);
}

void NoteTransformer::clear() noexcept
{
    live = 0;
    counts.clear();
}

void NoteTransformer::process (juce::MidiBuffer& midi) noexcept
{
    output.clear();
    for (const auto m : midi)
    {
        // add_output_note() and release_key() stamp their events with this position.
        position = m.samplePosition;
        const auto* d = m.data;
        if (midi_note::is_note_on (d, m.numBytes))
            transform (midi_note::channel_of (d), d[1], (float) d[2] * (1.0f / 127.0f));
        else if (midi_note::is_note_off (d, m.numBytes))
            release_key (d);
        else
            midi_note::append_event (output, d, m.numBytes, position);
    }
    // Copied back only after the loop, because the loop still reads from midi.
    midi_note::copy_events (midi, output);
}

void NoteTransformer::release_key (const juce::uint8* d) noexcept
{
    const auto channel = (juce::uint8) midi_note::channel_of (d);
    const auto key = d[1];
    for (int i = 0; i < live;)
    {
        // The search goes on after a match, since a chord key owns several mappings.
        const auto mapping = mappings[(size_t) i];
        if (mapping.channel != channel || mapping.input != key)
        {
            ++i;
            continue;
        }
        if (counts.remove (channel, mapping.output) == 1)
        {
            const juce::uint8 off[3] = { d[0], mapping.output, d[2] };
            midi_note::append_event (output, off, 3, position);
        }
        // The last entry fills the gap and i stays, because the moved entry is still unchecked.
        mappings[(size_t) i] = mappings[(size_t) --live];
    }
}

void NoteTransformer::add_output_note (int channel, int input_note, int output_note, float velocity) noexcept
{
    // Returning before the count changes means that a dropped note gets no note-off either.
    if (live >= capacity)
    {
        ++dropped;
        return;
    }
    mappings[(size_t) live++] = { (juce::uint8) channel, (juce::uint8) input_note, (juce::uint8) output_note };
    if (counts.add (channel, output_note) == 0)
    {
        // Velocity is at least 1, as a note-on with velocity 0 means note-off in MIDI.
        const juce::uint8 on[] = { midi_note::status_for (0x90, channel), (juce::uint8) output_note,
                                   juce::jmax ((juce::uint8) 1, midi_note::velocity_byte (velocity)) };
        midi_note::append_event (output, on, 3, position);
    }
}

//==============================================================================
void MPChord::transform (int channel, int note, float velocity) noexcept
{
    int previous = 0;
    for (size_t n = 0; n < intervals.size(); ++n)
    {
        const int t = on ? intervals[n] : 0;
        // Intervals 0, 4, 7, 0, 0, 0 on key 60 add 60, 64, 67 and 60 again; the second 60 only
        // raises the count. Switched off, just the key itself is added.
        if (n == 0 || t != 0 || previous != 0)
            add_output_note (channel, note, fold_note (note + t), velocity);
        previous = t;
    }
}

int MPScale::snap (int k, std::uint32_t allowed) noexcept
{
    auto in_scale = [allowed] (int x) { return ((allowed >> (x % 12)) & 1u) != 0; };
    if ((allowed & 0xfffu) == 0 || in_scale (k))
        return k;
    // With C, D, E, F, G, A and B allowed, 61 gives 62, not 60. Eleven steps up reach every other
    // pitch class, so a non-empty mask always finds a note.
    for (int d = 1; d <= 11; ++d)
    {
        if (in_scale (k + d))
            return fold_note (k + d);
        // A negative note would give a negative remainder and so an invalid shift in in_scale.
        if (k - d >= 0 && in_scale (k - d))
            return k - d;
    }
    return k;
}

void MPScale::transform (int channel, int note, float velocity) noexcept
{
    add_output_note (channel, note, on ? snap (note, mask) : note, velocity);
}

void MPTransposer::transform (int channel, int note, float velocity) noexcept
{
    add_output_note (channel, note, on ? fold_note (note + shift) : note, velocity);
}

} // namespace vlmk
