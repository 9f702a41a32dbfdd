/*
 * Runs a stereo reverb as two independent channels, each a diffuser, an input allpass chain and a
 * set of parallel feedback delay stages. Controls travel from CloudsReverb through RevCtrler,
 * which turns normalised values into milliseconds, counts and gains, to both CloudsChannel
 * objects. Some parameters only take effect once update_stages or reseed_stage_chains has derived
 * the stage settings, so callers either use the updating setters or finish a batch with those two
 * calls. In each block the input chain's output serves both as the early sound and as the feed of
 * the stages. prepare sets the rate before the parameters, because times are converted to samples
 * as they are applied.
 */
#include "dsp/effects/clouds_reverb.h"

#include "dsp/effects/random_tables.h"

#include <algorithm>
#include <cmath>

namespace vlmk {
namespace {

// Wraps like 32-bit two's complement instead of overflowing.
std::int32_t to_seed (double v) noexcept
{
    // Casting NaN or infinity to an integer is undefined, so they become seed 0.
    if (! std::isfinite (v))
        return 0;
    // The clamp keeps the value within 64 bits, and the unsigned step then keeps the low 32 bits:
    // 4294967297 becomes 1.
    return (std::int32_t) (std::uint32_t) (std::int64_t) std::clamp (v, -9.0e18, 9.0e18);
}

// Fractions are cut off: 10.5 ms at 44100 Hz is 463.05, so 463 samples.
int samples_for_ms (double ms, int rate) noexcept { return (int) (ms / 1000.0 * rate); }

} // namespace

// The input chain and then the stages in index order are built from the one generator, so changing
// that order can change what each of them draws.
CloudsChannel::CloudsChannel (int construction_rate, int index, Lcg48& rng)
    : sample_rate (construction_rate), input_chain (rng), channel_index (index)
{
    stages.reserve (stage_count);
    for (int i = 0; i < stage_count; ++i)
        stages.emplace_back (rng);
    regenerate_stage_table();
}

// The 36 values are three runs of 12, read by update_stages as delay spread, depth spread and rate
// spread. More than 12 stages would make the runs overlap and read past the end.
void CloudsChannel::regenerate_stage_table()
{
    stage_table = blended_random_table (widen_seed (stage_table_seed), 36, stage_blend);
}

// Takes values already in real units and does only the work that belongs to the part concerned.
// Stage delays, depths, rates and feedback are left to update_stages.
void CloudsChannel::apply (int id, double v)
{
    switch (id)
    {
        case 0: diffuser.taps = (int) v; diffuser.rebuild(); break;
        case 1: diffuser.length = samples_for_ms (v, sample_rate); diffuser.rebuild(); break;
        case 2: diffuser.gain = v; diffuser.rebuild(); break;
        case 3: diffuser.decay = v; diffuser.rebuild(); break;
        case 4: input_chain.active_stages = std::clamp ((int) v, 1, CloudsAllpassChain::stage_count); break;
        case 5: input_chain.size_scale = samples_for_ms (v, sample_rate); input_chain.set_lengths(); break;
        case 6: input_chain.set_feedback (v); break;
        // At least one stage must stay active, because process() starts its sum from stage 0 and
        // divides by the root of this count.
        case 7: active_stages = std::clamp ((int) v, 1, stage_count); break;
        case 10:
            for (auto& s : stages)
                s.chain.active_stages = std::clamp ((int) v, 1, CloudsAllpassChain::stage_count);
            break;
        case 11:
            for (auto& s : stages)
            {
                s.chain.size_scale = samples_for_ms (v, sample_rate);
                s.chain.set_lengths();
            }
            break;
        case 12:
            for (auto& s : stages)
                s.chain.set_feedback (v);
            break;
        case 13:
            input_chain.set_modulated (v > 0.0);
            // The depth arrives in ms: 0.625 ms at 48000 Hz is 30 samples.
            input_chain.set_mod_depth (v / 1000.0 * sample_rate);
            break;
        case 14: input_chain.set_mod_rate (v); break;
        case 19: diffuser.seed = to_seed (v); diffuser.reseed(); break;
        case 20: input_chain.seed = to_seed (v); input_chain.reseed(); break;
        case 21: stage_table_seed = to_seed (v); regenerate_stage_table(); break;
        // Only stored here; reseed_stage_chains turns it into one seed per chain.
        case 22: stage_chain_seed_base = to_seed (v); break;
        case 23:
            // The stage table and stage chains are blended on channel 1 only, while the diffuser
            // and input chain take the blend on both channels. It is set before the table is
            // rebuilt, which reads it.
            stage_blend = channel_index == 1 ? v : 0.0;
            diffuser.blend = v;
            diffuser.reseed();
            input_chain.blend = v;
            input_chain.reseed();
            regenerate_stage_table();
            break;
        case 26: early_level = v; break;
        case 27: late_level = v; break;
        case 28:
            for (auto& s : stages)
                s.allpass_first = v >= 0.5;
            break;
        default: break;   // 8, 9, 15..18: read by update_stages; 24, 25: stored only
    }
}

// Stores the value, which update_stages and set_sample_rate read back later, and applies it. For
// the parameters behind the stage settings a call to update_stages must follow before they are
// heard.
void CloudsChannel::set_param (int id, double value)
{
    if (id < 0 || id >= param_count)
        return;
    params[(std::size_t) id] = value;
    apply (id, value);
}

void CloudsChannel::set_param_and_update (int id, double value)
{
    set_param (id, value);
    switch (id)
    {
        // These feed the formulas of update_stages directly, 21 by way of the table. The stage
        // count, 7, is not among them because update_stages prepares inactive stages as well.
        case 8: case 9: case 15: case 16: case 17: case 18: case 21: update_stages(); break;
        case 22: reseed_stage_chains(); break;
        case 23: update_stages(); reseed_stage_chains(); break;
        default: break;
    }
}

void CloudsChannel::set_sample_rate (int rate)
{
    diffuser.resize_for_rate (rate);
    input_chain.resize_for_rate (rate);
    // Must be set before the parameters are applied again below, since apply and update_stages
    // convert times with it.
    sample_rate = rate;
    input_chain.sample_rate = rate;
    for (auto& s : stages)
    {
        s.resize_for_rate (rate);
        s.sample_rate = rate;
        s.chain.sample_rate = rate;
        s.chain.set_mod_rate (s.chain.mod_rate);
    }
    // The stored values are in ms or Hz-like units, so setting them again gives new sample counts
    // for the same times. 9 and 17 need no entry, as update_stages reads them from the store.
    for (int id : { 1, 5, 8, 11, 14, 16, 18, 15 })
        set_param_and_update (id, params[(std::size_t) id]);
    update_stages();
}

void CloudsChannel::update_stages() noexcept
{
    const int base = (int) (params[8] / 1000.0 * sample_rate);
    // Feedback is 10 to the power -3 * loop / decay. A loop of 4800 samples and a decay of 48000
    // give about 0.5, or 6 dB lost per trip and 60 dB after ten. A decay of zero or less turns the
    // feedback off.
    const double decay_samples = params[9] * sample_rate;
    const double depth = params[15] / 1000.0 * sample_rate;
    const double rate = params[16];
    const double chain_depth = params[17] / 1000.0 * sample_rate;
    const double chain_rate = params[18];
    const auto& t = stage_table;
    for (int i = 0; i < stage_count; ++i)
    {
        auto& s = stages[(std::size_t) i];
        // A table value of 0.5 gives 0.85 of the full depth, and the delay below then gets exactly
        // the base length.
        const double a = (0.7 + 0.3 * t[(std::size_t) (12 + i)]) * depth;
        double b = (0.5 + t[(std::size_t) i]) * base;
        // The delay has to outlast its own swing by two samples, or the read point could catch up
        // with the write point. A depth of 100 with a delay of 60 lifts the delay to 102.
        if (a + 2.0 > b)
            b = a + 2.0;
        s.delay = (int) b;
        s.depth = a;
        // Dividing by the sample rate makes this a step per sample.
        s.rate = (0.7 + 0.3 * t[(std::size_t) (24 + i)]) * rate / sample_rate;
        s.chain.set_modulated (chain_depth > 0.0);
        s.chain.set_mod_depth (chain_depth);
        s.chain.set_mod_rate (chain_rate);
        // -60 dB after decay_samples. One trip round the loop takes the
        // delay, the fixed return path and the chain (an allpass delays the
        // energy of its input by its length on average), not b alone.
        s.feedback = decay_samples > 0.0 ? std::pow (10.0, -3.0 * s.loop_length (b) / decay_samples) : 0.0;
    }
}

void CloudsChannel::reseed_stage_chains()
{
    for (int i = 0; i < stage_count; ++i)
    {
        auto& chain = stages[(std::size_t) i].chain;
        // The product is taken unsigned so that large seeds wrap instead of overflowing. A base of
        // 501 gives 501, 1002, 1503 and so on; a base of 0 gives all chains seed 0.
        chain.seed = (std::int32_t) ((std::uint32_t) (i + 1) * (std::uint32_t) stage_chain_seed_base);
        chain.blend = stage_blend;
        chain.reseed();
    }
    // The loop lengths, and with them the feedback gains, follow the chains.
    update_stages();
}

// Handles at most one block, as mix and out have a fixed size; RevCtrler::process cuts longer
// requests. mix first holds the gated input and later the sum of the stages.
void CloudsChannel::process (const double* in, int n) noexcept
{
    // The test is on the square, so samples below about 0.0000316, or -90 dB, enter as exact
    // zeros.
    for (int i = 0; i < n; ++i)
        mix[i] = in[i] * in[i] < 1e-9 ? 0.0 : in[i];
    input_chain.plan (n);
    // Inactive stages are neither planned nor run, so they stand still until the count rises
    // again.
    for (int k = 0; k < active_stages; ++k)
        stages[(std::size_t) k].plan (n);
    diffuser.process (mix, n);
    input_chain.run (diffuser.output(), n);
    // This is a pointer, not a copy. The input chain must not run again before the final mix below
    // has read it.
    early = input_chain.output();

    for (int k = 0; k < active_stages; ++k)
        stages[(std::size_t) k].run_loop (early, n);
    // The stages' outputs are read only after this call, which completes the loops of all active
    // stages together.
    CloudsDelayStage::finish_loops (stages.data(), active_stages, n);
    std::copy (stages[0].first_stage_output(), stages[0].first_stage_output() + n, mix);
    for (int k = 1; k < active_stages; ++k)
    {
        const double* s = stages[(std::size_t) k].first_stage_output();
        for (int i = 0; i < n; ++i)
            mix[i] += s[i];
    }
    // The power of unrelated signals adds up, so dividing by the root keeps the level about even:
    // four stages are each halved.
    const double late_gain = late_level / std::sqrt ((double) active_stages);
    for (int i = 0; i < n; ++i)
        out[i] = early[i] * early_level + mix[i] * late_gain;
    // The chains ask for their lines as they run; asking for the diffuser's
    // taps a block ahead cost more than it saved.
}

// Only asks for memory to be brought into the cache ahead of use and changes no sound or setting.
// Inactive stages are left out, as process() does not touch them.
void CloudsChannel::warm_up (int n) const noexcept
{
    // The engine's own state too: after a clear none of it is cached.
    clouds::prefetch_bytes (this, sizeof (*this), true);
    clouds::prefetch_bytes (&diffuser, sizeof (diffuser), true);
    clouds::prefetch_bytes (diffuser.coefficients().data(), sizeof (double) * diffuser.coefficients().size(), true);
    clouds::prefetch_bytes (diffuser.tap_positions().data(), sizeof (int) * diffuser.tap_positions().size(), true);
    for (int k = 0; k < active_stages; ++k)
    {
        const auto& s = stages[(std::size_t) k];
        clouds::prefetch_bytes (&s, sizeof (s), true);
        for (int i = 0; i < s.chain.active_stages; ++i)
            clouds::prefetch_bytes (&s.chain.stage (i), sizeof (CloudsAllpass), true);
    }
    for (int i = 0; i < input_chain.active_stages; ++i)
        clouds::prefetch_bytes (&input_chain.stage (i), sizeof (CloudsAllpass), true);
    diffuser.prefetch_next (n, true);
    input_chain.prefetch_next (n, true);
    for (int k = 0; k < active_stages; ++k)
        stages[(std::size_t) k].prefetch_next (n, true);
}

// Covers inactive stages too, so one that is switched on later does not replay old sound.
void CloudsChannel::clear() noexcept
{
    diffuser.clear();
    input_chain.clear();
    for (auto& s : stages)
        s.clear();
    clear_except_lines();
}

// Clears nothing itself: it only adds the spans to the caller's list. The caller has to deal with
// those and call clear_except_lines for the remaining state.
void CloudsChannel::collect_lines (std::vector<ClearSpan>& spans) const
{
    diffuser.collect_lines (spans);
    input_chain.collect_lines (spans);
    for (const auto& s : stages)
        s.collect_lines (spans);
}

void CloudsChannel::clear_except_lines() noexcept
{
    std::fill (std::begin (mix), std::end (mix), 0.0);
    std::fill (std::begin (out), std::end (out), 0.0);
    diffuser.clear_except_lines();
    input_chain.clear_except_lines();
    for (auto& s : stages)
        s.clear_except_lines();
}

std::size_t CloudsChannel::memory_bytes() const noexcept
{
    // Adds one second of doubles at the higher of the two rates, so the figure does not shrink
    // below that of the construction rate.
    std::size_t bytes = sizeof (*this) + sizeof (double) * (std::size_t) std::max (clouds::construction_rate, sample_rate);
    const auto chain_bytes = [] (const CloudsAllpassChain& c) {
        std::size_t b = 0;
        for (int i = 0; i < CloudsAllpassChain::stage_count; ++i)
            b += sizeof (CloudsAllpass) + sizeof (double) * (std::size_t) c.stage (i).get_capacity();
        return b;
    };
    bytes += chain_bytes (input_chain);
    for (const auto& s : stages)
        bytes += sizeof (s) + sizeof (double) * (std::size_t) s.get_capacity()
               + sizeof (float) * CloudsDelayStage::return_length + chain_bytes (s.chain);
    return bytes;
}

//==============================================================================
namespace CloudsFX {

// Both channels draw from one generator, so a given phase_seed fixes the state of the pair. The
// index 1 marks the channel that takes the stage blend.
RevCtrler::RevCtrler (std::int64_t phase_seed)
    : rng (phase_seed), left_channel (clouds::construction_rate, 0, rng), right_channel (clouds::construction_rate, 1, rng)
{
}

// Turns a normalised value into the unit that CloudsChannel::apply expects. It reads the stored
// value, so that has to be written first.
double RevCtrler::map_param (int id) const noexcept
{
    if (id < 0 || id >= CloudsChannel::param_count)
        return 0.0;
    const double v = normalised[(std::size_t) id];
    const auto t100 = [] (double x) { return curve_lookup (x, curve_exp100); };
    switch (id)
    {
        case 0: return 1 + std::floor (49.0 * v);
        case 1: return (int) (500.0 * v);
        case 2: case 24: case 25: case 26: case 27: return t100 (v);
        case 3: case 6: case 12: case 23: return v;
        // 7.999 instead of 8 keeps the top value in range: 1 gives 8 and not 9, and 0.5 gives 4.
        case 4: case 10: return 1 + std::floor (7.999 * v);
        case 5: case 11: return (int) (90.0 * v + 10.0);
        case 7: return 1 + std::floor (11.999 * v);
        case 8: return (int) (980.0 * t100 (v) + 20.0);
        // The added 0.05 keeps the decay above zero where the curve gives 0, so the stage feedback
        // is not switched off.
        case 9: return 59.95 * curve_lookup (v, curve_exp1000) + 0.05;
        case 13: case 15: case 17: return 2.5 * v;
        case 14: case 16: case 18: return 5.0 * t100 (v);
        // The small addition stops a product that lands just under a whole number from losing one.
        // Seeds may lie far above 1: 1150 gives 1150000000.
        case 19: case 20: case 21: case 22: return std::floor (v * 1000000.0 + 0.001);
        case 28: return v < 0.5 ? 0.0 : 1.0;
        default: return 0.0;
    }
}

// For batches: the stages are not derived again after each value, so the caller must finish with
// update_stages and reseed_stage_chains on both channels, as prepare does.
void RevCtrler::set_param_deferred (int id, double v)
{
    if (id < 0 || id >= CloudsChannel::param_count)
        return;
    normalised[(std::size_t) id] = v;
    const double x = map_param (id);
    left_channel.set_param (id, x);
    right_channel.set_param (id, x);
}

void RevCtrler::set_param (int id, double v)
{
    if (id < 0 || id >= CloudsChannel::param_count)
        return;
    normalised[(std::size_t) id] = v;
    const double x = map_param (id);
    left_channel.set_param_and_update (id, x);
    right_channel.set_param_and_update (id, x);
}

void RevCtrler::process (const float* in_left, const float* in_right, float* out_left, float* out_right, int n) noexcept
{
    // Stage blocks hold max_block samples: longer requests run in chunks.
    for (int done = 0; done < n; done += clouds::max_block)
    {
        // Both inputs of a chunk are copied before its outputs are written, so the input and
        // output buffers may be the same.
        const int m = std::min (clouds::max_block, n - done);
        for (int i = 0; i < m; ++i)
        {
            in_left_block[i] = in_left[done + i];
            in_right_block[i] = in_right[done + i];
        }
        left_channel.process (in_left_block, m);
        right_channel.process (in_right_block, m);
        const double* l = left_channel.output();
        const double* r = right_channel.output();
        for (int i = 0; i < m; ++i)
        {
            out_left[done + i] = (float) l[i] * 0.5f;
            out_right[done + i] = (float) r[i] * 0.5f;
        }
    }
}

} // namespace CloudsFX

//==============================================================================
CloudsReverb::CloudsReverb (std::int64_t phase_seed)
{
    // map_param reads its curves from lookup tables, so they are made ready before a controller
    // exists.
    ensure_lookup_tables();
    controller = std::make_unique<CloudsFX::RevCtrler> (phase_seed);
    reset();
}

std::size_t CloudsReverb::memory_bytes() const noexcept
{
    return sizeof (*this) + controller->left().memory_bytes() + controller->right().memory_bytes();
}

// Silences both channels but keeps their stored parameters, so no new prepare is needed.
void CloudsReverb::reset()
{
    controller->left().clear();
    controller->right().clear();
}

void CloudsReverb::collect_lines (std::vector<ClearSpan>& spans) const
{
    controller->left().collect_lines (spans);
    controller->right().collect_lines (spans);
}

// The counterpart of collect_lines, for callers that clear the long delay lines separately.
void CloudsReverb::reset_except_lines()
{
    controller->left().clear_except_lines();
    controller->right().clear_except_lines();
}

void CloudsReverb::warm_up() noexcept
{
    controller->left().warm_up (FxHolder::max_block);
    controller->right().warm_up (FxHolder::max_block);
}

void CloudsReverb::prepare (double rate)
{
    // Rates divide modulation speeds: an unknown rate keeps the last set-up.
    if (! (rate >= 1.0))
        return;
    sample_rate = rate;
    auto& c = *controller;
    c.sample_rate = (int) rate;
    // The buffers take the new rate before the parameters below are converted with it.
    c.left().set_sample_rate ((int) rate);
    c.right().set_sample_rate ((int) rate);

    const std::pair<int, double> stored[] { { 24, 0.0 }, { 25, (double) 0.15f }, { 26, 0.77 } };
    for (const auto& [id, v] : stored)
    {
        c.set_normalised (id, v);
        const double x = c.map_param (id);
        c.left().set_param (id, x);
        c.right().set_param (id, x);
    }
    // Applied in order, so the later entries win: 2 and 3 appear twice and end at 0.5. The values
    // for 19 to 22 are seeds and are not bound to 0..1.
    const std::pair<int, double> defaults[] {
        { 27, 1.0 }, { 0, 0.5 }, { 1, 0.7 }, { 2, 1.0 }, { 3, 0.85 }, { 5, 0.25 }, { 6, 0.25 },
        { 13, 0.25 }, { 14, 0.25 }, { 4, 0.5 }, { 7, 0.5 }, { 8, 0.68 }, { 9, 0.68 }, { 15, 0.25 },
        { 16, 0.25 }, { 10, 0.5 }, { 11, 0.5 }, { 12, 0.5 }, { 17, 0.25 }, { 18, 0.25 },
        { 19, 1150.0 }, { 20, 1890.0 }, { 21, 337.0 }, { 22, 501.0 }, { 23, 0.0 }, { 2, 0.5 },
        { 3, 0.5 }, { 28, 1.0 },
    };
    for (const auto& [id, v] : defaults)
        c.set_param_deferred (id, v);
    // The user's four controls come after the defaults and replace those for 26, 7, 8 and 9.
    c.set_param (26, early);
    c.set_param (7, lush);
    c.set_param (8, 1.0 - space);
    c.set_param (9, size);
    // Settles what the deferred calls left open. The chain seeds from 22 and 23 take effect only
    // in reseed_stage_chains.
    for (auto* ch : { &c.left(), &c.right() })
    {
        ch->update_stages();
        ch->reseed_stage_chains();
    }
}

// Passes on only what has changed, because a new space or size derives all stages of both channels
// again, with a power for each. NaN counts as changed.
void CloudsReverb::apply_controls() noexcept
{
    const auto changed = [] (float v, float last) { return v != last || std::isnan (v) || std::isnan (last); };
    auto& c = *controller;
    if (changed (early, applied_early))
    {
        c.set_param (26, early);
        applied_early = early;
    }
    if (changed (lush, applied_lush))
    {
        c.set_param (7, lush);
        applied_lush = lush;
    }
    if (changed (space, applied_space))
    {
        // Space runs against parameter 8: a space of 0.3 sets 0.7, so more space means a shorter
        // base delay wherever the curve rises.
        c.set_param (8, 1.0 - space);
        applied_space = space;
    }
    if (changed (size, applied_size))
    {
        c.set_param (9, size);
        applied_size = size;
    }
}

void CloudsReverb::process (StereoBuffer& in, StereoBuffer& out, int n)
{
    // Controls are read once per call, so they hold still for the whole block.
    apply_controls();
    controller->process (in.left.data, in.right.data, out.left.data, out.right.data, n);
}

} // namespace vlmk
