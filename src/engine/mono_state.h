#pragma once
// MonoState: the mono-mode record of the synthesiser.
//
// In mono mode every key still gets its own voice, but only the current
// voice renders: the others mark their key as held and report their pitch.
// The current voice follows the most recent held key, at once or through a
// linear glide; releasing the most recent key falls back to the held key of
// the nearest pitch. Outside mono mode every operation but the glide time
// and rate leaves the record alone.
//
//     state.note_on (voice, 60.0);          // voice at note start
//     state.set_voice_pitch (voice, p);     // every sub-block
//     double pitch = state.next_glide_value();
//     state.advance (n);                    // after the voices rendered
//
// Audio thread only, except prepare (during the synthesiser's preparation).
// When given a synthesiser, the record mirrors its mono flag, current voice
// and most recent voice into the synthesiser's face for the sources.

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vlmk {

class Synth;

class MonoState
{
public:
    explicit MonoState (int voice_count, Synth* mirror = nullptr);

    void set_mono (bool on);
    void set_porta (bool on) noexcept { porta = on; }
    // The glide goes on from its current value toward its target over the
    // new length.
    void set_glide_time (double seconds);
    void prepare (double rate);

    void note_on (int voice, double pitch);
    void note_off (int voice);
    void voice_cleared (int voice);
    void set_voice_pitch (int voice, double pitch);
    // -1 without a recent voice, else one step of the glide.
    double next_glide_value();
    void advance (int n);
    void clear();

    bool renders (int voice) const noexcept { return ! mono_on || voice == current_voice; }
    bool is_current (int voice) const noexcept { return mono_on && voice == current_voice; }
    // The held voice other than v whose pitch is nearest v's; ties go to the
    // lower voice number; -1 when no other voice is held.
    int nearest_held (int voice) const noexcept;

    bool is_mono() const noexcept { return mono_on; }
    bool is_porta() const noexcept { return porta; }
    int get_held_count() const noexcept { return held_count; }
    bool none_held() const noexcept { return held_count == 0; }
    bool is_held (int voice) const noexcept { return valid (voice) && held[(size_t) voice]; }
    int get_current_voice() const noexcept { return current_voice; }
    int get_recent_voice() const noexcept { return recent_voice; }
    double get_glide_seconds() const noexcept { return glide_seconds; }
    const juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>& get_glide() const noexcept { return glide; }

private:
    bool valid (int voice) const noexcept { return voice >= 0 && voice < voice_count; }
    int glide_steps() const noexcept;
    void publish() noexcept;

    int voice_count;
    bool mono_on = false;
    int current_voice = -1;
    int recent_voice = -1;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> glide { 1.0 };
    double glide_seconds = 1.0;
    double sample_rate = 44100.0;
    bool porta = false;
    std::vector<char> held;
    std::vector<double> voice_pitch;
    int held_count = 0;
    Synth* mirror;
};

} // namespace vlmk
