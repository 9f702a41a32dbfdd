#pragma once
// Oversampler: runs a mono per-sample kernel at 2, 4, 8 or 16 times the
// engine's rate through the framework's half-band IIR oversampling.
//
//     Oversampler os;            // exponent 0: pass-through
//     os.set_factor (2);         // message thread: x4, allocates
//     os.set_sample_rate (sr);   // in prepare
//     auto up = os.up (samples, n);          // audio thread, n <= 32
//     for (int i = 0; i < up.size; ++i) up[i] = kernel (up[i]);
//     os.down (samples, n);
//
// The view that up() returns points into the oversampling object's own
// buffer and stays valid until set_factor replaces the object.

#include "dsp/stereo_buffer.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>

namespace vlmk {

class Oversampler
{
public:
    static constexpr int max_exponent = 4;
    static constexpr int max_block = 32;

    Oversampler() = default;

    // Clamps to 0..4; builds or drops the oversampling object. Message
    // thread, never while up/down run. The same exponent keeps the filters.
    void set_factor (int exponent);
    void set_sample_rate (double rate) noexcept;
    double get_oversampled_rate() const noexcept { return oversampled_rate; }
    int get_exponent() const noexcept { return exponent; }

    FloatBuffer up (float* samples, int n) noexcept;
    void down (float* samples, int n) noexcept;
    void reset() noexcept;

private:
    int exponent = 0;
    double base_rate = -1.0;
    double oversampled_rate = -1.0;
    std::shared_ptr<juce::dsp::Oversampling<float>> oversampling;
};

} // namespace vlmk
