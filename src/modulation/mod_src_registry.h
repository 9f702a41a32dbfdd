#pragma once
// ModSrcRegistry: the modulation-source types of one model, keyed by the
// type of their source tree ("MAIN_ADSR", "EXP", "CFO", "KEYTRACK", "ADSR").
//
// Each entry holds the template of a new source tree, the type's name, a
// factory that builds the source from its tree, whether the modulation tab
// lists the type in its strip, and the highest number a source of the type
// may carry (0: no limit). The model registers the types once while it is
// built; afterwards the registry is only read, on the message thread.
//
//     ModSrcRegistry registry (hub);
//     register_adsr_mod_src (registry);
//     auto tree = registry.create_default_tree ("ADSR");   // fresh object_ids
//     auto src = registry.create_mod_src (tree, synth);
//
// Source trees are outside input (presets, host state). Before sources are
// built from a mod strip, sanitize_source_trees() brings every child in
// line: unknown types dropped, numbers outside their type's range or
// repeated renumbered (or the tree dropped when no number is free),
// object_ids that a type fixes forced, and repeated object_ids renewed, each
// change with a log line.

#include "modulation/mod_src.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <utility>

namespace vlmk {

struct IModSys;
class Synth;

struct ModSrcTypeEntry
{
    // Builds a source from its tree and name; the caller owns the result.
    using Factory = std::function<IModSrc* (juce::ValueTree, juce::String, const Synth&)>;
    // The object_id a source of the type must carry for its number ("EXP_2",
    // "CFO_1"); no function for a type that keeps its random ids.
    using IdForIndex = std::function<juce::String (int)>;

    juce::ValueTree default_tree;
    juce::String type_name;
    Factory factory;
    bool listed_in_strip = false;
    // Numbers 1..max_index are valid; 0 means any number from 1. Unused for
    // types that are not numbered.
    int max_index = 0;
    // Whether sources of the type carry MOD_SRC_INDEX (all but the main
    // envelope); a strip holds one source at most of a type without numbers.
    bool numbered = true;
    IdForIndex id_for_index;
};

// An entry whose factory constructs Source (tree, name, synth).
template <typename Source>
ModSrcTypeEntry make_mod_src_type_entry (juce::ValueTree default_tree, const juce::String& type_name, bool listed_in_strip)
{
    ModSrcTypeEntry entry;
    entry.default_tree = std::move (default_tree);
    entry.type_name = type_name;
    entry.factory = [] (juce::ValueTree tree, juce::String name, const Synth& synth) -> IModSrc* {
        return new Source (tree, name, synth);
    };
    entry.listed_in_strip = listed_in_strip;
    return entry;
}

class ModSrcRegistry
{
public:
    // Enters itself in the hub's registry slot.
    explicit ModSrcRegistry (std::shared_ptr<IModSys> hub);
    ~ModSrcRegistry();

    // Stores the entry under its default tree's type (the empty key for an
    // invalid tree); a second entry of the same key replaces the first.
    void register_type (const ModSrcTypeEntry& entry);

    // A copy of the entry; an empty entry for an unknown type.
    ModSrcTypeEntry get_entry (const juce::String& type) const;
    bool has_type (const juce::String& type) const;
    // The entry's type name; empty for an unknown type.
    juce::String get_type_name (const juce::String& type) const;
    // A deep copy of the type's template with fresh object_ids everywhere;
    // invalid for an unknown type.
    juce::ValueTree create_default_tree (const juce::String& type) const;
    // Whether the tree's type is registered; when it is, the tree's DYN_PARAM
    // nodes are first brought in line with the type's template.
    bool is_known_source_tree (juce::ValueTree tree) const;
    // The source for a tree of a registered type; null (with a log line) for
    // any other tree.
    std::shared_ptr<IModSrc> create_mod_src (juce::ValueTree tree, const Synth& synth) const;

    // Repairs the source trees under a mod strip tree (see above). Without an
    // undo manager. Returns the number of children dropped or changed.
    int sanitize_source_trees (juce::ValueTree strip) const;

    void clear();

private:
    std::shared_ptr<IModSys> hub;
    juce::HashMap<juce::String, ModSrcTypeEntry> entries;

    JUCE_DECLARE_NON_COPYABLE (ModSrcRegistry)
};

// The five registrations, each defined beside its source class; the model
// runs them in this order.
void register_main_adsr_mod_src (ModSrcRegistry& registry);
void register_expression_mod_src (ModSrcRegistry& registry);
void register_cfo_mod_src (ModSrcRegistry& registry);
void register_keytrack_mod_src (ModSrcRegistry& registry);
void register_adsr_mod_src (ModSrcRegistry& registry);

// Sets "object_id" of the tree and of every node below it to a fresh UUID,
// depth first, without an undo manager; returns the tree.
juce::ValueTree assign_new_object_ids (juce::ValueTree tree);
// The "type_id" of every DYN_PARAM node, depth first, not below a DYN_PARAM.
juce::StringArray collect_dyn_param_type_ids (const juce::ValueTree& tree);
// Leaves the tree with exactly one DYN_PARAM child per parameter of the
// template: repeated and unknown ones removed, missing ones appended.
void sync_dyn_params_with_default (juce::ValueTree tree, const juce::ValueTree& template_tree);

} // namespace vlmk
