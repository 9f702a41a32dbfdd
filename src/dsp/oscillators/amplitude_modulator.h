#pragma once
// AmplitudeModulator: multiplies both channels by a sine that follows the
// note (an OctavePhasor: note frequency times 2^ratio with the octave
// crossfade, times 2^fine, plus an added frequency), at four times the rate.
//
//     m = l s + (l - 1)     l = 0: the input inverted; l = 1: ring modulation by s
//
// Each oversampled output is m (x[n] + x[n-1]) 5/12, between a DC blocker
// and a 10 Hz high-pass. The high-passes are designed at the oversampled
// rate and run at the base rate, so their corner sits at 2.5 Hz: presets
// are voiced with that, so it stays. reset() clears every state.
//
//     AmplitudeModulator am;              // builds its two 4x oversamplers
//     am.prepare (rate);                  // message thread
//     am.set (depth, ratio, fine, note_hz, added_hz);  // per sub-block
//     am.process (left, right, n);        // audio thread, any n

#include "dsp/oversampler.h"
#include "dsp/param_ramp.h"
#include "dsp/primitives/biquad.h"
#include "dsp/primitives/octave_phasor.h"

namespace vlmk {

class AmplitudeModulator
{
public:
    static constexpr int oversampling_exponent = 2;
    static constexpr float output_scale = 0.41666666f;   // 5/12
    static constexpr int max_oversampled = Oversampler::max_block << oversampling_exponent;

    AmplitudeModulator();

    void set (float depth, float ratio, float fine, float base_hz, float added_hz) noexcept;
    void process (float* left, float* right, int n) noexcept;
    void prepare (double rate);
    void reset() noexcept;

    double get_oversampled_rate() const noexcept { return oversampled_rate; }
    const OctavePhasor& get_phasor() const noexcept { return phasor; }
    const Biquad& get_highpass() const noexcept { return frame.hp_left; }

private:
    StereoDcFrame frame { 10.0f };
    OctavePhasor phasor { 0.02f };
    float previous_left = 0.0f;
    float previous_right = 0.0f;
    ParamRamp depth { 0.02f };
    Oversampler os_left, os_right;
    double oversampled_rate = -1.0;
};

} // namespace vlmk
