/*
 * Checks the conversions between juce::var and string lists, float arrays and plain numbers, along
 * with the FloatBuffer storage type. The array tests go out to a var and back, comparing raw bytes
 * where float equality would mislead, and one sends the var through a binary ValueTree stream.
 * Input of the wrong kind must give an empty array or no number. The long number table runs one
 * value through the optional, the exact and the clamped conversion, so the three can be compared
 * row by row.
 */
#include <gtest/gtest.h>

#include "core/converters.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace vlmk;

TEST (Converters, StringArrayRoundTripAndText)
{
    struct Case { juce::StringArray texts; const char* text; };
    const Case cases[] = {
        { {}, "{  }" },
        { { "one" }, "{ one }" },
        { { "Anna", "", "b, c", "Anna" }, "{ Anna, , b, c, Anna }" },  // order and duplicates kept
    };
    for (auto& c : cases)
    {
        const auto v = string_array_to_var (c.texts);
        ASSERT_TRUE (v.isArray());
        EXPECT_EQ (v.size(), c.texts.size());
        EXPECT_EQ (var_to_string_array (v), c.texts);
        // The text form neither quotes nor escapes: the entry "b, c" reads like two entries, and
        // an empty list leaves two blanks between the braces. Only the var form can be turned back
        // into the same list.
        EXPECT_EQ (string_array_to_text (c.texts), juce::String (c.text));
    }
}

TEST (Converters, NonArrayVarGivesEmptyList)
{
    EXPECT_TRUE (var_to_string_array (juce::var()).isEmpty());
    // A string var is not split at its commas; only a real array yields entries.
    EXPECT_TRUE (var_to_string_array (juce::var ("a, b")).isEmpty());

    // Elements that are not text are taken over in their text form, so 2.5 becomes "2.5" and
    // nothing is dropped.
    juce::Array<juce::var> mixed { 1, 2.5, "x" };
    EXPECT_EQ (var_to_string_array (juce::var (mixed)), juce::StringArray ({ "1", "2.5", "x" }));
}

TEST (Converters, FloatArrayIsRawNativeFloatsAndSurvivesBitForBit)
{
    // These values defeat an ordinary comparison: -0.0f equals 0.0f although the bits differ, and
    // NaN is unequal even to itself. That is why both checks below use memcmp.
    juce::Array<float> values { 3.0f, -0.0f, std::numeric_limits<float>::denorm_min(),
                                std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN(), 1.0e-30f, 12345.678f };
    const auto v = float_array_to_var (values);
    auto* block = v.getBinaryData();
    ASSERT_NE (block, nullptr);
    // Seven floats must give 28 bytes, with no header or count in front.
    ASSERT_EQ (block->getSize(), 4u * static_cast<size_t> (values.size()));
    EXPECT_EQ (std::memcmp (block->getData(), values.getRawDataPointer(), block->getSize()), 0);

    const auto back = float_array_from_var (v);
    // The size has to match before the memcmp below, which reads the full original length from the
    // restored array.
    ASSERT_EQ (back.size(), values.size());
    EXPECT_EQ (std::memcmp (back.getRawDataPointer(), values.getRawDataPointer(), block->getSize()), 0);
}

TEST (Converters, FloatArrayRefusesWrongInput)
{
    EXPECT_TRUE (float_array_from_var (juce::var()).isEmpty());
    EXPECT_TRUE (float_array_from_var (juce::var (3.0)).isEmpty());
    // Ten bytes would hold two floats with two bytes left over. The whole block is refused rather
    // than cut down to the two.
    EXPECT_TRUE (float_array_from_var (juce::var (juce::MemoryBlock (10))).isEmpty());  // not a multiple of 4
    EXPECT_TRUE (float_array_from_var (float_array_to_var ({})).isEmpty());

    // An empty array still becomes a binary var with a block of zero bytes, so it stays distinct
    // from a void var even though both read back as empty.
    const auto empty = float_array_to_var ({});
    ASSERT_NE (empty.getBinaryData(), nullptr);
    EXPECT_EQ (empty.getBinaryData()->getSize(), 0u);
}

TEST (Converters, FloatArraySurvivesBinaryTreeStream)
{
    juce::Array<float> values;
    for (int i = 0; i < 100; ++i)
        values.add (std::sin (0.1f * static_cast<float> (i)));
    juce::ValueTree tree ("test");
    tree.setProperty ("array", float_array_to_var (values), nullptr);

    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    const auto restored = juce::ValueTree::readFromData (out.getData(), out.getDataSize());
    // Exact equality holds here because the stream carries the block's bytes unchanged, without a
    // trip through decimal text.
    EXPECT_EQ (float_array_from_var (restored.getProperty ("array")), values);
}

TEST (FloatBuffer, ZeroFilledOwnedStorage)
{
    FloatBuffer buffer (32);
    EXPECT_EQ (buffer.size, 32);
    EXPECT_TRUE (buffer.owns);
    EXPECT_EQ (buffer.read_ptr, buffer.data);
    for (int i = 0; i < buffer.size; ++i)
        EXPECT_EQ (buffer[i], 0.0f);

    FloatBuffer none (0);
    EXPECT_EQ (none.size, 0);
}

TEST (FloatBuffer, BorrowedViewAndMoveDoNotFreeTwice)
{
    FloatBuffer owner (8);
    owner[3] = 1.5f;
    {
        // The view starts at element 2, so view[1] is owner[3], and its six floats end exactly at
        // owner[7], the last of the eight.
        FloatBuffer view (owner.data + 2, 6);
        EXPECT_FALSE (view.owns);
        EXPECT_EQ (view[1], 1.5f);
    }
    EXPECT_EQ (owner[3], 1.5f);  // the view left the storage alone

    // The move must hand over the owns flag too. If both objects kept it, both destructors would
    // release the same storage.
    FloatBuffer moved (std::move (owner));
    EXPECT_TRUE (moved.owns);
    EXPECT_FALSE (owner.owns);
    EXPECT_EQ (moved[3], 1.5f);
}

TEST (Converters, BuiltInTestsAreRegistered)
{
    juce::StringArray names;
    for (auto* t : juce::UnitTest::getTestsInCategory ("vlmk"))
        names.add (t->getName());
    EXPECT_TRUE (names.contains ("VarConverterTest"));
    EXPECT_TRUE (names.contains ("ArrayHelperTest"));
}

TEST (Converters, NumbersFromOutsideConvertCheckedWhateverTheyHold)
{
    constexpr int int_min = std::numeric_limits<int>::min();
    constexpr int int_max = std::numeric_limits<int>::max();
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    // It lies outside the -5..5 clamp, so a fallback result cannot be mistaken for a clamped one.
    constexpr int fallback = -99;

    // number: what checked_number holds (NaN for nothing); exact: the int or
    // nothing (fallback here); clamped: checked_int with fallback -99 in -5..5.
    struct Case { const char* name; juce::var value; double number; int exact; int clamped; };
    // Too large and not a number are different outcomes. 1e300 is a number: it has no exact int
    // but clamps to 5. Infinity, NaN and unreadable text count as no number, so they give the
    // fallback -99, which is itself not clamped to -5. Fractions are cut toward zero, so -2.9
    // gives -2.
    const Case cases[] = {
        { "int", 3, 3.0, 3, 3 },
        { "negative int", -7, -7.0, -7, -5 },
        { "int64 past the int range", juce::int64 (1) << 40, 1099511627776.0, fallback, 5 },
        { "double toward zero", 2.9, 2.9, 2, 2 },
        { "negative double toward zero", -2.9, -2.9, -2, -2 },
        { "largest int", int_max, (double) int_max, int_max, 5 },
        { "smallest int", int_min, (double) int_min, int_min, -5 },
        { "just past the int range", 2147483648.0, 2147483648.0, fallback, 5 },
        { "1e300", 1.0e300, 1.0e300, fallback, 5 },
        { "-1e300", -1.0e300, -1.0e300, fallback, -5 },
        { "NaN", nan, nan, fallback, fallback },
        { "+inf", inf, nan, fallback, fallback },
        { "-inf", -inf, nan, fallback, fallback },
        { "true", true, 1.0, 1, 1 },
        { "false", false, 0.0, 0, 0 },
        { "text int", "4", 4.0, 4, 4 },
        { "text with blanks and plus", "  +4.5 ", 4.5, 4, 4 },
        { "text exponent", "1e3", 1000.0, 1000, 5 },
        { "text 1e300", "1e300", 1.0e300, fallback, 5 },
        { "text -1e300", "-1e300", -1.0e300, fallback, -5 },
        { "text past double", "1e99999999999999999999", nan, fallback, fallback },
        { "text of many digits", "99999999999999999999999999", 1.0e26, fallback, 5 },
        { "text nan", "nan", nan, fallback, fallback },
        { "text inf", "-inf", nan, fallback, fallback },
        { "text with trailing junk", "12abc", nan, fallback, fallback },
        { "text hex", "0x10", nan, fallback, fallback },
        { "text sign only", "+", nan, fallback, fallback },
        { "text two signs", "+-3", nan, fallback, fallback },
        { "empty text", "", nan, fallback, fallback },
        { "word", "three", nan, fallback, fallback },
        { "void", juce::var(), nan, fallback, fallback },
        { "array", juce::Array<juce::var> { 1, 2 }, nan, fallback, fallback },
        { "binary", juce::var (juce::MemoryBlock (4)), nan, fallback, fallback },
    };

    for (const auto& c : cases)
    {
        const auto number = checked_number (c.value);
        if (std::isnan (c.number))
        {
            EXPECT_FALSE (number.has_value()) << c.name;
        }
        else
        {
            EXPECT_EQ (number.value_or (nan), c.number) << c.name;
        }

        EXPECT_EQ (checked_int (c.value).value_or (fallback), c.exact) << c.name;
        EXPECT_EQ (checked_int (c.value, fallback, -5, 5), c.clamped) << c.name;
        // The overload that takes a plain double must agree with the one that takes a var.
        if (c.value.isDouble())
        {
            EXPECT_EQ (checked_int (static_cast<double> (c.value), fallback, -5, 5), c.clamped) << c.name;
        }
    }

    // The whole int range is the default for the clamp.
    EXPECT_EQ (checked_int (juce::var (1.0e300), 0), int_max);
    EXPECT_EQ (checked_int (juce::var (-1.0e300), 0), int_min);
    // Negative infinity takes the fallback 7, while the finite -1e300 above saturates to the
    // smallest int.
    EXPECT_EQ (checked_int (-inf, 7), 7);
}
