#pragma once
// RingModulator: multiplies both channels by a gain derived from an exact
// cosine at a frequency tied to the note.
//
//   RING  g = d c + clamp (1 - d, 0, 1)    d = 0 passes, d = 1 is plain ring modulation
//   BELL  g = exp (15 d (c - 1))           1 at the cosine's peak, e^-30 at its trough for d = 1
//
// Each output is g (x[n] + x[n-1]) 5/12 (a low-frequency input keeps 5/6 of
// its level at g = 1), between a DC blocker and a 10 Hz high-pass.
//
//     RingModulator rm;
//     rm.prepare (rate);                               // message thread
//     rm.bell = is_bell;                               // per sub-block
//     rm.set (depth, ratio_octaves, note_hz, added_hz);
//     rm.process (left, right, n);                     // audio thread, any n

#include "dsp/oscillators/warped_frequency.h"
#include "dsp/param_ramp.h"
#include "dsp/primitives/biquad.h"

#include <cmath>

namespace vlmk {

class RingModulator
{
public:
    static constexpr float min_hz = 20.0f;
    static constexpr float max_hz = 20000.0f;
    static constexpr float output_scale = 0.41666666f;   // 5/12
    static constexpr int max_block = 32;

    static float ring_gain (float depth, float c) noexcept
    {
        const float dry = 1.0f - depth;
        return depth * c + (dry < 0.0f ? 0.0f : (dry > 1.0f ? 1.0f : dry));
    }
    static float bell_gain (float depth, float c) noexcept { return std::exp (15.0f * depth * (c - 1.0f)); }

    // 2^ratio base + added, within 20 .. 20000 Hz (a NaN gives 20).
    static float modulator_hz (float ratio, float base_hz, float added_hz) noexcept
    {
        return clamp_frequency (std::exp2 (ratio) * base_hz + added_hz, min_hz, max_hz);
    }

    void set (float depth, float ratio, float base_hz, float added_hz) noexcept;
    void process (float* left, float* right, int n) noexcept;
    void prepare (double rate) noexcept;
    void reset() noexcept;

    const WarpedFrequency& get_oscillator() const noexcept { return oscillator; }
    const Biquad& get_highpass() const noexcept { return frame.hp_left; }

    bool bell = false;

private:
    template <bool is_bell>
    void modulate (float* left, float* right, int n) noexcept;

    StereoDcFrame frame { 10.0f };
    WarpedFrequency oscillator;
    float previous_left = 0.0f;
    float previous_right = 0.0f;
    ParamRamp depth { 0.02f };
};

} // namespace vlmk
