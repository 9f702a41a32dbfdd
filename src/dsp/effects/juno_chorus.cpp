/*
 * Adds to each channel a filtered copy whose delay keeps sweeping. prepare and set_mode turn the
 * millisecond table into tap centres, depths and an LFO step counted in samples. For each sample,
 * process steps the LFO, reads and filters both taps, mixes them into the buffer, and last writes
 * the saturated input into the lines. The output stays dry until both prepare and set_mode have
 * run.
 */
#include "dsp/effects/juno_chorus.h"

#include <cmath>

namespace vlmk {

namespace {

struct ModeSettings
{
    float lfo_hz;
    float a_min_ms, a_max_ms, b_min_ms, b_max_ms;
};

// MODE I, MODE II, MODE I+II.
constexpr ModeSettings mode_settings[] = {
    { 0.513f, 1.54f, 5.15f, 1.51f, 5.40f },
    { 0.863f, 1.54f, 5.15f, 1.51f, 5.40f },
    { 8.75f, 3.22f, 3.56f, 3.38f, 3.75f },
};

constexpr double pi = 3.14159265358979323846;

} // namespace

void FlushingBiquad::set_butterworth_lowpass (double hz, double rate) noexcept
{
    // Bilinear transform with the cutoff prewarped by tan, so hz must lie below rate / 2. Both b0
    // + b1 + b2 and 1 + a1 + a2 come to 4 l, which makes the gain at 0 Hz exactly 1.
    const double g = 1.0 / std::tan (pi * hz / rate);
    const double sqrt2 = std::sqrt (2.0);
    const double l = 1.0 / (1.0 + sqrt2 * g + g * g);
    b0 = (float) l;
    b1 = (float) (2.0 * l);
    b2 = (float) l;
    a1 = (float) (2.0 * (1.0 - g * g) * l);
    a2 = (float) ((1.0 - sqrt2 * g + g * g) * l);
}

void FlushingBiquad::set_peak (double hz, double q, double gain_factor, double rate) noexcept
{
    const double w = 2.0 * pi * hz / rate;
    const double alpha = std::sin (w) / (2.0 * q);
    // gain_factor is a linear amplitude, and the gain reached at hz is a * a. A factor of 10^0.3,
    // about 2, lifts that frequency by 6 dB.
    const double a = std::sqrt (gain_factor);
    const double c = -2.0 * std::cos (w);
    const double norm = 1.0 / (1.0 + alpha / a);
    b0 = (float) ((1.0 + alpha * a) * norm);
    b1 = (float) (c * norm);
    b2 = (float) ((1.0 - alpha * a) * norm);
    a1 = (float) (c * norm);
    a2 = (float) ((1.0 - alpha / a) * norm);
}

//==============================================================================
Juno60Chorus::Juno60Chorus()
{
    mix.reset (0);
}

void Juno60Chorus::prepare (double rate)
{
    sample_rate = rate;
    mix.reset (ramp_steps (mix_ramp_seconds, rate));
    for (auto* line : { &line_a, &line_b })
    {
        // The longest tap, 5.40 ms, is 259.2 samples at 48000 and read_tap reaches two further
        // back, so 298 is enough.
        line->set_size ((int) (0.006 * rate) + 10);
        line->clear();
    }
    write_a.set_butterworth_lowpass (7000.0, rate);
    write_b = write_a;
    output_a.set_butterworth_lowpass (10000.0, rate);
    output_b = output_a;
    tap_filter_a.set_peak (150.0, 0.52, std::pow (10.0, 0.3), rate);
    tap_filter_b = tap_filter_a;
    // Centres and depths are held in samples, so a mode chosen earlier must be converted again for
    // the new rate.
    if (mode >= 0)
        configure_mode();
}

void Juno60Chorus::set_mode (int new_mode) noexcept
{
    if (new_mode == mode)
        return;
    mode = juce::jlimit (0, 2, new_mode);
    configure_mode();
}

void Juno60Chorus::configure_mode() noexcept
{
    const auto& m = mode_settings[mode];
    configure (m.lfo_hz, m.a_min_ms * 0.001f, m.a_max_ms * 0.001f, m.b_min_ms * 0.001f, m.b_max_ms * 0.001f);
}

void Juno60Chorus::configure (float lfo_hz, float a_min, float a_max, float b_min, float b_max) noexcept
{
    const float r = (float) sample_rate;
    const float a_centre = (a_min + a_max) * 0.5f;
    const float b_centre = (b_min + b_max) * 0.5f;
    centre_a = a_centre * r;
    centre_b = b_centre * r;
    depth_a = (a_max - a_centre) * r;
    depth_b = (b_max - b_centre) * r;
    lfo_step = std::copysign (4.0f * lfo_hz / r, lfo_step);
}

void Juno60Chorus::set_mix (float m) noexcept
{
    if (jump_mix)
    {
        mix.setCurrentAndTargetValue (m);
        jump_mix = false;
    }
    else
    {
        mix.setTargetValue (m);
    }
}

void Juno60Chorus::reset() noexcept
{
    lfo_value = 0.0f;
    line_a.clear();
    line_b.clear();
    jump_mix = true;
    for (auto* f : { &write_a, &write_b, &output_a, &output_b, &tap_filter_a, &tap_filter_b })
        f->reset();
}

float Juno60Chorus::read_tap (const CircularBuffer& line, Tap& tap, float delay) noexcept
{
    if (delay != tap.delay)
    {
        tap.delay = delay;
        tap.whole = (int) delay;
        tap.fraction = delay - (float) tap.whole;
    }
    const float* samples = line.samples.getRawDataPointer();
    // process reads before it writes, so write_index - 1 is the newest sample and the real delay
    // is one more than asked. A delay of 160.56 blends the samples 161 and 162 back, with 0.56 of
    // the older one.
    const float s1 = samples[(line.write_index - tap.whole - 1) & line.mask];
    const float s2 = samples[(line.write_index - tap.whole - 2) & line.mask];
    return s1 + tap.fraction * (s2 - s1);
}

void Juno60Chorus::process (float* left, float* right, int n) noexcept
{
    if (sample_rate <= 0.0 || mode < 0)
        return;
    const float polarity_b = mode == mode_1_2 ? 1.0f : -1.0f;
    float* samples_a = line_a.samples.getRawDataPointer();
    float* samples_b = line_b.samples.getRawDataPointer();
    for (int k = 0; k < n; ++k)
    {
        float v = lfo_value + lfo_step;
        // At a turning point the value is held for one sample while the step flips, so it stays
        // within -1 to 1.
        if (v > 1.0f || v < -1.0f)
        {
            lfo_step = -lfo_step;
            v = lfo_value;
        }
        lfo_value = v;
        const float e = mix.getNextValue();

        const float a = tap_filter_a.process (read_tap (line_a, tap_a, std::abs (v * depth_a + centre_a)));
        const float b = tap_filter_b.process (read_tap (line_b, tap_b, std::abs (v * polarity_b * depth_b + centre_b)));
        const float wet_left = output_a.process (e * 0.72f * a);
        const float wet_right = output_b.process (e * 0.72f * b);

        const float dry_left = left[k];
        const float dry_right = right[k];
        left[k] = dry_left * (1.0f - e) + wet_left;
        right[k] = dry_right * (1.0f - e) + wet_right;

        // The factor is about 1 / tanh (0.6), so an input of 1 goes in as 1, while quiet input is
        // raised by about 1.12.
        samples_a[line_a.write_index] = write_a.process (1.86203f * std::tanh (0.6f * dry_left));
        samples_b[line_b.write_index] = write_b.process (1.86203f * std::tanh (0.6f * dry_right));
        line_a.write_index = (line_a.write_index + 1) & line_a.mask;
        line_b.write_index = (line_b.write_index + 1) & line_b.mask;
    }
}

} // namespace vlmk
