/*
 * Tracks which voice sounds in mono mode and which pitch it should follow. Note events and pitch
 * reports update the held flags, the voice pitches and one shared glide, which next_glide_value
 * and advance then consume. Changes to the mode or to the voice numbers are published to the
 * mirror, if there is one.
 */
#include "engine/mono_state.h"

#include "modulation/synth.h"

#include <cmath>

namespace vlmk {

// A negative count becomes 0, after which valid rejects every voice number and the vectors stay
// empty.
MonoState::MonoState (int count, Synth* mirror_)
    : voice_count (juce::jmax (0, count)),
      held ((size_t) voice_count, 0),
      voice_pitch ((size_t) voice_count, -1.0),
      mirror (mirror_)
{
    glide.reset (glide_steps());
    glide.setCurrentAndTargetValue (1.0);
    publish();
}

int MonoState::glide_steps() const noexcept
{
    // For example 0.05 s at 44100 Hz is 2205 steps, one per sample. The upper bound keeps the cast
    // within int.
    const double steps = std::floor (glide_seconds * sample_rate);
    // A time that is not finite or negative glides not at all.
    return steps > 0.0 && steps < 2.0e9 ? (int) steps : 0;
}

void MonoState::publish() noexcept
{
    if (mirror == nullptr)
        return;
    // Three separate relaxed stores: a reader on another thread may see one new value beside an
    // old one.
    mirror->mono.store (mono_on, std::memory_order_relaxed);
    mirror->phrase_voice.store (current_voice, std::memory_order_relaxed);
    mirror->mono_voice.store (recent_voice, std::memory_order_relaxed);
}

void MonoState::set_mono (bool on)
{
    if (on == mono_on)
        return;
    mono_on = on;
    // Outside mono mode note_on does nothing, so this clear is what keeps recent_voice at -1 and
    // next_glide_value at -1 there.
    clear();
}

void MonoState::clear()
{
    current_voice = -1;
    recent_voice = -1;
    held_count = 0;
    std::fill (held.begin(), held.end(), (char) 0);
    publish();
}

void MonoState::set_glide_time (double seconds)
{
    if (seconds == glide_seconds)
        return;
    glide_seconds = seconds;
    // The framework's reset puts the ramp on its target: keep both ends.
    const double now = glide.getCurrentValue();
    const double target = glide.getTargetValue();
    glide.reset (glide_steps());
    glide.setCurrentAndTargetValue (now);
    glide.setTargetValue (target);
}

void MonoState::prepare (double rate)
{
    sample_rate = rate;
    glide.reset (glide_steps());
    glide.setCurrentAndTargetValue (60.0);
}

void MonoState::note_on (int v, double pitch)
{
    if (! mono_on || ! valid (v))
        return;
    if (current_voice == -1)
        current_voice = recent_voice = v;
    // held_count is tested before this key is counted, so the first key jumps to its pitch and
    // only an overlapping key glides.
    if (porta && held_count > 0)
        glide.setTargetValue (pitch);
    else
        glide.setCurrentAndTargetValue (pitch);
    recent_voice = v;
    if (! held[(size_t) v])
    {
        held[(size_t) v] = 1;
        voice_pitch[(size_t) v] = pitch;
        ++held_count;
    }
    publish();
}

void MonoState::note_off (int v)
{
    if (! mono_on || ! valid (v) || ! held[(size_t) v])
        return;
    // With no other key held, recent_voice stays, so the released voice keeps steering the glide.
    // After a fallback the glide moves once the new recent voice reports its pitch.
    if (v == recent_voice)
        if (const int nearest = nearest_held (v); nearest != -1)
            recent_voice = nearest;
    held[(size_t) v] = 0;
    --held_count;
    publish();
}

int MonoState::nearest_held (int v) const noexcept
{
    if (! valid (v))
        return -1;
    const double reference = voice_pitch[(size_t) v];
    double best = 40000.0;
    int found = -1;
    for (int j = 0; j < voice_count; ++j)
    {
        if (j == v || ! held[(size_t) j])
            continue;
        const double distance = std::abs (voice_pitch[(size_t) j] - reference);
        if (distance < best)
        {
            best = distance;
            found = j;
        }
    }
    return found;
}

void MonoState::voice_cleared (int v)
{
    if (! mono_on || ! valid (v))
        return;
    // Forgetting both numbers lets the next note_on choose a new current voice; other keys stay
    // held.
    if (v == current_voice)
        current_voice = recent_voice = -1;
    voice_pitch[(size_t) v] = -1.0;
    if (held[(size_t) v])
    {
        held[(size_t) v] = 0;
        --held_count;
    }
    publish();
}

void MonoState::set_voice_pitch (int v, double pitch)
{
    if (! mono_on || ! valid (v))
        return;
    // Stored for every voice, since nearest_held compares these pitches on a later release.
    voice_pitch[(size_t) v] = pitch;
    if (v != recent_voice)
        return;
    if (porta)
        glide.setTargetValue (pitch);
    else
        glide.setCurrentAndTargetValue (pitch);
}

double MonoState::next_glide_value()
{
    if (recent_voice == -1)
        return -1.0;
    return glide.getNextValue();
}

void MonoState::advance (int n)
{
    if (! mono_on || n <= 0)
        return;
    glide.skip (n);
}

} // namespace vlmk
