#pragma once
// MultiModeFilter: one channel of a four-stage one-pole cascade (each stage
// with a zero at 3/13 of its input's previous sample) inside a resonance
// loop, whose five taps (input and four stage outputs) mix into one of eight
// responses: low-, high-, band-pass and notch at 12 and 24 dB per octave.
//
//     MultiModeFilter f;
//     f.set_sample_rate (48000.0f);   // message thread
//     f.set_ramp_time (0.01f);
//     f.set_mode (MultiModeFilter::lp12);
//     f.set_cutoff (hz); f.set_resonance (r);  // audio thread, per block
//     f.process (buf, buf, n);                 // ramps cutoff and resonance
//
// The cutoff is kept below 0.49 times the rate, so the coefficient stays
// positive at every rate.

#include "dsp/param_ramp.h"

namespace vlmk {

class MultiModeFilter
{
public:
    // Internal modes (the tap sets).
    enum Mode { lp12 = 0, hp12 = 1, bp12 = 2, lp24 = 3, hp24 = 4, bp24 = 5, notch12 = 6, notch24 = 7 };
    static constexpr int num_taps = 5;
    // The taps of each internal mode before the 1.2 gain, and its passband compensation.
    static const float mode_taps[8][num_taps];
    static const float mode_compensation[8];

    MultiModeFilter();

    void set_sample_rate (float rate);
    // Both ramps to this length at the current rate, at rest on their targets.
    void set_ramp_time (float seconds) noexcept;
    void set_drive (float d) noexcept;
    // Taps and compensation; ramps jump to their targets, states clear.
    void set_mode (int internal_mode) noexcept;
    // Ignored unless hz > 0.
    void set_cutoff (float hz) noexcept;
    void set_resonance (float r) noexcept;
    void set_and_clear (float hz, float r) noexcept;
    void jump_and_clear() noexcept;
    void process (const float* src, float* dst, int n) noexcept;
    // Two filters (left and right) in one loop, in place; each gets what its
    // own process would give.
    static void process_pair (MultiModeFilter& l, MultiModeFilter& r, float* left, float* right, int n) noexcept;

    float get_sample_rate() const noexcept { return sample_rate; }
    float get_cutoff() const noexcept { return cutoff; }
    float get_resonance_target() const noexcept { return resonance_ramp.getTargetValue(); }
    float get_coefficient_target() const noexcept { return coefficient_ramp.getTargetValue(); }
    int get_mode() const noexcept { return mode; }
    const float* get_taps() const noexcept { return taps; }

private:
    // What one sample needs, held in locals across a block.
    struct Loop
    {
        float d, dfb, gin, gfb, c, s;
        float a0, a1, a2, a3, a4;
        float h, y1, y2, y3, y4;
        float tick (float x, float p, float q) noexcept;
    };
    Loop load() const noexcept;
    void store (const Loop& loop) noexcept;

    float drive = 0.0f, drive_fb = 1.0f, gain_in = 1.0f, gain_fb = 1.0f;
    float compensation = 0.5f;
    float h = 0.0f, y1 = 0.0f, y2 = 0.0f, y3 = 0.0f, y4 = 0.0f;
    float taps[num_taps] {};
    LinearRamp coefficient_ramp, resonance_ramp;
    float cutoff = 200.0f;
    float minus_two_pi_over_rate = 0.0f;
    float resonance = 0.0f;
    float ramp_time = 0.002f;
    float sample_rate = -1.0f;
    int mode = 0;
};

} // namespace vlmk
