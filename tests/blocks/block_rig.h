#pragma once
// A model-sized environment for blocks: the processor's strip definitions
// (their parameters registered), a parameter registry over the host
// parameters they define, voices, an undo manager and strip parts.

#include "bare_processor.h"

#include "blocks/block_chain.h"
#include "blocks/block_chain_def.h"
#include "blocks/block_host.h"
#include "blocks/block_registry.h"
#include "blocks/block_strip_state.h"
#include "core/release_pool.h"
#include "modulation/mod_src.h"
#include "params/global_params.h"
#include "params/host_layout.h"
#include "params/mod_sys.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "params/voice.h"
#include "state/lock_with_counter.h"
#include "state/undo.h"

#include <array>
#include <memory>

namespace vlmk::test {

// Delivers the strip tree's changes to the part the way the state does.
class StripForwarder : private juce::ValueTree::Listener
{
public:
    explicit StripForwarder (BlockStripState& p) : part (p), tree (p.get_tree()) { tree.addListener (this); }
    ~StripForwarder() override { tree.removeListener (this); }

private:
    void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& id) override
    {
        if (t == tree)
            part.property_changed (t, id);
    }
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override { part.child_added (parent, child); }
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override
    {
        part.child_removed (parent, child, index);
    }
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int a, int b) override { part.child_order_changed (parent, a, b); }

    BlockStripState& part;
    juce::ValueTree tree;
};

// A source of an expression strip, as the blocks see it: it names its synth.
class StripOwner : public IModSrc
{
public:
    explicit StripOwner (const Synth& s) : IModSrc ("EXP_1", s) {}
    float get_value (Voice*) override { return 0.0f; }
    float get_mono_value() override { return 0.0f; }
};

// Built once per test program, as each processor builds its own.
inline SynthChainDefs& block_defs()
{
    static auto defs = []
    {
        auto d = std::make_unique<SynthChainDefs>();
        build_chain_definitions (*d);
        d->build_catalogue();
        return d;
    }();
    return *defs;
}

class BlockRig : public BlockHost
{
public:
    static constexpr int num_voices = 4;

    BlockRig()
    {
        block_defs();
        define_global_params();
        host_params = std::make_unique<juce::AudioProcessorValueTreeState> (
            processor, &undo, "Sarn_Plugin", build_parameter_layout (nullptr));
        for (int i = 0; i < num_voices; ++i)
        {
            voices[(size_t) i].set_index (i);
            voice_list.add (&voices[(size_t) i]);
        }
        hub->voices = &voice_list;
        registry = std::make_shared<ParamRegistry> (*host_params, &undo, num_voices, hub);
    }

    ~BlockRig() override
    {
        registry->detach_host_parameters();
    }

    std::shared_ptr<ParamRegistry> get_param_registry() const override { return registry; }
    VlmkUndoManager* get_undo_manager() const noexcept override { return const_cast<VlmkUndoManager*> (&undo); }
    std::shared_ptr<BlockRegistry> get_block_registry() const override { return live_blocks; }

    std::shared_ptr<PluginParam> param (const juce::String& id) const { return registry->get_param (id); }
    void set01 (const juce::String& id, float value01) const { param (id)->set_value01 (value01); }

    // Appends a block to the chain with its parameters at their defaults,
    // switched on.
    VoiceBlock* insert_at_defaults (BlockChain& chain, const juce::String& iid) const
    {
        chain.insert_block (iid, chain.active_count());
        auto* block = chain.find_block (iid).get();
        for (const auto& leaf : block->get_param_ids())
            if (auto p = param (leaf))
                p->reset_to_default();
        block->on_param->set_value01 (1.0f);
        return block;
    }

    std::shared_ptr<BlockRegistry> live_blocks = std::make_shared<BlockRegistry>();
    juce::SharedResourcePointer<ReleasePool> pool;
    BareProcessor processor;
    VlmkUndoManager undo { 0 };
    std::unique_ptr<juce::AudioProcessorValueTreeState> host_params;
    std::array<Voice, num_voices> voices;
    juce::Array<Voice*> voice_list;
    std::shared_ptr<IModSys> hub = std::make_shared<IModSys>();
    std::shared_ptr<ParamRegistry> registry;
    std::shared_ptr<LockWithCounter> lock = std::make_shared<LockWithCounter>();
};

} // namespace vlmk::test
