#pragma once
// The host parameter layout: which specs of the parameter table the host sees,
// in which order, and how a spec becomes a framework parameter.
//
// Every spec flagged as host parameter becomes one float parameter. They are
// sorted by id (code-point order) unless every one of them carries an explicit
// order. Ranges are skewed so that a spec's centre sits at normalised 0.5; a
// centre that is not strictly inside the range, or an empty range, falls back
// to a linear range so that no conversion divides by zero.

#include "params/param_spec.h"

namespace vlmk {

/** The skew that puts `centre` at normalised 0.5 (ln 0.5 / ln ((c - min) / (max - min)),
    in float); 1 when the centre is not strictly between min and max. */
float param_skew (float min, float max, float centre);

/** min..max, continuous, skewed for the centre. An empty or inverted range
    becomes min..min + 1 (0..1 when min is not finite). */
juce::NormalisableRange<float> make_param_range (float min, float max, float centre);

/** The plain value of a normalised default: clamped to 0..1 and mapped through the range. */
float plain_default (const juce::NormalisableRange<float>& range, float default01);

/** One table entry while the layout is built. */
struct ParamSpecEntry
{
    juce::String id;
    ParamSpec spec;
};

/** Three-way comparisons: negative when a sorts before b. */
int compare_by_id (const ParamSpecEntry& a, const ParamSpecEntry& b);
int compare_by_order (const ParamSpecEntry& a, const ParamSpecEntry& b);

/** The host specs of the table in layout order. */
juce::Array<ParamSpecEntry> host_param_entries (const ParamSpecTable& table = param_spec_table());

/** One parameter per host spec, in layout order. The text functions keep the
    accessor as a plain pointer: it must outlive the parameters. */
juce::AudioProcessorValueTreeState::ParameterLayout
    build_parameter_layout (Value2StringAccessor* accessor,
                            const ParamSpecTable& table = param_spec_table());

} // namespace vlmk
