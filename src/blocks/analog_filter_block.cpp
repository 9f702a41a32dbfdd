/*
 * Runs a stereo signal through one of six filter models, with the models held in filters and the
 * switching between them left to state. init_block must come first, since process returns early
 * and leaves the buffer untouched until the models exist. start_voice then clears them and picks
 * the starting model, and each process call sets the selected model's parameters before state
 * renders the block.
 */
#include "blocks/analog_filter_block.h"

#include "blocks/block_ui.h"

#include <cmath>

namespace vlmk {

template <typename Fn>
void AnalogFilterBlock::for_each_model (Fn&& fn)
{
    for (auto& c : filters)
    {
        fn (*c.simple);
        fn (*c.ladder);
        fn (*c.dirty);
        fn (*c.dirty_b);
        fn (*c.acid);
        fn (*c.cream);
    }
}

// At track 1 the cutoff moves in proportion to the note: 1000 Hz with a 520 Hz note gives 2000 Hz,
// and at track 0.5 about 1414 Hz. A note_hz that is not positive, such as the initial -1, returns
// the cutoff unchanged.
float AnalogFilterBlock::tracked_cutoff (float cutoff, float note_hz, float track) noexcept
{
    if (track == 0.0f || ! (note_hz > 0.0f))
        return cutoff;
    return cutoff * std::pow (note_hz / 260.0f, track);
}

void AnalogFilterBlock::init_block()
{
    if (initialised)
        return;
    for (auto& c : filters)
    {
        c.simple = std::make_shared<Oberheim1Filter>();
        c.ladder = std::make_shared<ValimakiLadder>();
        c.dirty = std::make_shared<SteinerParker1Filter>();
        c.dirty_b = std::make_shared<SteinerParkerFilter24>();
        c.acid = std::make_shared<DiodeFilter>();
        c.cream = std::make_shared<Korg1Filter>();
    }
    auto& l = filters[0];
    auto& r = filters[1];
    // The order must match the Model enum, because the Type choice is handed to state as the
    // model's index.
    state.add_model (*l.simple, *r.simple);
    state.add_model (*l.ladder, *r.ladder);
    state.add_model (*l.dirty, *r.dirty);
    state.add_model (*l.dirty_b, *r.dirty_b);
    state.add_model (*l.acid, *r.acid);
    state.add_model (*l.cream, *r.cream);
    state.set_hold (hold_samples);
    // Covers a sample rate known before the models exist; otherwise prepare does this work later.
    if (get_sample_rate() > 0.0)
    {
        state.set_fade_time (0.02f, get_sample_rate());
        for_each_model ([this] (auto& m) { m.prepare (get_sample_rate()); });
    }
    initialised = true;
}

void AnalogFilterBlock::reset()
{
    if (initialised)
        for_each_model ([] (auto& m) { m.reset(); });
    arm_all_param_ramps();
}

void AnalogFilterBlock::prepare (double sample_rate)
{
    if (initialised)
        for_each_model ([sample_rate] (auto& m) { m.prepare (sample_rate); });
    state.set_fade_time (0.02f, sample_rate);
    set_param_ramp_time (cutoff_param, 0.01f);
}

void AnalogFilterBlock::start_voice (float hz)
{
    note_hz = hz;
    reset();
    const int type = get_specific_param (0);
    // Snaps rather than requests, so a new note starts directly on its model without the hold and
    // crossfade.
    state.snap_to (type);
}

void AnalogFilterBlock::set_model_params (int type, float fc, float r) noexcept
{
    for (auto& c : filters)
    {
        switch (type)
        {
            // The resonance curve differs by model: r = 0.5 gives 0.0875 here, 0.495 for acid and
            // 0.125 for cream.
            case simple:  c.simple->set_params (fc, 0.7f * r * r * r); break;
            case ladder:  c.ladder->set_params (fc, r); break;
            case dirty:   c.dirty->set_params (fc, r); break;
            case dirty_b: c.dirty_b->set_params (fc, r); break;
            case acid:    c.acid->set_params (fc, 0.99f * r); break;
            default:      c.cream->set_params (fc, r * r * r); break;
        }
    }
}

void AnalogFilterBlock::process (StereoBuffer& buffer, int n)
{
    if (! initialised)
        return;
    update_param_target (reso_param);
    update_param_target (track_param);
    update_param_target (cutoff_param);
    const float c = current_param_value (cutoff_param);
    const float r = current_param_value (reso_param);
    const float k = current_param_value (track_param);
    // The values above are read before the ramps advance by n, so each block uses the ramp's value
    // at its start.
    skip_param_ramp (reso_param, n);
    skip_param_ramp (track_param, n);
    skip_param_ramp (cutoff_param, n);

    const float fc = tracked_cutoff (c, note_hz, k);
    apply_gain (buffer.left, 0.25f, n);
    apply_gain (buffer.right, 0.25f, n);
    const int type = get_specific_param (0);
    set_model_params (type, fc, r);
    state.request (type);
    state.process (buffer.left.data, buffer.right.data, n);
    apply_gain (buffer.left, 3.0f, n);
    apply_gain (buffer.right, 3.0f, n);
}

void AnalogFilterBlock::bind_ui (BlockUi& ui)
{
    ui.bind_sync_rate_text ("p_0");
}

} // namespace vlmk
