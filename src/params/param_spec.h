#pragma once
// ParamSpec and the process-wide parameter table.
//
// Every parameter the plug-in knows is described once per process by a
// ParamSpec, keyed by its id. Definitions (ParamDef) enter the table through
// ParamDef::register_global(); the first registration of an id wins and entries
// are never removed or replaced. The table is the source of the host parameter
// layout and of every lookup of a parameter's range, texts or flags by id.
//
// Processors may be constructed on several threads at once, so the table
// serialises its own access; readers get copies, never references into it.

#include "params/param_def.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <mutex>

namespace vlmk {

struct ParamSpec
{
    /** The invalid spec: id "*** INVALID ***", every flag false, range 0..1. */
    ParamSpec() = default;

    /** A continuous spec that is no host parameter, inserted into the process-wide
        table under its id (unless the id is present). For the parameters that
        modulation sources define at start-up. */
    ParamSpec (const juce::String& id, const juce::String& short_name, const juce::String& name,
               bool automatable, float min, float max, float default01, float centre,
               const juce::String& unit, const juce::String& help, const juce::String& section);

    /** As above with an empty help text. */
    ParamSpec (const juce::String& id, const juce::String& short_name, const juce::String& name,
               bool automatable, float min, float max, float default01, float centre,
               const juce::String& unit, const juce::String& section);

    /** The spec that registering `def` makes: a choice spec (range 0..n-1, linear,
        no unit, default snapped to a choice) when it has choices, else a copy of
        its fields. The id prefix is not carried. */
    static ParamSpec from_def (const ParamDef& def);

    static const ParamSpec& invalid();

    /** A host parameter for this spec, as the host layout makes it. */
    static std::unique_ptr<juce::AudioProcessorValueTreeState::Parameter>
        make_apvts_parameter (const ParamSpec& spec, Value2StringAccessor* accessor);

    bool has_choices() const { return ! choices.isEmpty(); }

    bool operator== (const ParamSpec&) const = default;

    juce::String id { "*** INVALID ***" };
    juce::String short_name;
    juce::String name;
    juce::String unit;
    juce::String help_text;
    juce::String section;
    juce::String module;        // block-instance label; empty for global parameters
    int decimals = -1;
    bool is_host_param = false;
    bool is_automatable = false;
    bool is_bipolar = false;
    juce::StringArray choices;
    float min = 0.0f;
    float max = 1.0f;
    int version = 1;
    int order = ParamDef::no_order;
    float modulation_scale = 1.0f;
    float default01 = 0.5f;
    float centre = 0.5f;
};

/** A table of specs keyed by id. Only additions; all operations are thread-safe. */
class ParamSpecTable
{
public:
    ParamSpecTable() = default;

    /** Stores the spec under its id; false (and nothing changes) when the id is present. */
    bool add (const ParamSpec& spec);

    bool contains (const juce::String& id) const;

    /** A copy of the entry, or the invalid spec for an unknown id. */
    ParamSpec get (const juce::String& id) const;

    int size() const;

    /** Copies of all entries, in the table's internal order (which means nothing). */
    juce::Array<ParamSpec> all_specs() const;

private:
    mutable std::mutex mutex;
    juce::HashMap<juce::String, ParamSpec> specs;

    JUCE_DECLARE_NON_COPYABLE (ParamSpecTable)
};

/** The process-wide table, created on first use. */
ParamSpecTable& param_spec_table();

/** A copy of the process-wide entry, or the invalid spec for an unknown id. */
ParamSpec get_param_spec (const juce::String& id);

/** Registers `def.for_instance (i, width)` for i = 1 .. count, in that order. */
void register_param_instances (int count, int width, const ParamDef& def,
                               ParamSpecTable& table = param_spec_table());

} // namespace vlmk
