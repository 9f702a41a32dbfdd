/*
 * Turns the comb's settings into one delay length, then runs the loop sample by sample. Setters
 * store coefficients and ramp targets and mark the delay stale; update_delay works out the target
 * from everything in force. Calling set_feedback, set_allpass and set_damping before set_frequency
 * settles a block's changes in one go, and process catches what is left before its first sample.
 * Ring, ramps and filter states carry over between blocks.
 */
#include "dsp/filters/comb_filter.h"

#include "dsp/primitives/shapers.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace vlmk {

void LoopSection::set (const float* coefficients) noexcept
{
    // v1 and v2 are left alone, so a redesign during a sound continues from the running state.
    std::copy (coefficients, coefficients + 5, c);
    active = true;
}

CombFilter::CombFilter()
{
    delay.slew = 0.3f;
    ring.reserve ((int) (44100.0f / lowest_frequency));
    ring.set_size ((int) (44100.0f / lowest_frequency));
    // Has to precede set_frequency, which does nothing while the rate is not positive. 100 Hz then
    // gives a period of 441 samples, less 1 of latency: a delay target of 440.
    sample_rate = 44100.0;
    feedback_ramp.reset (sample_rate, 0.02);
    compensation_ramp.reset (sample_rate, 0.02);
    set_frequency (100.0f);
}

void CombFilter::set_sample_rate (double rate)
{
    if (rate == sample_rate)
        return;
    sample_rate = rate;
    loop_dc.set_sample_rate (rate);
    physis_dc.set_sample_rate (rate);
    ring.reserve ((int) (rate / (double) lowest_frequency));
    ring.set_size ((int) (rate / (double) lowest_frequency));
    // The loop filters are designed again for this rate at their next setting.
    allpass_frequency = -1.0f;
    // With active cleared, set_damping designs again even for an unchanged cutoff; the -1 in
    // last_frequency gets the old tuning past the equality test in the same way.
    allpass.active = lowpass.active = false;
    const float f = last_frequency;
    last_frequency = -1.0f;
    set_frequency (f);
    feedback_ramp.reset (rate, 0.02);
    compensation_ramp.reset (rate, 0.02);
    hilbert.reset();
}

void CombFilter::set_frequency (float hz) noexcept
{
    if (sample_rate <= 0.0 || hz == last_frequency || ! (hz > 0.0f))
    {
        // The loop filters' settings of this block reach the delay once.
        if (delay_stale)
            update_delay();
        return;
    }
    last_frequency = hz;
    update_delay();
}

double CombFilter::loop_latency (double hz) const noexcept
{
    using complex = std::complex<double>;
    const double w = 2.0 * juce::MathConstants<double>::pi * hz / sample_rate;
    const complex z1 = std::polar (1.0, -w);
    const auto denominator_phase = [&] (const LoopSection& s)
    { return std::arg (1.0 + (double) s.c[3] * z1 + (double) s.c[4] * z1 * z1); };
    // Unwrapped phases: an allpass lags by 2 w plus twice its denominator's
    // phase, the low-pass's double zero at -1 by w. The DC blocker adds no
    // latency (its lead near the corner shifts only the lowest partials).
    double phase = 0.0;
    // Both conditions must match use_allpass and use_lowpass in process, or the delay would allow
    // for a filter that is not running and the comb would be out of tune.
    if (allpass_frequency > 0.0f)
        phase -= 2.0 * w + 2.0 * denominator_phase (allpass);
    if (lowpass_on && lowpass.active)
        phase -= w + denominator_phase (lowpass);
    // Read before write: one sample more than the delay line.
    return 1.0 - phase / w;
}

void CombFilter::update_delay() noexcept
{
    const float hz = last_frequency;
    if (sample_rate <= 0.0 || ! (hz > 0.0f))
        return;
    const double period = sample_rate / (double) hz;
    const bool inverted = feedback_value < 0.0f;
    double d = period - physis_delay_offset;
    if (! physis)
    {
        // Negative feedback inverts the loop: it rings at half the frequency
        // with the same loop length. A latency beyond the period (an allpass
        // far below the tuning) takes whole resonance cycles more.
        d = period - loop_latency (inverted ? 0.5 * hz : hz);
        // With a period of 480 and a latency of 500, d is -20 and one cycle brings it to 460.
        // Inverted, the resonance at half the frequency repeats every 960 samples, so d becomes
        // 940.
        const double cycle = inverted ? 2.0 * period : period;
        if (d < 0.0)
            d += std::ceil (-d / cycle) * cycle;
    }
    // The ring holds rate / 20 samples rounded up; keep two for the read.
    delay.set_target ((float) std::clamp (d, 0.0, (double) (ring.size - 3)));
    // physis and lowpass_on are public and change without a setter, so process compares them with
    // these copies.
    delay_physis = physis;
    delay_inverted = inverted;
    delay_lowpass = lowpass_on;
    delay_stale = false;
}

void CombFilter::set_feedback (float x, bool jump) noexcept
{
    const float b = std::clamp (x, -1.0f, 1.0f);
    if (b == last_feedback && physis == last_mode_physis)
        return;
    const float previous = feedback_value;
    // The fifth root lifts small settings: b = 0.5 gives a loop gain of about 0.87, with the
    // output scaled by 0.8125.
    feedback_value = physis ? b : std::copysign (std::pow (std::abs (b), 0.2f), b);
    compensation = 1.0f - 0.75f * b * b;
    // In PHYSIS -1 and 1 are the same rotation. Going from 0.9 to -0.9 is a tenth of a turn across
    // that seam, but a ramp would sweep nine tenths the other way, so the value jumps.
    if (jump || (physis && std::abs (feedback_value - previous) > 1.0f))
    {
        feedback_ramp.setCurrentAndTargetValue (feedback_value);
        compensation_ramp.setCurrentAndTargetValue (compensation);
    }
    else
    {
        feedback_ramp.setTargetValue (feedback_value);
        compensation_ramp.setTargetValue (compensation);
    }
    last_feedback = b;
    last_mode_physis = physis;
    if ((feedback_value < 0.0f) != delay_inverted)
        delay_stale = true;
}

void CombFilter::set_allpass (float hz) noexcept
{
    // Compares and keeps the unclamped value, whose sign is also the switch: at zero or below,
    // process leaves the allpass out.
    if (hz == allpass_frequency)
        return;
    const double limited = std::clamp ((double) hz, 1.0, 0.49 * sample_rate);
    const auto coefficients = juce::IIRCoefficients::makeAllPass (sample_rate, limited, 0.2);
    allpass.set (coefficients.coefficients);
    allpass_frequency = hz;
    delay_stale = true;
}

void CombFilter::set_damping (float cutoff) noexcept
{
    const float limited = std::clamp (cutoff, 20.0f, (float) (0.49 * sample_rate));
    if (limited == damping_cutoff && lowpass.active)
        return;
    const auto coefficients = juce::IIRCoefficients::makeLowPass (sample_rate, (double) limited, 0.70710678118654752);
    lowpass.set (coefficients.coefficients);
    damping_cutoff = limited;
    delay_stale = true;
}

void CombFilter::clear() noexcept
{
    // A ring never written holds zeros: its pages stay untouched.
    if (ring_written)
        ring.clear();
    ring_written = false;
    delay.init();
    allpass.reset();
    lowpass.reset();
    hilbert.reset();
    loop_dc.reset();
    physis_dc.reset();
}

void CombFilter::process (const float* in, float* out, int n) noexcept
{
    // Must come before the loop, which takes its read position from the delay.
    if (delay_stale || physis != delay_physis || lowpass_on != delay_lowpass)
        update_delay();
    ring_written = true;
    float* buf = ring.samples.getRawDataPointer();
    const int mask = ring.mask;
    int w = ring.write_index;
    const bool use_allpass = allpass_frequency > 0.0f;
    const bool use_lowpass = lowpass_on && lowpass.active;
    const float g = loop_gain;
    for (int i = 0; i < n; ++i)
    {
        // d = 0 reads the newest stored sample, at w - 1; slot w is filled further down. That is
        // the extra sample loop_latency counts.
        const int d = delay.whole;
        const float a0 = buf[(w - 1 - d) & mask];
        const float r = a0 + (buf[(w - 2 - d) & mask] - a0) * delay.fraction;
        const float h = feedback_ramp.getNextValue();
        const float x = in[i];
        const float a = physis ? x + r : x + h * r;

        // First DC blocker.
        loop_dc.y1 = loop_dc.r * loop_dc.y1 + a - loop_dc.x1;
        loop_dc.x1 = a;
        float t = soft_limit_cubic (loop_dc.y1);
        if (use_allpass)
            t = allpass.process (t);
        if (physis)
        {
            const auto [p, q] = hilbert.process (t);
            const float angle = fast_atan2_turns (p, q);
            // The rotation is subtracted in turns. The cosine below is even, so taking the
            // absolute value does no harm and lets trunc act as floor.
            const float b = std::abs (angle - (h + 1.0f) * 0.5f - 0.25f);
            const float f = b - std::trunc (b) - 0.5f;
            const float u = f * f;
            // Approximates -cos(2 pi f) for f from -0.5 to 0.5: -0.9975 at 0, 0.9975 at either
            // end. The half turn taken off in f cancels the minus sign.
            const float c = -(((59.87f - 55.9f * u) * u - 19.45375f) * u + 0.9975f);
            const float v = soft_limit_cubic (std::hypot (p, q) * c * g);
            t = v - physis_dc.x1 + physis_dc.r * physis_dc.y1;
            physis_dc.x1 = v;
            physis_dc.y1 = t;
        }
        if (use_lowpass)
            t = lowpass.process (t);
        buf[w] = t;
        w = (w + 1) & mask;
        delay.next();
        // Writes the delayed signal without the dry input. in[i] was read earlier, so in and out
        // may be the same buffer. In PHYSIS the compensation ramp stands still.
        out[i] = physis ? r : r * compensation_ramp.getNextValue();
    }
    ring.write_index = w;
}

} // namespace vlmk
