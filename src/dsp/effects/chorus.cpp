#include "dsp/effects/chorus.h"

#include "dsp/primitives/lcg48.h"

#include <cmath>

namespace vlmk {

ChorusDelayLine::ChorusDelayLine (const SineTable* table_, float base_ms_, float offset_ms_) noexcept
    : table (table_), base_ms (base_ms_), offset_ms (offset_ms_), total_ms (base_ms_ + offset_ms_)
{
}

void ChorusDelayLine::prepare (double rate)
{
    sample_rate = rate;
    increment = (float) (lfo_rate / rate);
    ring.set_size ((int) ((2.0 * base_ms + offset_ms) * rate * 0.001 + 32.0));
    ring.clear();
    samples_per_ms = (float) (rate / 1000.0);
}

void ChorusDelayLine::set_lfo_rate (float hz) noexcept
{
    lfo_rate = hz;
    if (sample_rate > 0.0)
        increment = (float) (hz / sample_rate);
}

//==============================================================================
Chorus::Chorus()
{
    Lcg48 random { seed };
    for (int i = 0; i < num_voices; ++i)
    {
        const float base_ms = 5.0f * random.next_float() + 0.2f;
        voices[(size_t) i] = std::make_unique<ChorusDelayLine> (&lfo_table, base_ms, 0.0f);
        pans[(size_t) i] = i % 2 == 0 ? 1.0f : 0.0f;
        rate_factors[(size_t) i] = 10.0f * random.next_float() + 0.02f;
    }
}

int Chorus::active_voices (float thickness) noexcept
{
    int count = (int) (20.0f * thickness) & ~1;
    if (count <= 0)
        count = 2;
    return std::min (count, num_voices);
}

float Chorus::output_scale (int count) noexcept
{
    return 1.0f / (2.0f * std::pow ((float) (count - 2) / 20.0f, 0.7f) + 1.0f);
}

void Chorus::prepare (double rate)
{
    sample_rate = rate;
    for (auto& v : voices)
        v->prepare (rate);
    const int steps = ramp_steps (ramp_seconds, rate);
    for (auto& g : voice_gains)
        g.reset (steps);
    depth_ramp.reset (steps);
}

void Chorus::reset() noexcept
{
    const int steps = ramp_steps (ramp_seconds, sample_rate);
    for (auto& g : voice_gains)
        g.reset (steps);
    depth_ramp.reset (steps);
    for (auto& v : voices)
        v->clear();
}

void Chorus::process (StereoBuffer& input, StereoBuffer& output, int n) noexcept
{
    if (input.left.data != output.left.data)
        copy_channel (output.left, input.left, n);
    if (input.right.data != output.right.data)
        copy_channel (output.right, input.right, n);

    depth_ramp.setTargetValue (depth);
    const int active = active_voices (thickness);
    for (int i = 0; i < num_voices; ++i)
    {
        auto& v = *voices[(size_t) i];
        if (i < active)
        {
            v.feedback = feedback * 0.999f;
            v.set_lfo_rate (rate * rate_factors[(size_t) i]);
            v.depth_scale = depth_ramp.getNextValue();
            voice_gains[(size_t) i].setTargetValue (1.0f);
        }
        else
        {
            voice_gains[(size_t) i].setTargetValue (0.0f);
        }
    }
    const float scale = output_scale (active);

    // Voices are independent, so each runs over the whole sub-block in turn;
    // every output sample still sums the voices in index order.
    float* left = output.left.data;
    float* right = output.right.data;
    float dry_left[32], dry_right[32], sum_left[32] {}, sum_right[32] {}, y[32];
    std::copy (left, left + n, dry_left);
    std::copy (right, right + n, dry_right);
    for (int j = 0; j < num_voices; ++j)
    {
        auto& gain = voice_gains[(size_t) j];
        auto& v = *voices[(size_t) j];
        const float* x = j % 2 == 1 ? dry_left : dry_right;
        const float pan = pans[(size_t) j];
        if (! gain.isSmoothing())
        {
            if (gain.getTargetValue() == 0.0f)
                continue;   // a silent voice stands still
            // At rest at g: the same products as the per-sample path.
            const float g = gain.getTargetValue();
            v.process (x, y, n);
            for (int k = 0; k < n; ++k)
            {
                const float out = y[k] * g;
                sum_left[k] += out * pan;
                sum_right[k] += out * (1.0f - pan);
            }
            continue;
        }
        for (int k = 0; k < n; ++k)
        {
            const float g = gain.getNextValue();
            if (g == 0.0f)
                continue;
            const float out = v.process (x[k]) * g;
            sum_left[k] += out * pan;
            sum_right[k] += out * (1.0f - pan);
        }
    }
    for (int k = 0; k < n; ++k)
    {
        left[k] = sum_left[k] * scale;
        right[k] = sum_right[k] * scale;
    }
}

} // namespace vlmk
