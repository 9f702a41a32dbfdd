#pragma once
// One voice of the synthesiser and the synthesiser's state that the
// modulation sources read.
//
// A voice's index (0 .. voice count - 1, its position in the synthesiser's
// voice list) selects the voice's slot in every per-voice array. Blocks that
// belong to a voice receive a pointer to it and only pass it on; modulation
// sources read its note (channel, note number, velocities), its active flag
// and its amplitude envelope.
//
// Synth holds what the sources read of the synthesiser: the voice list, the
// count of playing voices, the mono state, the sample rate, the provider and
// parameter registry, and the per-channel pitch-bend, pressure and slide
// tables. The flags the editor may read while the audio thread writes them
// are atomics.

#include "engine/analog_adsr.h"
#include "engine/cc74_tracker.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>

namespace vlmk {

class Model;
class ModSrcProvider;
class ParamRegistry;
class Synth;

class Voice
{
public:
    enum Activity : int { free = 0, playing = 1, released = 2 };

    Voice() = default;
    virtual ~Voice() = default;

    int get_index() const noexcept { return index; }
    void set_index (int i) noexcept { index = i; }

    // 0 free, 1 from its note start, 2 once its note is released with a tail.
    std::atomic<int> active { free };
    int midi_channel = 1;        // 1..16
    int initial_note = 0;        // 0..127
    int note_on_velocity = 0;    // 14-bit MPE value, 0..16383
    int note_off_velocity = 0;   // 14-bit MPE value, 0..16383
    AnalogADSR amp_envelope;
    Synth* synth = nullptr;

protected:
    int index = -1;   // -1 until the voice joins a synthesiser

private:
    Voice (const Voice&) = delete;
    Voice& operator= (const Voice&) = delete;
};

class Synth
{
public:
    static constexpr int default_voice_count = 24;
    static constexpr int num_channel_slots = 17;   // MIDI channels 1..16, slot 0 unused

    Synth() = default;
    virtual ~Synth() = default;

    int get_num_voices() const noexcept { return voices.size(); }
    // The voice with that index; null outside the list.
    Voice* get_voice (int voice_index) const noexcept
    {
        return juce::isPositiveAndBelow (voice_index, voices.size()) ? voices.getUnchecked (voice_index) : nullptr;
    }

    // The voices in voice-index order; voices[i]->get_index() == i.
    juce::Array<Voice*> voices;
    std::atomic<int> playing_voices { 0 };
    std::atomic<bool> mono { false };
    // Mono mode: the voice that began the phrase and the voice that holds the
    // current note; -1 when none.
    std::atomic<int> phrase_voice { -1 };
    std::atomic<int> mono_voice { -1 };
    double sample_rate = -1.0;   // -1 until known
    std::shared_ptr<ModSrcProvider> provider;
    std::shared_ptr<ParamRegistry> param_registry;
    Model* model = nullptr;
    // Pitch-bend position of each MIDI channel, -1..1.
    std::array<std::atomic<float>, num_channel_slots> pitch_bend {};
    // Last pressure and controller 74 value of each MIDI channel.
    Cc74Tracker channel_tables;

private:
    Synth (const Synth&) = delete;
    Synth& operator= (const Synth&) = delete;
};

} // namespace vlmk
