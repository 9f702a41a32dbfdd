/*
 * Checks ParamDef, whose builder methods each return a changed copy, and the functions that turn a
 * parameter value into text and back. The builder tests start from the definition made by fresh
 * and compare whole definitions through fields, so a side effect on another field is noticed as
 * well. The text tests cover rounding, units, an accessor's own text, and input that is no number
 * or too large for a float.
 */
#include "params/param_def.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <sstream>
#include <tuple>

namespace vlmk {
namespace {

// Collects the fields into one comparable tuple. A field missing here is not compared by the
// builder test, so a field added to ParamDef has to be added here too.
auto fields (const ParamDef& d)
{
    return std::make_tuple (d.id, d.short_name, d.name, d.unit, d.help, d.section, d.block_label, d.id_prefix,
                            d.decimals, d.is_continuous, d.is_host_param, d.is_automatable, d.is_bipolar,
                            d.choices, d.min, d.max, d.version, d.order, d.default01, d.centre, d.mod_scale);
}

// The id and the name contain the "$" marker and the short name does not, which the for_instance
// test below uses.
ParamDef fresh() { return ParamDef ("osc$_p0", "SAW", "OSC$ Saw"); }

TEST (ParamDefTest, ConstructorSetsTheTextsAndDefaults)
{
    const auto d = fresh();
    EXPECT_EQ (d.id, "osc$_p0");
    EXPECT_EQ (d.short_name, "SAW");
    EXPECT_EQ (d.name, "OSC$ Saw");
    EXPECT_TRUE (d.unit.isEmpty() && d.help.isEmpty() && d.section.isEmpty());
    EXPECT_TRUE (d.block_label.isEmpty() && d.id_prefix.isEmpty());
    // With -1 no fixed number of decimals is set, and values are written in the general format, as
    // in "0.5".
    EXPECT_EQ (d.decimals, -1);
    EXPECT_TRUE (d.is_continuous);
    EXPECT_TRUE (d.is_host_param);
    EXPECT_TRUE (d.is_automatable);
    EXPECT_FALSE (d.is_bipolar);
    EXPECT_FALSE (d.has_choices());
    EXPECT_EQ (d.min, 0.0f);
    EXPECT_EQ (d.max, 1.0f);
    EXPECT_EQ (d.version, 1);
    EXPECT_EQ (d.order, -666);
    EXPECT_EQ (d.default01, 0.0f);
    EXPECT_EQ (d.centre, 0.5f);
    EXPECT_EQ (d.mod_scale, 1.0f);
}

// The operand is const and compared with a new definition afterwards, which shows that a builder
// works on a copy. Chained calls therefore have to use the returned value.
TEST (ParamDefTest, EachBuilderChangesOnlyItsFieldsAndLeavesItsOperand)
{
    struct Case
    {
        const char* what;
        std::function<ParamDef (const ParamDef&)> build;
        std::function<void (ParamDef&)> expect;
    };

    // Order matters for some builders: with_range moves the centre to the midpoint, 1 for 0..2, so
    // a with_centre has to follow it to last. The gain_db row puts both centre and default at the
    // middle, so its default is 0 dB.
    const Case cases[] = {
        { "with_id", [] (auto& d) { return d.with_id ("x"); }, [] (auto& d) { d.id = "x"; } },
        { "with_name", [] (auto& d) { return d.with_name ("N"); }, [] (auto& d) { d.name = "N"; } },
        { "with_unit", [] (auto& d) { return d.with_unit ("dB"); }, [] (auto& d) { d.unit = "dB"; } },
        { "with_help", [] (auto& d) { return d.with_help ("h"); }, [] (auto& d) { d.help = "h"; } },
        { "with_section", [] (auto& d) { return d.with_section ("IRIS$"); }, [] (auto& d) { d.section = "IRIS$"; } },
        { "with_id_prefix", [] (auto& d) { return d.with_id_prefix ("z06_02"); }, [] (auto& d) { d.id_prefix = "z06_02"; } },
        { "with_decimals", [] (auto& d) { return d.with_decimals (3); }, [] (auto& d) { d.decimals = 3; } },
        { "with_range", [] (auto& d) { return d.with_range (0.0f, 2.0f); },
          [] (auto& d) { d.min = 0.0f; d.max = 2.0f; d.centre = 1.0f; } },
        { "with_range then with_centre", [] (auto& d) { return d.with_range (0.0f, 2.0f).with_centre (0.3f); },
          [] (auto& d) { d.min = 0.0f; d.max = 2.0f; d.centre = 0.3f; } },
        { "with_centre", [] (auto& d) { return d.with_centre (0.3f); }, [] (auto& d) { d.centre = 0.3f; } },
        { "with_default01", [] (auto& d) { return d.with_default01 (0.7f); }, [] (auto& d) { d.default01 = 0.7f; } },
        { "with_mod_scale", [] (auto& d) { return d.with_mod_scale (0.5f); }, [] (auto& d) { d.mod_scale = 0.5f; } },
        { "with_bipolar_flag", [] (auto& d) { return d.with_bipolar_flag(); },
          [] (auto& d) { d.is_bipolar = true; d.default01 = 0.5f; } },
        { "bipolar", [] (auto& d) { return d.bipolar(); },
          [] (auto& d) { d.min = -1.0f; d.max = 1.0f; d.centre = 0.0f; d.is_bipolar = true; d.default01 = 0.5f; } },
        { "gain_db", [] (auto& d) { return d.gain_db(); },
          [] (auto& d) { d.decimals = 1; d.min = -120.0f; d.max = 24.0f; d.centre = 0.0f; d.default01 = 0.5f; } },
        { "with_choices 4, index 0", [] (auto& d) { return d.with_choices ({ "A", "B", "C", "D" }, 0); },
          [] (auto& d) { d.choices = { "A", "B", "C", "D" }; d.is_continuous = false; d.is_automatable = false;
                         // Four choices have the indices 0..3, so max is 3, centre is half of
                         // that, and default01 is 0 / 3.
                         d.max = 3.0f; d.centre = 1.5f; d.default01 = 0.0f; } },
        { "with_choices 3, index 2", [] (auto& d) { return d.with_choices ({ "A", "B", "C" }, 2); },
          [] (auto& d) { d.choices = { "A", "B", "C" }; d.is_continuous = false; d.is_automatable = false;
                         // The default index is divided by the highest index, not by the number of
                         // choices: 2 / 2 = 1.
                         d.max = 2.0f; d.centre = 1.0f; d.default01 = 1.0f; } },
        { "with_choices keeps an earlier min", [] (auto& d) { return d.with_range (-1.0f, 5.0f).with_choices ({ "A", "B" }, 1); },
          [] (auto& d) { d.choices = { "A", "B" }; d.is_continuous = false; d.is_automatable = false;
                         // Max is replaced by the highest index 1 while min stays at -1. Centre
                         // and default01 follow from max alone: 1 / 2 = 0.5 and 1 / 1 = 1.
                         d.min = -1.0f; d.max = 1.0f; d.centre = 0.5f; d.default01 = 1.0f; } },
    };

    for (const auto& c : cases)
    {
        const auto operand = fresh();
        auto expected = fresh();
        // States the fields that may differ; the rest of expected stays as fresh made it.
        c.expect (expected);

        EXPECT_EQ (fields (c.build (operand)), fields (expected)) << c.what;
        EXPECT_EQ (fields (operand), fields (fresh())) << c.what << " changed its operand";
    }
}

TEST (ParamDefTest, ChoicesWithoutASpanStayFinite)
{
    // A single choice has the highest index 0, so the default would be 0 / 0 without special care;
    // it has to be 0.
    const auto one = fresh().with_choices ({ "ONLY" }, 0);
    EXPECT_TRUE (one.has_choices());
    EXPECT_EQ (one.max, 0.0f);
    EXPECT_EQ (one.centre, 0.0f);
    EXPECT_EQ (one.default01, 0.0f);

    const auto none = fresh().with_choices ({}, 3);
    EXPECT_FALSE (none.has_choices());
    // For an empty list the exact numbers are left open; they just have to be finite.
    EXPECT_TRUE (std::isfinite (none.default01) && std::isfinite (none.max) && std::isfinite (none.centre));
}

TEST (ParamDefTest, ForInstanceReplacesEveryDollarInIdsLabelsAndSection)
{
    struct Case { const char* text; int instance; int width; const char* expected; };
    // The width is a minimum number of digits, filled with zeros: 2 becomes "02" at width 2 and 7
    // becomes "007" at width 3, while 12 already fills width 2. Width 0 adds no zeros.
    const Case cases[] = {
        { "z01_ADSR_$_A", 2, 2, "z01_ADSR_02_A" },
        { "z01_ADSR_$_A", 2, 0, "z01_ADSR_2_A" },
        { "z01_ADSR_$_A", 12, 2, "z01_ADSR_12_A" },
        { "z01_ADSR_$_A", 7, 3, "z01_ADSR_007_A" },
        { "a$b$c$", 3, 0, "a3b3c3" },
        { "no_marker", 5, 2, "no_marker" },
    };

    for (const auto& c : cases)
    {
        const auto d = ParamDef (c.text, c.text, c.text).with_section (c.text).for_instance (c.instance, c.width);
        EXPECT_EQ (d.id, c.expected) << c.text;
        EXPECT_EQ (d.short_name, c.expected) << c.text;
        EXPECT_EQ (d.name, c.expected) << c.text;
        EXPECT_EQ (d.section, c.expected) << c.text;
    }

    const auto named = fresh().for_instance (1, 0);
    EXPECT_EQ (named.id, "osc1_p0");
    EXPECT_EQ (named.name, "OSC1 Saw");

    // Unit, help and id prefix keep their "$"; the replacement covers id, short name, name and
    // section.
    const auto untouched = fresh().with_unit ("$").with_help ("costs $").with_id_prefix ("p$").for_instance (4, 0);
    EXPECT_EQ (untouched.unit, "$");
    EXPECT_EQ (untouched.help, "costs $");
    EXPECT_EQ (untouched.id_prefix, "p$");
}

//==============================================================================
struct FakeAccessor : Value2StringAccessor
{
    juce::String value_to_string (const juce::String& param_id, float value) override
    {
        last_value = value;
        return param_id == "custom" ? juce::String ("Saw") : juce::String();
    }

    // Starts at a value the tests do not pass, so a missing call would show.
    float last_value = -1.0f;
};

// Uses the stream's default of six significant digits, so 1234567 becomes "1.23457e+06". The
// expected texts are built with it instead of being typed in.
std::string general_format (double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

TEST (ParamValueTextTest, NumbersFollowDecimalsAndUnit)
{
    struct Case { float value; int decimals; const char* unit; std::string expected; };
    // Without decimals, halves round away from zero: 2.5 gives "3" and -2.5 gives "-3". The last
    // row is too large for an int and ends at the largest one. A space stands before the unit, and
    // an empty unit adds none.
    const Case cases[] = {
        { -6.0f, 1, "dB", "-6.0 dB" },
        { 2.5f, 0, "", "3" },
        { -2.5f, 0, "", "-3" },
        { 7.49f, 0, "", "7" },
        { 0.49f, 0, "", "0" },
        { 3.0f, 0, "ST", "3 ST" },
        { 0.5f, 2, "", "0.50" },
        { 0.5f, -1, "", "0.5" },
        { 0.1f, -1, "", general_format ((double) 0.1f) },
        { 1234567.0f, -1, "C", general_format (1234567.0) + " C" },
        { 1.0e12f, 0, "", "2147483647" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (format_param_value ("id", nullptr, c.value, c.decimals, c.unit).toStdString(), c.expected)
            << c.value << " with " << c.decimals << " decimals";
}

TEST (ParamValueTextTest, AccessorTextReplacesTheNumberButKeepsTheUnit)
{
    FakeAccessor accessor;

    EXPECT_EQ (format_param_value ("custom", &accessor, 2.0f, 1, "dB"), "Saw dB");
    // The accessor gets the plain value, neither rounded nor normalised.
    EXPECT_EQ (accessor.last_value, 2.0f);
    EXPECT_EQ (format_param_value ("custom", &accessor, 2.0f, 1, {}), "Saw");

    // An empty answer leaves the number path in charge.
    EXPECT_EQ (format_param_value ("other", &accessor, 2.0f, 1, "dB"), "2.0 dB");
}

TEST (ParamValueTextTest, NonFiniteValuesStillGiveAText)
{
    // The three numbers take the whole-number, the fixed-decimals and the general format in turn,
    // as NaN has to get through each of them.
    for (int decimals : { 0, 1, -1 })
        EXPECT_TRUE (format_param_value ("id", nullptr, std::nanf (""), decimals, {}).isNotEmpty());
}

TEST (ParamValueTextTest, TextToValueReadsTheLeadingNumber)
{
    struct Case { const char* text; float expected; };
    // Leading spaces are skipped, an exponent is read, and the text after the number is ignored.
    // Numbers beyond the float range are limited to FLT_MAX with their sign, since a plain cast
    // would not stay finite.
    const Case cases[] = {
        { "", 0.0f },
        { "12.5 dB", 12.5f },
        { "  -3", -3.0f },
        { "1e3", 1000.0f },
        { "abc", 0.0f },
        { "Saw", 0.0f },
        { "1e300", FLT_MAX },
        { "-1e300", -FLT_MAX },
    };

    for (const auto& c : cases)
        EXPECT_EQ (param_text_to_value (c.text), c.expected) << c.text;

    // Common number parsers accept these words as NaN or infinity, so they need handling of their
    // own to give a finite result.
    for (const char* text : { "nan", "inf", "-inf", "NaN" })
        EXPECT_TRUE (std::isfinite (param_text_to_value (text))) << text;
}

TEST (ParamValueTextTest, TextsReadBackAsTheirValue)
{
    struct Case { float value; int decimals; const char* unit; float read_back; };
    // What comes back is the value as it was displayed: 3.4 without decimals is written "3 ST" and
    // reads back as 3.
    const Case cases[] = {
        { -6.0f, 1, "dB", -6.0f },
        { 3.4f, 0, "ST", 3.0f },
        { 0.25f, 2, "", 0.25f },
        { -0.3f, -1, "C", -0.3f },
    };

    for (const auto& c : cases)
    {
        const auto text = format_param_value ("id", nullptr, c.value, c.decimals, c.unit);
        EXPECT_FLOAT_EQ (param_text_to_value (text), c.read_back) << text;
    }
}

} // namespace
} // namespace vlmk
