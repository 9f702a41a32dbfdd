/*
 * Turns held keys into a timed stream of notes. A sub-block takes one of three routes: plain note
 * counting while disabled, a changeover when the enabled flag has risen, or the running engine. In
 * the running engine, incoming notes update the key sets, the clock triggers steps, and a step
 * picks a key and emits a note-on, whose position goes onto a pending list until its note-off is
 * due. That output gathers in a scratch buffer, passes through the note counts and then replaces
 * the input.
 */
#include "dsp/midi/arpeggiator.h"

#include <cmath>

namespace vlmk {

namespace {

// Sub-block events outside 0..n-1 are handled at the nearest sample, so
// that none (least of all a note-off) is lost.
int clamp_offset (int position, int n) noexcept
{
    return juce::jlimit (0, juce::jmax (0, n - 1), position);
}

} // namespace

//==============================================================================
int ArpNoteSet::lower_bound (int channel, int note) const noexcept
{
    // Finds the first entry not ordered before (note, channel), or count when there is none, so
    // the result is also the insertion point. The caller still has to check that the key really is
    // there.
    int lo = 0, hi = count;
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        if (before (notes[(size_t) mid], note, channel))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void ArpNoteSet::insert_sorted (const ArpNote& n) noexcept
{
    const int at = lower_bound (n.channel, n.note);
    if (at < count && notes[(size_t) at].note == n.note && notes[(size_t) at].channel == n.channel)
    {
        notes[(size_t) at].velocity = n.velocity;
        return;
    }
    if (count >= capacity)
        return;   // cannot happen: the set holds every channel and note once
    // Shifts from the top down, so that no entry is overwritten before it has been moved.
    for (int i = count; i > at; --i)
        notes[(size_t) i] = notes[(size_t) i - 1];
    notes[(size_t) at] = n;
    ++count;
}

void ArpNoteSet::remove_sorted (int channel, int note) noexcept
{
    const int at = lower_bound (channel, note);
    if (at >= count || notes[(size_t) at].note != note || notes[(size_t) at].channel != channel)
        return;
    for (int i = at; i + 1 < count; ++i)
        notes[(size_t) i] = notes[(size_t) i + 1];
    --count;
}

void ArpNoteSet::remove (int channel, int note) noexcept
{
    // Compacts in place and keeps the order of the rest. It scans the whole list because the
    // as-played set is not sorted by key, which rules out lower_bound().
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (notes[(size_t) i].channel != channel || notes[(size_t) i].note != note)
            notes[(size_t) kept++] = notes[(size_t) i];
    count = kept;
}

void ArpNoteSet::move_to_end (const ArpNote& n) noexcept
{
    // Removing first keeps the key unique and makes a repeated key the newest one.
    remove (n.channel, n.note);
    if (count < capacity)
        notes[(size_t) count++] = n;
}

//==============================================================================
bool ArpNoteList::add (std::int64_t time, const juce::uint8 (&bytes)[3]) noexcept
{
    if (count >= capacity)
        return false;
    auto& e = events[(size_t) count++];
    e.time = time;
    std::memcpy (e.bytes, bytes, 3);
    return true;
}

int ArpNoteList::find_oldest() const noexcept
{
    int best = -1;
    for (int i = 0; i < count; ++i)
        if (best < 0 || events[(size_t) i].time < events[(size_t) best].time)
            best = i;
    return best;
}

void ArpNoteList::remove (int index) noexcept
{
    if (index < 0 || index >= count)
        return;
    // Closing the gap keeps insertion order, so find_oldest() still returns notes of equal time in
    // the order they were added.
    for (int i = index; i + 1 < count; ++i)
        events[(size_t) i] = events[(size_t) i + 1];
    --count;
}

//==============================================================================
NoteMatrix::NoteMatrix()
{
    midi_note::reserve_strip_buffer (output);
}

void NoteMatrix::process_note_offs (juce::MidiBuffer& b) noexcept
{
    // The result is built in the matrix's own buffer, since b can't be rewritten while it is being
    // iterated. Two note-ons of one key followed by two note-offs give counts 2 and 1 on removal:
    // the first note-off is held back, the second passes.
    output.clear();
    for (const auto m : b)
    {
        const auto* d = m.data;
        if (midi_note::is_note_off (d, m.numBytes))
        {
            // Only the last of several counted note-ons ends the note.
            if (counts.remove (midi_note::channel_of (d), d[1]) == 1)
                midi_note::append_event (output, d, m.numBytes, m.samplePosition);
            continue;
        }
        if (midi_note::is_note_on (d, m.numBytes))
            counts.add (midi_note::channel_of (d), d[1]);
        midi_note::append_event (output, d, m.numBytes, m.samplePosition);
    }
    midi_note::copy_events (b, output);
}

void NoteMatrix::release_all (juce::MidiBuffer& out) noexcept
{
    // Into an empty buffer the note-offs are appended in order, without a
    // search per event (a release may end 2048 notes).
    const bool append = out.data.isEmpty();
    // A key counted several times still gets a single note-off. Once the counts are cleared, its
    // late note-offs find 0 in process_note_offs() and are dropped.
    counts.for_each_sounding ([&out, append] (int channel, int note)
    {
        const juce::uint8 off[] = { midi_note::status_for (0x80, channel), (juce::uint8) note, 127 };
        if (append)
            midi_note::append_event (out, off, 3, 0);
        else
            out.addEvent (off, 3, 0);
    });
    counts.clear();
}

//==============================================================================
ArpPlayer::ArpPlayer()
{
    midi_note::reserve_strip_buffer (output);
}

void ArpPlayer::restart() noexcept
{
    // -1 makes tick() take the very next tick as the step's time; the counter at -1 becomes 0 when
    // that step increments it.
    next_step_tick = -1.0;
    step_counter = -1;
}

void ArpPlayer::reset_midi() noexcept
{
    held.clear();
    as_played.clear();
    pending.clear();
    matrix.clear();
    restart();
}

void ArpPlayer::process (juce::MidiBuffer& b, int n, std::int64_t note_length) noexcept
{
    if (n <= 0)
        return;
    if (! enabled)
    {
        process_disabled (b);
        return;
    }
    // Both routes below append to output, and release_all() has its fast path only when the buffer
    // is empty.
    output.clear();
    if (! active)
    {
        become_active (b, n);
        return;
    }
    run_active (b, n, note_length);
}

void ArpPlayer::process_disabled (juce::MidiBuffer& b) noexcept
{
    if (! active)
    {
        matrix.process_note_offs (b);
        return;
    }

    // Switched off: every note the engine started ends at offset 0, ahead of
    // this sub-block's own events, which the matrix then counts like any
    // passing note. (Note-offs added after them would cut a key pressed at
    // offset 0, and uncounted note-ons would lose their note-offs later.)
    active = false;
    held.clear();
    as_played.clear();
    // The release below ends these notes at once, so their scheduled note-offs are no longer
    // needed.
    pending.clear();
    output.clear();
    matrix.release_all (output);
    // Runs after the release, on empty counts: the note-off of a key that was held for the
    // arpeggiator is uncounted here and disappears.
    matrix.process_note_offs (b);
    // The releases already sit at offset 0, so a negative position is raised to 0 to keep the time
    // order that append_event() requires.
    for (const auto m : b)
        midi_note::append_event (output, m.data, m.numBytes, juce::jmax (0, m.samplePosition));
    midi_note::copy_events (b, output);
}

void ArpPlayer::become_active (juce::MidiBuffer& b, int n) noexcept
{
    // What passed through before ends at offset 0; the keys of this
    // sub-block are the first held keys (they would otherwise sound
    // unarpeggiated and lose their note-offs to the held set). No step yet.
    pending.clear();
    matrix.release_all (output);
    active = true;
    for (const auto m : b)
        handle_midi (m.data, m.numBytes, clamp_offset (m.samplePosition, n));
    midi_note::copy_events (b, output);
}

void ArpPlayer::run_active (juce::MidiBuffer& b, int n, std::int64_t note_length) noexcept
{
    const bool clock_valid = samples_per_tick > 0.0 && std::isfinite (samples_per_tick);
    auto it = b.cbegin();
    const auto end = b.cend();
    // Sample by sample: the events of sample i, then the count, then a tick
    // when its time has come. The stretches between events and ticks are
    // skipped in one step.
    for (int i = 0; i < n;)
    {
        // Events come before the tick of the same sample, so a key pressed exactly on a step can
        // already be chosen by it. Events placed at or beyond n are handled at n - 1.
        for (; it != end && clamp_offset ((*it).samplePosition, n) == i; ++it)
        {
            const auto m = *it;
            handle_midi (m.data, m.numBytes, i);
        }
        const int next_event = it != end ? clamp_offset ((*it).samplePosition, n) : n;
        while (i < next_event)
        {
            if (! clock_valid)
            {
                // Without a clock no tick is owed: ticks resume in time.
                sample_counter += next_event - i;
                // If this time stayed behind the counter, the returning clock would fire a tick on
                // sample after sample until it had caught up.
                next_tick_time = (double) sample_counter;
                i = next_event;
                break;
            }
            // The count at which the next tick falls, and the samples before it.
            const auto tick_at = juce::jmax (sample_counter + 1, (std::int64_t) std::ceil (next_tick_time));
            const auto wait = tick_at - (sample_counter + 1);
            // The tick falls on or after the next event, so the loop goes back to handle that
            // event first.
            if (wait >= next_event - i)
            {
                sample_counter += next_event - i;
                i = next_event;
                break;
            }
            i += (int) wait;
            sample_counter = tick_at;
            tick_count += 1.0;
            // Adds to the exact fractional time, not to the rounded tick_at, so rounding does not
            // build up as drift.
            next_tick_time += samples_per_tick;
            tick (i, tick_count);
            ++i;
        }
    }

    // Due note-offs, oldest first.
    const auto start = pending.clock;
    for (;;)
    {
        const int oldest = pending.find_oldest();
        if (oldest < 0)
            break;
        // The length is applied now, not when the note began, so a change also affects notes
        // already sounding. One length for the whole list means the oldest note is also the first
        // due, and the loop can stop at the first one that is not.
        const auto due = pending[oldest].time + juce::jmax ((std::int64_t) 0, note_length);
        if (due >= start + n)
            break;
        // A note begun at 1000 with length 300 is due at 1300; in a sub-block starting at 1280 it
        // ends at offset 20. If the length was shortened and the time has already passed, it ends
        // at offset 0.
        output.addEvent (pending[oldest].bytes, 3, (int) juce::jmax ((std::int64_t) 0, due - start));
        pending.remove (oldest);
    }
    pending.clock = start + n;

    // Runs last, so that played notes are counted too. When a note repeats before its previous
    // note-off, the count reaches 2 and that earlier note-off is held back.
    matrix.process_note_offs (output);
    midi_note::copy_events (b, output);
}

void ArpPlayer::handle_midi (const juce::uint8* d, int size, int offset)
{
    if (midi_note::is_note_on (d, size))
    {
        const ArpNote entry { midi_note::channel_of (d), d[1], (float) d[2] / 127.0f };
        held.insert_sorted (entry);
        if (record_as_played)
            as_played.move_to_end (entry);
        // The size is taken after the insert, so with legato_only a restart comes when the key is
        // the only one held, not when it joins others.
        if (! legato_only || held.size() == 1)
            on_note_restart();
        return;
    }
    if (midi_note::is_note_off (d, size))
    {
        // Only the key sets change; a note already played from this key still ends through the
        // pending list.
        held.remove_sorted (midi_note::channel_of (d), d[1]);
        if (record_as_played)
            as_played.remove (midi_note::channel_of (d), d[1]);
        return;
    }
    output.addEvent (d, size, offset);
}

void ArpPlayer::tick (int offset, double t)
{
    if (next_step_tick == -1.0)
        next_step_tick = t;
    if (t < next_step_tick)
        return;
    // Advances from the planned tick, not from t, which keeps the step grid: a first step at tick
    // 10 is followed by 58 and 106.
    next_step_tick += ticks_per_step;
    const int length = juce::jmax (1, pattern_length);
    ++step_counter;
    // The modulo also covers a pattern shortened while running: step 11 with a new length of 4
    // becomes 3.
    if (step_counter >= length)
        step_counter %= length;
    // emit_note() reads this offset, so it must be set before the step is played.
    event_offset = offset;
    play_step (step_counter);
}

void ArpPlayer::emit_note (int channel, int note, float velocity) noexcept
{
    const auto vel = midi_note::velocity_byte (velocity);
    const juce::uint8 off[] = { midi_note::status_for (0x80, channel), (juce::uint8) note, vel };
    // No room for its note-off: the note is not played at all.
    if (! pending.add (pending.clock + event_offset, off))
    {
        ++dropped;
        return;
    }
    // A note-on of velocity 0 would read as a note-off.
    const juce::uint8 on[] = { midi_note::status_for (0x90, channel), (juce::uint8) note, juce::jmax ((juce::uint8) 1, vel) };
    output.addEvent (on, 3, event_offset);
}

//==============================================================================
ClassicArp::ClassicArp()
{
    record_as_played = true;
}

int ClassicArp::mode_index (float value) noexcept
{
    // Spreads 0..1 over the eight modes by rounding: 0.4 gives 2.8 and so mode 3.
    return juce::jlimit (0, num_modes - 1, juce::roundToInt (value * 7.0f));
}

juce::String ClassicArp::mode_name (int index)
{
    static const char* const names[] = { "UP", "UP OCTS", "DOWN", "DN OCTS", "UP-DN 1", "UP-DN 2", "RANDOM", "AS PLAYED" };
    return names[juce::jlimit (0, num_modes - 1, index)];
}

ClassicArp::Choice ClassicArp::choose (int mode, int a, int g, int h, int passes) noexcept
{
    const int o = juce::jmax (1, passes);
    // Entry -2 means that there is nothing to play, as distinct from -1, which asks for a random
    // draw.
    if (g <= 0)
        return { -2, 0 };
    switch (mode)
    {
        // With 3 keys and 2 passes, step 4 gives entry 1 in octave 1: all keys run before the
        // octave changes. The next mode runs all octaves of a key first, so step 4 gives entry 2
        // in octave 0.
        case 0: return { a % g, (a / g) % o };
        case 1: return { (a / o) % g, a % o };
        case 2: return { g - 1 - (a % g), (a / g) % o };
        case 3: return { g - 1 - ((a / o) % g), a % o };
        case 4:
        {
            // The end notes are not repeated: 3 keys give 0, 1, 2, 1. A single key needs its own
            // period, since 2 * g - 2 would be 0 and the modulo would divide by zero.
            const int p = g == 1 ? 1 : 2 * g - 2;
            const int k = a % p;
            return { k <= g - 1 ? k : 2 * g - 2 - k, (a / p) % o };
        }
        case 5:
        {
            // Here both end notes sound twice: 3 keys give 0, 1, 2, 2, 1, 0.
            const int p = 2 * g;
            const int k = a % p;
            return { k <= g - 1 ? k : 2 * g - 1 - k, (a / p) % o };
        }
        case 6: return { -1, (a / g) % o };
        default:
            if (h <= 0)
                return { -2, 0 };
            return { a % h, (a / h) % o };
    }
}

void ClassicArp::play_step (int a)
{
    if (held.is_empty())
        return;
    mode = mode_index (pattern_value);
    if (pattern_length > 3)
        a %= pattern_length;
    a = juce::jmax (0, a);

    const int g = held.size();
    // Octaves counts those above the played one, hence the extra pass. The step wraps at the
    // pattern length, so a longer cycle is cut: 5 keys over 4 passes need 20 steps, but a pattern
    // of 16 starts again after 16.
    auto choice = choose (mode, a, g, as_played.size(), octaves + 1);
    if (choice.entry == -1)
        choice.entry = random.next_int (g);
    if (choice.entry < 0)
        return;

    const auto& list = mode == 7 ? as_played : held;
    if (choice.entry >= list.size())
        return;
    const auto& entry = list[choice.entry];
    if (entry.channel < 1 || entry.channel > 16 || entry.note < 0 || entry.note >= 128)
        return;
    // Folding comes before emit_note(), so the note-on and its note-off carry the same number. Key
    // 120 raised by 3 octaves is 156, which folds back to 120.
    emit_note (entry.channel, fold_note (entry.note + 12 * choice.octave), entry.velocity);
}

void ClassicArp::on_note_restart()
{
    // handle_midi() has already applied legato_only by the time this is called.
    if (restart_on_note)
        restart();
}

} // namespace vlmk
