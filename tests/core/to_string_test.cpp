/*
 * Pins the exact text that the string helpers produce for single values, joined arguments, padded
 * numbers, arrays and value trees. Simple results come from tables, while arrays and trees are
 * compared with whole dumps, so blanks, indentation and CR LF line ends are all part of the
 * contract. The helpers in the anonymous namespace supply a test type with its own conversion and
 * a printf rendering that float results are checked against.
 */
#include "core/to_string.h"

#include <gtest/gtest.h>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdio>

namespace vlmk {

namespace {

struct Probe
{
};

// The multi-argument forms in the header are included before this overload exists. They can find
// it through argument-dependent lookup, which requires it to stay in the same namespace as Probe.
juce::String to_string (const Probe&) { return "works"; }

// What a default-formatted stream writes for a double: %g with 6 digits.
juce::String printf_g (double value)
{
    char text[64];
    // The longest %g text of a finite double, such as -1.79769e+308, has 13 characters, so 64
    // bytes leave ample room.
    std::snprintf (text, sizeof (text), "%g", value);
    return text;
}

} // namespace

TEST (ToString, SingleValues)
{
    struct Case
    {
        juce::String actual, expected;
    };
    // The type of a literal decides its format: 3.14f has six significant digits and no trailing
    // zeros ("3.14"), while 3.14 is a double with ten fixed decimals ("3.1400000000"). Dropping an
    // f suffix changes the expected text.
    const Case cases[] = {
        { to_string (true), "true" },
        { to_string (false), "false" },
        { to_string (1111), "1111" },
        { to_string (-42), "-42" },
        { to_string (0.1f), "0.1" },
        { to_string (1.1f), "1.1" },
        { to_string (3.14f), "3.14" },
        { to_string (100000.0f), "100000" },
        { to_string (1234567.0f), "1.23457e+06" },
        { to_string (0.00001f), "1e-05" },
        { to_string (3.14), "3.1400000000" },
        { to_string (-0.5), "-0.5000000000" },
        { to_string (2.0), "2.0000000000" },
        { to_string (static_cast<juce::int64> (-5000000000LL)), "-5000000000" },
        { to_string (static_cast<size_t> (7)), "7" },
        { to_string ("a string"), "a string" },
        { to_string (juce::String ("a string")), "a string" },
        { to_string (juce::StringArray { "a", "b", "c" }), "a, b, c" },
        { to_string (juce::StringArray()), "" },
        { to_string (juce::Rectangle<int> (1, 2, 30, 40)), "Rect( 1, 2, 30, 40 )" },
        { to_string (juce::Rectangle<int> (-1, 0, 0, 5)), "Rect( -1, 0, 0, 5 )" },
        { to_string (juce::var (5)), "5\r\n" },
        { to_string (Probe {}), "works" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.actual, c.expected);
}

TEST (ToString, FloatsPrintLikeADefaultStreamOfTheDouble)
{
    // Values around the switch to exponent form matter here: 123456.7f still prints as 123457,
    // while 999999.5f rounds up to seven digits and becomes 1e+06.
    for (float f : { 0.1f, -2.5f, 1.0f / 3.0f, 123456.7f, 6.02e23f, 1.17e-38f, 0.0f, 1e6f, 999999.5f })
        EXPECT_EQ (to_string (f), printf_g (static_cast<double> (f))) << f;
}

TEST (ToString, JoinsWithBlanksAndConcatenates)
{
    EXPECT_EQ (to_string (1.1f, 2, 3.14), "1.1 2 3.1400000000");
    EXPECT_EQ (to_string ("value", Probe {}, true), "value works true");
    // The separator is written between arguments even when the next one is empty, hence the
    // trailing blank.
    EXPECT_EQ (to_string ("a", ""), "a ");
    EXPECT_EQ (to_string(), "");
    EXPECT_EQ (to_string (juce::String()), "");

    EXPECT_EQ (concat (1, "x", true, Probe {}), "1xtrueworks");
    EXPECT_EQ (concat(), "");
    EXPECT_EQ (concat_with_number ("osc", "_", 7), "osc_7");

    const float pi = 3.14f;
    EXPECT_EQ (SHOW (pi), "pi=3.14");
    EXPECT_EQ (SHOW (1 + 2), "1 + 2=3");
}

TEST (ToString, ZeroPadded)
{
    struct Case
    {
        int value, width;
        const char* expected;
    };
    // Padding counts the minus sign as a character and goes in front of it, so -7 at width 3
    // becomes "0-7". Text already at or over the width is never cut.
    const Case cases[] = {
        { 7, 3, "007" },    { 1234, 3, "1234" }, { 999, 3, "999" }, { 0, 1, "0" },
        { 5, 0, "5" },      { 42, 5, "00042" },  { -7, 3, "0-7" }, { -1234, 3, "-1234" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (zero_padded (c.value, c.width), c.expected) << c.value << " " << c.width;
}

TEST (ToString, DumpsArrays)
{
    juce::Array<juce::var> seven;
    for (int i = 0; i < 7; ++i)
        seven.add (i * 10);

    // The dump stops after five elements and states the total instead; that last line ends without
    // a line break.
    juce::String expected = "Array\r\n";
    for (int i = 0; i < 5; ++i)
        expected << "[ " << i << " ]:  " << i * 10 << "\r\n";
    expected << " ... (in total 7 elements.";
    EXPECT_EQ (to_string (juce::var (seven)), expected);

    EXPECT_EQ (to_string (juce::var (juce::Array<juce::var>())), "Array\r\n");

    // A leading "AGGREGATE" element turns the rest into name and value pairs. The name "b" has no
    // partner, so its value prints empty.
    const juce::var aggregate (juce::Array<juce::var> { "AGGREGATE", "a", 1, "b" });
    EXPECT_EQ (to_string (aggregate), "Aggregate:\r\n  a = 1\r\n  b = \r\n");

    // A nested array repeats its indent after the index: four blanks before "[ 0 ]:", then the
    // usual two plus four before the value.
    const juce::var nested (juce::Array<juce::var> { "AGGREGATE", "list", juce::Array<juce::var> { 1, 2 } });
    EXPECT_EQ (to_string (nested), "Aggregate:\r\n  list = Array\r\n    [ 0 ]:      1\r\n    [ 1 ]:      2\r\n");

    EXPECT_EQ (to_string (juce::var (juce::MemoryBlock (3))), "Binary Data: 3 bytes\r\n");
    EXPECT_EQ (to_string (juce::var()), "\r\n");
}

TEST (ToString, DumpsValueTrees)
{
    EXPECT_EQ (to_string (juce::ValueTree()), "<Invalid Child>\r\n");

    juce::ValueTree root ("ROOT");
    root.setProperty ("x", 1, nullptr);
    root.setProperty ("arr", juce::Array<juce::var> { 1, 2 }, nullptr);
    juce::ValueTree kid ("KID");
    kid.setProperty ("name", "n", nullptr);
    kid.appendChild (juce::ValueTree ("LEAF"), nullptr);
    root.appendChild (kid, nullptr);
    root.appendChild (juce::ValueTree ("EMPTY"), nullptr);

    const juce::String expected = "ROOT:\r\n"
                                  "  x = 1\r\n"
                                  "  arr = Array\r\n"
                                  "  [ 0 ]:    1\r\n"
                                  "  [ 1 ]:    2\r\n"
                                  "  KID:\r\n"
                                  "    name = n\r\n"
                                  "    LEAF:\r\n"
                                  "  EMPTY:\r\n";
    EXPECT_EQ (to_string (root), expected);

    // The dump appends to the string it is given, so earlier text must survive and the indent
    // applies to the new line.
    juce::String appended = "before\r\n";
    dump_value_tree (juce::ValueTree(), appended, "    ");
    EXPECT_EQ (appended, "before\r\n    <Invalid Child>\r\n");
}

} // namespace vlmk
