#include "dsp/effects/shimmer_delay.h"

#include "dsp/effects/stereo_delay.h"

namespace vlmk {

StereoDelay::StereoDelay (int max_delay_ms_) : max_delay_ms ((float) max_delay_ms_)
{
    for (auto* t : { &out_left, &out_right, &feedback_left_time, &feedback_right_time })
        t->init();
}

void StereoDelay::prepare (double rate)
{
    if (rate == sample_rate)
        return;
    sample_rate = rate;
    for (auto* line : { &left_line, &right_line })
    {
        line->set_size ((int) ((double) max_delay_ms * rate * 0.001 + 32.0));
        line->clear();
    }
    const int steps = ramp_steps (ramp_seconds, rate);
    for (auto* ramp : { &mix_ramp, &feedback_left_ramp, &feedback_right_ramp })
        ramp->reset (steps);
    // Times in samples of another rate would glide for seconds, and from a
    // higher rate reach past the new lines: the next times jump instead.
    for (auto* t : { &out_left, &out_right, &feedback_left_time, &feedback_right_time })
        t->init();
}

void StereoDelay::reset()
{
    left_line.clear();
    right_line.clear();
}

void StereoDelay::collect_lines (std::vector<ClearSpan>& spans) const
{
    for (const auto* line : { &left_line, &right_line })
        spans.push_back ({ const_cast<float*> (line->samples.begin()), sizeof (float) * (std::size_t) line->size });
}

void StereoDelay::set_times (float out_left_ms, float out_right_ms, float feedback_left_ms,
                             float feedback_right_ms) noexcept
{
    const auto to_samples = [this] (float ms)
    { return (float) ((double) juce::jlimit (min_delay_ms, max_delay_ms, ms) * sample_rate * 0.001); };
    out_left.set_target (to_samples (out_left_ms));
    out_right.set_target (to_samples (out_right_ms));
    feedback_left_time.set_target (to_samples (feedback_left_ms));
    feedback_right_time.set_target (to_samples (feedback_right_ms));
}

void StereoDelay::set_mix_feedback (float mix_value, float feedback) noexcept
{
    set_mix_feedbacks (mix_value, feedback, feedback);
}

void StereoDelay::set_mix_feedbacks (float mix_value, float left, float right) noexcept
{
    mix = mix_value;
    feedback_left = 0.95f * left;
    feedback_right = 0.95f * right;
}

void StereoDelay::process (StereoBuffer& in, StereoBuffer& out, int n)
{
    mix_ramp.setTargetValue (mix);
    feedback_left_ramp.setTargetValue (feedback_left);
    feedback_right_ramp.setTargetValue (feedback_right);
    const bool crossed = cross > 0.5f;
    float* lw = left_line.samples.begin();
    float* rw = right_line.samples.begin();
    const float* inl = in.left.data;
    const float* inr = in.right.data;
    float* outl = out.left.data;
    float* outr = out.right.data;
    for (int i = 0; i < n; ++i)
    {
        const float m = juce::jlimit (0.0f, 1.0f, mix_ramp.getNextValue());
        const float fl = feedback_left_ramp.getNextValue();
        const float fr = feedback_right_ramp.getNextValue();
        const float xl = inl[i], xr = inr[i];
        out_left.next();
        out_right.next();
        feedback_left_time.next();
        feedback_right_time.next();
        const float tl = read_behind_writer (left_line, feedback_left_time);
        const float tr = read_behind_writer (right_line, feedback_right_time);
        lw[left_line.write_index] = xl - (crossed ? tr : tl) * fl;
        rw[right_line.write_index] = xr - (crossed ? tl : tr) * fr;
        left_line.write_index = (left_line.write_index + 1) & left_line.mask;
        right_line.write_index = (right_line.write_index + 1) & right_line.mask;
        const float ol = read_behind_writer (left_line, out_left);
        const float or_ = read_behind_writer (right_line, out_right);
        outl[i] = xl * (1.0f - m) + (crossed ? or_ : ol) * m;
        outr[i] = xr * (1.0f - m) + (crossed ? ol : or_) * m;
    }
}

} // namespace vlmk
