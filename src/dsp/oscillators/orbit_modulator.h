#pragma once
// OrbitModulator: splits each channel into its analytic signal (magnitude
// and unit phase vector), adds a modulator vector of length 2C that orbits
// at a frequency tied to the note, and rebuilds the channel from the input's
// magnitude and the new phase. C = 0 leaves the (allpass-shifted) input;
// at C = 0.5 the modulator is as long as the phase vector and the phase
// wraps, the strongest effect; larger C lets the phase follow the modulator.
//
// Orbit forms (the owner sets the two flags from its Mode):
//   PARABEL  circle off, phasor on:  (q, sqrt (1 - q^2)) with q the octave phasor
//   CIRCLE   circle on,  phasor on:  the Hilbert pair of q
//   ELLIPSE  phasor off:             (c, s) of the rotation oscillator
//
//     OrbitModulator orbit;
//     orbit.prepare (rate);
//     orbit.circle = ...; orbit.phasor = ...;                // per sub-block
//     orbit.set (character, ratio, note_hz, fine, added_hz);
//     orbit.process (left, right, n);                        // audio thread, any n

#include "dsp/oscillators/warped_frequency.h"
#include "dsp/primitives/biquad.h"
#include "dsp/primitives/hilbert_transformer.h"
#include "dsp/primitives/octave_phasor.h"

namespace vlmk {

class OrbitModulator
{
public:
    static constexpr float min_hz = 20.0f;
    static constexpr float max_hz = 20000.0f;
    static constexpr int max_block = 32;

    // Fine counts in octaves with the phasor, in hertz without it (ELLIPSE).
    void set (float character, float ratio, float base_hz, float fine, float added_hz) noexcept;
    void process (float* left, float* right, int n) noexcept;
    void prepare (double rate) noexcept;
    // Clears every state (phases, filters, Hilbert transformers).
    void reset() noexcept;

    const WarpedFrequency& get_rotation() const noexcept { return rotation; }
    const OctavePhasor& get_phasor() const noexcept { return phasor; }
    const Biquad& get_highpass() const noexcept { return frame.hp_left; }

    bool circle = false;
    bool use_phasor = true;

private:
    template <int form>
    void orbit (float* left, float* right, int n) noexcept;

    StereoDcFrame frame { 10.0f };
    OctavePhasor phasor { 0.02f };
    WarpedFrequency rotation;
    HilbertTransformer partner;
    HilbertTransformer analyser_left, analyser_right;
    float character = 0.0f;
};

} // namespace vlmk
