#pragma once
// BlockChain: the runtime side of one block strip, as far as the strip's
// editing needs it.
//
// A chain holds one block instance for every block its strip offers, fixed
// once built, and the ordered list of the instances currently in the strip,
// the FxSequence. It follows the strip part's signals (module inserted,
// removed, moved) by deriving a new sequence and publishing it; published
// sequences are never changed. Sequences keep the blocks' sort keys in
// non-decreasing order; positions equal the module trees' positions in the
// strip tree.
//
//     auto chain = std::make_shared<BlockChain> (&strip, nullptr);
//     chain->add_block (gain, "GainBlock_1");
//     strip.set_reference_chain (chain);
//     strip.add_module (key);            // the chain inserts the block
//
// This holds the editing side only (insert, remove, move, order queries);
// the audio processing of the sequence comes with the voice blocks.
//
// Message thread (or the thread that loads a state in place).

#include "core/linkable.h"
#include "core/release_pool.h"
#include "core/signal.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>

namespace vlmk {

class BlockChain;
class BlockStripState;
class PluginParam;

// A block as the chain and its strip see it: identity, sort key, sequence
// flag, power switch, parameter ids and the editing hooks.
class VoiceBlock
{
public:
    VoiceBlock (const juce::String& numbered_id, const juce::String& instance_id,
                const juce::String& type_id, int sort_position);
    virtual ~VoiceBlock() = default;

    // Once, when the block joins its chain.
    virtual void init_block() {}
    // When it enters a sequence, fades out, or the chain is reset.
    virtual void reset() {}
    // Before it enters a sequence / after it has left one.
    virtual void acquire_dsp() {}
    virtual void release_dsp() {}
    // Parameters and module properties back to their defaults.
    virtual void store_properties() {}
    // Its generic and block-specific parameter ids (not its power switch).
    virtual juce::StringArray get_param_ids() const { return {}; }

    // No switch, or the switch's normalised value above 0.5.
    bool is_on() const;

    const juce::String numbered_id;   // prefix of its properties on the strip tree
    const juce::String instance_id;   // the module's BLOCK_IID
    const juce::String type_id;
    const int sort_position;          // place of its type in the catalogue order

    bool in_use = false;
    std::shared_ptr<PluginParam> on_param;
    BlockChain* chain = nullptr;
    BlockStripState* strip = nullptr;

    // A strip-tree property of this block, by its name without the prefix.
    Signal<juce::String> _on_property;

private:
    JUCE_DECLARE_NON_COPYABLE (VoiceBlock)
};

//==============================================================================
class FxSequence
{
public:
    static constexpr int key_before_first = -1000000;
    static constexpr int key_past_last = 10000000;

    FxSequence() = default;

    // Each returns a new sequence (this one's version + 1); this one stays.
    std::shared_ptr<FxSequence> insert (int position, VoiceBlock* block) const;
    std::shared_ptr<FxSequence> remove (int position) const;
    std::shared_ptr<FxSequence> swap (int from, int to) const;

    int size() const noexcept { return blocks.size(); }
    VoiceBlock* at (int i) const noexcept { return blocks[i]; }
    // key_before_first before the start, key_past_last at or past the end.
    int key_at (int i) const noexcept;
    bool is_sorted() const noexcept;
    // After the last block whose key is at most the key (0 when none); a key
    // of key_past_last or more gives size + 1, an append.
    int insert_position (int sort_key) const noexcept;
    // Whether moving a to b keeps the order valid.
    bool can_swap (int a, int b) const noexcept;

    juce::Array<VoiceBlock*> blocks;
    int version = 0;

private:
    std::shared_ptr<FxSequence> derived() const;
};

//==============================================================================
class BlockChain : public Receiver
{
public:
    // Follows the strip's module signals; the switch may be null.
    BlockChain (BlockStripState* strip, std::shared_ptr<PluginParam> on_param);
    ~BlockChain() override;

    // While building: registers an instance (ignored when one with the same
    // instance id exists).
    void add_block (std::shared_ptr<VoiceBlock> block, const juce::String& id);

    void insert_block (const juce::String& id, int position);
    void remove_block (int position);
    void move_block (int from, int to);

    std::shared_ptr<VoiceBlock> find_block (const juce::String& instance_id) const;
    // find_block of the module tree's BLOCK_IID.
    std::shared_ptr<VoiceBlock> block_for_module (const juce::ValueTree& module) const;
    juce::Array<std::shared_ptr<VoiceBlock>> blocks_of_type (const juce::String& type_id) const;
    // Position in the latest sequence, -1 when absent.
    int active_block_index (const juce::String& instance_id) const;
    // Where a new module belongs; -1 when no instance matches it.
    int insert_position (const juce::ValueTree& module) const;
    bool can_swap (int a, int b) const;
    // Removes every module of its strip.
    void clear_strip();

    juce::String strip_type() const;
    int active_count() const;
    juce::String block_id_at (int i) const;
    // Only a chain with a switch that is on.
    bool is_switched_on() const;

    // Sets the reset countdown to 16; returns the previous one.
    int request_reset();
    int get_reset_countdown() const noexcept { return reset_countdown.load(); }

    std::shared_ptr<FxSequence> latest_sequence() const { return sequence.load(); }

    static constexpr int reset_blocks = 16;

private:
    juce::Array<std::shared_ptr<VoiceBlock>> blocks;
    juce::StringArray block_ids;
    LockedSharedRef<FxSequence> sequence;
    std::shared_ptr<PluginParam> on_param;
    BlockStripState* strip;
    std::atomic<int> reset_countdown { 0 };

    JUCE_DECLARE_NON_COPYABLE (BlockChain)
};

} // namespace vlmk
