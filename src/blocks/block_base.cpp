/*
 * Builds the identity, labels and parameter ids of a block from strings fixed at construction.
 * make_tree goes through get_key, so the stored tree and the key carry the same five fields.
 */
#include "blocks/block_base.h"

namespace vlmk {

juce::String join_id_parts (const juce::String& prefix, const juce::String& strip_id,
                            const juce::String& instance_id, const juce::String& leaf)
{
    if (leaf.isEmpty())
        return {};
    juce::String id;
    // An empty prefix also drops its underscore: osc1, GainBlock_2 and level give
    // osc1_GainBlock_2_level.
    if (prefix.isNotEmpty())
        id << prefix << "_";
    id << strip_id << "_" << instance_id << "_" << leaf;
    return id;
}

// Leaves prefix empty and chain and strip null, to be set after construction.
BlockBase::BlockBase (const juce::String& numbered_id_, const juce::String& instance_id_, const juce::String& type_id_,
                      const juce::String& display_name_, const juce::String& short_name_, int instance_,
                      int sort_position_, const juce::String& description_, BlockHost* host_)
    : numbered_id (numbered_id_), instance_id (instance_id_), type_id (type_id_), display_name (display_name_),
      short_name (short_name_), instance (instance_), sort_position (sort_position_),
      description (description_), host (host_)
{
}

BlockKey BlockBase::get_key() const
{
    return { instance_id, type_id, display_name, short_name, instance };
}

juce::ValueTree BlockBase::make_tree() const
{
    return BlockKey::make_tree (get_key());
}

juce::String BlockBase::short_label() const
{
    // Takes a copy, so appending the number leaves the const member unchanged.
    auto text = short_name;
    if (instance > 1)
        text << " " << instance;
    return text.toUpperCase();
}

juce::String BlockBase::display_label() const
{
    auto text = display_name;
    if (instance > 1)
        text << " " << instance;
    return text;
}

} // namespace vlmk
