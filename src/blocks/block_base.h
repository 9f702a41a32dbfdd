#pragma once
// BlockBase: the identity of one block instance, and the id rule its
// parameters follow.
//
// The identity is fixed by the block's factory; the module tree of a block
// in a strip stores five of its fields (BlockKey, block_strip_state.h).
//
//     BlockBase gain ("osc1_GainBlock_2", "GainBlock_2", "GainBlock", "GAIN", "Gain", 2, 0, "...", host);
//     gain.short_label();     // "GAIN 2"
//     auto module = gain.make_tree();
//
// Message thread, except `in_use`, which the audio side reads.

#include "blocks/block_strip_state.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

namespace vlmk {

class BlockChain;
class BlockHost;

// prefix + "_" (when the prefix is set) + strip id + "_" + instance id + "_"
// + leaf; the empty text for an empty leaf.
juce::String join_id_parts (const juce::String& prefix, const juce::String& strip_id,
                            const juce::String& instance_id, const juce::String& leaf);

class BlockBase
{
public:
    BlockBase (const juce::String& numbered_id, const juce::String& instance_id, const juce::String& type_id,
               const juce::String& display_name, const juce::String& short_name, int instance,
               int sort_position, const juce::String& description, BlockHost* host);

    // A BLOCK_VT tree with the five identity properties, no undo.
    juce::ValueTree make_tree() const;
    static BlockKey from_tree (const juce::ValueTree& module) { return BlockKey::from_tree (module); }
    BlockKey get_key() const;

    // Short name (+ " " + instance when above 1), upper case.
    juce::String short_label() const;
    // Display name (+ " " + instance when above 1).
    juce::String display_label() const;
    juce::String upper_short_name() const { return short_name.toUpperCase(); }
    juce::String get_display_name() const { return display_name; }

    const juce::String numbered_id;   // prefix of its properties on the strip tree
    const juce::String instance_id;   // the module's BLOCK_IID
    const juce::String type_id;
    const juce::String display_name;
    const juce::String short_name;
    juce::String prefix;              // the registration's id prefix, set by the factory
    std::atomic<bool> in_use { false };   // in the chain's latest sequence
    const int instance;
    const int sort_position;          // place of its type in the catalogue order
    const juce::String description;
    BlockHost* const host;
    BlockChain* chain = nullptr;
    BlockStripState* strip = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE (BlockBase)
};

} // namespace vlmk
