/*
 * Runs a stereo signal through one or two pairs of filters whose cutoffs follow the played note.
 * Each block reads the parameters once, derives both cutoffs and hands them to the filters, which
 * work in place on the buffer. A voice start stores the note and then resets, because the reset
 * computes its cutoffs from that note.
 */
#include "blocks/mm_filter_block.h"

#include "blocks/block_ui.h"

#include <algorithm>
#include <cmath>

namespace vlmk {

MmFilterBlock::Cutoffs MmFilterBlock::cutoffs (float cutoff, float offset, float track, float note_hz, double rate) noexcept
{
    float f = note_hz;
    // Written as a negated test so that NaN, for which every comparison is false, also falls back
    // to 260 Hz; so does the initial -1.
    if (! (f >= 20.0f && (double) f <= 0.499 * rate))
        f = 260.0f;
    const float base = cutoff * std::pow (f / 260.0f, track);
    // B is derived from the unlimited base, not from A's clamped cutoff: a base of 30000 Hz with
    // Offset -12 gives A 20500 and B 15000.
    return { std::clamp (base, 25.0f, 20500.0f), std::clamp (base * std::exp2 (offset / 12.0f), 25.0f, 20500.0f) };
}

MmFilterBlock::Cutoffs MmFilterBlock::current_cutoffs() const noexcept
{
    return cutoffs (get_own_modulated_param_value (cutoff_param), get_own_modulated_param_value (offset_param),
                    current_param_value (track_param), note_hz, block_rate);
}

void MmFilterBlock::apply_mode (int choice) noexcept
{
    const int mode = internal_modes[std::clamp (choice, 0, 7)];
    for (auto& f : filters)
        f.set_mode (mode);
    // Keeps the choice as it was read, not the clamped one, because process compares it with the
    // raw parameter; otherwise an out-of-range choice would be applied again in each block.
    applied_mode = choice;
}

void MmFilterBlock::init_block()
{
    apply_mode (get_specific_param (0));
    for (auto& f : filters)
    {
        f.set_ramp_time (0.01f);
        f.set_drive (1.0f);
    }
}

void MmFilterBlock::reset()
{
    arm_all_param_ramps();
    update_param_target (reso_param);
    update_param_target (track_param);
    const auto c = current_cutoffs();
    const float r = current_param_value (reso_param);
    // The B pair is set even when it is not in use, so a later change of Routing does not meet
    // state from before this reset.
    filters[0].set_and_clear (c.a, r);
    filters[1].set_and_clear (c.a, r);
    filters[2].set_and_clear (c.b, r);
    filters[3].set_and_clear (c.b, r);
}

void MmFilterBlock::prepare (double rate)
{
    for (auto& f : filters)
    {
        // A repeated call with the same rate leaves the filters' state alone.
        if (f.get_sample_rate() != (float) rate)
        {
            f.set_sample_rate ((float) rate);
            f.jump_and_clear();
        }
    }
    block_rate = rate;
    // At 260 Hz the tracking ratio is 1, so Track has no effect whatever its value.
    if (numbered_id.startsWith ("fx"))
        note_hz = 260.0f;
}

void MmFilterBlock::start_voice (float hz)
{
    note_hz = hz;
    reset();
}

void MmFilterBlock::process (StereoBuffer& buffer, int n)
{
    const int mode = get_specific_param (0);
    if (mode != applied_mode)
        apply_mode (mode);
    update_param_target (reso_param);
    update_param_target (track_param);
    const float r = current_param_value (reso_param);
    const auto c = current_cutoffs();
    const int routing = get_specific_param (1);
    float* left = buffer.left.data;
    float* right = buffer.right.data;
    if (routing == parallel)
    {
        // The input must be saved before the A pair overwrites the buffer, since B works on the
        // same input.
        copy_channel (parallel_l, buffer.left, n);
        copy_channel (parallel_r, buffer.right, n);
    }
    for (int i = 0; i < 2; ++i)
    {
        filters[i].set_cutoff (c.a);
        filters[i].set_resonance (r);
    }
    MultiModeFilter::process_pair (filters[0], filters[1], left, right, n);
    if (routing != single)
    {
        for (int i = 2; i < 4; ++i)
        {
            filters[i].set_cutoff (c.b);
            filters[i].set_resonance (r);
        }
        if (routing == serial)
        {
            MultiModeFilter::process_pair (filters[2], filters[3], left, right, n);
        }
        else
        {
            MultiModeFilter::process_pair (filters[2], filters[3], parallel_l.data, parallel_r.data, n);
            for (int i = 0; i < n; ++i)
            {
                left[i] = (left[i] + parallel_l.data[i]) * 0.5f;
                right[i] = (right[i] + parallel_r.data[i]) * 0.5f;
            }
        }
    }
    // One value of each ramp served the whole block, so the ramps are moved on by its n samples
    // here.
    skip_param_ramp (reso_param, n);
    skip_param_ramp (track_param, n);
}

void MmFilterBlock::bind_ui (BlockUi& ui)
{
    ui.bind_sync_rate_text ("p_0");
    ui.set_visible ("p_2", ! numbered_id.startsWith ("fx"));
    const auto follow = hold_weakly (*this, [&ui] (MmFilterBlock& self)
    {
        ui.set_greyed_out ("p_3", self.get_specific_param (1) == single);
    });
    ui.on_param_changed (get_specific_param_ptr (1), follow);
    // Run once now so that Offset starts out matching the current Routing, before any change.
    follow();
}

} // namespace vlmk
