/*
 * The input is saved to dry, the buffer is diffused and scaled in place, and the two are then
 * blended sample by sample. prepare() sets the pre-roll length and the fade's ramp before it ends
 * in start_voice(), because the reset() behind that call uses both. From there process() moves
 * through three states: dry pre-roll, fade-in, and a steady blend with one fixed weight.
 */
#include "blocks/diffuser_block.h"

namespace vlmk {

void DiffusorBlock::init_block()
{
    largest_delay_ms = 50.0f;
    // A repeated call keeps the existing diffuser, so prepare() can call this each time.
    if (diffuser == nullptr)
        diffuser = std::make_unique<StereoDiffuser> (stages, largest_delay_ms, seed);
}

void DiffusorBlock::prepare (double sample_rate)
{
    if (dry == nullptr)
        dry = std::make_unique<StereoBuffer> (max_block);
    // A block that never joined a chain still renders.
    init_block();
    // Every voice holds the block; its rings take memory only in a strip.
    diffuser->reserve (sample_rate);
    diffuser->prepare (sample_rate);
    if (in_use.load())
        diffuser->make_resident (sample_rate);
    fade.reset (ramp_steps (4.0f * largest_delay_ms * 0.001f, sample_rate));
    preroll_length = (int) (50.0 * sample_rate / 1000.0);
    start_voice (0.0f);
}

void DiffusorBlock::acquire_dsp()
{
    if (diffuser != nullptr && get_sample_rate() > 0.0)
        diffuser->make_resident (get_sample_rate());
}

void DiffusorBlock::reset()
{
    arm_all_param_ramps();
    if (diffuser != nullptr)
        diffuser->reset();
    fade.setCurrentAndTargetValue (0.0f);
    fade.setTargetValue (1.0f);
    preroll_countdown = preroll_length;
}

void DiffusorBlock::process (StereoBuffer& buffer, int n)
{
    if (diffuser == nullptr || dry == nullptr)
        return;

    update_param_targets();
    const float depth = next_param_value (sugar);
    // Depth is taken once per sub-block; skipping n steps keeps the Sugar ramp in time with the
    // audio.
    skip_param_ramp (sugar, n);

    copy_channel (dry->left, buffer.left, n);
    copy_channel (dry->right, buffer.right, n);
    diffuser->set_params (rate_hz, depth, feedback);
    diffuser->process (buffer.left.data, buffer.right.data, n);
    apply_gain (buffer.left, wet_gain, n);
    apply_gain (buffer.right, wet_gain, n);

    if (preroll_countdown > 0)
    {
        // Counted in whole sub-blocks, so the dry stretch rounds up: 2400 samples at 48 kHz with n
        // = 64 take 38 calls, or 2432 samples. The fade is not advanced here, so it still starts
        // from 0 afterwards.
        preroll_countdown -= n;
        copy_channel (buffer.left, dry->left, n);
        copy_channel (buffer.right, dry->right, n);
        return;
    }

    float* left = buffer.left.data;
    float* right = buffer.right.data;
    const float* dry_left = dry->left.data;
    const float* dry_right = dry->right.data;
    if (! is_param_ramping (wet) && ! fade.isSmoothing())
    {
        const float m = fade.getCurrentValue() * current_param_value (wet);
        for (int i = 0; i < n; ++i)
        {
            left[i] = (1.0f - m) * dry_left[i] + m * left[i];
            right[i] = (1.0f - m) * dry_right[i] + m * right[i];
        }
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        const float m = next_param_value (wet) * fade.getNextValue();
        left[i] = (1.0f - m) * dry_left[i] + m * left[i];
        right[i] = (1.0f - m) * dry_right[i] + m * right[i];
    }
}

} // namespace vlmk
