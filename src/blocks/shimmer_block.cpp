/*
 * Builds, publishes and runs the shimmer engine inside its holder. The message thread wires both
 * completely before it publishes a plain pointer; the audio side loads that pointer once per call
 * and leaves the buffer alone when it is null.
 */
#include "blocks/shimmer_block.h"

#include "blocks/block_ui.h"

#include "core/release_pool.h"

namespace vlmk {

FxShimmerBlock::~FxShimmerBlock()
{
    disconnect_all();
    release_dsp();
}

void FxShimmerBlock::acquire_dsp()
{
    // A repeated call starts over with a fresh engine, so the old one is withdrawn and parked
    // first.
    release_dsp();
    auto engine = std::make_shared<Shimmer2>();
    auto holder = std::make_shared<FxHolder> (engine);
    auto& connections = holder->get_connections();
    connections.add_connection (&holder->get_params().mix, get_param_ptr (wet_param));
    connections.add_connection (&holder->get_params().on, on_param);
    connections.add_connection (&engine->size, get_param_ptr (size_param));
    connections.add_connection (&engine->pitch, get_param_ptr (shift_param));
    connections.add_connection (&engine->drunk, get_param_ptr (drunk_param));
    holder->set_tail_seconds (tail_seconds);
    holder->set_silence_gate (gate_threshold);
    if (get_sample_rate() > 0.0)
        holder->prepare (get_sample_rate());
    dsp = std::make_shared<Dsp> (Dsp { std::move (holder), engine.get() });
    // Published last: the release store pairs with the acquire load in process, which therefore
    // sees a fully wired engine.
    audio_dsp.store (dsp.get(), std::memory_order_release);
}

void FxShimmerBlock::release_dsp()
{
    // Withdrawn before parking, so that no new audio call can pick up an engine on its way out.
    audio_dsp.store (nullptr, std::memory_order_release);
    if (dsp != nullptr)
        ReleasePool::add (dsp);
    dsp.reset();
}

void FxShimmerBlock::reset()
{
    if (auto* d = audio_dsp.load (std::memory_order_acquire))
        d->holder->request_reset();
}

void FxShimmerBlock::prepare (double sample_rate)
{
    if (dsp != nullptr)
        dsp->holder->prepare (sample_rate);
}

void FxShimmerBlock::process (StereoBuffer& buffer, int n)
{
    auto* d = audio_dsp.load (std::memory_order_acquire);
    if (d == nullptr)
        return;
    // A Dark of 19900 leaves a cutoff of 100 Hz.
    d->engine->cutoff = Shimmer2::open_cutoff - get_own_modulated_param_value (dark_param);
    apply_gain (buffer.left, input_gain, n);
    apply_gain (buffer.right, input_gain, n);
    d->holder->process_in_place (buffer, n);
    apply_gain (buffer.left, output_gain, n);
    apply_gain (buffer.right, output_gain, n);
}

void FxShimmerBlock::bind_ui (BlockUi& ui)
{
    ui.bind_sync_rate_text ("p_1");
}

} // namespace vlmk
