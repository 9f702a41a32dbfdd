#pragma once
// ParamDef: the definition record of one parameter, and the value texts.
//
// A ParamDef is a plain value. The builders never change their operand; each
// returns a changed copy, so definitions read as chains:
//
//     ParamDef ("gain", "GAIN", "Gain").gain_db().with_unit ("dB")
//
// Values are in the parameter's own units between min and max; the default is
// normalised (0..1 of the skewed range) and the range is skewed so that
// `centre` sits at normalised 0.5.
//
// register_global() enters a definition into the process-wide parameter table
// (param_spec_table() in param_spec.h); the first registration of an id wins.

#include <juce_core/juce_core.h>

namespace vlmk {

class ParamSpecTable;

/** Custom value texts, implemented by the model. Values are plain (min..max). */
class Value2StringAccessor
{
public:
    virtual ~Value2StringAccessor() = default;

    /** The custom text of the value, or an empty text when the parameter has none. */
    virtual juce::String value_to_string (const juce::String& param_id, float value) = 0;
};

/** The text of a parameter value: a custom text from the accessor (may be null)
    or the number written with `decimals` (0: rounded integer, > 0: that many
    decimals, < 0: the default number format); a non-empty unit follows after
    one blank. */
juce::String format_param_value (const juce::String& param_id,
                                 Value2StringAccessor* accessor,
                                 float value,
                                 int decimals,
                                 const juce::String& unit);

/** The leading decimal number of a text (0 when there is none); a unit after it is ignored. */
float param_text_to_value (const juce::String& text);

struct ParamDef
{
    static constexpr int no_order = -666;

    ParamDef (const juce::String& id, const juce::String& short_name, const juce::String& name);
    ParamDef() : ParamDef ({}, {}, {}) {}

    // A "$" in id, short_name, name and section stands for the instance number.
    juce::String id;
    juce::String short_name;
    juce::String name;
    juce::String unit;
    juce::String help;
    juce::String section;
    juce::String block_label;   // instance label of the owning block; set by the block registration
    juce::String id_prefix;     // block tables only: overrides the strip's id prefix
    int decimals = -1;
    bool is_continuous = true;  // false for choice definitions
    bool is_host_param = true;
    bool is_automatable = true;
    bool is_bipolar = false;
    juce::StringArray choices;
    float min = 0.0f;
    float max = 1.0f;
    int version = 1;
    int order = no_order;
    float default01 = 0.0f;
    float centre = 0.5f;
    float mod_scale = 1.0f;

    [[nodiscard]] ParamDef with_id (const juce::String& text) const;
    [[nodiscard]] ParamDef with_name (const juce::String& text) const;
    [[nodiscard]] ParamDef with_unit (const juce::String& text) const;
    [[nodiscard]] ParamDef with_help (const juce::String& text) const;
    [[nodiscard]] ParamDef with_section (const juce::String& text) const;
    [[nodiscard]] ParamDef with_id_prefix (const juce::String& text) const;
    [[nodiscard]] ParamDef with_decimals (int n) const;
    /** min = a, max = b and the centre in the middle. */
    [[nodiscard]] ParamDef with_range (float a, float b) const;
    [[nodiscard]] ParamDef with_centre (float c) const;
    [[nodiscard]] ParamDef with_default01 (float d) const;
    [[nodiscard]] ParamDef with_mod_scale (float s) const;
    /** Bipolar, with the default at the centre. */
    [[nodiscard]] ParamDef with_bipolar_flag() const;
    /** -1..1 around 0, bipolar, default at the centre. */
    [[nodiscard]] ParamDef bipolar() const;
    /** -120..24 dB with 0 dB at the centre and as default, one decimal; no unit. */
    [[nodiscard]] ParamDef gain_db() const;
    /** A choice definition: values 0..n-1, linear, not automatable. */
    [[nodiscard]] ParamDef with_choices (const juce::StringArray& labels, int default_index) const;
    /** Every "$" of id, short name, name and section replaced by the instance
        number, zero-padded to at least `width` digits when width > 0. */
    [[nodiscard]] ParamDef for_instance (int instance, int width) const;

    bool has_choices() const { return ! choices.isEmpty(); }

    /** Enters the definition into the process-wide table (param_spec.h) unless
        its id is already there. */
    void register_global() const;
    /** The same for another table. */
    void register_global (ParamSpecTable& table) const;
};

} // namespace vlmk
