#include "blocks/time_fx_blocks.h"

#include "blocks/block_host.h"
#include "core/release_pool.h"
#include "params/plugin_param.h"

#include <cmath>

namespace vlmk {

//==============================================================================
FxDelayBlock::~FxDelayBlock()
{
    disconnect_all();
    // The holder owns the engine too, so parking it parks both.
    ReleasePool::add (fx_holder);
}

void FxDelayBlock::init_block()
{
    if (fx_holder != nullptr)
        return;
    bpm_sync = std::make_shared<BpmSync> (get_param_ptr (bpm), get_param_ptr (rate), get_specific_param_ptr (sync),
                                          host != nullptr ? host->get_playhead() : nullptr);
    delay = std::make_shared<StereoDelay2> (max_delay_ms);
    auto holder = std::make_shared<FxHolder> (delay);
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
        holder->prepare (get_sample_rate());
    fx_holder = std::move (holder);
}

void FxDelayBlock::prepare (double sample_rate)
{
    // A block that never joined a chain still renders.
    init_block();
    fx_holder->prepare (sample_rate);
    bpm_sync->set_sample_rate (sample_rate);
}

void FxDelayBlock::reset()
{
    if (fx_holder != nullptr)
        fx_holder->request_reset();
}

double FxDelayBlock::get_delay_ms() const
{
    const double period = bpm_sync != nullptr ? bpm_sync->get_period_ms (voice) : BpmSync::no_rate_period_ms;
    return juce::jlimit ((double) min_delay_ms, (double) max_delay_ms, std::isfinite (period) ? period : (double) max_delay_ms);
}

void FxDelayBlock::process (StereoBuffer& buffer, int n)
{
    if (fx_holder == nullptr)
        return;
    const float lows = get_own_modulated_param_value (low);
    delay->highpass_hz = (1000.0f - lows) + 20.0f;
    delay->delay_ms = (float) get_delay_ms();
    fx_holder->process_in_place (buffer, n);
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
    if (looper != nullptr)
        return;
    auto engine = std::make_shared<MicroLooper> (slots, length_spread_ms, base_size_ms);
    if (get_sample_rate() > 0.0)
        engine->prepare (get_sample_rate());
    looper = std::move (engine);
    audio_looper.store (looper.get(), std::memory_order_release);
}

void FxLoophole::release_dsp()
{
    audio_looper.store (nullptr, std::memory_order_release);
    // The audio thread may finish one more call with it.
    ReleasePool::add (looper);
    looper.reset();
}

void FxLoophole::prepare (double sample_rate)
{
    if (looper != nullptr)
        looper->prepare (sample_rate);
}

void FxLoophole::reset()
{
    if (auto* engine = audio_looper.load (std::memory_order_acquire))
    {
        engine->reset();
        arm_param_ramp (decay);
    }
}

void FxLoophole::process (StereoBuffer& buffer, int n)
{
    auto* engine = audio_looper.load (std::memory_order_acquire);
    if (engine == nullptr)
        return;
    const float density = juce::jlimit (0.0f, 1.0f, get_own_modulated_param_value (dense));
    const float mix = get_own_modulated_param_value (wet);
    const bool reverse = get_specific_param (0) == 1;
    update_param_target (decay);
    const float d = next_param_value (decay);
    engine->set_params (d, size_for (density), pause_for (density), mix, reverse);
    engine->process (buffer, n);
    skip_param_ramp (decay, n);
}

std::vector<int> FxLoophole::get_positions (int scale) const
{
    const auto engine = looper;
    return engine != nullptr ? engine->get_positions (scale) : std::vector<int>();
}

//==============================================================================
GrainFxImpl::Settings FxGrainsBlock::settings_for (float g, float d, float j, float c) noexcept
{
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
    s.jitter = juce::jlimit (0.0f, 3.0f, 3.0f * j * j * j);
    s.overlap = juce::jlimit (0.001f, 20.0f, 10.0f * c + 2.0f);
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
    if (fx_holder != nullptr)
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
    grain_fx = std::move (engine);
    fx_holder = std::move (holder);
    audio_grains.store (&grain_fx->get_impl(), std::memory_order_release);
    audio_holder.store (fx_holder.get(), std::memory_order_release);
}

void FxGrainsBlock::release_dsp()
{
    audio_holder.store (nullptr, std::memory_order_release);
    audio_grains.store (nullptr, std::memory_order_release);
    // The holder owns the engine too; the audio thread may finish one more
    // call with them.
    ReleasePool::add (fx_holder);
    fx_holder.reset();
    grain_fx.reset();
}

void FxGrainsBlock::prepare (double sample_rate)
{
    if (fx_holder != nullptr)
        fx_holder->prepare (sample_rate);
}

void FxGrainsBlock::reset()
{
    // The holder resets the engine (which clears its recording) on the audio
    // thread at its next call.
    if (auto* holder = audio_holder.load (std::memory_order_acquire))
        holder->request_reset();
}

void FxGrainsBlock::process (StereoBuffer& buffer, int n)
{
    auto* holder = audio_holder.load (std::memory_order_acquire);
    auto* grains = audio_grains.load (std::memory_order_acquire);
    if (holder == nullptr || grains == nullptr)
        return;
    grains->settings = settings_for (get_own_modulated_param_value (glitter), get_own_modulated_param_value (detune),
                                     get_own_modulated_param_value (jit), get_own_modulated_param_value (calm));
    holder->process_in_place (buffer, n);
}

} // namespace vlmk
