#pragma once
// PitchShift: transposes a mono signal by up to an octave either way with
// eight overlapping Hann-windowed grains read from a short delay line. Each
// grain reads at the pitch ratio and, when its window ends, jumps back to
// start again up to 40 ms (at random) behind the writer. The input is
// low-passed first so that shifting up does not fold high frequencies back;
// the output is high-passed at 10 Hz.
//
//     auto shifter = std::make_shared<PitchShift>();   // message thread
//     shifter->prepare (48000.0);                      // sizes line and window
//     shifter->set_mix (1.0f);
//     shifter->set_pitch (12.0f);                      // audio thread, per block
//     shifter->process (in, out, n);                   // in and out may be one array
//
// With eight grains staggered by an eighth of a window the windows sum to 4;
// the window factor 0.5 gives the grain sum a gain of 2. Only prepare and
// set_grain_length allocate.

#include "dsp/effects/fx_holder.h"
#include "dsp/effects/stereo_delay.h"
#include "dsp/primitives/circular_buffer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vlmk {

// The classic C library generator: integers 0..32767 from a 32-bit state
// that wraps (unsigned, so the wrap is defined), seeded with 1 by default.
class Rand15
{
public:
    explicit Rand15 (std::uint32_t seed = 1) noexcept : state (seed) {}
    int next() noexcept
    {
        state = state * 214013u + 2531011u;
        return (int) ((state >> 16) & 0x7fffu);
    }
    std::uint32_t get_state() const noexcept { return state; }

private:
    std::uint32_t state;
};

class PitchShift
{
public:
    static constexpr int grain_count = 8;
    static constexpr int grain_ms = 100;
    static constexpr int jitter_ms = 40;
    static constexpr float buffer_ms = 220.0f;
    static constexpr float max_semitones = 12.0f;
    static constexpr double highpass_hz = 10.0;
    static constexpr double lowpass_top_hz = 20000.0;

    struct Grain
    {
        int window_position = 0;
        float read_position = 0.0f;   // in line samples, not wrapped
        float increment = 1.0f;
    };

    PitchShift();

    // Does nothing when the rate is the stored one.
    void prepare (double sample_rate);
    void set_grain_length (int ms);
    // Held within -12..+12; a repeated value changes nothing.
    void set_pitch (float semitones) noexcept;
    void set_mix (float m) noexcept { mix = m; }
    void process (const float* in, float* out, int n) noexcept;
    // Zeroes the line; grains, filters and indices keep their state.
    void clear() noexcept { line.clear(); }
    // Zeroes the line and the filters' states.
    void reset() noexcept
    {
        line.clear();
        reset_except_line();
    }
    // reset() in two parts: the line's span (valid until the next prepare),
    // and the rest.
    ClearSpan get_line_span() const noexcept
    {
        return { const_cast<float*> (line.samples.begin()), sizeof (float) * (std::size_t) line.size };
    }
    void reset_except_line() noexcept
    {
        lowpass.s1 = lowpass.s2 = 0.0;
        highpass.s1 = highpass.s2 = 0.0;
    }

    float get_ratio() const noexcept { return ratio; }
    float get_semitones() const noexcept { return semitones; }
    int get_grain_length() const noexcept { return grain_length; }
    int get_line_size() const noexcept { return line.size; }
    const Grain& get_grain (int j) const noexcept { return grains[(std::size_t) j]; }
    bool is_lowpass_active() const noexcept { return lowpass_active; }
    const StereoDelay2::Section& get_lowpass() const noexcept { return lowpass; }
    const StereoDelay2::Section& get_highpass() const noexcept { return highpass; }

private:
    float mix = 0.5f;
    float ratio = 1.0f;
    float semitones = -666.0f;
    double sample_rate = -1.0;
    int grain_length = -1;
    CircularBuffer line { 4 };
    std::vector<float> window;
    std::array<Grain, grain_count> grains;
    StereoDelay2::Section lowpass;
    bool lowpass_active = false;
    StereoDelay2::Section highpass;
    Rand15 rng;
};

} // namespace vlmk
