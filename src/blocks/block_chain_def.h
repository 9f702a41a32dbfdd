#pragma once
// BlockChainDef: the definition of one block strip, and SynthChainDefs, the
// processor's set of them.
//
// A definition holds the strip's id and names, its on/off parameter and its
// catalogue: one factory per block instance, the category of each, and the
// parameter definitions of all of them (the strip's switch first, then per
// instance its table parameters and its power switch). Registering a block
// type (register_block) appends its instances; ids and names follow fixed
// rules, because the parameter ids are the stored format.
//
//     SynthChainDefs defs;
//     build_chain_definitions (defs);
//     defs.build_catalogue();                       // registers the parameters
//     auto chain = defs.get_osc_def()->make_chain (&osc_strip, voice, host);
//
// Message thread, inside the processor's construction (definitions) and the
// model root's (chains).

#include "blocks/block_chain.h"
#include "params/param_def.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <vector>

namespace vlmk {

class BlockHost;
class BlockStripState;
class Voice;

// What a factory keeps of one registered instance.
struct BlockTypeEntry
{
    juce::String block_uid;      // strip id + "_" + type id + "_" + n
    juce::String instance_id;
    juce::String type_id;
    juce::String display_name;
    juce::String short_label;
    int instance = 0;            // n; 0 for a single unnumbered instance
    int sort_key = 0;
    juce::String description;
    juce::StringArray generic_param_ids;
    juce::StringArray switch_param_ids;
    juce::String power_param_id;
    juce::String id_prefix;
};

using BlockFactory = std::function<std::shared_ptr<VoiceBlock> (Voice*, BlockHost*)>;

// The constants a block type brings to its registration.
struct BlockType
{
    juce::String type_id;
    juce::String display_name;
    juce::String short_label;
    juce::String description;
    juce::StringArray switch_names;
    int count = 2;                 // instances; 0: counted by the registration
    bool always_number = false;    // a single instance still carries its number
    int sort_key = 0;
    std::function<juce::Array<ParamDef>()> param_defs;
    juce::NamedValueSet module_prop_defaults;
    std::function<std::shared_ptr<VoiceBlock> (const BlockTypeEntry&, Voice*, BlockHost*)> make;

    // The type of class T: its constants (T::Type), table and constructor.
    template <typename T>
    static BlockType of();
};

// name when count is 1 and not forced, else name + "_" + (index + 1).
juce::String numbered_name (const juce::String& name, int index, int count, bool forced);

class BlockChainDef
{
public:
    BlockChainDef (const juce::String& kind_label, const juce::String& id, const juce::String& name, bool default_on,
                   bool audio_strip, const juce::String& on_param_id = {}, const juce::String& on_param_name = {});

    void set_category (const juce::String& category) { current_category = category; }
    // Every definition into the global parameter table (the first of an id wins).
    void register_params() const;

    // strip name + " " + a + " " + b, without spaces when above 12 characters.
    juce::String display_name (const juce::String& a, const juce::String& b) const;
    juce::String numbered_id (const juce::String& type_id, int index) const;
    juce::String join_id (const juce::String& leaf, const juce::String& instance_id, const juce::String& prefix) const;

    // Appends the type's instances (`count` is used by counted types only).
    void register_block (const BlockType& type, int count = 0, const juce::String& prefix = {});

    // One block per factory, in order, each with its category; the strip's
    // first chain becomes its reference chain.
    std::shared_ptr<BlockChain> make_chain (BlockStripState* strip, Voice* voice, BlockHost* host) const;

    const juce::String id;
    const juce::String name;
    const juce::String on_param_id;
    const juce::String on_param_name;
    juce::Array<ParamDef> params;
    std::vector<BlockFactory> factories;
    juce::String current_category;
    juce::StringArray categories;
    const bool audio_strip;
    juce::NamedValueSet block_prop_defaults;
    const juce::String kind_label;
};

// One row of the strips' catalogues: which type a strip offers, in which
// category, how many instances (0: the type's own count) and the id prefix.
struct CatalogueRow
{
    const char* strip;      // "midi", "osc1", "fil", "fx1", "mod" (expression and LFO strips), "lfo" (LFO only)
    const char* category;
    const char* type_id;
    int count;
    const char* prefix;
};

// Every row in registration order.
const std::vector<CatalogueRow>& catalogue_rows();
// The block types that exist, by type id; null for one not built yet.
const BlockType* find_block_type (const juce::String& type_id);
// Every block type that exists.
const std::vector<BlockType>& block_types();

class SynthChainDefs
{
public:
    using DefPtr = std::shared_ptr<BlockChainDef>;

    SynthChainDefs() = default;
    ~SynthChainDefs();

    void build_catalogue();
    void build_midi_catalogue();
    void build_osc_catalogue();
    void build_filter_catalogue();
    void build_fx_catalogue();
    void build_exp_catalogue (int n);
    void build_mod_catalogue (DefPtr def, bool with_phase_offset);
    void finish_def (DefPtr def);

    DefPtr get_exp_def (int n) const;
    const DefPtr& get_midi_def() const noexcept { return midi; }
    const DefPtr& get_osc_def() const noexcept { return osc; }
    const DefPtr& get_filter_def() const noexcept { return filter; }
    const DefPtr& get_fx_def() const noexcept { return fx; }
    const juce::Array<DefPtr>& get_lfo_defs() const noexcept { return lfo; }
    const juce::Array<DefPtr>& get_finished_defs() const noexcept { return finished; }
    // A finished definition by strip id, null when none.
    DefPtr find_def (const juce::String& strip_id) const;

private:
    friend void build_chain_definitions (SynthChainDefs& defs);
    // Registers the catalogue rows of `kind` that name existing types.
    void register_rows (BlockChainDef& def, const char* kind);

    DefPtr midi, osc, filter, fx;
    DefPtr exp[3];
    juce::Array<DefPtr> lfo;
    juce::Array<DefPtr> finished;
};

// The seven definitions (MIDI, oscillator, filter, effects, expression 1-3).
void build_chain_definitions (SynthChainDefs& defs);

//==============================================================================
template <typename T>
BlockType BlockType::of()
{
    BlockType type;
    type.type_id = T::Type::id;
    type.display_name = T::Type::display_name;
    type.short_label = T::Type::short_label;
    type.description = T::Type::description;
    type.switch_names = T::Type::switch_names();
    type.count = T::Type::count;
    type.always_number = T::Type::always_number;
    type.sort_key = T::Type::sort_key;
    type.param_defs = [] { return T::make_param_defs(); };
    type.module_prop_defaults = T::make_module_prop_defs();
    type.make = [] (const BlockTypeEntry& e, Voice* voice, BlockHost* host) -> std::shared_ptr<VoiceBlock>
    {
        return std::make_shared<T> (e.block_uid, e.instance_id, e.type_id, e.display_name, e.short_label, e.instance,
                                    e.sort_key, e.description, voice, e.power_param_id, e.generic_param_ids,
                                    e.switch_param_ids, host);
    };
    return type;
}

} // namespace vlmk
