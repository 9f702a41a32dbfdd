#include "blocks/clouds_block.h"

#include "core/release_pool.h"

namespace vlmk {

FxCloudsBlock::~FxCloudsBlock()
{
    disconnect_all();
    release_dsp();
}

void FxCloudsBlock::acquire_dsp()
{
    release_dsp();
    auto engine = std::make_shared<CloudsReverb>();
    auto holder = std::make_shared<FxHolder> (engine);
    auto& connections = holder->get_connections();
    connections.add_connection (&holder->get_params().mix, get_param_ptr (wet_param));
    connections.add_connection (&holder->get_params().on, on_param);
    connections.add_connection (&engine->size, get_param_ptr (size_param));
    connections.add_connection (&engine->space, get_param_ptr (space_param));
    connections.add_connection (&engine->lush, get_param_ptr (lush_param));
    connections.add_connection (&engine->early, get_param_ptr (early_param));
    holder->set_tail_seconds (tail_seconds);
    holder->set_silence_gate (gate_threshold);
    if (get_sample_rate() > 0.0)
        holder->prepare (get_sample_rate());
    // Building the engine has pushed its code and working memory out of the
    // caches. One sub-block of silence with the block's controls, here
    // before the block joins the chain, brings them back and sets the stages
    // up, so that the first sub-block on the audio thread waits for neither.
    // It leaves the lines silent and moves only the modulations' random
    // start phases.
    if (holder->get_sample_rate() > 0.0)
    {
        connections.run_all();
        StereoBuffer silence (FxHolder::max_block);
        engine->process (silence, silence, FxHolder::max_block);
        engine->warm_up();
    }
    fx_holder = std::move (holder);
    audio_holder.store (fx_holder.get(), std::memory_order_release);
}

void FxCloudsBlock::release_dsp()
{
    audio_holder.store (nullptr, std::memory_order_release);
    // The holder owns the engine: parking it parks both.
    if (fx_holder != nullptr)
        ReleasePool::add (fx_holder);
    fx_holder.reset();
}

void FxCloudsBlock::reset()
{
    if (auto* holder = audio_holder.load (std::memory_order_acquire))
        holder->request_reset();
}

void FxCloudsBlock::prepare (double sample_rate)
{
    if (fx_holder == nullptr)
        return;
    const double before = fx_holder->get_sample_rate();
    fx_holder->prepare (sample_rate);
    // New lines for a new rate: loaded here rather than in the first sub-block.
    if (fx_holder->get_sample_rate() != before)
        fx_holder->get_engine().warm_up();
}

void FxCloudsBlock::process (StereoBuffer& buffer, int n)
{
    if (auto* holder = audio_holder.load (std::memory_order_acquire))
        holder->process_in_place (buffer, n);
}

CloudsReverb* FxCloudsBlock::get_engine() const noexcept
{
    return fx_holder == nullptr ? nullptr : static_cast<CloudsReverb*> (&fx_holder->get_engine());
}

} // namespace vlmk
