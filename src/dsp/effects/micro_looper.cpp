/*
 * Layers bursts of recently heard sound over the input. set_params draws the on, fade and pause
 * times of the slots; LoopGate::next_gain steps through that cycle per sample, and
 * LoopSlot::process applies its gain to the read tap while the feedback write goes on underneath.
 * MicroLooper::process filters a copy of the input, sums the slots, filters the sum and blends it
 * into the buffer. prepare must come first, since it sizes the lines and supplies the rate that
 * turns milliseconds into samples.
 */
#include "dsp/effects/micro_looper.h"

#include "dsp/effects/stereo_delay.h"
#include "dsp/primitives/lcg48.h"

#include <cmath>

namespace vlmk {

namespace {

constexpr float below_one = 0.9999999f;

} // namespace

float LoopGate::next_gain() noexcept
{
    cycle_start = false;
    --countdown;
    // A state lasts at least one sample, even when its time converts to 0 samples, because the
    // countdown is tested once per call.
    if (countdown <= 0)
    {
        switch (state)
        {
            case 0:
                ramp_seconds = fade_ms * 0.001f;
                gain.setCurrentAndTargetValue (0.0f);
                gain.reset ((int) std::floor ((double) fade_ms * 0.001 * sample_rate));
                gain.setTargetValue (1.0f);
                hold_count = 0;
                cycle_start = true;
                countdown = to_samples (on_ms);
                // The audible stretch is the on time plus the fade-out that follows it: 1000 ms on
                // and a 300 ms fade count as 1300 ms, which position() reports as one pass.
                hold_total = countdown + to_samples (fade_ms);
                state = 1;
                break;
            case 1:
                gain.setTargetValue (0.0f);
                countdown = to_samples (pause_c_ms);
                state = 2;
                break;
            default:
                countdown = to_samples (pause_a_ms);
                state = 0;
                break;
        }
    }
    if (hold_total > 0 && ++hold_count >= hold_total)
        hold_total = 0;
    return gain.getNextValue();
}

void LoopSlot::prepare (double rate)
{
    sample_rate = rate;
    gate.sample_rate = rate;
    gate.gain.reset (ramp_steps (gate.ramp_seconds, rate));
    // The extra 10 ms and 32 samples, 512 at 48000, leave room for the 400 samples a reverse cycle
    // starts behind the writer.
    line.set_size ((int) (((double) max_length_ms + 10.0) * rate * 0.001 + 32.0));
    line.clear();
    read_tap.set_length_ms (rate, read_length_ms);
    loop_tap.set_length_ms (rate, loop_length_ms);
}

void LoopSlot::reset() noexcept
{
    reset_except_line();
    line.clear();
}

// reverse_active is left as it is: after a reverse cycle the read tap has wandered off, and the
// next forward start restores its length only if this flag is still set.
void LoopSlot::reset_except_line() noexcept
{
    gate.state = 0;
    gate.countdown = gate.to_samples (gate.pause_a_ms);
    // Silent until the next cycle starts: the line it would play is empty.
    gate.gain.setCurrentAndTargetValue (0.0f);
    gate.hold_total = -1;
}

float LoopSlot::position() const noexcept
{
    if (gate.hold_total <= 0)
        return -1.0f;
    const float x = (float) gate.hold_count / (float) gate.hold_total;
    return reverse_active ? 1.0f - x : x;
}

void LoopSlot::process (const float* in, float* out, int n, bool accumulate) noexcept
{
    float* s = line.samples.begin();
    for (int i = 0; i < n; ++i)
    {
        const float g = gate.next_gain();
        // Direction changes wait for this point, where the gain has just been dropped to 0, so the
        // jump of the tap is not heard. A forward cycle that follows a forward one leaves the tap
        // alone.
        if (gate.cycle_start)
        {
            if (reverse_requested)
                read_tap.set_length (reverse_start);
            else if (reverse_active)
                read_tap.set_length_ms (sample_rate, read_length_ms);
            reverse_active = reverse_requested;
        }
        const float v = read_behind_writer (line, read_tap);
        const float u = read_behind_writer (line, loop_tap);
        // Written after both reads and whatever the gate's gain, so the loop keeps recording
        // through silent phases.
        s[line.write_index] = loop_limit (u * feedback + in[i], limit_knee);
        line.write_index = (line.write_index + 1) & line.mask;
        out[i] = accumulate ? out[i] + v * g : v * g;
        // Two back per sample against one forward for the writer: the read
        // moves backwards through the recording at normal speed.
        if (reverse_active && g > 0.0f)
            read_tap.shift (2.0f);
    }
}

MicroLooper::MicroLooper (int slot_count_, float length_spread_ms, float base_size_ms)
    : slot_count (juce::jlimit (1, max_slots, slot_count_)), length_spread (length_spread_ms)
{
    Lcg48 random (length_seed);
    for (int i = 0; i < slot_count; ++i)
    {
        const float r = std::min (random.next_float(), below_one);
        // Room for the longest reverse pass at sizes up to base_size_ms. The on time reaches 1.5
        // times the size and the fade 0.3 of that, 1.95 in all, and the read retreats two samples
        // per sample. A base of 1000 ms gives 3900 ms, plus the random share of length_spread.
        const float length = r * length_spread + std::max (base_size_ms * 1.95f, 500.0f) * 2.0f;
        left_slots.emplace_back (length);
        right_slots.emplace_back (length);
    }
    for (auto& p : positions)
        p.store (-1.0f, std::memory_order_relaxed);
    left_hp.cutoff = right_hp.cutoff = highpass_hz;
}

void MicroLooper::prepare (double rate)
{
    sample_rate = rate;
    for (auto* slots : { &left_slots, &right_slots })
        for (auto& slot : *slots)
            slot.prepare (rate);
    wet_ramp.reset (ramp_steps (ramp_seconds, rate));
    level_ramp.reset (ramp_steps (ramp_seconds, rate));
    left_hp.set_butterworth_highpass (rate);
    right_hp.set_butterworth_highpass (rate);
    input_pole = (float) std::exp (-2.0 * 3.14159265358979323846 * input_highpass_hz / rate);
    input_state = {};
}

void MicroLooper::reset() noexcept
{
    for (auto* slots : { &left_slots, &right_slots })
        for (auto& slot : *slots)
            slot.line.clear();
    reset_except_lines();
}

void MicroLooper::collect_lines (std::vector<ClearSpan>& spans) const
{
    for (const auto* slots : { &left_slots, &right_slots })
        for (const auto& slot : *slots)
            spans.push_back ({ const_cast<float*> (slot.line.samples.begin()), sizeof (float) * (std::size_t) slot.line.size });
}

void MicroLooper::reset_except_lines() noexcept
{
    for (auto* slots : { &left_slots, &right_slots })
        for (auto& slot : *slots)
            slot.reset_except_line();
    // The next set_params then jumps to its values in place of ramping from stale ones.
    wet_first = level_first = true;
    left_hp.reset();
    right_hp.reset();
    input_state = {};
    for (auto& p : positions)
        p.store (-1.0f, std::memory_order_relaxed);
}

void MicroLooper::set_params (float decay, float size_ms, float pause_ms, float wet, bool reverse) noexcept
{
    const float fb = juce::jlimit (-1.0f, 1.0f, decay);
    for (int i = 0; i < slot_count; ++i)
    {
        auto& l = left_slots[(size_t) i];
        auto& r = right_slots[(size_t) i];
        l.feedback = r.feedback = fb;
        l.reverse_requested = r.reverse_requested = reverse;
    }
    if (size_ms != last_size)
    {
        Lcg48 random (on_seed);
        for (int i = 0; i < slot_count; ++i)
        {
            const float on = (std::min (random.next_float(), below_one) + 0.5f) * size_ms;
            const float fade = juce::jlimit (50.0f, 500.0f, 0.3f * on);
            // Left and right get the same times, so their gates run in step and one published
            // position per pair is enough.
            for (auto* slot : { &left_slots[(size_t) i], &right_slots[(size_t) i] })
            {
                slot->gate.on_ms = on;
                slot->gate.fade_ms = fade;
            }
        }
        last_size = size_ms;
    }
    if (pause_ms != last_pause)
    {
        Lcg48 random (pause_seed);
        for (int i = 0; i < slot_count; ++i)
        {
            const float r1 = std::min (random.next_float(), below_one);
            const float r2 = std::min (random.next_float(), below_one);
            for (auto* slot : { &left_slots[(size_t) i], &right_slots[(size_t) i] })
            {
                // With pause_ms at 1000 the first pause falls in 140 to 840 ms and the second in
                // 150 to 450 ms. A countdown already running keeps its old length; the new time
                // counts when that pause is next entered.
                slot->gate.pause_a_ms = (r1 + 0.2f) * pause_ms * 0.7f;
                slot->gate.pause_c_ms = (r2 + 0.5f) * pause_ms * 0.3f;
            }
        }
        last_pause = pause_ms;
    }
    if (wet_first)
    {
        wet_ramp.setCurrentAndTargetValue (wet);
        wet_first = false;
    }
    else
        wet_ramp.setTargetValue (wet);

    // Estimated share of the time a slot sounds. A size and pause of 1000 ms give 0.435; with 6
    // slots about 2.6 sound at once and the level becomes 0.38. Sparse settings stop at 1 and
    // dense ones at 0.25, while a size and pause of 0 divide 0 by 0 and fall back to 1.
    const float share = size_ms / (1.3f * pause_ms + size_ms);
    const float level = std::isfinite (share) && share > 0.0f
                            ? juce::jlimit (0.25f, 1.0f, 1.0f / (share * (float) slot_count))
                            : 1.0f;
    if (level_first)
    {
        level_ramp.setCurrentAndTargetValue (level);
        level_first = false;
    }
    else
        level_ramp.setTargetValue (level);
}

void MicroLooper::process (StereoBuffer& buffer, int n) noexcept
{
    if (sample_rate <= 0.0)
        return;
    n = std::min (n, max_block);
    copy_channel (dry.left, buffer.left, n);
    copy_channel (dry.right, buffer.right, n);
    // What enters the loops loses its offset: at a feedback of 1 it would
    // otherwise add up turn after turn.
    auto highpass = [this, n] (const float* x, float* y, float& x1, float& y1) {
        for (int i = 0; i < n; ++i)
        {
            // The difference removes a constant and the pole lets what remains decay: a steady 0.5
            // comes out as 0.5 first, then shrinks by input_pole each sample.
            y1 = x[i] - x1 + input_pole * y1;
            x1 = x[i];
            y[i] = y1;
        }
    };
    highpass (dry.left.data, loop_input.left.data, input_state[0], input_state[1]);
    highpass (dry.right.data, loop_input.right.data, input_state[2], input_state[3]);
    for (int i = 0; i < slot_count; ++i)
    {
        // Slot 0 overwrites the sum and the others add to it, so no clearing is needed; this
        // relies on there being at least one slot.
        left_slots[(size_t) i].process (loop_input.left.data, sum.left.data, n, i > 0);
        right_slots[(size_t) i].process (loop_input.right.data, sum.right.data, n, i > 0);
        positions[(size_t) i].store (left_slots[(size_t) i].position(), std::memory_order_relaxed);
    }
    process_stereo (left_hp, right_hp, sum.left.data, sum.right.data, n);

    float* l = buffer.left.data;
    float* r = buffer.right.data;
    const float* dl = dry.left.data;
    const float* dr = dry.right.data;
    const float* sl = sum.left.data;
    const float* sr = sum.right.data;
    for (int i = 0; i < n; ++i)
    {
        const float w = wet_ramp.getNextValue();
        const float g = level_ramp.getNextValue();
        l[i] = (1.0f - w) * dl[i] + g * w * sl[i];
        r[i] = (1.0f - w) * dr[i] + g * w * sr[i];
    }
}

int loop_column (float position, int columns) noexcept
{
    // Written as a negated range test because comparisons with a NaN are false, so a NaN ends up
    // here too.
    if (! (position >= 0.0f && position <= 1.0f) || columns < 0)
        return -1;
    return (int) ((float) columns * position);
}

std::vector<int> MicroLooper::get_positions (int scale) const
{
    std::vector<int> out;
    out.reserve ((size_t) slot_count);
    for (int i = 0; i < slot_count; ++i)
    {
        const float x = positions[(size_t) i].load (std::memory_order_relaxed);
        out.push_back (loop_column (x, scale));
    }
    return out;
}

} // namespace vlmk
