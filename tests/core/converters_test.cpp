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
        EXPECT_EQ (string_array_to_text (c.texts), juce::String (c.text));
    }
}

TEST (Converters, NonArrayVarGivesEmptyList)
{
    EXPECT_TRUE (var_to_string_array (juce::var()).isEmpty());
    EXPECT_TRUE (var_to_string_array (juce::var ("a, b")).isEmpty());

    juce::Array<juce::var> mixed { 1, 2.5, "x" };
    EXPECT_EQ (var_to_string_array (juce::var (mixed)), juce::StringArray ({ "1", "2.5", "x" }));
}

TEST (Converters, FloatArrayIsRawNativeFloatsAndSurvivesBitForBit)
{
    juce::Array<float> values { 3.0f, -0.0f, std::numeric_limits<float>::denorm_min(),
                                std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN(), 1.0e-30f, 12345.678f };
    const auto v = float_array_to_var (values);
    auto* block = v.getBinaryData();
    ASSERT_NE (block, nullptr);
    ASSERT_EQ (block->getSize(), 4u * static_cast<size_t> (values.size()));
    EXPECT_EQ (std::memcmp (block->getData(), values.getRawDataPointer(), block->getSize()), 0);

    const auto back = float_array_from_var (v);
    ASSERT_EQ (back.size(), values.size());
    EXPECT_EQ (std::memcmp (back.getRawDataPointer(), values.getRawDataPointer(), block->getSize()), 0);
}

TEST (Converters, FloatArrayRefusesWrongInput)
{
    EXPECT_TRUE (float_array_from_var (juce::var()).isEmpty());
    EXPECT_TRUE (float_array_from_var (juce::var (3.0)).isEmpty());
    EXPECT_TRUE (float_array_from_var (juce::var (juce::MemoryBlock (10))).isEmpty());  // not a multiple of 4
    EXPECT_TRUE (float_array_from_var (float_array_to_var ({})).isEmpty());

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
        FloatBuffer view (owner.data + 2, 6);
        EXPECT_FALSE (view.owns);
        EXPECT_EQ (view[1], 1.5f);
    }
    EXPECT_EQ (owner[3], 1.5f);  // the view left the storage alone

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
