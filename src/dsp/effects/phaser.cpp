/*
 * Runs each channel through a chain of first-order allpass stages whose shared cutoff is swept by
 * a sine. `Phaser` pushes its fields into the kernel at the start of each call, where they become
 * ramp targets or the centre of the sweep. The kernel first works out the cutoffs the call needs,
 * then their coefficients, and only then filters the audio in place. Filter states, scaled
 * feedback, LFO phase and grid position carry over, so a new block continues the sweep where the
 * last one stopped.
 */
#include "dsp/effects/phaser.h"

#include <algorithm>
#include <cmath>

namespace vlmk {

namespace {
constexpr float pi = 3.14159265358979323846f;
constexpr float two_pi = 2.0f * pi;
const float log_min = std::log10 (20.0f);
} // namespace

JucePhaser::JucePhaser()
{
    log_max = std::log10 (max_frequency());
    set_cutoff (cutoff);
}

float JucePhaser::max_frequency() const noexcept
{
    // The factor 0.49 keeps pi * hz / rate below pi / 2, where the tan in the coefficient would
    // run to infinity.
    return std::min (0.49f * (float) sample_rate, 20000.0f);
}

float JucePhaser::cutoff_for (float c) const noexcept
{
    // Equal steps of c are equal frequency ratios. At 48000 the top is min (23520, 20000) = 20000
    // Hz, so c = 0.5 gives about 632 Hz.
    return std::pow (10.0f, log_min + c * (log_max - log_min));
}

void JucePhaser::set_centre_frequency (float hz) noexcept
{
    centre_frequency = hz;
    normalised_centre = (std::log10 (hz) - log_min) / (log_max - log_min);
}

void JucePhaser::set_cutoff (float hz) noexcept
{
    cutoff = hz;
    // The tan prewarps the cutoff for the bilinear transform; dividing by 1 + g solves the stage's
    // delay-free loop in advance, so the sample loop needs no division.
    const float g = std::tan (pi * hz / (float) sample_rate);
    coefficient = g / (1.0f + g);
}

void JucePhaser::update() noexcept
{
    lfo_frequency.setTargetValue (rate);
    // Halved because the sine swings both ways: depth 1 moves the sweep position by up to 0.5
    // either side of the centre.
    lfo_volume.setTargetValue (depth * 0.5f);
    for (auto& f : feedback_ramps)
        f.setTargetValue (feedback);
}

void JucePhaser::prepare (double rate_)
{
    // The rate goes first because max_frequency and set_cutoff read it; lfo_rate must be set
    // before reset passes it to the LFO ramps.
    sample_rate = rate_;
    log_max = std::log10 (max_frequency());
    lfo_rate = rate_ / update_interval;
    set_cutoff (cutoff);
    update();
    reset();
}

void JucePhaser::reset() noexcept
{
    for (auto& f : feedback_ramps)
        f.reset (sample_rate, ramp_seconds);
    for (auto& channel : states)
        channel.fill (0.0f);
    lfo_phase = 0.0f;
    lfo_frequency.reset (lfo_rate, ramp_seconds);
    lfo_volume.reset (lfo_rate, ramp_seconds);
    last_outputs.fill (0.0f);
    update_counter = 0;
}

void JucePhaser::process (float* left, float* right, int n) noexcept
{
    int updates = 0;
    // Counts the grid points inside this call: with update_counter 3 and n = 6, i = 1 and i = 5
    // qualify, giving 2.
    for (int i = 0; i < n; ++i)
        if ((update_counter + i) % update_interval == 0)
            ++updates;
    updates = std::min (updates, max_updates);

    for (int u = 0; u < updates; ++u)
    {
        const float value = std::sin (lfo_phase - pi);
        const float hz = lfo_frequency.getNextValue();
        lfo_phase += two_pi * hz / (float) lfo_rate;
        while (lfo_phase >= two_pi)
            lfo_phase -= two_pi;
        const float swept = value * lfo_volume.getNextValue();
        cutoffs[(size_t) u] = cutoff_for (std::clamp (swept + normalised_centre, 0.0f, 1.0f));
    }

    // Both channels see the same cutoffs at the same samples; the
    // coefficient is computed once per cutoff.
    std::array<float, max_updates> coefficients {};
    for (int u = 0; u < updates; ++u)
    {
        const float g = std::tan (pi * cutoffs[(size_t) u] / (float) sample_rate);
        coefficients[(size_t) u] = g / (1.0f + g);
    }
    // The two channels are independent: one loop runs both, so their
    // chains of six stages overlap.
    auto& sl = states[0];
    auto& sr = states[1];
    auto& fb_left = feedback_ramps[0];
    auto& fb_right = feedback_ramps[1];
    float last_left = last_outputs[0], last_right = last_outputs[1];
    float g = coefficient;
    int counter = update_counter;
    int k = 0;
    for (int i = 0; i < n; ++i)
    {
        // Hits the same grid points as the count above, so the k-th hit takes the k-th
        // coefficient.
        if (counter == 0 && k < updates)
            g = coefficients[(size_t) k++];
        float xl = left[i] - last_left;
        float xr = right[i] - last_right;
        for (int stage = 0; stage < num_stages; ++stage)
        {
            // Here v is half the state's step, y the low-pass output and 2y - x the allpass
            // output. With g = 0.5, x = 1 and state 0, v and y are 0.5, the state becomes 1 and
            // the output 0.
            const float vl = g * (xl - sl[(size_t) stage]);
            const float vr = g * (xr - sr[(size_t) stage]);
            const float yl = vl + sl[(size_t) stage];
            const float yr = vr + sr[(size_t) stage];
            sl[(size_t) stage] = yl + vl;
            sr[(size_t) stage] = yr + vr;
            xl = 2.0f * yl - xl;
            xr = 2.0f * yr - xr;
        }
        left[i] = xl;
        right[i] = xr;
        last_left = xl * fb_left.getNextValue();
        last_right = xr * fb_right.getNextValue();
        counter = (counter + 1) % update_interval;
    }
    last_outputs[0] = last_left;
    last_outputs[1] = last_right;
    // A short call may contain no grid point; the previous coefficient then stays in force.
    if (updates > 0)
    {
        cutoff = cutoffs[(size_t) updates - 1];
        coefficient = coefficients[(size_t) updates - 1];
    }
    update_counter = (update_counter + n) % update_interval;
}

//==============================================================================
Phaser::Phaser() : kernel (std::make_unique<JucePhaser>()) {}

void Phaser::process (StereoBuffer& input, StereoBuffer& output, int n) noexcept
{
    kernel->set_rate (rate);
    kernel->set_depth (depth);
    kernel->set_centre_frequency (centre_hz);
    kernel->set_feedback (feedback);
    if (input.left.data != output.left.data)
        copy_channel (output.left, input.left, n);
    if (input.right.data != output.right.data)
        copy_channel (output.right, input.right, n);
    kernel->process (output.left.data, output.right.data, n);
}

void Phaser::prepare (double rate_)
{
    sample_rate = rate_;
    kernel->prepare (rate_);
}

void Phaser::reset() noexcept
{
    kernel->reset();
}

} // namespace vlmk
