/*
 * Diffuses audio in place through allpass stages whose delays sweep slowly. For each block a stage
 * first runs start_block, which moves the LFO and sets the delay ramp's new target, then plans its
 * delays on a copy of that ramp, and last runs finish_block, which reads and writes the ring. The
 * copy replaces the real ramp only if finish_block can use the plan. Chains push settings into
 * their stages as targets, which the next start_block picks up. Prepare has to come before
 * processing, since it sizes the rings and supplies the sample rate.
 */
#include "dsp/effects/allpass_chain.h"

#include "dsp/primitives/lcg48.h"
#include "dsp/primitives/shapers.h"

#include <algorithm>
#include <cmath>

namespace vlmk {

ModulatedAllpass::ModulatedAllpass (float delay_ms_) : ring (4), delay_ms (delay_ms_) {}

int ModulatedAllpass::ring_length (double rate) const noexcept
{
    // 50 ms at 48000 Hz asks for 2400 + 32 = 2432 samples. Reserve, make_resident and prepare all
    // take their length from here, so they agree for the same rate.
    return (int) ((double) delay_ms * rate * 0.001 + 32.0);
}

void ModulatedAllpass::reserve (double rate) { ring.reserve (ring_length (rate)); }

void ModulatedAllpass::make_resident (double rate) noexcept { ring.make_resident (ring_length (rate)); }

void ModulatedAllpass::prepare (double rate)
{
    sample_rate = rate;
    ring.write_index = 0;
    ring.set_size (ring_length (rate));
    // LFO turns per sample, which depend on the sample rate and so are recomputed even when the
    // LFO rate is unchanged. A differing target is then taken over at once, without gliding.
    increment = (double) cached_rate / rate;
    if (target_rate != cached_rate)
    {
        cached_rate = target_rate;
        increment = (double) cached_rate / rate;
    }
    rate_ramp.reset_for (rate, 0.02f);
    depth_ramp.reset_for (rate, 0.1f);
    delay_ramp.reset_for (rate, 0.02f);
}

void ModulatedAllpass::reset() noexcept
{
    // A ring never written holds zeros: its pages stay untouched.
    if (ring_written)
        ring.clear();
    // Further resets skip the clearing until finish_block writes to the ring again.
    ring_written = false;
    rate_ramp.arm();
    depth_ramp.arm();
    delay_ramp.arm();
    // These three hold one delay and its split into whole and fraction, so they have to change
    // together.
    delay_value = delay_fraction = 0.0f;
    delay_whole = 0;
    phase = start_phase;
}

void ModulatedAllpass::process (float* data, int n) noexcept
{
    start_block (n);
    if (n > 0 && n <= max_block)
    {
        float vd[max_block];
        // Planning on a copy leaves delay_ramp where it stood, in case finish_block has to run it
        // again sample by sample.
        LinearRamp ramp = delay_ramp;
        fill_delays (ramp, vd, n);
        finish_block (data, n, vd, ramp);
    }
    else
    {
        // Without planned delays the ramp argument goes unused and finish_block steps delay_ramp
        // itself.
        finish_block (data, n, nullptr, delay_ramp);
    }
}

void ModulatedAllpass::fill_delays (LinearRamp& ramp, float* vd, int n) noexcept
{
    // A settled ramp fills the block with one value, which lets finish_block read the ring as two
    // plain runs.
    if (ramp.isSmoothing())
        for (int i = 0; i < n; ++i)
            vd[i] = std::abs (ramp.getNextValue());
    else
        std::fill (vd, vd + n, std::abs (ramp.getTargetValue()));
}

void ModulatedAllpass::start_block (int n) noexcept
{
    rate_ramp.assign (target_rate);
    // One ramp step is taken here and finish_block skips n more; changing either alters how fast
    // the rate and depth glide.
    const float rate = rate_ramp.getNextValue();
    if (rate != cached_rate)
    {
        cached_rate = rate;
        increment = (double) rate / sample_rate;
    }
    depth_ramp.assign (target_depth);
    const float depth = depth_ramp.getNextValue();

    // The phase advances by the whole block first, so the delay ramp heads for the LFO's value at
    // the block's end.
    phase += (double) n * increment;
    const float lfo = parabolic_sine ((float) phase);
    // Keeps the delay away from both ends of the ring: with size 4096, depth 1 and LFO values of
    // -1 and 1 the target is 204.8 and 3891.2 samples.
    delay_ramp.assign ((0.5f + 0.45f * depth * lfo) * (float) ring.size);
}

void ModulatedAllpass::finish_block (float* data, int n, const float* vd, const LinearRamp& ramp) noexcept
{
    ring_written = true;
    float* samples = ring.samples.getRawDataPointer();
    const int mask = ring.mask;
    const int size = ring.size;
    int w = ring.write_index;
    const float g = feedback;
    if (vd != nullptr)
    {
        // The delays of the block first (vd, from a copy of the ramp that
        // replaces it once the block is sure to take this path). When every
        // read lies behind the block's first write and none wraps round to
        // it, no sample reads what the block writes, and the rest runs
        // element by element with the same operations.
        float vf[max_block];
        int vw[max_block];
        int shortest = size, longest = 0;
        for (int i = 0; i < n; ++i)
        {
            // The planned delays are never negative, so the cast rounds down and the fraction lies
            // from 0 up to but not including 1.
            vw[i] = (int) vd[i];
            vf[i] = vd[i] - (float) vw[i];
            shortest = std::min (shortest, vw[i]);
            longest = std::max (longest, vw[i]);
        }
        // The first test keeps the block's newest read, w + n - 2 - shortest, behind w. The second
        // keeps its oldest, w - longest - 2, from wrapping round into the samples being written.
        // With n = 64 and size 4096, whole delays from 64 to 4030 pass.
        if (shortest >= n && longest + n + 2 <= size)
        {
            // Leaves the cached split as the sample loop would, because that loop reuses it while
            // the delay stays the same.
            delay_value = vd[n - 1];
            delay_whole = vw[n - 1];
            delay_fraction = vf[n - 1];
            // Straight into the ring where it does not wrap; reads and
            // writes never overlap here.
            float written[max_block];
            // Near the ring's end the block goes to scratch first: with size 4096, w = 4090 and n
            // = 64, six samples belong at the end and 58 at the start.
            float* const target = w + n <= size ? samples + w : written;
            const auto run = [&] (const float* __restrict va, const float* __restrict vb)
            {
                // The no-overlap promise to the compiler rests on the delay test above; loosening
                // that test would break it.
                float* __restrict out = target;
                float* __restrict io = data;
                for (int i = 0; i < n; ++i)
                {
                    // va holds the newer of the two neighbouring samples and vb the one before it,
                    // so a larger fraction leans towards the older.
                    const float v = va[i] + (vb[i] - va[i]) * vf[i];
                    // The ring stores the input plus g times the delayed value, and the output
                    // subtracts g times what was stored. Both lines need the same g, or the stage
                    // is no longer allpass.
                    const float x = io[i] + g * v;
                    out[i] = x;
                    io[i] = v - g * x;
                }
            };
            // The second condition keeps the oldest read at index 0 or above, so the runs need no
            // mask.
            if (shortest == longest && w - shortest - 2 >= 0)
            {
                // One whole delay for the block: both reads are runs.
                const float* first = samples + (w - shortest - 1);
                run (first, first - 1);
            }
            else
            {
                float va[max_block], vb[max_block];
                for (int i = 0; i < n; ++i)
                {
                    // The mask also brings negative indices back into the ring: -5 & 4095 is 4091.
                    va[i] = samples[(w + i - vw[i] - 1) & mask];
                    vb[i] = samples[(w + i - vw[i] - 2) & mask];
                }
                run (va, vb);
            }
            if (target == written)
                for (int i = 0; i < n; ++i)
                    samples[(w + i) & mask] = written[i];
            ring.write_index = (w + n) & mask;
            // Assigns only the LinearRamp part, so whatever else delay_ramp holds stays. The copy
            // has already taken its n steps, hence no skip for it here.
            static_cast<LinearRamp&> (delay_ramp) = ramp;
            rate_ramp.skip (n);
            depth_ramp.skip (n);
            return;
        }
        // Short delays: the ramp runs again from where it stood.
    }
    // Serves blocks without a plan and those with unsuitable delays. One sample at a time is
    // needed because a read may reach this block's own writes: with a whole delay of 10, sample 11
    // reads what sample 0 stored.
    for (int i = 0; i < n; ++i)
    {
        const float d = std::abs (delay_ramp.getNextValue());
        // The split is redone only when the delay moves, so a settled ramp costs no conversion.
        if (d != delay_value)
        {
            delay_value = d;
            delay_whole = (int) d;
            delay_fraction = d - (float) delay_whole;
        }
        const float a = samples[(w - delay_whole - 1) & mask];
        const float b = samples[(w - delay_whole - 2) & mask];
        const float v = a + (b - a) * delay_fraction;
        const float s = data[i] + g * v;
        samples[w] = s;
        w = (w + 1) & mask;
        data[i] = v - g * s;
    }
    ring.write_index = w;
    rate_ramp.skip (n);
    depth_ramp.skip (n);
}

AllpassChain::AllpassChain (int stage_count, float delay_ms, int seed)
{
    Lcg48 random { (std::int64_t) seed };
    // Kept below 1 by two float steps, so the factors stay under 1.0.
    auto draw = [&random] { return std::fmin (random.next_float(), 0.99999988f); };
    for (int i = 0; i < stage_count; ++i)
    {
        stages.push_back (std::make_shared<ModulatedAllpass> (delay_ms));
        // Factors run from 0.7 to just under 1; a draw of 0.5 gives 0.85. Each stage takes three
        // draws in the order depth, rate, unused, and changing that order or count changes the
        // factors a seed produces.
        depth_factors.push_back (draw() * 0.3f + 0.7f);
        rate_factors.push_back (draw() * 0.3f + 0.7f);
        draw();   // advances the sequence for the next stage
        // The rate factor doubles as the LFO's starting phase, in turns.
        stages.back()->start_phase = rate_factors.back();
    }
    // The applied values start at -1, so this call is not taken for a repeat and reaches the
    // stages.
    set_params (0.0f, 0.0f, 0.0f);
}

void AllpassChain::prepare (double sample_rate)
{
    for (auto& s : stages)
        s->prepare (sample_rate);
}

void AllpassChain::reserve (double highest_rate)
{
    for (auto& s : stages)
        s->reserve (highest_rate);
}

void AllpassChain::make_resident (double sample_rate) noexcept
{
    for (auto& s : stages)
        s->make_resident (sample_rate);
}


void AllpassChain::reset() noexcept
{
    for (auto& s : stages)
        s->reset();
}

void AllpassChain::set_params (float rate_hz, float depth, float feedback) noexcept
{
    if (rate_hz == applied_rate && depth == applied_depth && feedback == applied_feedback)
        return;
    applied_rate = rate_hz;
    applied_depth = depth;
    applied_feedback = feedback;
    for (size_t i = 0; i < stages.size(); ++i)
    {
        stages[i]->feedback = feedback;
        // Scales each stage's rate by its own factor, so stages with different factors drift
        // apart. Only targets are written here; feedback, in contrast, takes effect without a
        // ramp.
        stages[i]->target_rate = rate_hz * rate_factors[i];
        stages[i]->target_depth = depth * depth_factors[i];
    }
}

void AllpassChain::process (float* data, int n) noexcept
{
    std::size_t k = 0;
    // k carries on into the loop below, which takes an odd last stage, or every stage when the
    // block length is outside 1 to 64. Three stages run as one pair and one single.
    if (n > 0 && n <= ModulatedAllpass::max_block)
        for (; k + 1 < stages.size(); k += 2)
        {
            // Two stages' delay ramps side by side: each waits on its own
            // last step only. The samples then go through one stage after
            // the other as before.
            auto& a = *stages[k];
            auto& b = *stages[k + 1];
            // Starting b before a has processed its samples is harmless, as start_block never
            // looks at the audio.
            a.start_block (n);
            b.start_block (n);
            float vd_a[ModulatedAllpass::max_block], vd_b[ModulatedAllpass::max_block];
            LinearRamp ramp_a = a.delay_ramp, ramp_b = b.delay_ramp;
            if (ramp_a.isSmoothing() && ramp_b.isSmoothing())
                for (int i = 0; i < n; ++i)
                {
                    vd_a[i] = std::abs (ramp_a.getNextValue());
                    vd_b[i] = std::abs (ramp_b.getNextValue());
                }
            else
            {
                ModulatedAllpass::fill_delays (ramp_a, vd_a, n);
                ModulatedAllpass::fill_delays (ramp_b, vd_b, n);
            }
            // The order matters: b works on what a has just left in data.
            a.finish_block (data, n, vd_a, ramp_a);
            b.finish_block (data, n, vd_b, ramp_b);
        }
    for (; k < stages.size(); ++k)
        stages[k]->process (data, n);
}

void AllpassChain::process_pair (AllpassChain& left, float* left_data, AllpassChain& right, float* right_data,
                                 int n) noexcept
{
    // Other stage counts or block lengths go through the chains one after the other, with the same
    // result.
    if (! (n > 0 && n <= ModulatedAllpass::max_block && left.stages.size() == 2 && right.stages.size() == 2))
    {
        left.process (left_data, n);
        right.process (right_data, n);
        return;
    }
    constexpr int count = 4;
    ModulatedAllpass* stage[count] { left.stages[0].get(), left.stages[1].get(), right.stages[0].get(),
                                     right.stages[1].get() };
    // Each stage may be started only once per block, so left and right have to be different
    // chains.
    for (auto* s : stage)
        s->start_block (n);
    float vd[count][ModulatedAllpass::max_block];
    LinearRamp r0 = stage[0]->delay_ramp, r1 = stage[1]->delay_ramp, r2 = stage[2]->delay_ramp,
               r3 = stage[3]->delay_ramp;
    // The joint loop needs all four ramps moving; otherwise each is filled on its own, giving the
    // same delays.
    if (r0.isSmoothing() && r1.isSmoothing() && r2.isSmoothing() && r3.isSmoothing())
        for (int i = 0; i < n; ++i)
        {
            vd[0][i] = std::abs (r0.getNextValue());
            vd[1][i] = std::abs (r1.getNextValue());
            vd[2][i] = std::abs (r2.getNextValue());
            vd[3][i] = std::abs (r3.getNextValue());
        }
    else
    {
        ModulatedAllpass::fill_delays (r0, vd[0], n);
        ModulatedAllpass::fill_delays (r1, vd[1], n);
        ModulatedAllpass::fill_delays (r2, vd[2], n);
        ModulatedAllpass::fill_delays (r3, vd[3], n);
    }
    // Within a channel the first stage has to finish before the second, which takes its output.
    // The two channels share nothing.
    stage[0]->finish_block (left_data, n, vd[0], r0);
    stage[1]->finish_block (left_data, n, vd[1], r1);
    stage[2]->finish_block (right_data, n, vd[2], r2);
    stage[3]->finish_block (right_data, n, vd[3], r3);
}

StereoDiffuser::StereoDiffuser (int stage_count, float delay_ms, int seed)
    : left_chain (stage_count, delay_ms, seed),
      right_chain (stage_count, delay_ms, seed + right_seed_offset)
{
}

void StereoDiffuser::prepare (double sample_rate)
{
    left_chain.prepare (sample_rate);
    right_chain.prepare (sample_rate);
}

void StereoDiffuser::reserve (double highest_rate)
{
    left_chain.reserve (highest_rate);
    right_chain.reserve (highest_rate);
}

void StereoDiffuser::make_resident (double sample_rate) noexcept
{
    left_chain.make_resident (sample_rate);
    right_chain.make_resident (sample_rate);
}

void StereoDiffuser::reset() noexcept
{
    left_chain.reset();
    right_chain.reset();
}

void StereoDiffuser::set_params (float rate_hz, float depth, float feedback) noexcept
{
    // Each chain compares with its own applied values, so repeating the same settings every block
    // costs only the comparisons.
    left_chain.set_params (rate_hz, depth, feedback);
    right_chain.set_params (rate_hz, depth, feedback);
}

void StereoDiffuser::process (float* left, float* right, int n) noexcept
{
    AllpassChain::process_pair (left_chain, left, right_chain, right, n);
}

} // namespace vlmk
