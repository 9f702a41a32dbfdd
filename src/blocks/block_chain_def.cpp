/*
 * Describes what each strip offers and builds chains from that description.
 * build_chain_definitions creates the definitions other than the LFO ones, holding just their on
 * switch; build_catalogue then walks the row table, and register_block adds parameters and one
 * factory per instance. finish_def registers the parameters and lists the definition for find_def.
 * Later, make_chain runs the factories to fill a chain. Row order carries through to parameters,
 * menu sections and instances, so reordering rows changes all three.
 */
#include "blocks/block_chain_def.h"

#include "blocks/block_host.h"
#include "blocks/block_strip_state.h"
#include "params/param_registry.h"

namespace vlmk {

juce::String numbered_name (const juce::String& name, int index, int count, bool forced)
{
    // A lone instance keeps the bare name unless forced: GainBlock stays GainBlock, while the
    // first of two becomes GainBlock_1.
    if (count == 1 && ! forced)
        return name;
    return name + "_" + juce::String (index + 1);
}

BlockChainDef::BlockChainDef (const juce::String& kind_label_, const juce::String& id_, const juce::String& name_,
                              bool default_on, bool audio_strip_, const juce::String& on_id,
                              const juce::String& on_name)
    : id (id_),
      name (name_),
      on_param_id (on_id.isNotEmpty() ? on_id : id_ + "_on"),
      on_param_name (on_name.isNotEmpty() ? on_name : name_ + " " + "on"),
      audio_strip (audio_strip_),
      kind_label (kind_label_)
{
    // The switch is the first parameter in the list. Without an explicit id it takes the strip's,
    // so "fil" gives "fil_on".
    auto on_switch = ParamDef (on_param_id, "ON", on_param_name);
    on_switch.default01 = default_on ? 1.0f : 0.0f;
    on_switch.section = kind_label;
    params.add (on_switch);
}

void BlockChainDef::register_params() const
{
    for (const auto& def : params)
    {
        const auto copy = def;
        copy.register_global();
    }
}

juce::String BlockChainDef::display_name (const juce::String& a, const juce::String& b) const
{
    auto text = name + " " + a + " " + b;
    // Spaces go only when the text is too long: "Fx 1 Gain On" has 12 characters and stays, "Fx 1
    // Gain 2 On" has 14 and becomes "Fx1Gain2On". Nothing is cut off, so a result may still exceed
    // 12.
    if (text.length() > 12)
        text = text.removeCharacters (" ");
    return text;
}

juce::String BlockChainDef::numbered_id (const juce::String& type_id, int index) const
{
    // Always numbered, unlike numbered_name: a lone GainBlock in "fil" is "fil_GainBlock_1" here.
    return id + "_" + type_id + "_" + juce::String (index + 1);
}

juce::String BlockChainDef::join_id (const juce::String& leaf, const juce::String& instance_id,
                                     const juce::String& prefix) const
{
    return join_id_parts (prefix, id, instance_id, leaf);
}

void BlockChainDef::register_block (const BlockType& type, int count, const juce::String& prefix)
{
    // The type's own count wins over the row's. A row count of 2 with a type count of 0 makes two
    // instances; when both are 0, nothing is registered.
    const int instances = type.count > 0 ? type.count : count;
    if (instances < 1)
        return;

    auto table = type.param_defs != nullptr ? type.param_defs() : juce::Array<ParamDef>();
    for (int index = 0; index < instances; ++index)
    {
        const int n = index + 1;
        const bool numbered = instances != 1 || type.always_number;
        // One category and one factory are added per pass, so the two lists share their index;
        // make_chain depends on that.
        categories.add (current_category);

        BlockTypeEntry entry;
        entry.instance_id = numbered_name (type.type_id, index, instances, type.always_number);
        entry.block_uid = numbered_id (type.type_id, index);
        entry.type_id = type.type_id;
        entry.display_name = type.display_name;
        entry.short_label = type.short_label;
        entry.instance = numbered ? n : 0;
        entry.sort_key = type.sort_key;
        entry.description = type.description;
        entry.id_prefix = prefix;
        const auto label = numbered ? type.short_label + " " + juce::String (n) : type.short_label;

        // Copied for each instance because matched names are struck off: a second parameter with
        // the same id goes to the generic list.
        auto switch_names = type.switch_names;
        for (auto& q : table)
        {
            // The greater of the two prefixes wins; an empty table prefix gives the registration's.
            const bool own_prefix = q.id_prefix.isNotEmpty() && (prefix.isEmpty() || q.id_prefix > prefix);
            // The prefixes are compared as text: a table prefix "z03_01" beats a registration
            // prefix "z02_01" but not "z04_03".
            const auto full_id = join_id_parts (own_prefix ? q.id_prefix : prefix, id, entry.instance_id, q.id);
            if (switch_names.contains (q.id))
            {
                entry.switch_param_ids.add (full_id);
                switch_names.removeString (q.id);
            }
            else
            {
                entry.generic_param_ids.add (full_id);
            }
            q.section = kind_label;
            q.block_label = label;
            // Only the copy gets the full id. q.id stays the bare leaf, from which the next
            // instance's id is built.
            auto copy = q;
            copy.id = full_id;
            copy.name = display_name (label, q.name);
            params.add (copy);
        }

        entry.power_param_id = join_id_parts (prefix, id, entry.instance_id, "IsOn");
        auto power = ParamDef (entry.power_param_id, "ON", display_name (label, "On"));
        power.default01 = 1.0f;
        power.section = kind_label;
        power.block_label = label;
        params.add (power);

        // Keyed by block_uid, which has a number even for a lone instance, so the defaults of
        // several instances stay apart.
        for (const auto& property : type.module_prop_defaults)
            block_prop_defaults.set (juce::Identifier (entry.block_uid + "_" + property.name.toString()), property.value);

        // The entry is captured by value, so it must be complete by now: fields set later would
        // not reach the block. The factory can then run long after this function has returned.
        factories.push_back ([make = type.make, entry] (Voice* voice, BlockHost* host) -> std::shared_ptr<VoiceBlock>
        {
            auto block = make (entry, voice, host);
            block->prefix = entry.id_prefix;
            return block;
        });
    }
}

std::shared_ptr<BlockChain> BlockChainDef::make_chain (BlockStripState* strip, Voice* voice, BlockHost* host) const
{
    // Stays null without a host or a registry; the chain then runs as if switched on.
    std::shared_ptr<PluginParam> on_param;
    if (host != nullptr)
        if (auto registry = host->get_param_registry())
            on_param = registry->get_param (on_param_id);

    auto chain = std::make_shared<BlockChain> (strip, on_param, audio_strip);
    for (size_t i = 0; i < factories.size(); ++i)
        chain->add_block (factories[i] (voice, host), categories[(int) i]);
    // A strip without a reference chain takes this one; chains made for it later leave that in
    // place.
    if (strip->get_reference_chain() == nullptr)
        strip->set_reference_chain (chain);
    return chain;
}

//==============================================================================
const std::vector<CatalogueRow>& catalogue_rows()
{
    // Columns are strip, category, type id, instance count and id prefix. A count of 0 leaves the
    // number to the type. "-", "-2" and "-3" are different texts, so register_rows sets a new
    // category at each. The "mod" rows serve the Exp and the LFO definitions alike. The table is
    // built on the first call and kept.
    static const std::vector<CatalogueRow> rows {
        { "midi", "", "MidiChords", 0, "" },
        { "midi", "", "MidiArp", 0, "" },
        { "midi", "", "MidiScale", 0, "" },
        { "midi", "", "MidiTransposer", 0, "" },

        { "osc1", "MODULATION", "CarrierMod", 0, "" },
        { "osc1", "MODULATION", "OrbMod", 2, "" },
        { "osc1", "MODULATION", "AmpMod", 2, "" },
        { "osc1", "MODULATION", "RingMod", 2, "" },
        { "osc1", "FILTER", "CombFil", 0, "" },
        { "osc1", "FILTER", "ResoBlock", 0, "z03_00" },
        { "osc1", "DISTORT", "AsymDrive", 0, "" },
        { "osc1", "DISTORT", "CrushBlock", 0, "" },
        { "osc1", "DISTORT", "Saturate", 0, "z03_01" },
        { "osc1", "GENERATION", "WaveGenBlock", 0, "" },
        { "osc1", "EFFECT", "Diffuser", 0, "" },
        { "osc1", "EFFECT", "J60Chorus", 0, "" },
        { "osc1", "UTILITY", "GainBlock", 0, "" },
        { "osc1", "UTILITY", "EQBlock", 0, "z02_01" },
        { "osc1", "UTILITY", "MagicEq", 0, "z04_03" },
        { "osc1", "UTILITY", "OttBlock", 0, "z02_01" },
        { "osc1", "UTILITY", "TransposeBlock", 0, "" },

        { "fil", "FILTER", "AnalogFil", 0, "" },
        { "fil", "FILTER", "MultiFil", 0, "" },
        { "fil", "FILTER", "CombFil", 0, "" },
        { "fil", "FILTER", "ResoBlock", 0, "z03_00" },
        { "fil", "MODULATION", "OrbMod", 3, "" },
        { "fil", "MODULATION", "AmpMod", 3, "" },
        { "fil", "MODULATION", "RingMod", 3, "" },
        { "fil", "DISTORT", "AsymDrive", 0, "" },
        { "fil", "DISTORT", "CrushBlock", 0, "" },
        { "fil", "DISTORT", "Saturate", 0, "z03_01" },
        { "fil", "EFFECT", "Diffuser", 0, "" },
        { "fil", "EFFECT", "J60Chorus", 0, "" },
        { "fil", "OTHER", "GainBlock", 0, "" },
        { "fil", "OTHER", "EQBlock", 0, "z02_01" },
        { "fil", "OTHER", "MagicEq", 0, "z04_03" },
        { "fil", "OTHER", "OttBlock", 0, "z02_01" },

        { "fx1", "REVERBS", "ShimmerFx", 0, "" },
        { "fx1", "REVERBS", "CloudsFx", 0, "" },
        { "fx1", "REVERBS", "ReverbFx", 0, "" },
        { "fx1", "DELAYS", "GrainFx", 0, "" },
        { "fx1", "DELAYS", "DelayFx", 0, "" },
        { "fx1", "DELAYS", "Loophole", 0, "z02_00" },
        { "fx1", "MOD FX", "PhaserFx", 0, "" },
        { "fx1", "MOD FX", "ChorusFx", 0, "" },
        { "fx1", "MOD FX", "Diffuser", 0, "" },
        { "fx1", "MOD FX", "J60Chorus", 0, "" },
        { "fx1", "OTHER", "GainBlock", 0, "" },
        { "fx1", "OTHER", "OttBlock", 0, "z02_01" },
        { "fx1", "OTHER", "EQBlock", 0, "z02_01" },
        { "fx1", "OTHER", "MagicEq", 0, "z04_03" },

        { "lfo", "", "PhiOffsetAmt", 0, "z03_03" },
        { "mod", "-", "ModSysAmt", 0, "" },
        { "mod", "-", "ModSysCurve", 0, "" },
        { "mod", "-", "ModSysSoft", 0, "" },
        { "mod", "-2", "ModSysJit", 0, "" },
        { "mod", "-2", "RndTrig", 0, "z03_02" },
        { "mod", "-3", "ModVis", 0, "z03_02" },
    };
    return rows;
}

const BlockType* find_block_type (const juce::String& type_id)
{
    for (const auto& type : block_types())
        if (type.type_id == type_id)
            return &type;
    return nullptr;
}

//==============================================================================
SynthChainDefs::~SynthChainDefs()
{
    // finished shares ownership of the definitions below, so it is emptied first; otherwise the
    // resets would not drop the last reference held here. The named ones go in reverse of the
    // order in which they were made.
    finished.clear();
    lfo.clear();
    for (int i = 2; i >= 0; --i)
        exp[i].reset();
    fx.reset();
    filter.reset();
    osc.reset();
    midi.reset();
}

void build_chain_definitions (SynthChainDefs& defs)
{
    defs.midi = std::make_shared<BlockChainDef> ("ARP", "midi", "Midi", false, false);
    // The explicit id replaces the "osc1_on" that would otherwise be derived.
    defs.osc = std::make_shared<BlockChainDef> ("OSC1", "osc1", "Osc 1", true, true, "osc1_chain_on", "OSC1 Chain On");
    defs.filter = std::make_shared<BlockChainDef> ("FIL", "fil", "Fil", true, true);
    defs.fx = std::make_shared<BlockChainDef> ("FX1", "fx1", "Fx 1", false, true);
    for (int n = 1; n <= 3; ++n)
        defs.exp[n - 1] = std::make_shared<BlockChainDef> ("MOD", "exp" + juce::String (n), "Exp " + juce::String (n),
                                                           false, false);
}

void SynthChainDefs::register_rows (BlockChainDef& def, const char* kind)
{
    for (const auto& row : catalogue_rows())
    {
        if (juce::String (row.strip) != kind)
            continue;
        // The definition remembers its category between calls, so a row that continues the same
        // section sets nothing.
        if (def.current_category != row.category)
            def.set_category (row.category);
        // Types whose block classes are not built yet are left out.
        if (const auto* type = find_block_type (row.type_id))
            def.register_block (*type, row.count, row.prefix);
    }
}

void SynthChainDefs::build_catalogue()
{
    // build_chain_definitions must have run, since the midi, osc, filter and fx definitions are
    // dereferenced. A second run would register the rows again and add three more LFO definitions.
    build_midi_catalogue();
    build_osc_catalogue();
    build_filter_catalogue();
    build_fx_catalogue();
    // This call counts from 1 while the array counts from 0, so these three lines cover exp[0],
    // exp[1] and exp[2].
    build_exp_catalogue (1);
    build_mod_catalogue (exp[1], false);
    build_mod_catalogue (exp[2], false);
    for (int n = 1; n <= 3; ++n)
    {
        auto def = std::make_shared<BlockChainDef> ("MOD", "cfo" + juce::String (n), "LFO " + juce::String (n), false, false);
        lfo.add (def);
        build_mod_catalogue (def, true);
    }
}

void SynthChainDefs::build_midi_catalogue()
{
    register_rows (*midi, "midi");
    finish_def (midi);
}

void SynthChainDefs::build_osc_catalogue()
{
    register_rows (*osc, "osc1");
    finish_def (osc);
}

void SynthChainDefs::build_filter_catalogue()
{
    register_rows (*filter, "fil");
    finish_def (filter);
}

void SynthChainDefs::build_fx_catalogue()
{
    register_rows (*fx, "fx1");
    finish_def (fx);
}

void SynthChainDefs::build_exp_catalogue (int n)
{
    build_mod_catalogue (get_exp_def (n), false);
}

void SynthChainDefs::build_mod_catalogue (DefPtr def, bool with_phase_offset)
{
    if (def == nullptr)
        return;
    // The lfo row goes in first, so PhiOffsetAmt precedes the blocks of the mod rows.
    if (with_phase_offset)
        register_rows (*def, "lfo");
    register_rows (*def, "mod");
    finish_def (def);
}

void SynthChainDefs::finish_def (DefPtr def)
{
    // Registration comes before the move, which empties def. It covers the parameters present now,
    // so all blocks must be in the definition already.
    def->register_params();
    finished.add (std::move (def));
}

SynthChainDefs::DefPtr SynthChainDefs::get_exp_def (int n) const
{
    return n >= 1 && n <= 3 ? exp[n - 1] : nullptr;
}

SynthChainDefs::DefPtr SynthChainDefs::find_def (const juce::String& strip_id) const
{
    // Searches only what finish_def has added, so a definition still being built is not found; an
    // unknown id gives null.
    for (const auto& def : finished)
        if (def->id == strip_id)
            return def;
    return {};
}

} // namespace vlmk
