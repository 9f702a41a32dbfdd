/*
 * Turns parameter definitions into ParamSpec records, keeps them in a mutex-guarded table keyed by
 * id, and builds host parameters from single specs. A ParamDef passes through from_def, which
 * picks the choice or the continuous conversion, and the result is copied into a table; the long
 * ParamSpec constructors enter the global table directly. The first spec stored under an id stays,
 * and later ones with that id are dropped. Readers receive copies, so they work on them without
 * holding the lock.
 */
#include "params/param_spec.h"

#include "params/host_layout.h"

#include <cmath>

namespace vlmk {

namespace {

ParamSpec choice_spec (const ParamDef& def)
{
    ParamSpec spec;
    spec.id = def.id;
    spec.short_name = def.short_name;
    spec.name = def.name;
    spec.help_text = def.help;
    spec.section = def.section;
    spec.module = def.block_label;
    spec.decimals = -1;
    spec.is_host_param = def.is_host_param;
    spec.is_automatable = def.is_automatable;
    spec.is_bipolar = false;
    spec.choices = def.choices;

    // Plain values are choice indices: four choices give last = 3, a range of 0 to 3 and a centre
    // of 1.5.
    const int last = def.choices.size() - 1;
    spec.min = 0.0f;
    spec.max = (float) last;
    spec.centre = (float) last * 0.5f;
    spec.version = 1;
    spec.order = def.order;
    spec.modulation_scale = 1.0f;

    // The stored default is snapped to a choice index; a definition whose
    // default lies outside the choices gets the nearest one.
    const float index = def.default01 * def.max;
    // The cast drops the fraction after clamping: with last = 3, an index of 1.5 gives k = 1 and a
    // stored default of 1/3. A NaN or infinite product selects choice 0.
    const int k = std::isfinite (index) ? (int) juce::jlimit (0.0f, (float) last, index) : 0;
    // With a single choice last is 0, so the division is skipped.
    spec.default01 = last > 0 ? (float) k / (float) last : 0.0f;
    return spec;
}

ParamSpec continuous_spec (const ParamDef& def)
{
    ParamSpec spec;
    spec.id = def.id;
    spec.short_name = def.short_name;
    spec.name = def.name;
    spec.unit = def.unit;
    spec.help_text = def.help;
    spec.section = def.section;
    spec.module = def.block_label;
    spec.decimals = def.decimals;
    spec.is_host_param = def.is_host_param;
    spec.is_automatable = def.is_automatable;
    spec.is_bipolar = def.is_bipolar;
    spec.min = def.min;
    spec.max = def.max;
    spec.version = 1;
    spec.order = def.order;
    spec.modulation_scale = def.mod_scale;
    spec.default01 = def.default01;
    spec.centre = def.centre;
    return spec;
}

} // namespace

//==============================================================================
ParamSpec::ParamSpec (const juce::String& id_, const juce::String& short_name_, const juce::String& name_,
                      bool automatable, float min_, float max_, float default01_, float centre_,
                      const juce::String& unit_, const juce::String& help_, const juce::String& section_)
    : id (id_), short_name (short_name_), name (name_), unit (unit_), help_text (help_), section (section_),
      is_automatable (automatable), min (min_), max (max_), default01 (default01_), centre (centre_)
{
    // The table takes its copy here, so later changes to this object do not reach it. If the id is
    // taken, this object keeps its own values while lookups return the earlier spec.
    param_spec_table().add (*this);
}

// Delegates with an empty help text; registration happens once, in the constructor above.
ParamSpec::ParamSpec (const juce::String& id_, const juce::String& short_name_, const juce::String& name_,
                      bool automatable, float min_, float max_, float default01_, float centre_,
                      const juce::String& unit_, const juce::String& section_)
    : ParamSpec (id_, short_name_, name_, automatable, min_, max_, default01_, centre_, unit_, {}, section_)
{
}

ParamSpec ParamSpec::from_def (const ParamDef& def)
{
    return def.has_choices() ? choice_spec (def) : continuous_spec (def);
}

const ParamSpec& ParamSpec::invalid()
{
    static const ParamSpec spec;
    return spec;
}

std::unique_ptr<juce::AudioProcessorValueTreeState::Parameter>
    ParamSpec::make_apvts_parameter (const ParamSpec& spec, Value2StringAccessor* accessor)
{
    const auto range = make_param_range (spec.min, spec.max, spec.centre);
    // The spec stores its default normalised, while the JUCE parameter expects it in plain units.
    const float default_value = plain_default (range, spec.default01);

    // Id, decimals and unit are captured by value, so the spec may go away first. The accessor is
    // captured as a bare pointer and has to outlive the parameter's use of this function.
    const auto to_text = [id = spec.id, accessor, decimals = spec.decimals, unit = spec.unit] (float value, int)
    {
        return format_param_value (id, accessor, value, decimals, unit);
    };

    const auto attributes = juce::AudioProcessorValueTreeStateParameterAttributes()
                                .withLabel ({})
                                .withStringFromValueFunction (to_text)
                                .withValueFromStringFunction ([] (const juce::String& text) { return param_text_to_value (text); })
                                .withAutomatable (spec.is_automatable);

    return std::make_unique<juce::AudioProcessorValueTreeState::Parameter> (
        juce::ParameterID { spec.id, spec.version }, spec.name, range, default_value, attributes);
}

//==============================================================================
bool ParamSpecTable::add (const ParamSpec& spec)
{
    const std::lock_guard<std::mutex> lock (mutex);

    if (specs.contains (spec.id))
        return false;

    specs.set (spec.id, spec);
    return true;
}

bool ParamSpecTable::contains (const juce::String& id) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return specs.contains (id);
}

ParamSpec ParamSpecTable::get (const juce::String& id) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Queries the map directly: calling the member contains() here would lock the non-recursive
    // mutex a second time.
    return specs.contains (id) ? specs[id] : ParamSpec::invalid();
}

int ParamSpecTable::size() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return specs.size();
}

// The result is a snapshot in the map's iteration order, not sorted by the order field.
// ParamRegistry reads it once, at construction, so host specs must be registered before that.
juce::Array<ParamSpec> ParamSpecTable::all_specs() const
{
    const std::lock_guard<std::mutex> lock (mutex);

    juce::Array<ParamSpec> result;
    result.ensureStorageAllocated (specs.size());
    for (auto it = specs.begin(); it != specs.end(); ++it)
        result.add (it.getValue());
    return result;
}

//==============================================================================
ParamSpecTable& param_spec_table()
{
    // Created on first call, so specs constructed during static initialisation can already
    // register.
    static ParamSpecTable table;
    return table;
}

ParamSpec get_param_spec (const juce::String& id)
{
    return param_spec_table().get (id);
}

void ParamDef::register_global() const
{
    register_global (param_spec_table());
}

void ParamDef::register_global (ParamSpecTable& table) const
{
    table.add (ParamSpec::from_def (*this));
}

void register_param_instances (int count, int width, const ParamDef& def, ParamSpecTable& table)
{
    // Instance numbers start at 1: a count of 3 registers 1, 2 and 3, and a count of 0 or less
    // registers none.
    for (int i = 1; i <= count; ++i)
        def.for_instance (i, width).register_global (table);
}

} // namespace vlmk
