/*
 * Runs three time-based effects, a synced delay, a micro looper and a grain effect, through one
 * life cycle. Acquiring builds and wires the engine and then publishes a plain pointer, the audio
 * calls load that pointer and do nothing when it is null, and releasing withdraws it before the
 * objects go to the release pool. Delay and grains sit in an FxHolder that takes care of mix,
 * power switch and resets; the looper has no holder and handles its own clearing, fade-in and dry
 * signal.
 */
#include "blocks/time_fx_blocks.h"

#include "blocks/block_host.h"
#include "blocks/block_ui.h"
#include "core/release_pool.h"
#include "params/plugin_param.h"

#include <cmath>

namespace vlmk {

//==============================================================================
FxDelayBlock::~FxDelayBlock()
{
    disconnect_all();
    release_dsp();
}

void FxDelayBlock::init_block()
{
    // Both acquire_dsp and prepare call this as well, so the sync object exists whichever comes
    // first, and a repeated call keeps the one in use.
    if (bpm_sync != nullptr)
        return;
    bpm_sync = std::make_shared<BpmSync> (get_param_ptr (bpm), get_param_ptr (rate), get_specific_param_ptr (sync),
                                          host != nullptr ? host->get_playhead() : nullptr);
    if (get_sample_rate() > 0.0)
        bpm_sync->set_sample_rate (get_sample_rate());
}

void FxDelayBlock::acquire_dsp()
{
    init_block();
    // A second call keeps the running engine and the audio in its delay lines.
    if (dsp != nullptr)
        return;
    auto delay = std::make_shared<StereoDelay2> (max_delay_ms);
    auto holder = std::make_shared<FxHolder> (delay);
    // Low and the delay time are absent from these connections because process computes them for
    // each call.
    auto& connections = holder->get_connections();
    connections.add_connection (&holder->get_params().mix, get_param_ptr (wet));
    connections.add_connection (&holder->get_params().on, on_param);
    connections.add_connection (&delay->feedback, get_param_ptr (feedback));
    connections.add_connection (&delay->ping_pong, get_specific_param_ptr (ping_pong));
    connections.add_connection (&delay->ping_pong_symmetric, get_specific_param_ptr (symmetric));
    connections.add_connection (&delay->lowpass_hz, get_param_ptr (high));
    holder->set_tail_seconds (tail_seconds);
    holder->set_silence_gate (gate_threshold);
    if (get_sample_rate() > 0.0)
    {
        holder->prepare (get_sample_rate());
        bpm_sync->set_sample_rate (get_sample_rate());
    }
    dsp = std::make_shared<Dsp> (Dsp { std::move (delay), std::move (holder) });
    // Last step, so the audio thread can only see an engine that is wired and, if the rate is
    // known, prepared.
    audio_dsp.store (dsp.get(), std::memory_order_release);
}

void FxDelayBlock::release_dsp()
{
    audio_dsp.store (nullptr, std::memory_order_release);
    // The holder owns the engine too; the audio thread may finish one more
    // call with them.
    ReleasePool::add (dsp);
    dsp.reset();
}

void FxDelayBlock::prepare (double sample_rate)
{
    // Guarantees that bpm_sync exists for the next line, even when no engine has been acquired.
    init_block();
    bpm_sync->set_sample_rate (sample_rate);
    if (dsp != nullptr)
        dsp->holder->prepare (sample_rate);
}

void FxDelayBlock::reset()
{
    if (auto* d = audio_dsp.load (std::memory_order_acquire))
        d->holder->request_reset();
}

double FxDelayBlock::get_delay_ms() const
{
    const double period = bpm_sync != nullptr ? bpm_sync->get_period_ms (voice) : BpmSync::no_rate_period_ms;
    // The finite test has to come before the limit: NaN fails every comparison and would pass
    // through jlimit unchanged. A non-finite period gives the longest delay.
    return juce::jlimit ((double) min_delay_ms, (double) max_delay_ms, std::isfinite (period) ? period : (double) max_delay_ms);
}

void FxDelayBlock::process (StereoBuffer& buffer, int n)
{
    auto* d = audio_dsp.load (std::memory_order_acquire);
    if (d == nullptr)
        return;
    const float lows = get_own_modulated_param_value (low);
    // Low works in reverse on the highpass: a value of 0 cuts below 1020 Hz, a value of 1000 only
    // below 20 Hz.
    d->delay->highpass_hz = (1000.0f - lows) + 20.0f;
    d->delay->delay_ms = (float) get_delay_ms();
    d->holder->process_in_place (buffer, n);
}

void FxDelayBlock::reset_param_choice()
{
    // One gesture to the second choice ("ON").
    if (auto p = get_specific_param_ptr (symmetric))
        p->set_value01 (1.0f);
}

//==============================================================================
FxLoophole::~FxLoophole()
{
    disconnect_all();
    release_dsp();
}

void FxLoophole::acquire_dsp()
{
    if (dsp != nullptr)
        return;
    auto next = std::make_shared<Dsp>();
    next->looper = std::make_shared<MicroLooper> (slots, length_spread_ms, base_size_ms);
    // A new looper has nothing to clear, so it starts at full level without a fade-in.
    next->resume.setCurrentAndTargetValue (1.0f);
    if (get_sample_rate() > 0.0)
    {
        next->looper->prepare (get_sample_rate());
        next->resume.reset (ramp_steps (0.01f, get_sample_rate()));
    }
    // Collected after the looper's prepare, so the eraser works on the lines as prepared; prepare
    // below keeps the same order.
    next->eraser.collect (*next->looper);
    dsp = std::move (next);
    audio_dsp.store (dsp.get(), std::memory_order_release);
}

void FxLoophole::release_dsp()
{
    audio_dsp.store (nullptr, std::memory_order_release);
    // The audio thread may finish one more call with it.
    ReleasePool::add (dsp);
    dsp.reset();
}

void FxLoophole::prepare (double sample_rate)
{
    if (dsp == nullptr)
        return;
    dsp->looper->prepare (sample_rate);
    dsp->resume.reset (ramp_steps (0.01f, sample_rate));
    dsp->resume.setCurrentAndTargetValue (1.0f);
    dsp->eraser.collect (*dsp->looper);
    // Nothing needs erasing until process runs the looper again.
    dsp->dirty = false;
}

bool FxLoophole::is_clearing() const noexcept
{
    return dsp != nullptr && dsp->eraser.busy();
}

void FxLoophole::start_clear (Dsp& d) noexcept
{
    // Everything except the lines is reset at once; wiping the lines is spread over the following
    // process calls.
    d.looper->reset_except_lines();
    arm_param_ramp (decay);
    // If the looper has not run since the last clear, the lines are still empty and playing goes
    // on without a gap. A reset during an unfinished clear finds the flag still set and starts the
    // eraser again.
    if (! d.dirty)
        return;
    d.eraser.start();
    // From 0 the output begins as pure dry signal once the clear is done, which matches what was
    // heard during it.
    d.resume.setCurrentAndTargetValue (0.0f);
}

void FxLoophole::reset()
{
    if (auto* d = audio_dsp.load (std::memory_order_acquire))
        start_clear (*d);
}

void FxLoophole::process (StereoBuffer& buffer, int n)
{
    auto* d = audio_dsp.load (std::memory_order_acquire);
    if (d == nullptr)
        return;
    float* left = buffer.left.data;
    float* right = buffer.right.data;
    bool ran = false;
    if (d->eraser.busy())
    {
        // The dry signal goes out unchanged meanwhile.
        if (d->eraser.step (FxHolder::clear_budget (n, get_sample_rate())))
        {
            // The last slice is done, so the fade-in can begin; the looper itself runs again from
            // the next call.
            d->dirty = false;
            d->resume.setTargetValue (1.0f);
        }
    }
    else
    {
        // Asked before the looper runs, because it overwrites the buffer and the fade needs the
        // input. Outside a fade the copy is skipped.
        const bool fading_in = d->resume.isSmoothing();
        if (fading_in)
        {
            copy_channel (d->dry.left, buffer.left, n);
            copy_channel (d->dry.right, buffer.right, n);
        }
        // Modulation can push the value out of range, so it is limited before size and pause are
        // derived from it.
        const float density = juce::jlimit (0.0f, 1.0f, get_own_modulated_param_value (dense));
        const float mix = get_own_modulated_param_value (wet);
        const bool reverse = get_specific_param (0) == 1;
        update_param_target (decay);
        const float decay_value = next_param_value (decay);
        d->looper->set_params (decay_value, size_for (density), pause_for (density), mix, reverse);
        d->looper->process (buffer, n);
        // From here on the lines may hold audio, so the next clear has to wipe them.
        d->dirty = true;
        ran = true;
        skip_param_ramp (decay, n);

        if (fading_in)
            for (int i = 0; i < n; ++i)
            {
                // One step per sample for both channels: at g = 0.25 a quarter of the looper's
                // output is mixed with three quarters of the input.
                const float g = d->resume.getNextValue();
                left[i] = g * left[i] + (1.0f - g) * d->dry.left.data[i];
                right[i] = g * right[i] + (1.0f - g) * d->dry.right.data[i];
            }
    }

    // One non-finite sample would stay in the loop lines for good.
    if (! all_finite (left, n) || ! all_finite (right, n))
    {
        // The whole buffer is silenced in either case. The looper is cleared only if it ran, since
        // otherwise the bad sample came with the input and never reached the lines.
        buffer.clear (n);
        if (ran)
            start_clear (*d);
    }
}

std::vector<int> FxLoophole::get_positions (int scale) const
{
    // The engine stays alive while it is read, even if the block lets it go.
    const auto engine = get_engine();
    return engine != nullptr ? engine->get_positions (scale) : std::vector<int>();
}

void FxDelayBlock::bind_ui (BlockUi& ui)
{
    // No real rate or tempo matches these values, so the first refresh fills in every text.
    shown_rate = shown_bpm = -1.0f;
    shown_rate_hz = -1.0;
    ui.on_mouse_down ("rate_label", [&ui] { ui.show_sync_rate_menu ("rate_label", "p_0", "set delay rate", true); });
    // The menu handlers capture the parameters themselves and so do not depend on the block.
    const auto sync_param = get_specific_param_ptr (sync);
    const auto bpm_param = get_param_ptr (bpm);
    for (const char* id : { "bpm", "bpm_value" })
        ui.on_mouse_down (id, [&ui, sync_param, bpm_param, id] { ui.show_bpm_menu (id, sync_param, bpm_param, "change LFO bpm"); });
    const auto refresh = hold_weakly (*this, [&ui] (FxDelayBlock& self) { self.refresh_ui (ui); });
    ui.set_on_tick (refresh);
    // Called once by hand so the labels are right before the first tick.
    refresh();
}

void FxDelayBlock::refresh_ui (BlockUi& ui)
{
    // Made once: a tick formats and allocates nothing while nothing changes.
    static const juce::String bpm_label ("bpm_value"), rate_label ("rate_label"), rate_id ("p_0"), ping_pong_id ("s_2");
    ui.update_bpm_label (bpm_sync != nullptr ? bpm_sync->get_bpm() : BpmSync::default_bpm, bpm_label, shown_bpm);
    ui.update_rate_label (rate_id, rate_label, shown_rate);
    // The text is built only when the rate has moved. Without a sync object the rate counts as 0,
    // which still differs from the initial -1 and sets the tooltip once.
    if (const double hz = bpm_sync != nullptr ? bpm_sync->get_rate_hz (nullptr) : 0.0; hz != shown_rate_hz)
    {
        ui.set_tooltip (rate_id, "The rate of the delay is " + get_rate_text());
        shown_rate_hz = hz;
    }
    const auto pipo = get_specific_param_ptr (ping_pong);
    // Greyed out while ping-pong is off or its parameter is missing.
    ui.set_greyed_out (ping_pong_id, pipo == nullptr || pipo->get_value() < 0.5f);
}

void FxLoophole::add_extra_widgets (BlockUi& ui)
{
    // The widget may ask after the block has gone; it then gets an empty list. A successful lock
    // keeps the block alive for the length of the call.
    ui.add_loop_matrix ("matrix", [weak = weak_from_this()] (int scale)
    {
        const auto self = std::static_pointer_cast<FxLoophole> (weak.lock());
        return self != nullptr ? self->get_positions (scale) : std::vector<int>();
    });
}

//==============================================================================
GrainFxImpl::Settings FxGrainsBlock::settings_for (float g, float d, float j, float c) noexcept
{
    // The first value selects an octave and a remainder: -1.5 gives -12 semitones with glitter
    // 0.5, and 1.5 gives +12 with -0.5. Exactly -1 stays in the middle range, while exactly 1
    // belongs to the upper one and becomes -1 there.
    GrainFxImpl::Settings s;
    if (g < -1.0f)
    {
        s.base_transpose = -12.0f;
        s.glitter = g + 2.0f;
    }
    else if (g >= 1.0f)
    {
        s.base_transpose = 12.0f;
        s.glitter = g - 2.0f;
    }
    else
    {
        s.base_transpose = 0.0f;
        s.glitter = g;
    }
    s.detune = juce::jlimit (0.0f, 1.0f, d);
    // The cube gives fine control near zero: 0.5 becomes 0.375 and 1 becomes 3.
    s.jitter = juce::jlimit (0.0f, 3.0f, 3.0f * j * j * j);
    s.overlap = juce::jlimit (0.001f, 20.0f, 10.0f * c + 2.0f);
    // At c = 0 the rate is 2 / 0.02 = 100, at c = 1 it is 12 / 9.02, about 1.33. The lower limit
    // keeps the divisor positive when modulation drives c below zero.
    s.grain_rate = s.overlap / juce::jlimit (0.01f, 20.0f, 9.0f * c * c * c + 0.02f);
    s.window_skew = 0.0f;
    s.pan_spread = 1.0f;
    return s;
}

FxGrainsBlock::~FxGrainsBlock()
{
    disconnect_all();
    release_dsp();
}

void FxGrainsBlock::acquire_dsp()
{
    if (dsp != nullptr)
        return;
    auto engine = std::make_shared<GrainFx> (capacity, buffer_seconds);
    auto holder = std::make_shared<FxHolder> (engine);
    auto& connections = holder->get_connections();
    connections.add_connection (&holder->get_params().mix, get_param_ptr (wet));
    connections.add_connection (&holder->get_params().on, on_param);
    holder->set_tail_seconds (tail_seconds);
    holder->set_silence_gate (gate_threshold);
    if (get_sample_rate() > 0.0)
        holder->prepare (get_sample_rate());
    // Taken before the engine is moved from. The pointer stays valid because the Dsp keeps the
    // engine it points into.
    auto* grains = &engine->get_impl();
    dsp = std::make_shared<Dsp> (Dsp { std::move (holder), std::move (engine), grains });
    audio_dsp.store (dsp.get(), std::memory_order_release);
}

void FxGrainsBlock::release_dsp()
{
    audio_dsp.store (nullptr, std::memory_order_release);
    // The holder owns the engine too; the audio thread may finish one more
    // call with them.
    ReleasePool::add (dsp);
    dsp.reset();
}

void FxGrainsBlock::prepare (double sample_rate)
{
    // Without an engine the rate is not lost: acquire_dsp asks for the current one when it builds.
    if (dsp != nullptr)
        dsp->holder->prepare (sample_rate);
}

void FxGrainsBlock::reset()
{
    // The holder resets the engine (which clears its recording) on the audio
    // thread at its next call.
    if (auto* d = audio_dsp.load (std::memory_order_acquire))
        d->holder->request_reset();
}

void FxGrainsBlock::process (StereoBuffer& buffer, int n)
{
    auto* d = audio_dsp.load (std::memory_order_acquire);
    if (d == nullptr)
        return;
    // The settings are replaced as a whole before the holder runs, so this call already plays with
    // them. Mix and power switch arrive through the holder's connections instead.
    d->grains->settings = settings_for (get_own_modulated_param_value (glitter), get_own_modulated_param_value (detune),
                                        get_own_modulated_param_value (jit), get_own_modulated_param_value (calm));
    d->holder->process_in_place (buffer, n);
}

} // namespace vlmk
