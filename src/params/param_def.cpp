/*
 * Formats parameter values as text, parses text back, and builds definitions by copying.
 * Formatting asks the accessor first, falls back to a number and then appends the unit; parsing
 * always delivers a finite float. Each builder copies its operand, changes some fields and returns
 * the copy, so in a chain a later call overrides what an earlier one set.
 */
#include "params/param_def.h"

#include "core/to_string.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace vlmk {

namespace {

juce::String instance_text (int instance, int width)
{
    return width > 0 ? zero_padded (instance, width) : juce::String (instance);
}

juce::String integer_text (float value)
{
    // Infinity and NaN have no int value, so they must leave before the cast at the end.
    if (! std::isfinite (value))
        return juce::String (value);

    const float rounded = std::round (value); // halves away from zero
    // INT_MAX has no exact float: hi becomes 2147483648, one above it, so the upper test must
    // include equality. The largest float that reaches the cast is 2147483520.
    constexpr float lo = (float) std::numeric_limits<int>::min();
    constexpr float hi = (float) std::numeric_limits<int>::max();
    if (rounded <= lo)
        return juce::String (std::numeric_limits<int>::min());
    if (rounded >= hi)
        return juce::String (std::numeric_limits<int>::max());
    return juce::String ((int) rounded);
}

} // namespace

juce::String format_param_value (const juce::String& param_id,
                                 Value2StringAccessor* accessor,
                                 float value,
                                 int decimals,
                                 const juce::String& unit)
{
    juce::String text;

    if (accessor != nullptr)
        text = accessor->value_to_string (param_id, value);

    // An empty accessor text lands here just like a null accessor. With 0 decimals, 2.5 reads 3
    // and -2.5 reads -3.
    if (text.isEmpty())
        text = decimals == 0 ? integer_text (value) : juce::String (value, decimals);

    if (unit.isNotEmpty())
        text << ' ' << unit;

    return text;
}

float param_text_to_value (const juce::String& text)
{
    const double value = text.getDoubleValue();

    // Typed or host-sent text: a non-finite number would poison the parameter.
    if (! std::isfinite (value))
        return 0.0f;

    // Limited while still a double: 1e300 is finite there but too large for a float, and comes
    // back as FLT_MAX.
    return (float) juce::jlimit ((double) -FLT_MAX, (double) FLT_MAX, value);
}

//==============================================================================
ParamDef::ParamDef (const juce::String& id_, const juce::String& short_name_, const juce::String& name_)
    : id (id_), short_name (short_name_), name (name_)
{
}

ParamDef ParamDef::with_id (const juce::String& text) const         { auto d = *this; d.id = text; return d; }
ParamDef ParamDef::with_name (const juce::String& text) const       { auto d = *this; d.name = text; return d; }
ParamDef ParamDef::with_unit (const juce::String& text) const       { auto d = *this; d.unit = text; return d; }
ParamDef ParamDef::with_help (const juce::String& text) const       { auto d = *this; d.help = text; return d; }
ParamDef ParamDef::with_section (const juce::String& text) const    { auto d = *this; d.section = text; return d; }
ParamDef ParamDef::with_id_prefix (const juce::String& text) const  { auto d = *this; d.id_prefix = text; return d; }
ParamDef ParamDef::with_decimals (int n) const                      { auto d = *this; d.decimals = n; return d; }
ParamDef ParamDef::with_centre (float c) const                      { auto d = *this; d.centre = c; return d; }
ParamDef ParamDef::with_default01 (float v) const                   { auto d = *this; d.default01 = v; return d; }
ParamDef ParamDef::with_mod_scale (float s) const                   { auto d = *this; d.mod_scale = s; return d; }

ParamDef ParamDef::with_range (float a, float b) const
{
    auto d = *this;
    d.min = a;
    d.max = b;
    // Replaces any centre set before, so with_centre has to follow with_range in a chain.
    d.centre = (a + b) * 0.5f;
    return d;
}

ParamDef ParamDef::with_bipolar_flag() const
{
    auto d = *this;
    d.is_bipolar = true;
    d.default01 = 0.5f;
    return d;
}

ParamDef ParamDef::bipolar() const
{
    return with_range (-1.0f, 1.0f).with_centre (0.0f).with_bipolar_flag().with_default01 (0.5f);
}

ParamDef ParamDef::gain_db() const
{
    // with_range leaves the centre at (-120 + 24) / 2 = -48; only the with_centre after it puts 0
    // dB at normalised 0.5, where the default points.
    return with_decimals (1).with_range (-120.0f, 24.0f).with_centre (0.0f).with_default01 (0.5f);
}

ParamDef ParamDef::with_choices (const juce::StringArray& labels, int default_index) const
{
    auto d = *this;
    d.choices = labels;
    d.is_continuous = false;
    d.is_automatable = false;

    // With fewer than two choices there is no span to divide by.
    const int last = juce::jmax (0, labels.size() - 1);
    d.max = (float) last;
    d.centre = (float) last * 0.5f;
    // Five labels with default_index 2 give last = 4, centre 2 and default01 2 / 4 = 0.5.
    d.default01 = last > 0 ? (float) default_index / (float) last : 0.0f;
    return d;
}

ParamDef ParamDef::for_instance (int instance, int width) const
{
    // Instance 3 with width 2 turns "Osc $" into "Osc 03"; a "$" in the unit or help stays.
    const auto text = instance_text (instance, width);
    auto d = *this;
    d.id = id.replace ("$", text);
    d.short_name = short_name.replace ("$", text);
    d.name = name.replace ("$", text);
    d.section = section.replace ("$", text);
    return d;
}

} // namespace vlmk
