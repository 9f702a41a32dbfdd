/*
 * Checks how host parameters are built from ParamSpec tables: range and skew, default value,
 * listing order, and text in both directions. The first tests call the range and sorting functions
 * directly and compare them with formulas written out here a second time. The later ones build a
 * HostedLayout, which runs a table through build_parameter_layout into a
 * juce::AudioProcessorValueTreeState, and read the parameters back from the processor as a host
 * would. Specs that are not host parameters must leave no trace on either path.
 */
#include "bare_processor.h"
#include "params/host_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vlmk {
namespace {

// Solves ((centre - min) / (max - min)) ^ skew = 0.5 for the skew. For -120..24 with centre 0 the
// ratio is 120 / 144 = 0.8333, which gives about 3.80. The centre must lie strictly between min
// and max, since a ratio of 0, 1 or below 0 has no usable logarithm here.
double skew_reference (double min, double max, double centre)
{
    return std::log (0.5) / std::log ((centre - min) / (max - min));
}

// Raises default01 to 1 / skew before scaling it to the range. For 0..10 with centre 2 and
// default01 0.4 that is 0.4 ^ 2.32 = 0.119, so about 1.19 instead of the linear 4.
double plain_reference (double min, double max, double centre, double default01)
{
    return min + (max - min) * std::pow (default01, 1.0 / skew_reference (min, max, centre));
}

using BareProcessor = vlmk::test::BareProcessor;

struct HostedLayout
{
    HostedLayout (Value2StringAccessor* accessor, const ParamSpecTable& table)
        : state (processor, nullptr, "PARAMS", build_parameter_layout (accessor, table))
    {
    }

    juce::StringArray ids() const
    {
        juce::StringArray result;
        for (auto* p : processor.getParameters())
            result.add (dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID);
        return result;
    }

    juce::AudioParameterFloat* param (const juce::String& id) const
    {
        // Gives null for an unknown id as well as for a parameter of another type, so tests assert
        // the pointer before using it.
        return dynamic_cast<juce::AudioParameterFloat*> (state.getParameter (id));
    }

    // Must stay declared before state: the state's constructor takes the processor by reference
    // and adds the layout's parameters to it, and members are built in declaration order and
    // destroyed in reverse.
    BareProcessor processor;
    juce::AudioProcessorValueTreeState state;
};

// Without an order argument the spec carries no_order, which is enough to switch a whole table
// back to sorting by id.
ParamSpec host_spec (const juce::String& id, int order = ParamDef::no_order)
{
    auto def = ParamDef (id, "S", "Name " + id);
    def.order = order;
    return ParamSpec::from_def (def);
}

struct UnitAccessor : Value2StringAccessor
{
    juce::String value_to_string (const juce::String& param_id, float value) override
    {
        // The empty string hands the value back to the number formatting, so mode 1 reads "1"
        // while mode 2 reads "HIGH".
        return param_id == "mode" && value >= 1.5f ? juce::String ("HIGH") : juce::String();
    }
};

TEST (HostLayoutTest, SkewPutsTheCentreAtTheMiddle)
{
    struct Case { float min, max, centre; };
    const Case cases[] = {
        { 0.0f, 1.0f, 0.5f }, { -120.0f, 24.0f, 0.0f }, { 0.0f, 1.0f, 0.3f }, { 0.0f, 10.0f, 2.5f },
        { 0.001f, 10.0f, 3.0f }, { 0.0001f, 100.0f, 1.0f }, { -0.3f, 1.0f, 0.0f }, { -80.0f, 48.0f, 6.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (param_skew (c.min, c.max, c.centre), skew_reference (c.min, c.max, c.centre), 1e-5);

        const auto range = make_param_range (c.min, c.max, c.centre);
        EXPECT_EQ (range.start, c.min);
        EXPECT_EQ (range.end, c.max);
        EXPECT_EQ (range.interval, 0.0f);
        EXPECT_FALSE (range.symmetricSkew);
        // The tolerance grows with the span, because float error does: it is 0.0144 for -120..24
        // but 0.0001 for 0..1.
        EXPECT_NEAR (range.convertFrom0to1 (0.5f), c.centre, 1e-4 * (c.max - c.min)) << c.min << ".." << c.max;
    }

    // A centre at the exact midpoint must give exactly 1, not nearly 1, so that the range counts
    // as linear.
    EXPECT_EQ (param_skew (0.0f, 1.0f, 0.5f), 1.0f);
    EXPECT_EQ (param_skew (-4.0f, 4.0f, 0.0f), 1.0f);
    EXPECT_NEAR (param_skew (-120.0f, 24.0f, 0.0f), 3.8018, 1e-4);
    EXPECT_NEAR (param_skew (0.0f, 1.0f, 0.3f), 0.5757, 1e-4);
}

TEST (HostLayoutTest, CentreOutsideTheRangeOrEmptyRangeFallsBackToLinear)
{
    struct Case { float min, max, centre; };
    // Each row breaks the skew formula in its own way: a centre at min takes the logarithm of 0,
    // one at max divides by log (1) = 0, and one below min takes the logarithm of a negative
    // number.
    const Case cases[] = {
        { 0.0f, 1.0f, 0.0f }, { 0.0f, 1.0f, 1.0f }, { 0.0f, 1.0f, 2.0f }, { 0.0f, 1.0f, -1.0f },
        { 0.0f, 1.0f, std::numeric_limits<float>::quiet_NaN() },
        { 0.0f, 0.0f, 0.0f },  // a choice with one choice
        { 3.0f, 1.0f, 2.0f },
        { 0.0f, std::numeric_limits<float>::infinity(), 1.0f },
    };

    for (const auto& c : cases)
    {
        const auto range = make_param_range (c.min, c.max, c.centre);
        EXPECT_EQ (range.skew, 1.0f);
        // A juce::NormalisableRange needs its end above its start, so even 0..0 and 3..1 must come
        // back with a real span.
        EXPECT_GT (range.end, range.start);
        for (float p : { 0.0f, 0.25f, 1.0f })
        {
            EXPECT_TRUE (std::isfinite (range.convertFrom0to1 (p)));
            EXPECT_TRUE (std::isfinite (range.convertTo0to1 (range.convertFrom0to1 (p))));
        }
        EXPECT_TRUE (std::isfinite (plain_default (range, 0.5f)));
    }
}

TEST (HostLayoutTest, DefaultValueFollowsTheSkewAndIsClamped)
{
    struct Case { float min, max, centre, default01; double expected; };
    // At 0.7 the skewed -120..24 range gives about 11.1, where a linear one would give -19.2. The
    // last three rows show the clamp: below 0 gives min, above 1 gives max, and NaN counts as 0.
    const Case cases[] = {
        { 0.0f, 1.0f, 0.5f, 0.25f, 0.25 },
        { -120.0f, 24.0f, 0.0f, 0.5f, 0.0 },
        { 0.0f, 1.0f, 0.3f, 0.5f, 0.3 },
        { -120.0f, 24.0f, 0.0f, 0.7f, plain_reference (-120, 24, 0, 0.7) },
        { 0.0f, 10.0f, 2.0f, 0.4f, plain_reference (0, 10, 2, 0.4) },
        { 0.0f, 10.0f, 2.0f, -0.5f, 0.0 },
        { 0.0f, 10.0f, 2.0f, 1.5f, 10.0 },
        { 0.0f, 10.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (plain_default (make_param_range (c.min, c.max, c.centre), c.default01), c.expected, 1e-4)
            << c.min << ".." << c.max << " default " << c.default01;
}

TEST (HostLayoutTest, HostSpecsAreSortedByCodePoints)
{
    ParamSpecTable table;
    for (const char* id : { "b", "a10", "a2", "A", "Z", "osc_mix", "osc1_p0" })
        table.add (host_spec (id));

    // The id starts with "0", which would sort ahead of "b", so finding "b" at index 0 shows that
    // the spec was dropped and not merely moved.
    auto not_host = ParamSpec::from_def (ParamDef ("0_not_host", "N", "N"));
    not_host.is_host_param = false;
    ParamSpecTable with_non_host;
    with_non_host.add (not_host);
    with_non_host.add (host_spec ("b"));

    juce::StringArray ids;
    for (const auto& e : host_param_entries (table))
        ids.add (e.id);
    // Digits sort before upper case, then the underscore, then lower case. "a10" precedes "a2"
    // because '1' is below '2', and "osc1_p0" precedes "osc_mix" because '1' is below '_'; a
    // natural or case-blind sort would differ.
    EXPECT_EQ (ids, juce::StringArray ({ "A", "Z", "a10", "a2", "b", "osc1_p0", "osc_mix" }));

    EXPECT_EQ (host_param_entries (with_non_host).size(), 1);
    EXPECT_EQ (host_param_entries (with_non_host).getReference (0).id, "b");
}

TEST (HostLayoutTest, ExplicitOrdersAreUsedOnlyWhenEverySpecHasOne)
{
    ParamSpecTable ordered;
    ordered.add (host_spec ("a", 3));
    ordered.add (host_spec ("b", 1));
    ordered.add (host_spec ("c", 2));

    juce::StringArray ids;
    for (const auto& e : host_param_entries (ordered))
        ids.add (e.id);
    EXPECT_EQ (ids, juce::StringArray ({ "b", "c", "a" }));

    // One spec without an order makes the other three orders void, so the listing goes from b, c,
    // a to plain id order.
    ordered.add (host_spec ("d"));
    ids.clear();
    for (const auto& e : host_param_entries (ordered))
        ids.add (e.id);
    EXPECT_EQ (ids, juce::StringArray ({ "a", "b", "c", "d" }));

    EXPECT_LT (compare_by_order ({ "x", host_spec ("x", 1) }, { "y", host_spec ("y", 2) }), 0);
    EXPECT_EQ (compare_by_order ({ "x", host_spec ("x", 2) }, { "y", host_spec ("y", 2) }), 0);
    EXPECT_LT (compare_by_id ({ "Z", {} }, { "a", {} }), 0);
    EXPECT_LT (compare_by_id ({ "osc10", {} }, { "osc2", {} }), 0);
}

TEST (HostLayoutTest, EmptyTableGivesNoParameters)
{
    ParamSpecTable empty;
    HostedLayout hosted (nullptr, empty);
    EXPECT_TRUE (hosted.processor.getParameters().isEmpty());

    auto not_host = ParamSpec::from_def (ParamDef ("quiet", "Q", "Quiet"));
    not_host.is_host_param = false;
    ParamSpecTable only_non_host;
    only_non_host.add (not_host);
    HostedLayout hosted_non_host (nullptr, only_non_host);
    EXPECT_TRUE (hosted_non_host.processor.getParameters().isEmpty());
}

TEST (HostLayoutTest, ParametersCarryRangeDefaultNameAndFlags)
{
    ParamSpecTable table;
    table.add (ParamSpec::from_def (ParamDef ("gain", "GAIN", "Gain").gain_db().with_unit ("dB")));
    table.add (ParamSpec::from_def (ParamDef ("mode", "MODE", "Mode").with_choices ({ "A", "B", "C", "D" }, 2)));
    table.add (ParamSpec::from_def (ParamDef ("time", "T", "Time").with_range (0.0f, 1.0f).with_centre (0.3f)
                                        .with_default01 (0.5f)));

    HostedLayout hosted (nullptr, table);
    EXPECT_EQ (hosted.ids(), juce::StringArray ({ "gain", "mode", "time" }));

    auto* gain = hosted.param ("gain");
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain->getName (100), "Gain");
    EXPECT_EQ (gain->getVersionHint(), 1);
    EXPECT_TRUE (gain->isAutomatable());
    EXPECT_FALSE (gain->isDiscrete());
    EXPECT_FALSE (gain->isBoolean());
    // The unit "dB" is not given as the label; it is part of the value text instead, as
    // ParameterTextsGoBothWays shows.
    EXPECT_TRUE (gain->getLabel().isEmpty());
    EXPECT_NEAR (gain->range.skew, skew_reference (-120, 24, 0), 1e-4);
    EXPECT_NEAR (gain->get(), 0.0f, 1e-3);

    auto* mode = hosted.param ("mode");
    ASSERT_NE (mode, nullptr);
    EXPECT_FALSE (mode->isAutomatable());
    EXPECT_FALSE (mode->isDiscrete());
    // Four choices span the indices 0..3 with centre 1.5, the midpoint, hence skew 1. The default
    // index 2 is stored as 2 / 3 and comes back as 2.
    EXPECT_EQ (mode->range.start, 0.0f);
    EXPECT_EQ (mode->range.end, 3.0f);
    EXPECT_EQ (mode->range.skew, 1.0f);
    EXPECT_FLOAT_EQ (mode->get(), 2.0f);

    auto* time = hosted.param ("time");
    ASSERT_NE (time, nullptr);
    EXPECT_NEAR (time->get(), 0.3f, 1e-5);
    // The plain default 0.3 sits at the centre, so its normalised form is 0.5. The cast to the
    // base class is needed because AudioParameterFloat overrides getDefaultValue as a private
    // method.
    EXPECT_NEAR (static_cast<juce::AudioProcessorParameter*> (time)->getDefaultValue(), 0.5f, 1e-5);
}

TEST (HostLayoutTest, ParameterTextsGoBothWays)
{
    ParamSpecTable table;
    table.add (ParamSpec::from_def (ParamDef ("gain", "GAIN", "Gain").gain_db().with_unit ("dB")));
    table.add (ParamSpec::from_def (ParamDef ("mode", "MODE", "Mode").with_choices ({ "A", "B", "C", "D" }, 0)));
    table.add (ParamSpec::from_def (ParamDef ("semi", "ST", "Semi").with_range (-6.0f, 6.0f).with_decimals (0)
                                        .with_unit ("ST")));

    UnitAccessor accessor;
    HostedLayout hosted (&accessor, table);

    struct Case { const char* id; float value; const char* text; };
    const Case cases[] = {
        { "gain", -6.0f, "-6.0 dB" },
        { "gain", 12.5f, "12.5 dB" },
        { "semi", 3.0f, "3 ST" },
        { "semi", -2.0f, "-2 ST" },
        { "mode", 1.0f, "1" },
        { "mode", 2.0f, "HIGH" },   // the accessor's text
    };

    // What a host calls: the normalised value to text and back.
    auto value_for_text = [&] (const char* id, const char* text)
    {
        auto* p = hosted.param (id);
        return p->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (p)->getValueForText (text));
    };

    for (const auto& c : cases)
    {
        auto* p = hosted.param (c.id);
        ASSERT_NE (p, nullptr);
        const float normalised = p->convertTo0to1 (c.value);
        // The maximum length of 3 does not shorten the text: "-6.0 dB" comes back whole.
        EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (p)->getText (normalised, 3), c.text)
            << c.id << " " << c.value;

        if (juce::String (c.text) != "HIGH")
        {
            EXPECT_NEAR (value_for_text (c.id, c.text), c.value, 1e-3) << c.text;
        }
    }

    // Custom texts do not read back; garbage reads as 0.
    EXPECT_EQ (value_for_text ("mode", "HIGH"), 0.0f);
    // In the gain range 0 is not the start but the centre, so the value passes through the
    // normalised 0.5 and the skew, and is compared with a tolerance.
    EXPECT_NEAR (value_for_text ("gain", "nan"), 0.0f, 1e-3);
}

} // namespace
} // namespace vlmk
