#pragma once
// One voice of the synthesiser, as the framework's MPE synthesiser holds it.
//
// A voice's index (0 .. voice count - 1, its position in the synthesiser's
// voice list) selects the voice's slot in every per-voice array. Blocks that
// belong to a voice receive a pointer to it and only pass it on; modulation
// sources read its note (channel, note number, velocities), its activity and
// its amplitude envelope. The synthesiser itself is in modulation/synth.h;
// the product's voice, which plays notes, is engine/the_voice.h.
//
// Parameters (their per-voice modulation offsets), modulation and blocks all
// address voices, so the type sits with the lowest of them. The envelope is
// held by value, so that the audio thread drives it without an indirection:
// this is the one place where the parameter layer includes a DSP element.
//
// The framework's callbacks do nothing here: a plain Voice is what the
// modulation tests drive by hand. The engine's voice overrides them.

#include "dsp/analog_adsr.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>

namespace vlmk {

class Synth;

class Voice : public juce::MPESynthesiserVoice
{
public:
    enum Activity : int { free = 0, playing = 1, released = 2 };

    Voice() = default;
    ~Voice() override = default;

    int get_index() const noexcept { return index; }
    // The voice number, also the envelope's.
    void set_index (int i) noexcept
    {
        index = i;
        amp_envelope.voice_index = i;
    }

    // Sounding: not idle. Releasing: its note released with a tail.
    bool is_sounding() const noexcept { return active.load (std::memory_order_relaxed) != free; }
    bool is_releasing() const noexcept { return active.load (std::memory_order_relaxed) == released; }
    // Sounding, its envelope in release with the fast-release flag: fading
    // out after a steal.
    bool is_being_stolen() const noexcept
    {
        return is_sounding() && amp_envelope.stage == AnalogADSR::stage_release && amp_envelope.fast_release;
    }
    // The framework's note of this voice (invalid while the voice is free).
    const juce::MPENote& get_note() const noexcept { return currentlyPlayingNote; }
    // Whether that note is valid: the framework's test, inline.
    bool has_note() const noexcept
    {
        const auto& n = currentlyPlayingNote;
        return n.midiChannel > 0 && n.midiChannel <= 16 && n.initialNote < 128;
    }
    bool isActive() const final { return has_note(); }

    // Message thread, before audio runs: the synthesiser's rate.
    virtual void prepare (double /*sample_rate*/) {}
    // Asks that the voice be silenced and cleared at its next render.
    virtual void kill() {}

    // Framework callbacks (audio thread, under the framework's voices lock).
    void noteStarted() override {}
    void noteStopped (bool) override {}
    void notePressureChanged() override {}
    void notePitchbendChanged() override {}
    void noteTimbreChanged() override {}
    void noteKeyStateChanged() override {}
    void renderNextBlock (juce::AudioBuffer<float>&, int, int) override {}
    // The voice takes its rate through prepare.
    void setCurrentSampleRate (double) override {}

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

} // namespace vlmk
