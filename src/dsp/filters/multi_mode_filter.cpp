#include "dsp/filters/multi_mode_filter.h"

#include "dsp/primitives/shapers.h"

#include <cmath>

namespace vlmk {

const float MultiModeFilter::mode_taps[8][num_taps] = {
    { 0, 0, 1, 0, 0 },       // LP 12
    { 1, -2, 1, 0, 0 },      // HP 12
    { 0, 0, -1, 1, 0 },      // BP 12
    { 0, 0, 0, 0, 1 },       // LP 24
    { 1, -4, 6, -4, 1 },     // HP 24
    { 0, 0, 1, -2, 1 },      // BP 24
    { 1, -2, 2, 0, 0 },      // NOTCH12
    { 1, -4, 8, -8, 4 },     // NOTCH24
};
const float MultiModeFilter::mode_compensation[8] = { 0.5f, 0.0f, 0.5f, 0.5f, 0.0f, 0.5f, 0.0f, 0.0f };

namespace {
constexpr float two_pi = 6.2831855f;
}

MultiModeFilter::MultiModeFilter()
{
    sample_rate = 1000.0f;
    minus_two_pi_over_rate = -two_pi / sample_rate;
    resonance_ramp.setCurrentAndTargetValue (0.1f);
    set_drive (1.2f);
    set_mode (0);
}

void MultiModeFilter::set_sample_rate (float rate)
{
    sample_rate = rate;
    coefficient_ramp.reset ((double) rate, (double) ramp_time);
    resonance_ramp.reset ((double) rate, (double) ramp_time);
    minus_two_pi_over_rate = -two_pi / rate;
    set_cutoff (cutoff);
}

void MultiModeFilter::set_ramp_time (float seconds) noexcept
{
    ramp_time = seconds;
    coefficient_ramp.reset ((double) sample_rate, (double) seconds);
    resonance_ramp.reset ((double) sample_rate, (double) seconds);
}

void MultiModeFilter::set_drive (float d) noexcept
{
    if (d == drive)
        return;
    drive = d;
    drive_fb = 0.04f * d + 0.96f;
    gain_in = std::pow (d, -0.8f);
    gain_fb = std::pow (drive_fb, -1.2221125f);
}

void MultiModeFilter::set_mode (int internal_mode) noexcept
{
    mode = internal_mode < 0 ? 0 : (internal_mode > 7 ? 7 : internal_mode);
    for (int i = 0; i < num_taps; ++i)
        taps[i] = mode_taps[mode][i] * 1.2f;
    compensation = mode_compensation[mode];
    jump_and_clear();
}

void MultiModeFilter::set_cutoff (float hz) noexcept
{
    if (! (hz > 0.0f))
        return;
    cutoff = hz;
    // Below the Nyquist frequency at every rate the block may run at.
    const float limited = std::fmin (hz, 0.49f * sample_rate);
    coefficient_ramp.setTargetValue (std::exp (limited * minus_two_pi_over_rate));
}

void MultiModeFilter::set_resonance (float r) noexcept
{
    resonance = r;
    resonance_ramp.setTargetValue (0.9f * r + 0.1f);
}

void MultiModeFilter::set_and_clear (float hz, float r) noexcept
{
    set_cutoff (hz);
    set_resonance (r);
    jump_and_clear();
}

void MultiModeFilter::jump_and_clear() noexcept
{
    coefficient_ramp.setCurrentAndTargetValue (coefficient_ramp.getTargetValue());
    resonance_ramp.setCurrentAndTargetValue (resonance_ramp.getTargetValue());
    h = y1 = y2 = y3 = y4 = 0.0f;
}

void MultiModeFilter::process (const float* src, float* dst, int n) noexcept
{
    const float d = drive, dfb = drive_fb, gin = gain_in, gfb = gain_fb, c = compensation;
    const float s = (21.0f - d) * 0.05f;
    const float a0 = taps[0], a1 = taps[1], a2 = taps[2], a3 = taps[3], a4 = taps[4];
    float hh = h, s1 = y1, s2 = y2, s3 = y3, s4 = y4;
    for (int i = 0; i < n; ++i)
    {
        const float p = coefficient_ramp.getNextValue();
        const float q = resonance_ramp.getNextValue();
        const float x = src[i];
        const float w = soft_limit_cubic (fast_tanh (d * x) * (1.0f - s) + s * x);
        const float fb = soft_limit_cubic (fast_tanh (s4 * dfb) * (1.0f - s) + s * s4);
        const float u = w * gin - 4.0f * q * (fb * gfb - w * gin * c);
        const float a = (1.0f - p) * 0.7692308f;
        const float b = (1.0f - p) * 0.23076923f;
        const float n1 = p * s1 + b * hh + a * u;
        const float n2 = p * s2 + b * s1 + a * n1;
        const float n3 = p * s3 + b * s2 + a * n2;
        const float n4 = p * s4 + b * s3 + a * n3;
        hh = u;
        s1 = n1;
        s2 = n2;
        s3 = n3;
        s4 = n4;
        dst[i] = a0 * u + a1 * n1 + a2 * n2 + a3 * n3 + a4 * n4;
    }
    h = hh;
    y1 = std::abs (s1) < 1e-8f ? 0.0f : s1;
    y2 = std::abs (s2) < 1e-8f ? 0.0f : s2;
    y3 = std::abs (s3) < 1e-8f ? 0.0f : s3;
    y4 = std::abs (s4) < 1e-8f ? 0.0f : s4;
}

} // namespace vlmk
