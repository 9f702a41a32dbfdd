/*
 * Renders a stereo echo, wet signal only. For each sample, process() first reads both delay lines,
 * then mixes input and feedback and writes the result back through each line's low-pass and
 * high-pass. The public parameter fields are read once per block, and a filter is redesigned only
 * when its cutoff differs from the last one used. prepare() must have set a rate first, since
 * process() outputs silence until then.
 */
#include "dsp/effects/stereo_delay.h"

#include <cmath>

namespace vlmk {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double sqrt2 = 1.4142135623730951;

} // namespace

StereoDelay2::StereoDelay2 (float max_delay_ms_) : max_delay_ms (max_delay_ms_)
{
    left_time.init();
    right_time.init();
}

double StereoDelay2::limit_cutoff (double cutoff, double rate) noexcept
{
    // At 32 kHz the upper bound is 15680 Hz, so a requested 20 kHz becomes 15680.
    return juce::jlimit (1.0, max_cutoff_ratio * rate, cutoff);
}

StereoDelay2::Section StereoDelay2::make_highpass (double cutoff, double rate) noexcept
{
    const double k = std::tan (pi * limit_cutoff (cutoff, rate) / rate);
    const double m = 1.0 / (1.0 + sqrt2 * k + k * k);
    Section s;
    s.b0 = m;
    // The three b coefficients sum to zero, so a constant offset cannot keep circulating in the
    // feedback loop.
    s.b1 = -2.0 * m;
    s.b2 = m;
    s.a1 = 2.0 * m * (k * k - 1.0);
    s.a2 = m * (1.0 - sqrt2 * k + k * k);
    return s;
}

StereoDelay2::Section StereoDelay2::make_lowpass (double cutoff, double rate) noexcept
{
    const double c = 1.0 / std::tan (pi * limit_cutoff (cutoff, rate) / rate);
    const double m = 1.0 / (1.0 + sqrt2 * c + c * c);
    Section s;
    s.b0 = m;
    s.b1 = (2.0 * m);
    s.b2 = m;
    s.a1 = (2.0 * m * (1.0 - c * c));
    s.a2 = (m * (1.0 - sqrt2 * c + c * c));
    return s;
}

void StereoDelay2::prepare (double rate)
{
    if (rate == sample_rate)
        return;
    sample_rate = rate;
    // 5000 ms at 48 kHz asks for 240032 samples; the extra 32 leave room for the interpolated
    // read, which reaches past the whole delay.
    const int size = (int) ((double) max_delay_ms * rate * 0.001 + 32.0);
    left_line.set_size (size);
    right_line.set_size (size);
    feedback_ramp.reset (ramp_steps (feedback_ramp_seconds, rate));
    // New coefficients for the new rate.
    last_highpass_hz = last_lowpass_hz = -1.0f;
    reset();
}

void StereoDelay2::reset()
{
    left_line.clear();
    right_line.clear();
    reset_except_lines();
}

void StereoDelay2::collect_lines (std::vector<ClearSpan>& spans) const
{
    for (const auto* line : { &left_line, &right_line })
        spans.push_back ({ const_cast<float*> (line->samples.begin()), sizeof (float) * (std::size_t) line->size });
}

void StereoDelay2::reset_except_lines()
{
    for (auto* s : { &left_lp, &left_hp, &right_lp, &right_hp })
        s->s1 = s->s2 = 0.0;
}

void StereoDelay2::process (StereoBuffer& in, StereoBuffer& out, int n)
{
    if (sample_rate <= 0.0)
    {
        out.clear (n);
        return;
    }
    feedback_ramp.setTargetValue (feedback);
    if (highpass_hz != last_highpass_hz)
    {
        const auto hp = make_highpass (highpass_hz, sample_rate);
        // Only coefficients are copied, so the filter state carries on through a cutoff change.
        left_hp.copy_coefficients (hp);
        right_hp.copy_coefficients (hp);
        last_highpass_hz = highpass_hz;
    }
    if (lowpass_hz != last_lowpass_hz)
    {
        const auto lp = make_lowpass (lowpass_hz, sample_rate);
        left_lp.copy_coefficients (lp);
        right_lp.copy_coefficients (lp);
        last_lowpass_hz = lowpass_hz;
    }
    // The upper bound matches the length prepare() sized the lines for; 500 ms at 48 kHz gives d =
    // 24000.
    const float t = juce::jlimit (min_delay_ms, max_delay_ms, delay_ms);
    const float d = (float) (sample_rate * (double) t * 0.001);
    left_time.set_target (d);
    right_time.set_target (d);

    const bool pipo = ping_pong > 0.5f;
    const bool symmetric = ping_pong_symmetric > 0.5f;
    float* lw = left_line.samples.begin();
    float* rw = right_line.samples.begin();
    const float* inl = in.left.data;
    const float* inr = in.right.data;
    float* outl = out.left.data;
    float* outr = out.right.data;
    for (int i = 0; i < n; ++i)
    {
        const float g = feedback_ramp.getNextValue();
        // Both inputs are taken before either output is written, so in and out may share buffers.
        const float xl = inl[i], xr = inr[i];
        left_time.next();
        right_time.next();
        const float yl = read_behind_writer (left_line, left_time);
        const float yr = read_behind_writer (right_line, right_time);
        float feed_l, feed_r, ol, or_;
        if (! pipo)
        {
            feed_l = xl - yl * g;
            feed_r = xr - yr * g;
            ol = yl;
            or_ = yr;
        }
        else
        {
            const float m = (xl + xr) * 0.7f;
            // The outputs are crossed, so the first echo sounds on the right. With g = 0.8, the
            // symmetric levels run 1, 1, 0.4, 0.4, while the plain ones run 1, 0.8, 0.64; each
            // crossing to the right line flips the sign.
            const float gl = symmetric ? g * 0.5f : g;
            const float gr = symmetric ? 1.0f : g;
            feed_l = m - yr * gl;
            feed_r = -(yl * gr);
            ol = yr;
            or_ = yl;
        }
        // The filters sit before the write, so even the first echo has passed them once.
        lw[left_line.write_index] = left_hp.next (left_lp.next (feed_l));
        rw[right_line.write_index] = right_hp.next (right_lp.next (feed_r));
        left_line.write_index = (left_line.write_index + 1) & left_line.mask;
        right_line.write_index = (right_line.write_index + 1) & right_line.mask;
        outl[i] = ol;
        outr[i] = or_;
    }
}

} // namespace vlmk
