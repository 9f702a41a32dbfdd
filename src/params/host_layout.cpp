/*
 * Turns a parameter table into the host's layout: it filters out the specs not meant for the host,
 * picks one ordering for the whole list, sorts, and adds a parameter per entry. The range helpers
 * check their inputs, so a bad centre or range gives a usable linear range instead of an error.
 */
#include "params/host_layout.h"

#include <algorithm>
#include <cmath>

namespace vlmk {

float param_skew (float min, float max, float centre)
{
    if (! (centre > min && centre < max))
        return 1.0f;

    // With 0..100 and centre 25 the proportion is 0.25, and ln 0.5 / ln 0.25 = 0.5; 0.25 to the
    // power 0.5 is 0.5.
    const float skew = std::log (0.5f) / std::log ((centre - min) / (max - min));
    return std::isfinite (skew) && skew > 0.0f ? skew : 1.0f;
}

juce::NormalisableRange<float> make_param_range (float min, float max, float centre)
{
    if (! (std::isfinite (min) && std::isfinite (max) && max > min))
    {
        // At large magnitudes adding 1 is lost to float rounding (1e9 + 1 is 1e9), which would
        // leave the range empty.
        if (std::isfinite (min) && min + 1.0f > min)
            max = min + 1.0f;
        else
            min = 0.0f, max = 1.0f;

        return { min, max, 0.0f, 1.0f, false };
    }

    return { min, max, 0.0f, param_skew (min, max, centre), false };
}

float plain_default (const juce::NormalisableRange<float>& range, float default01)
{
    // Clamping compares, and comparisons with a NaN are false, so it would pass through unchanged.
    const float p = std::isnan (default01) ? 0.0f : juce::jlimit (0.0f, 1.0f, default01);
    return range.convertFrom0to1 (p);
}

int compare_by_id (const ParamSpecEntry& a, const ParamSpecEntry& b)
{
    return a.id.compare (b.id);
}

int compare_by_order (const ParamSpecEntry& a, const ParamSpecEntry& b)
{
    return a.spec.order < b.spec.order ? -1 : (a.spec.order > b.spec.order ? 1 : 0);
}

juce::Array<ParamSpecEntry> host_param_entries (const ParamSpecTable& table)
{
    juce::Array<ParamSpecEntry> entries;
    bool any_without_order = false;

    for (const auto& spec : table.all_specs())
    {
        if (! spec.is_host_param)
            continue;

        // A single spec without an order switches the whole list to ids.
        any_without_order = any_without_order || spec.order == ParamDef::no_order;
        entries.add ({ spec.id, spec });
    }

    const auto compare = any_without_order ? compare_by_id : compare_by_order;
    std::sort (entries.begin(), entries.end(),
               [compare] (const ParamSpecEntry& a, const ParamSpecEntry& b) { return compare (a, b) < 0; });
    return entries;
}

juce::AudioProcessorValueTreeState::ParameterLayout
    build_parameter_layout (Value2StringAccessor* accessor, const ParamSpecTable& table)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& entry : host_param_entries (table))
        layout.add (ParamSpec::make_apvts_parameter (entry.spec, accessor));

    return layout;
}

} // namespace vlmk
