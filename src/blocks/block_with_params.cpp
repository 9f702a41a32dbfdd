/*
 * Resolves a block's parameter ids to shared pointers once, at construction, and answers later
 * reads from that array. Generic parameters come first and switches after them, with param_ids
 * running parallel, so one index means the same parameter in both. Value reads turn an unresolved
 * parameter into zero or off, while a missing power switch counts as on. Properties take another
 * path: they go through the strip, which must be set first, to keys that its tree must already
 * contain.
 */
#include "blocks/block_with_params.h"

#include "blocks/block_host.h"
#include "core/logging.h"
#include "params/float_value.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "state/undo.h"

namespace vlmk {

// A null host is allowed: each lookup then gives null, undo_manager stays null and is_on answers
// true.
BlockWithParams::BlockWithParams (const juce::String& numbered_id_, const juce::String& instance_id_,
                                  const juce::String& type_id_, const juce::String& display_name_,
                                  const juce::String& short_name_, int instance_, int sort_position_,
                                  const juce::String& description_, Voice* voice_,
                                  const juce::String& power_param_id, const juce::StringArray& generic_param_ids,
                                  const juce::StringArray& switch_param_ids, BlockHost* host_)
    : BlockBase (numbered_id_, instance_id_, type_id_, display_name_, short_name_, instance_, sort_position_,
                 description_, host_),
      voice (voice_)
{
    std::shared_ptr<ParamRegistry> registry;
    if (host != nullptr)
    {
        registry = host->get_param_registry();
        undo_manager = host->get_undo_manager();
    }
    auto look_up = [&registry] (const juce::String& id) -> std::shared_ptr<PluginParam>
    {
        return registry != nullptr ? registry->get_param (id) : nullptr;
    };

    // An unknown id adds a null instead of being skipped, which keeps later indices aligned with
    // param_ids. With five generic ids and one switch, switch 0 is params[5].
    for (const auto& id : generic_param_ids)
        params.add (look_up (id));
    for (const auto& id : switch_param_ids)
        params.add (look_up (id));
    param_ids.addArray (generic_param_ids);
    param_ids.addArray (switch_param_ids);
    generic_count = generic_param_ids.size();
    specific_count = switch_param_ids.size();
    if (power_param_id.isNotEmpty())
        on_param = look_up (power_param_id);
}

std::shared_ptr<PluginParam> BlockWithParams::get_specific_param_ptr (int s) const
{
    // Without this check, s = -1 would return the last generic parameter.
    if (s < 0 || s >= specific_count)
        return {};
    return params[generic_count + s];
}

std::shared_ptr<PluginParam> BlockWithParams::find_param (const juce::String& id) const
{
    for (int i = 0; i < params.size(); ++i)
        if (params[i] != nullptr && param_ids[i] == id)
            return params[i];
    return {};
}

int BlockWithParams::get_specific_param (int s) const
{
    // getReference avoids copying the shared_ptr, and so any reference counting, on each read. The
    // caller must keep s within 0 to specific_count - 1.
    const auto* p = params.getReference (generic_count + s).get();
    return p != nullptr ? p->get_choice_index() : 0;
}

bool BlockWithParams::is_specific_param_on (int s) const
{
    const auto* p = params.getReference (generic_count + s).get();
    return p != nullptr && p->is_on();
}

juce::String BlockWithParams::specific_param_id (int s) const
{
    return param_ids[generic_count + s];
}

float BlockWithParams::get_modulated_param_value (int i, const Voice* for_voice) const
{
    const auto* p = params.getReference (i).get();
    return p != nullptr ? p->get_modulated_value_for (for_voice) : 0.0f;
}

float BlockWithParams::get_third_param_value01() const
{
    // With fewer than three parameters, operator[] yields a null pointer and the result is 0.
    const auto* p = params[2].get();
    return p != nullptr ? p->get_modulated_value01() : 0.0f;
}

bool BlockWithParams::is_on() const
{
    return on_param == nullptr || on_param->get_value01() > 0.5f;
}

void BlockWithParams::set_property (const juce::Identifier& name, const juce::var& value)
{
    if (strip == nullptr)
    {
        log_static_error ("bss is not set for block", numbered_id, "when setting property", name.toString());
        return;
    }
    // The numbered id in the key keeps blocks that share the strip's tree apart.
    const juce::Identifier key (numbered_id + "_" + name.toString());
    auto tree = strip->make_default_tree();
    if (! tree.hasProperty (key))
    {
        log_static_error ("the value tree for the blockstrip cant set unknown property", key.toString());
        return;
    }
    // A ValueTree is a handle to shared data, so writing through this local copy changes the
    // underlying tree.
    tree.setProperty (key, value, undo_manager);
}

juce::var BlockWithParams::get_property (const juce::Identifier& name) const
{
    if (strip == nullptr)
    {
        log_static_error ("bss is not set for block", numbered_id, "when reading property", name.toString());
        return {};
    }
    const juce::Identifier key (numbered_id + "_" + name.toString());
    const auto tree = strip->make_default_tree();
    if (! tree.hasProperty (key))
    {
        log_static_error ("the value tree for the blockstrip does not know the property", key.toString());
        return {};
    }
    return tree[key];
}

void BlockWithParams::write_default_properties()
{
    for (const auto& entry : get_module_prop_defs())
        set_property (entry.name, entry.value);
}

// Each reset is wrapped in its own gesture. The power switch is handled separately because params
// does not contain it.
void BlockWithParams::store_properties()
{
    auto to_default = [] (PluginParam& p)
    {
        auto& value = p.get_float_value();
        value.begin_gesture();
        value.set_value01 (value.get_default_value01());
        value.end_gesture();
    };
    for (const auto& p : params)
        if (p != nullptr)
            to_default (*p);
    if (on_param != nullptr)
        to_default (*on_param);
    write_default_properties();
}

} // namespace vlmk
