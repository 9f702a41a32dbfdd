#pragma once
// Reduction of a loaded state to what this product offers.
//
// Every tree that the state applies passes through convert_sarn_state: known
// parts are kept, the MIDI strip is rebuilt with its four fixed blocks,
// strips keep only available blocks up to a limit per strip, the modulation
// strip is rebuilt from a fixed list of sources, routes survive only between
// kept sources and known parameters, and everything else is dropped. What
// was dropped, copied or created is logged in one line.
//
//     StateReductionServices services;
//     services.has_block = [&] (auto& iid) { return blocks.has_instance (iid); };
//     services.has_param = [&] (auto& id) { return params.has_param (id); };
//     services.create_default_source_tree = [&] (auto& type) { return sources.create_default_tree (type); };
//     services.default_nmf_set = [] { return NMFSet (true).to_var(); };
//     auto reduced = convert_sarn_state (loaded, services);
//
// The result is a new tree of deep copies; the input is not changed. Message
// thread, inside the state load; nothing is notified and nothing is undoable.

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace vlmk {

// What the reduction asks of the model's registries.
struct StateReductionServices
{
    // Whether the block catalogue offers a block instance of that BLOCK_IID.
    std::function<bool (const juce::String& instance_id)> has_block;
    // Whether the parameter registry knows the parameter id.
    std::function<bool (const juce::String& param_id)> has_param;
    // A new source tree of the type with fresh object_ids; invalid when the
    // type is not registered.
    std::function<juce::ValueTree (const juce::String& type)> create_default_source_tree;
    // The var form of a new default NMF set (the NMFSET_2 that every
    // reduced SARN_SPECIFIC_STATE carries).
    std::function<juce::var()> default_nmf_set;
};

// The reduced tree. The messages (what was dropped, copied or created) are
// logged after "Imported preset:" and, when asked for, handed back.
juce::ValueTree convert_sarn_state (const juce::ValueTree& input, const StateReductionServices& services,
                                    juce::StringArray* messages = nullptr);

} // namespace vlmk
