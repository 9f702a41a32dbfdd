/*
 * Filters through four one-pole low-pass stages inside a saturating feedback loop and forms each
 * response as a weighted sum of the loop input and the stage outputs. Cutoff and resonance setters
 * move ramp targets, read once per sample; drive and mode take effect at the next block, when load
 * copies them with the state into a local Loop. store writes the state back.
 */
#include "dsp/filters/multi_mode_filter.h"

#include "dsp/primitives/shapers.h"

#include <cmath>

namespace vlmk {

// Each row is a polynomial in one stage's low-pass P, with 1 - P as its high-pass: 1, -2, 1 is (1
// - P)^2, and NOTCH24 is the square of NOTCH12.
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
    // The coefficient target and the Nyquist limit both depend on the rate.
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
    // Offsets the level that drive adds: d = 2 gives about 0.57, d = 1 gives 1. d must be above 0.
    gain_in = std::pow (d, -0.8f);
    gain_fb = std::pow (drive_fb, -1.2221125f);
}

void MultiModeFilter::set_mode (int internal_mode) noexcept
{
    mode = internal_mode < 0 ? 0 : (internal_mode > 7 ? 7 : internal_mode);
    for (int i = 0; i < num_taps; ++i)
        taps[i] = mode_taps[mode][i] * 1.2f;
    compensation = mode_compensation[mode];
    // Runs even when the mode is unchanged, so each call cuts off the ringing sound.
    jump_and_clear();
}

void MultiModeFilter::set_cutoff (float hz) noexcept
{
    if (! (hz > 0.0f))
        return;
    // Keeps the unlimited request, so a later, higher rate can honour it.
    cutoff = hz;
    // Below the Nyquist frequency at every rate the block may run at.
    const float limited = std::fmin (hz, 0.49f * sample_rate);
    // 1000 Hz at 48 kHz gives about 0.877; lower cutoffs approach 1.
    coefficient_ramp.setTargetValue (std::exp (limited * minus_two_pi_over_rate));
}

void MultiModeFilter::set_resonance (float r) noexcept
{
    resonance = r;
    // r from 0 to 1 gives a loop gain 4 q of 0.4 to 4 in tick. r is not clamped.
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

MultiModeFilter::Loop MultiModeFilter::load() const noexcept
{
    // The values go in by position, so their order must follow Loop's fields. The sixth is the
    // clean share of the shaper: 1 at drive 1, 0 at drive 21.
    return { drive, drive_fb, gain_in, gain_fb, compensation, (21.0f - drive) * 0.05f,
             taps[0], taps[1], taps[2], taps[3], taps[4], h, y1, y2, y3, y4 };
}

void MultiModeFilter::store (const Loop& loop) noexcept
{
    h = loop.h;
    // Zeroes tiny recursive states before they decay into slow denormal numbers. h is replaced on
    // every tick and needs none of this.
    y1 = std::abs (loop.y1) < 1e-8f ? 0.0f : loop.y1;
    y2 = std::abs (loop.y2) < 1e-8f ? 0.0f : loop.y2;
    y3 = std::abs (loop.y3) < 1e-8f ? 0.0f : loop.y3;
    y4 = std::abs (loop.y4) < 1e-8f ? 0.0f : loop.y4;
}

inline float MultiModeFilter::Loop::tick (float x, float p, float q) noexcept
{
    const float w = soft_limit_cubic (fast_tanh (d * x) * (1.0f - s) + s * x);
    const float fb = soft_limit_cubic (fast_tanh (y4 * dfb) * (1.0f - s) + s * y4);
    // y4 is still the previous sample's output. c returns part of the input that feedback takes
    // away: with unit gains and q = 1, the small-signal gain at DC is 3/5 for c = 0.5 and 1/5 for
    // c = 0.
    const float u = w * gin - 4.0f * q * (fb * gfb - w * gin * c);
    // The two weights add up to 1 - p, which gives each stage unity gain at DC.
    const float a = (1.0f - p) * 0.7692308f;
    const float b = (1.0f - p) * 0.23076923f;
    const float n1 = p * y1 + b * h + a * u;
    const float n2 = p * y2 + b * y1 + a * n1;
    const float n3 = p * y3 + b * y2 + a * n2;
    const float n4 = p * y4 + b * y3 + a * n3;
    // The states move on after all four stages, since each stage needs its predecessor's old
    // output as well as the new one.
    h = u;
    y1 = n1;
    y2 = n2;
    y3 = n3;
    y4 = n4;
    return a0 * u + a1 * n1 + a2 * n2 + a3 * n3 + a4 * n4;
}

void MultiModeFilter::process (const float* src, float* dst, int n) noexcept
{
    auto loop = load();
    for (int i = 0; i < n; ++i)
    {
        const float p = coefficient_ramp.getNextValue();
        const float q = resonance_ramp.getNextValue();
        dst[i] = loop.tick (src[i], p, q);
    }
    store (loop);
}

void MultiModeFilter::process_pair (MultiModeFilter& l, MultiModeFilter& r, float* left, float* right, int n) noexcept
{
    // l and r must be different objects: with one object the second store would overwrite the
    // first.
    auto loop_l = l.load(), loop_r = r.load();
    for (int i = 0; i < n; ++i)
    {
        const float pl = l.coefficient_ramp.getNextValue(), ql = l.resonance_ramp.getNextValue();
        const float pr = r.coefficient_ramp.getNextValue(), qr = r.resonance_ramp.getNextValue();
        left[i] = loop_l.tick (left[i], pl, ql);
        right[i] = loop_r.tick (right[i], pr, qr);
    }
    l.store (loop_l);
    r.store (loop_r);
}

} // namespace vlmk
