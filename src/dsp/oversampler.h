#pragma once
// Oversampler: runs a mono per-sample kernel at 2, 4, 8 or 16 times the
// engine's rate through cascaded half-band polyphase IIR stages (the
// framework's maximum-quality design, shared by all oversamplers through
// HalfBandDesign; each oversampler keeps only its filter state).
//
//     Oversampler os;            // exponent 0: pass-through
//     os.set_factor (2);         // message thread: x4, allocates
//     os.set_sample_rate (sr);   // in prepare
//     auto up = os.up (samples, n);          // audio thread, n <= 32
//     for (int i = 0; i < up.size; ++i) up[i] = kernel (up[i]);
//     os.down (samples, n);
//
// The view that up() returns points into the last stage's own buffer and
// stays valid until set_factor replaces the stages.

#include "dsp/half_band_design.h"
#include "dsp/stereo_buffer.h"

#include <vector>

namespace vlmk {

class Oversampler
{
public:
    static constexpr int max_exponent = HalfBandDesign::max_stages;
    static constexpr int max_block = 32;

    Oversampler() = default;

    // Clamps to 0..4; builds or drops the stages. Message thread, never
    // while up/down run. The same exponent keeps the filters.
    void set_factor (int exponent);
    void set_sample_rate (double rate) noexcept;
    double get_oversampled_rate() const noexcept { return oversampled_rate; }
    int get_exponent() const noexcept { return exponent; }

    FloatBuffer up (float* samples, int n) noexcept;
    void down (float* samples, int n) noexcept;
    void reset() noexcept;

private:
    struct Stage
    {
        const HalfBandDesign* design = nullptr;
        std::vector<float> up_state, down_state;
        std::vector<float> buffer;   // the stage's output at twice its input rate
        float down_delay = 0.0f;

        void process_up (const float* input, int n) noexcept;
        void process_down (float* output, int n) noexcept;
        void reset() noexcept;
    };

    int exponent = 0;
    double base_rate = -1.0;
    double oversampled_rate = -1.0;
    std::vector<Stage> stages;
};

} // namespace vlmk
