/*
 * Each stage doubles or halves the rate by splitting its allpasses into two paths, one for the
 * even and one for the odd samples of the faster signal. Data climbs stage by stage in up(), waits
 * in the last buffer for the caller to change in place, and returns through the same buffers in
 * down(), which needs the same n as the up() before it. Filter state carries over from block to
 * block.
 */
#include "dsp/oversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

namespace vlmk {

namespace {

// One cascade of first-order allpass sections, in place on `state`.
inline float allpass_cascade (const float* alphas, float* state, int from, int to, float input) noexcept
{
    for (int k = from; k < to; ++k)
    {
        const float alpha = alphas[k];
        // One stored float per section is enough, as it combines the previous input and output.
        // With alpha 0.5 and state 0, an input of 1 gives 0.5 and leaves 0.75 for the next sample.
        const float output = alpha * input + state[k];
        state[k] = input - alpha * output;
        input = output;
    }
    return input;
}

inline void snap_to_zero (std::vector<float>& state) noexcept
{
    for (auto& value : state)
        juce::dsp::util::snapToZero (value);
}

} // namespace

void Oversampler::Stage::process_up (const float* input, int n) noexcept
{
    const float* alphas = design->up.data();
    const int count = (int) design->up.size();
    // The first path takes the extra section of an odd count: 5 allpasses split into 3 and 2.
    const int direct = count - count / 2;
    float* state = up_state.data();
    float* out = buffer.data();
    for (int i = 0; i < n; ++i)
    {
        out[i << 1] = allpass_cascade (alphas, state, 0, direct, input[i]);
        out[(i << 1) + 1] = allpass_cascade (alphas, state, direct, count, input[i]);
    }
    snap_to_zero (up_state);
}

void Oversampler::Stage::process_down (float* output, int n) noexcept
{
    const float* alphas = design->down.data();
    const int count = (int) design->down.size();
    const int direct = count - count / 2;
    float* state = down_state.data();
    const float* in = buffer.data();
    float delay = down_delay;
    for (int i = 0; i < n; ++i)
    {
        const float direct_out = allpass_cascade (alphas, state, 0, direct, in[i << 1]);
        const float delayed_out = allpass_cascade (alphas, state, direct, count, in[(i << 1) + 1]);
        // The second path is summed one output sample late, so its last value has to survive
        // between blocks in down_delay.
        output[i] = (delay + direct_out) * 0.5f;
        delay = delayed_out;
    }
    down_delay = delay;
    snap_to_zero (down_state);
}

void Oversampler::Stage::reset() noexcept
{
    std::fill (up_state.begin(), up_state.end(), 0.0f);
    std::fill (down_state.begin(), down_state.end(), 0.0f);
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    down_delay = 0.0f;
}

void Oversampler::set_factor (int e)
{
    e = juce::jlimit (0, max_exponent, e);
    if (e == exponent)
        return;

    exponent = e;
    oversampled_rate = (double) (1 << exponent) * base_rate;
    std::vector<Stage> next ((size_t) exponent);
    for (int n = 0; n < exponent; ++n)
    {
        auto& stage = next[(size_t) n];
        stage.design = &HalfBandDesign::stage (n);
        stage.up_state.assign (stage.design->up.size(), 0.0f);
        stage.down_state.assign (stage.design->down.size(), 0.0f);
        // Stage 0 holds 64 floats and stage 1 holds 128, so n must not exceed max_block.
        stage.buffer.assign ((size_t) (max_block << (n + 1)), 0.0f);
    }
    stages = std::move (next);
}

void Oversampler::set_sample_rate (double rate) noexcept
{
    base_rate = rate;
    oversampled_rate = (double) (1 << exponent) * rate;
}

FloatBuffer Oversampler::up (float* samples, int n) noexcept
{
    if (stages.empty())
        return FloatBuffer (samples, n);

    const float* input = samples;
    int count = n;
    for (auto& stage : stages)
    {
        stage.process_up (input, count);
        input = stage.buffer.data();
        count <<= 1;
    }
    return FloatBuffer (stages.back().buffer.data(), count);
}

void Oversampler::down (float* samples, int n) noexcept
{
    if (stages.empty())
        return;
    // Each stage brings its own buffer down into the one before it.
    int count = n << (stages.size() - 1);
    // For n = 32 and two stages, count starts at 64: stage 1 turns 128 samples into 64, and the
    // last call turns those into 32.
    for (size_t s = stages.size() - 1; s > 0; --s)
    {
        stages[s].process_down (stages[s - 1].buffer.data(), count);
        count >>= 1;
    }
    stages.front().process_down (samples, n);
}

void Oversampler::reset() noexcept
{
    for (auto& stage : stages)
        stage.reset();
}

} // namespace vlmk
