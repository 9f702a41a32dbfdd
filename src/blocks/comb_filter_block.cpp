/*
 * Runs one feedback comb per channel in place on the buffer, retuning both in every sub-block from
 * the stored note and the modulated pitch. A note start stores the frequency and clears the combs;
 * process then refreshes feedback, allpass, damping and loop gain before filtering and blending in
 * the dry signal. init_block must have run first, as process leaves the audio untouched without
 * the dry buffer.
 */
#include "blocks/comb_filter_block.h"

#include "blocks/block_ui.h"

#include <algorithm>
#include <cmath>

namespace vlmk {

float CombFilterBlock::tuned_frequency (float hz, float pitch) noexcept
{
    // 440 Hz at pitch 12 gives 880 Hz; 8000 Hz at 12 would be 16000 and is held at 10000. The
    // initial note_hz of -1 lands on 25.
    return std::clamp (std::exp2 (pitch / 12.0f) * hz, 25.0f, 10000.0f);
}

float CombFilterBlock::physis_knee (float x) noexcept
{
    // An input of 0.1 gives 0.4 unchanged by the knee, while 0.5 gives y = 2 and about 1.30.
    const float y = 4.0f * x;
    if (y > 1.0f)
        return 1.0f + 0.4f * std::tanh (y - 1.0f);
    if (y < -1.0f)
        return -1.0f - 0.4f * std::tanh (-1.0f - y);
    return y;
}

void CombFilterBlock::init_block()
{
    if (dry_buffer == nullptr)
        dry_buffer = std::make_shared<StereoBuffer> (max_block);
    comb_l.lowpass_on = comb_r.lowpass_on = true;
    in_fx_strip = numbered_id.startsWith ("fx");
}

void CombFilterBlock::set_frequency (float hz)
{
    // Stores the untuned note: process passes it back in here, so a stored tuned value would be
    // transposed again each sub-block.
    note_hz = hz;
    const float t = tuned_frequency (hz, get_own_modulated_param_value (pitch_param));
    comb_l.set_frequency (t);
    comb_r.set_frequency (t);
}

void CombFilterBlock::start_voice (float hz)
{
    // Kept: process tunes the combs to the note again every sub-block.
    note_hz = hz;
    const float t = tuned_frequency (hz, get_own_modulated_param_value (pitch_param));
    const float fb = get_own_modulated_param_value (fb_param);
    for (auto* c : { &comb_l, &comb_r })
    {
        c->clear();
        c->forget_frequency();
        c->set_frequency (t);
        c->set_feedback (fb, true);
    }
}

void CombFilterBlock::prepare (double rate)
{
    comb_l.set_sample_rate (rate);
    comb_r.set_sample_rate (rate);
    if (in_use.load())
        acquire_dsp();
    amount_ramp.size_for (rate);
    reset();
}

void CombFilterBlock::acquire_dsp()
{
    // Every voice holds the block; the rings take memory only in a strip.
    comb_l.make_resident();
    comb_r.make_resident();
}

void CombFilterBlock::reset()
{
    comb_l.clear();
    comb_r.clear();
    amount_ramp.arm();
}

void CombFilterBlock::process (StereoBuffer& buffer, int n)
{
    if (dry_buffer == nullptr)
        return;
    // This overwrites note_hz, so the retuning further down also uses 100 Hz.
    if (in_fx_strip)
        set_frequency (100.0f);
    const float fb = get_own_modulated_param_value (fb_param);
    comb_l.set_feedback (fb, false);
    comb_r.set_feedback (fb, false);
    const float harm = get_own_modulated_param_value (harm_param);
    comb_l.set_allpass (harm);
    comb_r.set_allpass (harm);
    update_param_target (damp_param);
    const float damp = next_param_value (damp_param);
    // The combs take one damping value per sub-block, so the ramp is advanced past all n samples
    // at once.
    skip_param_ramp (damp_param, n);
    comb_l.set_damping (22020.0f - damp);
    comb_r.set_damping (22020.0f - damp);
    set_frequency (note_hz);

    const float amt = get_own_modulated_param_value (amt_param);
    amount_ramp.assign (amt);
    // The dry copy and blend are skipped only once the ramp has settled at exactly 1. The copy
    // must precede the combs, which overwrite the buffer.
    const bool mixing = amount_ramp.isSmoothing() || amount_ramp.getCurrentValue() != 1.0f;
    if (mixing)
    {
        copy_channel (dry_buffer->left, buffer.left, n);
        copy_channel (dry_buffer->right, buffer.right, n);
    }
    const bool is_physis = get_specific_param (0) == physis;
    // Amt 0 gives 0.93; from 0.6 upwards the gain stays at 0.99.
    const float g = std::clamp (amt + 0.3f, 0.1f, 0.9f) * 0.1f + 0.9f;
    for (auto* c : { &comb_l, &comb_r })
    {
        c->loop_gain = g;
        c->physis = is_physis;
    }
    if (is_physis)
    {
        apply_gain (buffer.left, 0.25f, n);
        apply_gain (buffer.right, 0.25f, n);
    }
    comb_l.process (buffer.left.data, buffer.left.data, n);
    comb_r.process (buffer.right.data, buffer.right.data, n);
    float* left = buffer.left.data;
    float* right = buffer.right.data;
    if (is_physis)
    {
        // Shaping before the blend leaves the dry signal unshaped.
        for (int i = 0; i < n; ++i)
        {
            left[i] = physis_knee (left[i]);
            right[i] = physis_knee (right[i]);
        }
    }
    if (mixing)
    {
        const float* dl = dry_buffer->left.data;
        const float* dr = dry_buffer->right.data;
        for (int i = 0; i < n; ++i)
        {
            // Drawn once per sample and shared by both channels, so they fade together.
            const float m = amount_ramp.getNextValue();
            left[i] = (1.0f - m) * dl[i] + m * left[i];
            right[i] = (1.0f - m) * dr[i] + m * right[i];
        }
    }
}

void CombFilterBlock::bind_ui (BlockUi& ui)
{
    ui.bind_sync_rate_text ("p_1");
}

} // namespace vlmk
