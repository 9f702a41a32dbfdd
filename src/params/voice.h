#pragma once
// One voice of the synthesiser.
//
// A voice's index (0 .. voice count - 1, its position in the synthesiser's
// voice list) selects the voice's slot in every per-voice array. Blocks that
// belong to a voice receive a pointer to it and only pass it on; modulation
// sources read its note (channel, note number, velocities), its active flag
// and its amplitude envelope. The synthesiser itself is in modulation/synth.h.
//
// Parameters (their per-voice modulation offsets), modulation and blocks all
// address voices, so the type sits with the lowest of them. The envelope is
// held by value, so that the audio thread drives it without an indirection:
// this is the one place where the parameter layer includes a DSP element.

#include "dsp/analog_adsr.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>

namespace vlmk {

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

} // namespace vlmk
