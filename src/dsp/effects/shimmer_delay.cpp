/*
 * Runs stereo audio through two ring buffers, each with a feedback tap and an output tap, and
 * blends the delayed signal with the dry one. The mix and feedback setters only store values,
 * which process hands to the ramps at the start of a block. It then tries process_at_rest, which
 * works in whole-block passes, and falls back to a loop that moves times and ramps sample by
 * sample. Both paths advance the same lines and write indices, so they have to agree on every tap
 * position. prepare must come before set_times and process, since it sizes the lines and supplies
 * the rate.
 */
#include "dsp/effects/shimmer_delay.h"

#include "dsp/effects/stereo_delay.h"

#include <algorithm>
#include <utility>

namespace vlmk {

StereoDelay::StereoDelay (int max_delay_ms_) : max_delay_ms ((float) max_delay_ms_)
{
    for (auto* t : { &out_left, &out_right, &feedback_left_time, &feedback_right_time })
        t->init();
}

void StereoDelay::prepare (double rate)
{
    // Returning early keeps the echoes and glides alive when the same rate is prepared again. The
    // stored rate starts at -1, so the first real rate gets past this test.
    if (rate == sample_rate)
        return;
    sample_rate = rate;
    for (auto* line : { &left_line, &right_line })
    {
        // The 32 samples of headroom cover what is read beyond the longest delay, such as the
        // older neighbour used for interpolation: 1000 ms at 48000 Hz asks for 48032.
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
    // Limits apply in milliseconds, before conversion: 550 ms at 48000 Hz becomes 26400 samples.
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
    // Scaling by 0.95 keeps the loop gain below one even at a feedback of 1, so echoes still die
    // away.
    feedback_left = 0.95f * left;
    feedback_right = 0.95f * right;
}

bool StereoDelay::process_at_rest (const float* inl, const float* inr, float* outl, float* outr, int n,
                                   bool crossed) noexcept
{
    const SlewedDelayTime* times[] { &out_left, &out_right, &feedback_left_time, &feedback_right_time };
    // Every refusal has to come before a ramp or line is touched, because the caller then runs the
    // same block through its own loop.
    if (n <= 0 || n > max_block || mix_ramp.isSmoothing() || feedback_left_ramp.isSmoothing()
        || feedback_right_ramp.isSmoothing())
        return false;
    const int size = std::min (left_line.size, right_line.size);
    // With whole >= n the newest read, write_index + n - 1 - whole, stays behind write_index. The
    // oldest read is write_index - 2 - whole, so the span up to the last write is whole + n + 2
    // slots and must fit in the line.
    for (const auto* t : times)
        if (t->current != t->target || t->whole < n || t->whole + n + 2 > size)
            return false;
    // Every read lies behind the block's first write: the taps of the whole
    // block first, then the writes and the outputs, each sample computed as
    // the general loop computes it.
    float taps[4][max_block];
    const CircularBuffer* lines[] { &left_line, &right_line, &left_line, &right_line };
    // Output taps read after their sample's write, feedback taps before it.
    const int after[] { 1, 1, 0, 0 };
    for (int t = 0; t < 4; ++t)
    {
        const CircularBuffer& line = *lines[t];
        const float* s = line.samples.begin();
        // With write_index 100 and whole 64, an output tap starts at slot 36 and a feedback tap at
        // 35.
        const int first = line.write_index + after[t] - 1 - times[t]->whole;
        const float f = times[t]->fraction;
        float* y = taps[t];
        // Reads cover first - 1 to first + n - 1; if none wraps, the loop needs no masking.
        // Otherwise the mask also folds negative indices: with a mask of 1023, -1 becomes 1023.
        if (first - 1 >= 0 && first + n <= line.size)
        {
            const float* a = s + first;
            for (int i = 0; i < n; ++i)
                y[i] = a[i] + (a[i - 1] - a[i]) * f;
        }
        else
            for (int i = 0; i < n; ++i)
            {
                const float a = s[(first + i) & line.mask];
                const float b = s[(first + i - 1) & line.mask];
                y[i] = a + (b - a) * f;
            }
    }
    // One value per ramp serves the whole block, since none of them is moving.
    const float m = juce::jlimit (0.0f, 1.0f, mix_ramp.getNextValue());
    const float fl = feedback_left_ramp.getNextValue();
    const float fr = feedback_right_ramp.getNextValue();
    const float* feed_l = crossed ? taps[3] : taps[2];
    const float* feed_r = crossed ? taps[2] : taps[3];
    const float* tap_l = crossed ? taps[1] : taps[0];
    const float* tap_r = crossed ? taps[0] : taps[1];
    float written_l[max_block], written_r[max_block];
    for (int i = 0; i < n; ++i)
    {
        // Both inputs are read before either output is stored, as they may share memory.
        const float xl = inl[i], xr = inr[i];
        written_l[i] = xl - feed_l[i] * fl;
        written_r[i] = xr - feed_r[i] * fr;
        outl[i] = xl * (1.0f - m) + tap_l[i] * m;
        outr[i] = xr * (1.0f - m) + tap_r[i] * m;
    }
    for (auto [line, written] : { std::pair { &left_line, written_l }, std::pair { &right_line, written_r } })
    {
        float* s = line->samples.begin();
        for (int i = 0; i < n; ++i)
            s[(line->write_index + i) & line->mask] = written[i];
        line->write_index = (line->write_index + n) & line->mask;
    }
    return true;
}

void StereoDelay::process (StereoBuffer& in, StereoBuffer& out, int n)
{
    // Targets are set before process_at_rest is tried, so a changed value shows up there as a
    // moving ramp.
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
    if (process_at_rest (inl, inr, outl, outr, n, crossed))
        return;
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
        // Both feedback taps are already read by now, because in cross mode each line takes the
        // other's tap while keeping its own gain.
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
