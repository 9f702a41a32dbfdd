#pragma once
// BlockWithParams: the parameter side of a block.
//
// Holds the block's identity, its parameters (looked up once, at
// construction, in the model's parameter registry: the generic ones first,
// then the switch parameters, each in the order of the type's table), its
// voice and its power switch, and reads and writes the block's module
// properties, which live on the strip's own tree under
// "<numbered id>_<name>".
//
//     auto* cutoff = block.get_param (0);                          // audio: plain pointer
//     float hz = block.get_own_modulated_param_value (0);
//     block.set_property ("coeffs_L", text);                       // message, undoable
//
// Parameter reads run on any thread; property access on the message thread.

#include "blocks/block_base.h"
#include "params/param_def.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace vlmk {

class PluginParam;
class Voice;
class VlmkUndoManager;

class BlockWithParams : public BlockBase
{
public:
    BlockWithParams (const juce::String& numbered_id, const juce::String& instance_id, const juce::String& type_id,
                     const juce::String& display_name, const juce::String& short_name, int instance,
                     int sort_position, const juce::String& description, Voice* voice,
                     const juce::String& power_param_id, const juce::StringArray& generic_param_ids,
                     const juce::StringArray& switch_param_ids, BlockHost* host);
    virtual ~BlockWithParams() = default;

    virtual juce::String get_widget_type() const { return {}; }
    // The type's parameter table, built anew on every call.
    virtual juce::Array<ParamDef> get_param_defs() const { return {}; }
    // Module properties with their defaults (empty for most types).
    virtual juce::NamedValueSet get_module_prop_defs() const { return {}; }

    // i over the whole array (generic, then switch parameters); null for an
    // id the registry does not know.
    PluginParam* get_param (int i) const noexcept { return params.getReference (i).get(); }
    std::shared_ptr<PluginParam> get_param_ptr (int i) const { return params[i]; }
    std::shared_ptr<PluginParam> get_specific_param_ptr (int s) const;
    std::shared_ptr<PluginParam> find_param (const juce::String& id) const;
    // The plain value truncated (a choice index is clamped to its choices).
    int get_specific_param (int s) const;
    bool is_specific_param_on (int s) const;
    juce::String specific_param_id (int s) const;
    float get_modulated_param_value (int i, const Voice* for_voice) const;
    float get_own_modulated_param_value (int i) const { return get_modulated_param_value (i, voice); }
    float get_third_param_value01() const;
    // No switch, or the switch above 0.5.
    bool is_on() const;

    int get_generic_count() const noexcept { return generic_count; }
    int get_specific_count() const noexcept { return specific_count; }
    // Generic and switch parameter ids (not the power switch).
    virtual juce::StringArray get_param_ids() const { return param_ids; }

    void set_property (const juce::Identifier& name, const juce::var& value);
    juce::var get_property (const juce::Identifier& name) const;
    void write_default_properties();
    // Every parameter and the power switch to its default, then the module
    // properties; the strip calls it for a block it has just added.
    virtual void store_properties();

    Voice* const voice;
    std::shared_ptr<PluginParam> on_param;

protected:
    juce::Array<std::shared_ptr<PluginParam>> params;
    juce::StringArray param_ids;
    int generic_count = 0;
    int specific_count = 0;
    VlmkUndoManager* undo_manager = nullptr;
};

} // namespace vlmk
