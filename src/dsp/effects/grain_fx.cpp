/*
 * Stores each input sample in two ring buffers, then sums windowed, panned grains that read back
 * from them. process counts down to the next grain and calls start_grain, which draws a grain's
 * random values once and fills the next free slot; the first active slots are the ones playing.
 * Until prepare has sized the rings for a valid rate, process puts out silence.
 */
#include "dsp/effects/grain_fx.h"

#include <cmath>

namespace vlmk {

GrainFxImpl::GrainFxImpl (int capacity_, float buffer_seconds_, std::int64_t seed)
    : buffer_seconds (std::max (0.1f, buffer_seconds_)), capacity (std::max (1, capacity_)),
      grains ((size_t) capacity), random (seed)
{
}

void GrainFxImpl::prepare (double rate)
{
    // The negated test turns away NaN as well as zero and negative rates.
    if (! (rate > 0.0))
        return;
    sample_rate = rate;
    normalise.reset (ramp_steps (normalise_seconds, rate));
    // A power of two lets mask wrap an index with one AND: 10 s at 48000 Hz wants 480000 samples
    // and gets 524288.
    int size = 1;
    const int wanted = (int) ((double) buffer_seconds * rate);
    while (size < wanted)
        size <<= 1;
    left.assign ((size_t) size, 0.0f);
    right.assign ((size_t) size, 0.0f);
    length = size;
    mask = size - 1;
    write_index = 0;
}

void GrainFxImpl::reset() noexcept
{
    reset_except_lines();
    clear();
}

void GrainFxImpl::collect_lines (std::vector<ClearSpan>& spans) const
{
    for (const auto* line : { &left, &right })
        spans.push_back ({ const_cast<float*> (line->data()), sizeof (float) * line->size() });
}

void GrainFxImpl::reset_except_lines() noexcept
{
    // The next output rises from gain 0. Write position, countdown, parity and random sequence
    // carry on.
    normalise.setCurrentAndTargetValue (0.0f);
    active = 0;
}

void GrainFxImpl::clear() noexcept
{
    std::fill (left.begin(), left.end(), 0.0f);
    std::fill (right.begin(), right.end(), 0.0f);
}

void GrainFxImpl::start_grain() noexcept
{
    const double r = sample_rate;
    const float grain_rate = std::max (0.01f, settings.grain_rate);
    samples_to_next = (int) (r / grain_rate);
    // The countdown is already rearmed, so with all slots taken this grain is dropped, not retried
    // on the next sample.
    if (active >= capacity)
        return;

    float e = random.next_float() * settings.detune;
    if (! (random.next_float() > 0.5f))
        e = -e;
    const bool jump_turn = ! parity;
    parity = ! parity;
    float s = juce::jlimit (-24.0f, 24.0f, settings.base_transpose);
    if (jump_turn)
    {
        // A glitter of -0.25 drops about a quarter of these grains an octave.
        const float u = random.next_float();
        if (settings.glitter > 0.0f && settings.glitter > u)
            s += 12.0f;
        else if (settings.glitter < 0.0f && -u > settings.glitter)
            s -= 12.0f;
    }
    const double m = std::pow (2.0, (double) (s + e) / 12.0);
    // The writer advances 1 per sample, so an offset growing by 1 + m moves the read point back by
    // m: an octave up gives m = 2, v = 3.
    const double v = 1.0 + m;
    const double L = (double) length;

    double d = (double) settings.overlap / grain_rate;
    // Shortens a grain whose offset would outgrow the ring.
    if (std::abs ((r * d + 10.0) * v) > L)
        d = (std::abs (L / v) - 10.0) / r;
    if (d > 20.0 / r)
        d -= 10.0 / r;

    const double skew = juce::jlimit (-0.99, 0.99, (double) settings.window_skew);
    // Phase climbs from -1 to 0 by first and from 0 to 1 by second; skew 0 and 8000 samples give
    // 4000 for each half.
    const double first = 1.0 / ((1.0 + skew) * d * 0.5 * r + 1e-6);
    const double second = 1.0 / ((1.0 - skew) * d * 0.5 * r + 1e-6);
    const double g = std::ceil (1.0 / second) + std::ceil (1.0 / first);

    double j = juce::jlimit (0.0, L, std::trunc ((double) random.next_float() * settings.jitter * r) + guard_samples);
    // k is the offset at the grain's end; it must stay below L, or the reader would cross the
    // writer.
    double k = g * v + j;
    if (k >= L)
    {
        j -= k - L + 1.0;
        k = L - 1.0;
    }
    if (k <= 0.0)
        j -= k + 1.0;
    // A span that cannot fit starts at the guard instead of ahead of the writer.
    j = std::max (j, (double) guard_samples);

    float p = random.next_float() * settings.pan_spread;
    if (random.next_float() > 0.5f)
        p = -p;

    auto& grain = grains[(size_t) active++];
    grain.first_increment = (float) first;
    grain.second_increment = (float) second;
    grain.phase = -1.0f;
    grain.last_window = 0.0f;
    // Only the far side is turned down: p = 0.5 gives left 0.5, right 1.
    grain.left_gain = std::min (1.0f - p, 1.0f);
    grain.right_gain = std::min (1.0f + p, 1.0f);
    grain.offset_increment = (float) v;
    grain.offset = (float) j;
}

void GrainFxImpl::process (const float* in_left, const float* in_right, float* out_left, float* out_right, int n) noexcept
{
    if (sample_rate <= 0.0 || length == 0)
    {
        std::fill (out_left, out_left + n, 0.0f);
        std::fill (out_right, out_right + n, 0.0f);
        return;
    }
    // A raised grain rate shortens a wait already running.
    samples_to_next = std::min (samples_to_next, (int) (sample_rate / std::max (0.01f, settings.grain_rate)));
    // One grain gives 1, twenty give 1/3.
    normalise.setTargetValue (1.0f / (2.0f * (float) (active - 1) / 19.0f + 1.0f));

    float* bl = left.data();
    float* br = right.data();
    const float flength = (float) length;
    for (int i = 0; i < n; ++i)
    {
        // Input is stored before output is written, so both may share a buffer.
        bl[write_index] = in_left[i];
        br[write_index] = in_right[i];
        write_index = (write_index + 1) & mask;
        float ol = 0.0f, or_ = 0.0f;

        if (--samples_to_next <= 0)
            start_grain();

        for (int k = 0; k < active; ++k)
        {
            auto& grain = grains[(size_t) k];
            if (grain.phase >= 1.0f)
                continue;
            grain.phase += grain.phase < 0.0f ? grain.first_increment : grain.second_increment;
            const float q = grain.phase * grain.phase;
            // Equals (1 - q)^2 over the divisor: 0 at phase -1 and 1, peak 1 at phase 0.
            const float w = ((q - 2.0f) * q + 1.0f) / (0.41894633f * q + 1.0f);
            grain.last_window = w;
            grain.offset += grain.offset_increment;
            float p = (float) write_index - grain.offset;
            while (p < 0.0f)
                p += flength;
            const int j = (int) p;
            const float f = p - (float) j;
            // Adding flength can round p up to length itself; the mask turns that into 0.
            const int a = j & mask, b = (j + 1) & mask;
            ol += (bl[a] + f * (bl[b] - bl[a])) * w * grain.left_gain;
            or_ += (br[a] + f * (br[b] - br[a])) * w * grain.right_gain;
        }
        const float g = normalise.getNextValue();
        out_left[i] = ol * g;
        out_right[i] = or_ * g;
    }

    for (int k = 0; k < active;)
    {
        // The last grain fills the gap, so k stays put to test it too.
        if (grains[(size_t) k].phase >= 1.0f)
            grains[(size_t) k] = grains[(size_t) --active];
        else
            ++k;
    }
}

GrainFx::GrainFx (int capacity, float buffer_seconds, std::int64_t seed)
    : impl (std::make_shared<GrainFxImpl> (capacity, buffer_seconds, seed))
{
}

void GrainFx::process (StereoBuffer& in, StereoBuffer& out, int n)
{
    impl->process (in.left.data, in.right.data, out.left.data, out.right.data, n);
}

} // namespace vlmk
