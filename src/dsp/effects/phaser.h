#pragma once
// Phaser: a six-stage first-order allpass phaser with per-channel feedback,
// 100 % wet. The allpass cutoff sweeps logarithmically around a centre
// frequency, driven by a sine LFO that runs at a quarter of the sample rate
// (one new cutoff every fourth sample, on a grid that stays continuous
// across calls). `JucePhaser` is the kernel; `Phaser` feeds it the values
// of its four fields before each sub-block.
//
//     Phaser phaser;
//     phaser.prepare (48000.0);             // message thread
//     phaser.centre_hz = 800.0f;            // per sub-block
//     phaser.process (in, out, n);          // audio thread, n <= 32

#include "dsp/param_ramp.h"
#include "dsp/effects/fx_holder.h"
#include "dsp/stereo_buffer.h"

#include <array>
#include <memory>

namespace vlmk {

class JucePhaser
{
public:
    static constexpr int num_stages = 6;
    static constexpr int update_interval = 4;
    static constexpr int max_updates = 9;   // more than the 8 of a 32-sample call
    static constexpr float ramp_seconds = 0.05f;

    JucePhaser();

    void prepare (double sample_rate);
    void reset() noexcept;
    // Rate, depth and feedback into their ramps.
    void update() noexcept;
    void process (float* left, float* right, int n) noexcept;

    void set_rate (float hz) noexcept { rate = hz; update(); }
    void set_depth (float d) noexcept { depth = d; update(); }
    void set_feedback (float f) noexcept { feedback = f; update(); }
    void set_centre_frequency (float hz) noexcept;

    // The cutoff for a sweep position c in 0..1 (20 Hz .. fmax, logarithmic).
    float cutoff_for (float c) const noexcept;
    float max_frequency() const noexcept;
    float get_normalised_centre() const noexcept { return normalised_centre; }
    float get_cutoff() const noexcept { return cutoff; }
    double get_sample_rate() const noexcept { return sample_rate; }

private:
    void set_cutoff (float hz) noexcept;

    // LFO (sine at a quarter of the rate).
    float lfo_phase = 0.0f;
    LinearRamp lfo_frequency { 440.0f };
    double lfo_rate = 48000.0;
    LinearRamp lfo_volume;
    std::array<float, max_updates> cutoffs {};

    // Every stage shares one cutoff: each update sets them all alike.
    float cutoff = 1000.0f;
    float coefficient = 0.0f;   // G / (1 + G), G = tan (pi cutoff / rate)
    std::array<std::array<float, num_stages>, 2> states {};
    std::array<LinearRamp, 2> feedback_ramps {};
    std::array<float, 2> last_outputs {};

    float normalised_centre = 0.5f;
    double sample_rate = 44100.0;
    float log_max = 0.0f;   // log10 of the top of the sweep, set with the rate
    int update_counter = 0;
    float rate = 1.0f;
    float depth = 0.5f;
    float feedback = 0.0f;
    float centre_frequency = 1300.0f;
};

class Phaser : public IFx
{
public:
    Phaser();

    void process (StereoBuffer& input, StereoBuffer& output, int n) noexcept override;
    void prepare (double sample_rate) override;
    void reset() noexcept override;

    const JucePhaser& get_kernel() const noexcept { return *kernel; }

    float rate = 0.5f;
    float depth = 0.5f;
    float centre_hz = 500.0f;
    float feedback = 0.0f;

private:
    double sample_rate = -1.0;
    std::unique_ptr<JucePhaser> kernel;
};

} // namespace vlmk
