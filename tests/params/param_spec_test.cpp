/*
 * Checks how parameter definitions turn into specs and how specs are stored and found by id. A
 * ParamDef is filled by chained setters, ParamSpec::from_def converts it, and a ParamSpecTable
 * keeps one spec per id. The tests for duplicates, numbered instances and threads each use a local
 * table. The start-up specs go into the process-wide table that get_param_spec reads, so an id
 * used there must not clash with one from another test in the same process.
 */
#include "params/param_spec.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

namespace vlmk {
namespace {

TEST (ParamSpecTest, UnknownIdGivesTheInvalidSpec)
{
    // A missed lookup still returns a usable spec with range 0..1 and default 0.5. The id is what
    // tells a caller that nothing was found.
    const auto spec = get_param_spec ("no such parameter, ever");
    EXPECT_EQ (spec.id, "*** INVALID ***");
    EXPECT_TRUE (spec.short_name.isEmpty() && spec.name.isEmpty() && spec.unit.isEmpty());
    EXPECT_TRUE (spec.help_text.isEmpty() && spec.section.isEmpty() && spec.module.isEmpty());
    EXPECT_EQ (spec.decimals, -1);
    EXPECT_FALSE (spec.is_host_param);
    EXPECT_FALSE (spec.is_automatable);
    EXPECT_FALSE (spec.is_bipolar);
    EXPECT_FALSE (spec.has_choices());
    EXPECT_EQ (spec.min, 0.0f);
    EXPECT_EQ (spec.max, 1.0f);
    EXPECT_EQ (spec.version, 1);
    EXPECT_EQ (spec.order, -666);
    EXPECT_EQ (spec.modulation_scale, 1.0f);
    EXPECT_EQ (spec.default01, 0.5f);
    EXPECT_EQ (spec.centre, 0.5f);
    EXPECT_EQ (spec, ParamSpec::invalid());
}

TEST (ParamSpecTest, ContinuousDefinitionIsCopiedWithoutItsIdPrefix)
{
    // The order of the setters matters here. with_bipolar_flag sets the default to 0.5 and so
    // replaces the 0.3 given earlier; swapping the two calls would change the expected default
    // below.
    auto def = ParamDef ("flt_cut", "CUT", "Filter Cut")
                   .with_section ("FIL").with_range (20.0f, 20000.0f).with_centre (1000.0f).with_default01 (0.3f)
                   .with_decimals (2).with_unit ("Hz").with_help ("Cutoff.").with_mod_scale (0.5f)
                   .with_bipolar_flag().with_id_prefix ("z06_02");
    def.block_label = "FLT 1";
    def.version = 7;
    def.order = 4;
    def.is_host_param = false;

    const auto spec = ParamSpec::from_def (def);
    EXPECT_EQ (spec.id, "flt_cut");
    EXPECT_EQ (spec.short_name, "CUT");
    EXPECT_EQ (spec.name, "Filter Cut");
    EXPECT_EQ (spec.unit, "Hz");
    EXPECT_EQ (spec.help_text, "Cutoff.");
    EXPECT_EQ (spec.section, "FIL");
    EXPECT_EQ (spec.module, "FLT 1");
    EXPECT_EQ (spec.decimals, 2);
    EXPECT_FALSE (spec.is_host_param);
    EXPECT_TRUE (spec.is_automatable);
    EXPECT_TRUE (spec.is_bipolar);
    EXPECT_FALSE (spec.has_choices());
    EXPECT_EQ (spec.min, 20.0f);
    EXPECT_EQ (spec.max, 20000.0f);
    EXPECT_EQ (spec.centre, 1000.0f);
    EXPECT_EQ (spec.default01, 0.5f); // the bipolar flag came last
    EXPECT_EQ (spec.modulation_scale, 0.5f);
    EXPECT_EQ (spec.order, 4);
    // The definition carries version 7, yet the spec reports 1: from_def does not take the version
    // over, while it does copy the order.
    EXPECT_EQ (spec.version, 1);
}

TEST (ParamSpecTest, ChoiceDefinitionBecomesALinearIndexRange)
{
    // For n choices the range is 0..n - 1 and the default is index / (n - 1), so index 2 of four
    // gives 2 / 3 with a maximum of 3. A single choice has the range 0..0, where that division
    // would be 0 / 0; the expected default is 0.
    struct Case { juce::StringArray choices; int index; float default01; float max; };
    const Case cases[] = {
        { { "A", "B", "C", "D" }, 2, 2.0f / 3.0f, 3.0f },
        { { "A", "B", "C", "D" }, 0, 0.0f, 3.0f },
        { { "OFF", "ON" }, 1, 1.0f, 1.0f },
        { { "A", "B", "C", "D" }, 9, 1.0f, 3.0f },   // out of range: the last choice
        { { "A", "B", "C", "D" }, -2, 0.0f, 3.0f },  // out of range: the first choice
        { { "ONLY" }, 0, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        // Range, unit, decimals, bipolar flag and modulation scale are set to values a choice spec
        // must not show, so one that leaked through fails below. with_choices comes last, so its
        // index decides the default and not the bipolar flag.
        const auto def = ParamDef ("mode", "MODE", "Mode").with_range (-5.0f, 5.0f).with_unit ("dB")
                             .with_decimals (2).with_bipolar_flag().with_mod_scale (0.25f)
                             .with_choices (c.choices, c.index);
        const auto spec = ParamSpec::from_def (def);

        EXPECT_EQ (spec.choices, c.choices);
        EXPECT_EQ (spec.min, 0.0f);
        EXPECT_EQ (spec.max, c.max);
        // A centre at half the range keeps the mapping linear: with four choices it is 1.5, so
        // equal steps of the normalised value are equal steps of the index.
        EXPECT_EQ (spec.centre, c.max * 0.5f);
        EXPECT_FLOAT_EQ (spec.default01, c.default01) << c.index;
        EXPECT_TRUE (spec.unit.isEmpty());
        EXPECT_EQ (spec.decimals, -1);
        EXPECT_FALSE (spec.is_bipolar);
        EXPECT_FALSE (spec.is_automatable);
        EXPECT_TRUE (spec.is_host_param);
        EXPECT_EQ (spec.modulation_scale, 1.0f);
    }
}

TEST (ParamSpecTest, ChoiceDefaultIsTruncatedToAnIndex)
{
    // 0.5 of four choices lies between index 1 and 2: the index is truncated.
    const auto def = ParamDef ("m", "M", "M").with_choices ({ "A", "B", "C", "D" }, 0).with_default01 (0.5f);
    // 0.5 * 3 = 1.5 becomes index 1, which is normalised back to 1 / 3. Rounding up would give 2 /
    // 3.
    EXPECT_FLOAT_EQ (ParamSpec::from_def (def).default01, 1.0f / 3.0f);
}

TEST (ParamSpecTest, FirstRegistrationOfAnIdWins)
{
    ParamSpecTable table;
    // Both definitions share an id but differ in names, range and choices, so the comparison below
    // shows which of them was kept.
    const auto first = ParamDef ("dup", "ONE", "First").with_range (0.0f, 10.0f).with_help ("first");
    const auto second = ParamDef ("dup", "TWO", "Second").with_range (-1.0f, 1.0f)
                            .with_choices ({ "X", "Y" }, 1);

    first.register_global (table);
    second.register_global (table);
    // add reports a rejected duplicate by returning false and leaves the stored entry as it was.
    EXPECT_FALSE (table.add (ParamSpec::from_def (second)));

    EXPECT_EQ (table.size(), 1);
    EXPECT_EQ (table.get ("dup"), ParamSpec::from_def (first));
    EXPECT_EQ (table.get ("unknown"), ParamSpec::invalid());
}

TEST (ParamSpecTest, InstancesAreRegisteredWithPaddedNumbers)
{
    // A width of 2 pads with zeros to two digits, and a width of 0 means no padding. A count of
    // zero or less registers nothing.
    struct Case { int count; int width; juce::StringArray numbers; };
    const Case cases[] = {
        { 2, 2, { "01", "02" } },
        { 3, 0, { "1", "2", "3" } },
        { 1, 0, { "1" } },
        { 0, 2, {} },
        { -1, 2, {} },
    };

    for (const auto& c : cases)
    {
        ParamSpecTable table;
        // The "$" in the id and the one in the name get the same number, so instance 1 with width
        // 2 is "z01_ADSR_01_A", named "Adsr 01 Attack". The template itself is not an entry, which
        // the size check confirms.
        register_param_instances (c.count, c.width, ParamDef ("z01_ADSR_$_A", "A", "Adsr $ Attack"), table);

        EXPECT_EQ (table.size(), c.numbers.size()) << c.count;
        for (const auto& number : c.numbers)
        {
            const auto spec = table.get ("z01_ADSR_" + number + "_A");
            EXPECT_EQ (spec.id, "z01_ADSR_" + number + "_A");
            EXPECT_EQ (spec.name, "Adsr " + number + " Attack");
        }
    }
}

TEST (ParamSpecTest, StartUpSpecsEnterTheProcessWideTableAsNonHostParameters)
{
    // Constructing a ParamSpec this way also registers it. The second object repeats the id with
    // other values and must not replace the first; the third uses the longer argument list, with a
    // help text after the unit.
    const ParamSpec made ("test_startup_spec", "SPD", "Startup Speed", true, 0.0f, 10.0f, 0.25f, 2.0f, "Hz", "MOD");
    const ParamSpec again ("test_startup_spec", "X", "Other", false, -1.0f, 1.0f, 0.0f, 0.0f, {}, {});
    const ParamSpec with_help ("test_startup_spec_help", "H", "Helped", false, 0.0f, 1.0f, 0.5f, 0.5f, "s", "Helps.", "MOD");

    const auto spec = get_param_spec ("test_startup_spec");
    EXPECT_EQ (spec, made);
    EXPECT_EQ (spec.short_name, "SPD");
    EXPECT_EQ (spec.unit, "Hz");
    EXPECT_EQ (spec.section, "MOD");
    EXPECT_TRUE (spec.help_text.isEmpty());
    EXPECT_TRUE (spec.is_automatable);
    EXPECT_FALSE (spec.is_host_param);
    EXPECT_FALSE (spec.is_bipolar);
    EXPECT_EQ (spec.decimals, -1);
    EXPECT_EQ (spec.min, 0.0f);
    EXPECT_EQ (spec.max, 10.0f);
    EXPECT_EQ (spec.default01, 0.25f);
    EXPECT_EQ (spec.centre, 2.0f);
    EXPECT_EQ (spec.version, 1);
    EXPECT_EQ (spec.order, -666);

    EXPECT_EQ (get_param_spec ("test_startup_spec_help").help_text, "Helps.");
}

TEST (ParamSpecTest, ConcurrentRegistrationKeepsOneEntryPerId)
{
    // Two "processors" registering the same definitions while a third thread reads.
    constexpr int num_ids = 400;
    std::vector<ParamDef> defs;
    // Each id gets its own maximum, i + 1, so an entry stored under the wrong id shows up in the
    // final check.
    for (int i = 0; i < num_ids; ++i)
        defs.push_back (ParamDef ("p" + juce::String (i), "S", "N").with_range (0.0f, (float) (i + 1)));

    // A clash between threads depends on timing, so the race is run repeatedly, each time on an
    // empty table.
    for (int round = 0; round < 20; ++round)
    {
        ParamSpecTable table;
        // The latch holds all three threads until the last one arrives; otherwise the first could
        // finish before the others have started.
        std::latch start (3);

        // The writers walk the ids in opposite directions, so each id is offered twice and either
        // thread may be the first to add it.
        auto writer = [&] (bool forwards)
        {
            start.arrive_and_wait();
            for (int k = 0; k < num_ids; ++k)
                defs[(size_t) (forwards ? k : num_ids - 1 - k)].register_global (table);
        };
        // The number of specs seen is not checked, as it grows while the writers run. ASSERT_TRUE
        // leaves only this lambda, so the joins below are still reached.
        auto reader = [&]
        {
            start.arrive_and_wait();
            for (int k = 0; k < 50; ++k)
                for (const auto& spec : table.all_specs())
                    ASSERT_TRUE (spec.id.startsWith ("p"));
        };

        std::thread a (writer, true), b (writer, false), c (reader);
        // The threads hold references to the table and the latch, so they must end before the
        // checks and before the round's scope closes.
        a.join();
        b.join();
        c.join();

        ASSERT_EQ (table.size(), num_ids);
        for (int i = 0; i < num_ids; ++i)
            ASSERT_EQ (table.get ("p" + juce::String (i)).max, (float) (i + 1));
    }
}

} // namespace
} // namespace vlmk
