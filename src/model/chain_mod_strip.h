#pragma once
// ChainModStrip: a source strip's block chain as the modulation source's
// output stage drives it (IModStrip). The chain already offers every
// operation; this only forwards, so the modulation layer needs nothing of
// the blocks.

#include "blocks/block_chain.h"
#include "modulation/mod_src_output.h"

#include <memory>

namespace vlmk {

class ChainModStrip : public IModStrip
{
public:
    explicit ChainModStrip (std::shared_ptr<BlockChain> chain_) : chain (std::move (chain_))
    {
        run_state = &chain->get_run_state();
    }

    float process_mod_value (Voice* voice, float value) override { return chain->process_mod_value (voice, value); }
    void mod_note_started (Voice* voice) override { chain->mod_note_started (voice); }
    void mod_note_stopped (Voice* voice) override { chain->mod_note_stopped (voice); }
    void before_block (Voice* voice, int n) override { chain->before_block (voice, n); }
    void after_block (Voice* voice, int n) override { chain->after_block (voice, n); }
    void before_blocks (Voice* const* voices, int count, int n) override
    {
        chain->before_blocks (voices, count, n);
    }
    void call_block_hook() override {}
    void set_bipolar (bool bipolar) override { chain->set_bipolar (bipolar); }
    void set_sample_rate (double rate) override { chain->set_sample_rate (rate); }
    void attach_mod_src (IModSrc* source) override { chain->attach_mod_src (source); }
    void remove_all_modules() override { chain->clear_strip(); }

    const std::shared_ptr<BlockChain>& get_chain() const noexcept { return chain; }

private:
    std::shared_ptr<BlockChain> chain;
};

} // namespace vlmk
