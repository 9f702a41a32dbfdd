#include "blocks/shimmer_block.h"

#include "core/release_pool.h"

namespace vlmk {

FxShimmerBlock::~FxShimmerBlock()
{
    disconnect_all();
    release_dsp();
}

void FxShimmerBlock::acquire_dsp()
{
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
    fx_holder = std::move (holder);
    shimmer = std::move (engine);
}

void FxShimmerBlock::release_dsp()
{
    // The holder owns the engine too: once the holder is parked, dropping
    // the block's own pointer frees nothing.
    if (fx_holder != nullptr)
        ReleasePool::add (fx_holder);
    fx_holder.reset();
    shimmer.reset();
}

void FxShimmerBlock::reset()
{
    if (fx_holder != nullptr)
        fx_holder->request_reset();
}

void FxShimmerBlock::prepare (double sample_rate)
{
    if (fx_holder != nullptr)
        fx_holder->prepare (sample_rate);
}

void FxShimmerBlock::process (StereoBuffer& buffer, int n)
{
    if (fx_holder == nullptr || shimmer == nullptr)
        return;
    shimmer->cutoff = Shimmer2::open_cutoff - get_own_modulated_param_value (dark_param);
    apply_gain (buffer.left, input_gain, n);
    apply_gain (buffer.right, input_gain, n);
    fx_holder->process_in_place (buffer, n);
    apply_gain (buffer.left, output_gain, n);
    apply_gain (buffer.right, output_gain, n);
}

} // namespace vlmk
