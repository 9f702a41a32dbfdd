#pragma once
// Juno60Chorus: the two-tap stereo chorus of the Juno-60 with its three
// switch positions. Each channel runs through its own delay line (left
// through tap A, right through tap B), both read by one triangle LFO; in
// MODE I and MODE II the taps swing in opposite directions, in MODE I+II
// together and fast. The engine mixes dry and wet itself.
//
//     Juno60Chorus chorus;
//     chorus.prepare (48000.0);                  // message thread: sizes the lines
//     chorus.set_mode (0);                       // per sub-block; repeats are ignored
//     chorus.set_mix (0.44f);                    // first value after reset jumps
//     chorus.process (left, right, n);           // audio thread, in place
//
// Until prepared, process leaves the signal untouched.

#include "dsp/param_ramp.h"
#include "dsp/primitives/circular_buffer.h"

namespace vlmk {

// A second-order section in transposed direct form II whose output snaps
// to exactly 0 within 1e-8, so a silent input settles to exact zeros.
struct FlushingBiquad
{
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    float process (float x) noexcept
    {
        float y = b0 * x + s1;
        if (y >= -1e-8f && y <= 1e-8f)
            y = 0.0f;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
    void reset() noexcept { s1 = s2 = 0.0f; }

    void set_butterworth_lowpass (double hz, double rate) noexcept;
    void set_peak (double hz, double q, double gain_factor, double rate) noexcept;
};

class Juno60Chorus
{
public:
    enum Mode { mode_1 = 0, mode_2 = 1, mode_1_2 = 2 };
    static constexpr float mix_ramp_seconds = 0.02f;

    struct Tap
    {
        float delay = 0.0f;
        float fraction = 0.0f;
        int whole = 0;
    };

    Juno60Chorus();

    void prepare (double sample_rate);
    void set_mode (int mode) noexcept;
    void set_mix (float mix) noexcept;
    void process (float* left, float* right, int n) noexcept;
    void reset() noexcept;
    // LFO rate in Hz, tap ranges in seconds; the LFO keeps its direction.
    void configure (float lfo_hz, float a_min, float a_max, float b_min, float b_max) noexcept;

    int get_mode() const noexcept { return mode; }
    double get_sample_rate() const noexcept { return sample_rate; }
    float get_lfo_value() const noexcept { return lfo_value; }
    float get_lfo_step() const noexcept { return lfo_step; }
    const Tap& get_tap_a() const noexcept { return tap_a; }
    const Tap& get_tap_b() const noexcept { return tap_b; }
    float get_centre_a() const noexcept { return centre_a; }
    float get_centre_b() const noexcept { return centre_b; }
    float get_depth_a() const noexcept { return depth_a; }
    float get_depth_b() const noexcept { return depth_b; }
    int get_line_size() const noexcept { return line_a.size; }
    const LinearRamp& get_mix_ramp() const noexcept { return mix; }

private:
    void configure_mode() noexcept;
    static float read_tap (const CircularBuffer& line, Tap& tap, float delay) noexcept;

    CircularBuffer line_a { 4 }, line_b { 4 };
    Tap tap_a, tap_b;
    FlushingBiquad write_a, write_b, output_a, output_b, tap_filter_a, tap_filter_b;
    double sample_rate = -1.0;
    int mode = -1;
    float centre_a = -1.0f, centre_b = -1.0f;
    float depth_a = -1.0f, depth_b = -1.0f;
    float lfo_step = -1.0f;
    float lfo_value = 0.0f;
    LinearRamp mix;
    bool jump_mix = true;
};

} // namespace vlmk
