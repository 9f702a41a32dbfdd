// The values stored beside an LFO shape, read from untrusted trees: switches
// absent or clamped, division counts in -1..64 or absent, shapes whole or the
// default, also after the binary stream an LFO file holds.
#include "modulation/lfo_preset_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/ids.h"

namespace vlmk {
namespace {

// Neither value can be sorted by a plain range check: a NaN fails every comparison, and an
// infinity clamped to 1 would pass for a real setting.
const double nan = std::nan ("");
const double inf = std::numeric_limits<double>::infinity();

// A switch that was not stored, or not as a finite number, reads as -1.0; other numbers are
// clamped to 0..1, so 2.5 gives 1.0, -0.5 gives 0.0 and 0.25 stays as it is. The text "1" is not
// converted, while the integer 1 and true both count as 1.0.
TEST (LfoPresetValues, SwitchesAreAbsentOrClamped)
{
    struct Case { juce::var stored; double expected; };
    const Case cases[] = {
        { juce::var(), -1.0 }, { juce::var (nan), -1.0 }, { juce::var (inf), -1.0 }, { juce::var (-inf), -1.0 },
        { juce::var ("1"), -1.0 }, { juce::var (0.0), 0.0 }, { juce::var (1.0), 1.0 }, { juce::var (0.25), 0.25 },
        { juce::var (2.5), 1.0 }, { juce::var (-0.5), 0.0 }, { juce::var (1), 1.0 }, { juce::var (true), 1.0 },
    };
    for (const auto& c : cases)
    {
        juce::ValueTree tree ("LFO");
        // The void case leaves both properties off the tree, which makes it the test of a missing
        // property.
        if (! c.stored.isVoid())
        {
            tree.setProperty ("RETRIG", c.stored, nullptr);
            tree.setProperty ("BIPOLAR", c.stored, nullptr);
        }
        const auto values = read_lfo_preset_values (tree);
        EXPECT_EQ (values.retrig, c.expected) << c.stored.toString();
        EXPECT_EQ (values.bipolar, c.expected) << c.stored.toString();
    }
}

// Absent is -2 here because -1 is itself a valid count. A value out of range is dropped, not
// clamped: 65 gives -2 and not 64.
TEST (LfoPresetValues, DivisionCountsInRangeOrAbsent)
{
    struct Case { juce::var stored; int expected; };
    // The 64-bit 1 << 31 is 2147483648, one more than a 32-bit int holds, so the range has to be
    // checked before narrowing. A double passes only when it is whole: 16.0 gives 16, 8.5 gives
    // -2.
    const Case cases[] = {
        { juce::var(), -2 }, { juce::var (-1), -1 }, { juce::var (0), 0 }, { juce::var (8), 8 }, { juce::var (64), 64 },
        { juce::var (65), -2 }, { juce::var (-2), -2 }, { juce::var ((juce::int64) 1 << 31), -2 },
        { juce::var (2147483647), -2 }, { juce::var (16.0), 16 }, { juce::var (8.5), -2 }, { juce::var (nan), -2 },
        { juce::var (inf), -2 }, { juce::var ("8"), -2 },
    };
    for (const auto& c : cases)
    {
        juce::ValueTree tree ("LFO");
        if (! c.stored.isVoid())
        {
            tree.setProperty (SNAP, c.stored, nullptr);
            tree.setProperty (VSNAP, c.stored, nullptr);
        }
        const auto values = read_lfo_preset_values (tree);
        EXPECT_EQ (values.snap, c.expected) << c.stored.toString();
        EXPECT_EQ (values.vsnap, c.expected) << c.stored.toString();
    }
}

TEST (LfoPresetValues, HostileFileGivesValidatedValues)
{
    juce::ValueTree tree ("LFO");
    // A point with a NaN among its numbers sits between two built by mseg_point_to_var. The
    // default shape is expected below, not the two remaining points.
    juce::Array<juce::var> points { 8593248.33, 3, mseg_point_to_var ({ 0, 0, 0 }),
                                    juce::var (juce::Array<juce::var> { 2473187.314, 0.5, nan, 0.0 }),
                                    mseg_point_to_var ({ 1, 1, 0 }) };
    tree.setProperty (MSEG, juce::var (points), nullptr);
    tree.setProperty ("RETRIG", nan, nullptr);
    tree.setProperty ("BIPOLAR", 7.0, nullptr);
    tree.setProperty (SNAP, (juce::int64) 1 << 31, nullptr);
    tree.setProperty (VSNAP, 30, nullptr);

    // The form an LFO file holds.
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    // The binary form keeps a type with each value, so the NaN comes back as a double and
    // 2147483648 as a 64-bit integer.
    auto read = juce::ValueTree::readFromData (out.getData(), out.getDataSize());
    ASSERT_TRUE (read.isValid());

    const auto values = read_lfo_preset_values (read);
    EXPECT_EQ (values.points, mseg_default());
    EXPECT_EQ (values.retrig, -1.0);
    EXPECT_EQ (values.bipolar, 1.0);
    EXPECT_EQ (values.snap, -2);
    EXPECT_EQ (values.vsnap, 30);

    // A well-formed shape is kept as stored.
    const auto sine = mseg_preset_sine();
    read.setProperty (MSEG, mseg_to_var (sine), nullptr);
    EXPECT_EQ (read_lfo_preset_values (read).points, sine);
}

} // namespace
} // namespace vlmk
