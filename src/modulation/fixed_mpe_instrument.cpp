/*
 * Tracks the sounding notes of an MPE or legacy layout in an array of limited capacity and reports
 * their changes. The base class still parses the MIDI messages and keeps the zone layout and
 * legacy settings; its calls land in the overrides here, which edit the array. The first count
 * entries are the live notes, oldest first, with at most one per channel and key. Arrays indexed
 * by channel - 1 hold the last expression values and the pedal state, from which a new note takes
 * its start. Changing the layout or legacy settings releases the notes before the base applies the
 * change.
 */
#include "modulation/fixed_mpe_instrument.h"

namespace vlmk {

namespace {
constexpr int num_channels = 16;

bool is_channel (int channel) noexcept { return channel >= 1 && channel <= num_channels; }

// A note held by the pedal alone (sustained) does not count as down, so it neither receives
// tracked expression nor stops the reset in noteOff.
bool key_is_down (const juce::MPENote& note) noexcept
{
    return note.keyState == juce::MPENote::keyDown || note.keyState == juce::MPENote::keyDownAndSustained;
}

// The framework's note-off velocity when none is known.
juce::MPEValue default_off_velocity() noexcept { return juce::MPEValue::from7BitInt (64); }
} // namespace

// The default is a lower zone with 15 members: channel 1 is the master and channels 2 to 16 carry
// the notes.
FixedMpeInstrument::FixedMpeInstrument()
    : FixedMpeInstrument (juce::MPEZoneLayout (juce::MPEZone (juce::MPEZone::Type::lower, 15)))
{
}

FixedMpeInstrument::FixedMpeInstrument (juce::MPEZoneLayout layout) : MPEInstrument (layout)
{
    // These are the rest values that noteOff also restores: no pressure, bend and timbre at their
    // centre.
    last_pressure.fill (juce::MPEValue::minValue());
    last_pitchbend.fill (juce::MPEValue::centreValue());
    last_timbre.fill (juce::MPEValue::centreValue());
    channel_sustained.fill (false);
}

//==============================================================================
void FixedMpeInstrument::setPressureTrackingMode (TrackingMode mode)
{
    // The mode is kept here as well because update_dimension picks its notes through mode_of,
    // which reads these members and not the base's.
    pressure_mode = mode;
    MPEInstrument::setPressureTrackingMode (mode);
}

void FixedMpeInstrument::setPitchbendTrackingMode (TrackingMode mode)
{
    pitchbend_mode = mode;
    MPEInstrument::setPitchbendTrackingMode (mode);
}

void FixedMpeInstrument::setTimbreTrackingMode (TrackingMode mode)
{
    timbre_mode = mode;
    MPEInstrument::setTimbreTrackingMode (mode);
}

void FixedMpeInstrument::setZoneLayout (juce::MPEZoneLayout layout)
{
    // The notes go first, while the layout they were started under still applies; afterwards their
    // channels might belong to another zone or to none.
    release_all_notes();
    MPEInstrument::setZoneLayout (layout);
}

void FixedMpeInstrument::enableLegacyMode (int pitchbend_range, juce::Range<int> channel_range)
{
    // A call while legacy mode is on changes nothing, not even the ranges, and leaves the notes
    // sounding; the two setters below change the ranges then.
    if (isLegacyModeEnabled())
        return;
    release_all_notes();
    MPEInstrument::enableLegacyMode (pitchbend_range, channel_range);
}

void FixedMpeInstrument::setLegacyModeChannelRange (juce::Range<int> channel_range)
{
    release_all_notes();
    MPEInstrument::setLegacyModeChannelRange (channel_range);
}

void FixedMpeInstrument::setLegacyModePitchbendRange (int pitchbend_range)
{
    release_all_notes();
    MPEInstrument::setLegacyModePitchbendRange (pitchbend_range);
}

//==============================================================================
void FixedMpeInstrument::processNextMidiEvent (const juce::MidiMessage& message)
{
    // The base follows the layout's RPNs and the controllers' low halves and
    // hands note and expression events to the overrides; its reset of
    // controllers only walks its own, empty list.
    MPEInstrument::processNextMidiEvent (message);
    // This runs after the base has handled the message, and both kinds end notes in the same way.
    if (message.isResetAllControllers() || message.isAllNotesOff())
        reset_all_controllers (message.getChannel());
}

// Ends the notes in its scope whether their key is down or only the pedal holds them. Channels
// that are neither a master nor in the legacy range are ignored.
void FixedMpeInstrument::reset_all_controllers (int channel)
{
    // MPE mode: per zone, on its master channel; legacy mode: per channel.
    const auto z = zones();
    const bool legacy_channel = z.legacy && z.legacy_range.contains (channel);
    if (! legacy_channel && ! is_master_channel (z, channel))
        return;
    // Channel 1 is the lower zone's master and 16 the upper one's, so the channel alone picks the
    // zone. In legacy mode the zone is not consulted.
    const auto& zone = channel == 1 ? z.lower : z.upper;
    // Walking down makes removal safe for the loop: taking out entry 2 of 5 moves entries 3 and 4,
    // both already visited, and the loop goes on at 1.
    for (int i = count; --i >= 0;)
    {
        auto& note = notes[(size_t) i];
        if (legacy_channel ? note.midiChannel == channel : zone.isUsing (note.midiChannel))
        {
            note.keyState = juce::MPENote::off;
            note.noteOffVelocity = default_off_velocity();
            released (note);
            remove (i);
        }
    }
}

void FixedMpeInstrument::noteOn (int midi_channel, int note_number, juce::MPEValue velocity)
{
    const auto z = zones();
    if (! is_using_channel (z, midi_channel))
        return;

    // The start values are read before a retriggered note is removed. If that key is still down in
    // MPE mode, the new note therefore starts from rest.
    juce::MPENote new_note (midi_channel, note_number, velocity,
                            initial_value (z, midi_channel, Dim::pitchbend),
                            initial_value (z, midi_channel, Dim::pressure),
                            initial_value (z, midi_channel, Dim::timbre),
                            channel_sustained[(size_t) midi_channel - 1] ? juce::MPENote::keyDownAndSustained
                                                                         : juce::MPENote::keyDown);
    // The master channel of an inactive upper zone still takes notes; such a
    // note belongs to no zone and gets no bend (the framework leaves its
    // total undefined).
    new_note.totalPitchbendInSemitones = 0.0;
    update_total_pitchbend (z, new_note);

    // A second note-on for a sounding key retriggers it.
    if (const int playing = find (midi_channel, note_number); playing >= 0)
    {
        // The old note is reported as released before the new one is added, which keeps the pair
        // of channel and key unique in the array.
        auto& old = notes[(size_t) playing];
        old.keyState = juce::MPENote::off;
        old.noteOffVelocity = default_off_velocity();
        released (old);
        remove (playing);
    }

    // The check follows the retrigger, whose removal has just freed an entry, so a repeated key is
    // not dropped for lack of room. A dropped note is counted but not reported, and its later
    // note-off finds no entry and returns.
    if (count >= capacity)
    {
        dropped_count.fetch_add (1, std::memory_order_relaxed);
        return;
    }
    notes[(size_t) count++] = new_note;
    added (new_note);
}

void FixedMpeInstrument::noteOff (int midi_channel, int note_number, juce::MPEValue velocity)
{
    const auto z = zones();
    if (count == 0 || ! is_using_channel (z, midi_channel))
        return;
    const int index = find (midi_channel, note_number);
    if (index < 0)
        return;

    // The key state changes before last_played is asked below, so the key being lifted no longer
    // counts as held.
    auto& note = notes[(size_t) index];
    note.keyState = note.keyState == juce::MPENote::keyDownAndSustained ? juce::MPENote::sustained
                                                                         : juce::MPENote::off;
    // The velocity is stored even when the pedal keeps the note, so the release that the pedal
    // causes later still carries the velocity of the key's lift.
    note.noteOffVelocity = velocity;

    // MPE mode: the channel's last held key lifted resets its expression.
    if (! z.legacy && last_played (midi_channel) < 0)
    {
        // Only the start values for the channel's next note are reset; a note that the pedal still
        // holds keeps its own expression.
        last_pressure[(size_t) midi_channel - 1] = juce::MPEValue::minValue();
        last_pitchbend[(size_t) midi_channel - 1] = juce::MPEValue::centreValue();
        last_timbre[(size_t) midi_channel - 1] = juce::MPEValue::centreValue();
    }

    if (note.keyState == juce::MPENote::off)
    {
        released (note);
        remove (index);
    }
    else
    {
        key_state_changed (note);
    }
}

void FixedMpeInstrument::pitchbend (int midi_channel, juce::MPEValue value)
{
    update_dimension (midi_channel, Dim::pitchbend, value);
}

void FixedMpeInstrument::pressure (int midi_channel, juce::MPEValue value)
{
    update_dimension (midi_channel, Dim::pressure, value);
}

void FixedMpeInstrument::timbre (int midi_channel, juce::MPEValue value)
{
    update_dimension (midi_channel, Dim::timbre, value);
}

// The value goes straight to the matching note, whatever the pressure tracking mode and even if
// only the pedal holds it. It is not stored in last_pressure, so later notes do not start from it.
void FixedMpeInstrument::polyAftertouch (int midi_channel, int note_number, juce::MPEValue value)
{
    for (int i = count; --i >= 0;)
    {
        auto& note = notes[(size_t) i];
        if (note.midiChannel == midi_channel && note.initialNote == note_number && note.pressure != value)
        {
            note.pressure = value;
            dimension_changed (note, Dim::pressure);
        }
    }
}

void FixedMpeInstrument::sustainPedal (int midi_channel, bool is_down)
{
    sustain_or_sostenuto (midi_channel, is_down, false);
}

void FixedMpeInstrument::sostenutoPedal (int midi_channel, bool is_down)
{
    sustain_or_sostenuto (midi_channel, is_down, true);
}

// The count falls to 0 only after the loop, so the notes are still in the array, already marked
// off, while the releases are reported.
void FixedMpeInstrument::release_all_notes()
{
    for (int i = count; --i >= 0;)
    {
        auto& note = notes[(size_t) i];
        note.keyState = juce::MPENote::off;
        note.noteOffVelocity = default_off_velocity();
        released (note);
    }
    count = 0;
}

// Returns a copy, which later events do not update; without a match it is a default-constructed,
// invalid note.
juce::MPENote FixedMpeInstrument::find_note (int midi_channel, int note_number) const noexcept
{
    const int index = find (midi_channel, note_number);
    return index >= 0 ? notes[(size_t) index] : juce::MPENote();
}

//==============================================================================
FixedMpeInstrument::Zones FixedMpeInstrument::zones() const noexcept
{
    // A copy of the layout carries its zones only (no listeners).
    const auto layout = getZoneLayout();
    // Each event takes one such snapshot and hands it to the helpers, so that they all judge
    // channels by the same layout.
    Zones z;
    z.lower = layout.getLowerZone();
    z.upper = layout.getUpperZone();
    z.legacy = isLegacyModeEnabled();
    z.legacy_range = getLegacyModeChannelRange();
    z.legacy_bend_range = getLegacyModePitchbendRange();
    return z;
}

bool FixedMpeInstrument::is_member_channel (const Zones& z, int channel) const noexcept
{
    if (z.legacy)
        return z.legacy_range.contains (channel);
    return z.lower.isUsingChannelAsMemberChannel (channel) || z.upper.isUsingChannelAsMemberChannel (channel);
}

// Unlike is_using_channel, this requires an active zone: the master channel of an inactive zone
// can take a note, but its pedal and expression messages do not act on a zone.
bool FixedMpeInstrument::is_master_channel (const Zones& z, int channel) const noexcept
{
    if (z.legacy)
        return false;
    return (z.lower.isActive() && channel == z.lower.getMasterChannel())
           || (z.upper.isActive() && channel == z.upper.getMasterChannel());
}

bool FixedMpeInstrument::is_using_channel (const Zones& z, int channel) const noexcept
{
    // Callers index the per-channel arrays with channel - 1 after this test, so it must come
    // before the legacy range, which could be wider than 1 to 16.
    if (! is_channel (channel))
        return false;
    if (z.legacy)
        return z.legacy_range.contains (channel);
    return z.lower.isUsing (channel) || z.upper.isUsing (channel);
}

juce::MPEValue& FixedMpeInstrument::value_of (juce::MPENote& note, Dim dim) noexcept
{
    switch (dim)
    {
        case Dim::pitchbend: return note.pitchbend;
        case Dim::pressure: return note.pressure;
        case Dim::timbre: break;
    }
    return note.timbre;
}

// Returns the start of a per-channel array; the caller must have made sure that the channel is
// within 1 to 16 before indexing it.
juce::MPEValue* FixedMpeInstrument::last_values (Dim dim) noexcept
{
    switch (dim)
    {
        case Dim::pitchbend: return last_pitchbend.data();
        case Dim::pressure: return last_pressure.data();
        case Dim::timbre: break;
    }
    return last_timbre.data();
}

juce::MPEInstrument::TrackingMode& FixedMpeInstrument::mode_of (Dim dim) noexcept
{
    switch (dim)
    {
        case Dim::pitchbend: return pitchbend_mode;
        case Dim::pressure: return pressure_mode;
        case Dim::timbre: break;
    }
    return timbre_mode;
}

// The order of the search does not matter, as noteOn keeps at most one note per channel and key.
// Notes held only by the pedal are found too.
int FixedMpeInstrument::find (int channel, int note_number) const noexcept
{
    for (int i = 0; i < count; ++i)
        if (notes[(size_t) i].midiChannel == channel && notes[(size_t) i].initialNote == note_number)
            return i;
    return -1;
}

// The array is in age order, so the first held key met from the end is the newest.
int FixedMpeInstrument::last_played (int channel) const noexcept
{
    for (int i = count; --i >= 0;)
        if (notes[(size_t) i].midiChannel == channel && key_is_down (notes[(size_t) i]))
            return i;
    return -1;
}

// Returns the index of the one note that follows the channel's expression, or -1 if no key is
// down. The mode for all notes also gives -1 and is handled by update_dimension before it gets
// here.
int FixedMpeInstrument::tracked (int channel, TrackingMode mode) const noexcept
{
    if (mode == lastNotePlayedOnChannel)
        return last_played (channel);
    if (mode != lowestNoteOnChannel && mode != highestNoteOnChannel)
        return -1;
    // Newest first, and only a strictly lower (higher) key replaces the pick.
    const bool lowest = mode == lowestNoteOnChannel;
    int best = -1;
    // 128 and -1 lie just outside the key range, so the first held key always replaces them. With
    // keys 64, 60, 67 held in that order and the lowest wanted, the loop picks 67, then 60, and
    // skips 64: index 1.
    int best_key = lowest ? 128 : -1;
    for (int i = count; --i >= 0;)
    {
        const auto& note = notes[(size_t) i];
        if (note.midiChannel == channel && key_is_down (note)
            && (lowest ? note.initialNote < best_key : note.initialNote > best_key))
        {
            best = i;
            best_key = note.initialNote;
        }
    }
    return best;
}

// Report the release before calling this, and do not use a reference to the entry afterwards: it
// then names the next newer note or a stale entry past the end.
void FixedMpeInstrument::remove (int index) noexcept
{
    // Shifting keeps the age order that the callbacks follow.
    for (int i = index + 1; i < count; ++i)
        notes[(size_t) i - 1] = notes[(size_t) i];
    --count;
}

juce::MPEValue FixedMpeInstrument::initial_value (const Zones& z, int channel, Dim dim) noexcept
{
    // MPE mode: a new note on a channel that still holds a key starts from
    // rest rather than from the other note's expression.
    if (! z.legacy && last_played (channel) >= 0)
        return dim == Dim::pressure ? juce::MPEValue::minValue() : juce::MPEValue::centreValue();
    // With no key held on the channel, or in legacy mode, the note takes the channel's last
    // values, so expression sent just before the note-on is not lost.
    return last_values (dim)[channel - 1];
}

void FixedMpeInstrument::update_dimension (int channel, Dim dim, juce::MPEValue value)
{
    if (! is_channel (channel))
        return;
    // Stored before the early return, so that a value arriving while nothing sounds reaches the
    // next note, and before the master update, which reads the master's bend back from
    // last_pitchbend.
    last_values (dim)[channel - 1] = value;
    if (count == 0)
        return;

    const auto z = zones();
    if (is_member_channel (z, channel))
    {
        const auto mode = mode_of (dim);
        if (mode == allNotesOnChannel)
        {
            for (int i = count; --i >= 0;)
                if (notes[(size_t) i].midiChannel == channel)
                    update_dimension_for_note (z, notes[(size_t) i], dim, value);
        }
        else if (const int index = tracked (channel, mode); index >= 0)
        {
            update_dimension_for_note (z, notes[(size_t) index], dim, value);
        }
    }
    else if (is_master_channel (z, channel))
    {
        update_dimension_master (z, channel == 1, dim, value);
    }
}

void FixedMpeInstrument::update_dimension_master (const Zones& z, bool lower, Dim dim, juce::MPEValue value)
{
    const auto& zone = lower ? z.lower : z.upper;
    if (! zone.isActive())
        return;
    // Pressure and timbre from the master overwrite the values of the zone's notes, and a later
    // message on a member channel can replace them again. A bend is reported for each note in the
    // zone, even if the total stays the same.
    for (int i = count; --i >= 0;)
    {
        auto& note = notes[(size_t) i];
        if (! zone.isUsing (note.midiChannel))
            continue;
        if (dim == Dim::pitchbend)
        {
            // The master bend leaves the note's own bend and moves its total.
            update_total_pitchbend (z, note);
            if (listener != nullptr)
                listener->notePitchbendChanged (note);
        }
        else if (value_of (note, dim) != value)
        {
            value_of (note, dim) = value;
            dimension_changed (note, dim);
        }
    }
}

void FixedMpeInstrument::update_dimension_for_note (const Zones& z, juce::MPENote& note, Dim dim,
                                                    juce::MPEValue value)
{
    // An unchanged value causes no callback. Otherwise the total bend is recomputed first, so the
    // listener sees a note whose bend and total agree.
    if (value_of (note, dim) == value)
        return;
    value_of (note, dim) = value;
    if (dim == Dim::pitchbend)
        update_total_pitchbend (z, note);
    dimension_changed (note, dim);
}

void FixedMpeInstrument::dimension_changed (const juce::MPENote& note, Dim dim)
{
    if (listener == nullptr)
        return;
    switch (dim)
    {
        case Dim::pressure: listener->notePressureChanged (note); break;
        case Dim::timbre: listener->noteTimbreChanged (note); break;
        case Dim::pitchbend: listener->notePitchbendChanged (note); break;
    }
}

void FixedMpeInstrument::update_total_pitchbend (const Zones& z, juce::MPENote& note) noexcept
{
    if (z.legacy)
    {
        note.totalPitchbendInSemitones = note.pitchbend.asSignedFloat() * (float) z.legacy_bend_range;
        return;
    }
    const juce::MPEZone* zone = nullptr;
    if (z.lower.isActive() && z.lower.isUsing (note.midiChannel))
        zone = &z.lower;
    else if (z.upper.isActive() && z.upper.isUsing (note.midiChannel))
        zone = &z.upper;
    else
        return;   // in no zone (the layout changed under it): keep its total

    // A note on the master channel gets no bend of its own, since the same bend already counts as
    // master_bend and would be added twice.
    const float note_bend = zone->isUsingChannelAsMemberChannel (note.midiChannel)
                                ? note.pitchbend.asSignedFloat() * (float) zone->perNotePitchbendRange
                                : 0.0f;
    const float master_bend = last_pitchbend[(size_t) zone->getMasterChannel() - 1].asSignedFloat()
                              * (float) zone->masterPitchbendRange;
    // With ranges of 48 and 2 semitones, a note bent up by half and a master bent fully down give
    // 24 - 2 = 22 semitones.
    note.totalPitchbendInSemitones = note_bend + master_bend;
}

void FixedMpeInstrument::sustain_or_sostenuto (int channel, bool is_down, bool is_sostenuto)
{
    // MPE mode: per zone, on its master channel; legacy mode: per channel.
    const auto z = zones();
    if (z.legacy ? ! z.legacy_range.contains (channel) : ! is_master_channel (z, channel))
        return;
    if (! is_channel (channel))
        return;
    const auto& zone = channel == 1 ? z.lower : z.upper;

    for (int i = count; --i >= 0;)
    {
        auto& note = notes[(size_t) i];
        if (! (z.legacy ? note.midiChannel == channel : zone.isUsing (note.midiChannel)))
            continue;
        // Pedal down marks held keys as sustained too; pedal up returns those to plain held and
        // ends the notes whose key was already lifted. Other states stay as they are, yet
        // key_state_changed is still called for them.
        if (note.keyState == juce::MPENote::keyDown && is_down)
            note.keyState = juce::MPENote::keyDownAndSustained;
        else if (note.keyState == juce::MPENote::sustained && ! is_down)
            note.keyState = juce::MPENote::off;
        else if (note.keyState == juce::MPENote::keyDownAndSustained && ! is_down)
            note.keyState = juce::MPENote::keyDown;

        if (note.keyState == juce::MPENote::off)
        {
            released (note);
            remove (i);
        }
        else
        {
            key_state_changed (note);
        }
    }

    // Sostenuto holds only the notes sounding when it is pressed, so it must not set the flag that
    // noteOn reads for new notes.
    if (is_sostenuto)
        return;
    channel_sustained[(size_t) channel - 1] = is_down;
    if (z.legacy)
        return;
    // In MPE mode the master's pedal also covers the members, which run upwards from 2 in the
    // lower zone and downwards from 15 in the upper. With four members that is 2 to 5, or 15 to
    // 12.
    if (zone.isLowerZone())
        for (int c = zone.getFirstMemberChannel(); c <= zone.getLastMemberChannel(); ++c)
            channel_sustained[(size_t) c - 1] = is_down;
    else
        for (int c = zone.getFirstMemberChannel(); c >= zone.getLastMemberChannel(); --c)
            channel_sustained[(size_t) c - 1] = is_down;
}

} // namespace vlmk
