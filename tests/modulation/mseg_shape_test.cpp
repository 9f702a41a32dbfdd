/*
 * Checks a curve built from points, where each point has an x, a y and a curvature that bends the
 * segment starting at it. The tests evaluate the curve directly, through the lookup table in MSEG
 * and after a trip through juce::var, then run the editing and query functions on it. shape_of
 * writes shapes as literals and same_points compares them with a tolerance, so an edit is judged
 * by its whole result. The edits run on const shapes and hand back a new one, and the tests share
 * no state.
 */
#include "modulation/mseg_shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "allocation_guard.h"

namespace vlmk {
namespace {

// Points go in exactly as listed, with no sorting here, so the caller writes them in rising x. Two
// points with the same x form a jump, and their order tells which level comes first.
MSEGShape shape_of (std::initializer_list<MSEGPoint> points)
{
    MSEGShape s;
    for (const auto& p : points)
        s.add (p);
    return s;
}

::testing::AssertionResult same_points (const MSEGShape& actual, const MSEGShape& expected)
{
    // The sizes must match before the loop, because the loop uses one index for both shapes.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "size " << actual.size() << " != " << expected.size();
    for (int i = 0; i < actual.size(); ++i)
    {
        const auto& a = actual.getReference (i);
        const auto& e = expected.getReference (i);
        // The tolerance is absolute and applies to each field by itself. It absorbs float rounding
        // in computed coordinates, such as the 1 - x of a mirrored point.
        if (std::abs (a.x - e.x) > 1e-6f || std::abs (a.y - e.y) > 1e-6f || std::abs (a.curvature - e.curvature) > 1e-6f)
            return ::testing::AssertionFailure() << "point " << i << ": (" << a.x << ", " << a.y << ", " << a.curvature
                                                 << ") != (" << e.x << ", " << e.y << ", " << e.curvature << ")";
    }
    return ::testing::AssertionSuccess();
}

// The segment formula in double precision.
double reference_value (double x0, double y0, double c, double x1, double y1, double x)
{
    // x1 must differ from x0, or this divides by zero. The clamp holds the level of the nearer end
    // for an x outside the segment.
    const double t = std::clamp ((x - x0) / (x1 - x0), 0.0, 1.0);
    // With c = 1 the exponent is 2, so t = 0.5 gives 0.25 and the curve starts slowly. With c = -1
    // it gives 1 - 0.5 * 0.5 = 0.75 and starts fast. c = 0 takes the second branch with exponent
    // 1, which is a straight line.
    const double h = c > 0 ? std::pow (t, std::exp2 (c)) : 1.0 - std::pow (1.0 - t, std::exp2 (-c));
    return y0 + h * (y1 - y0);
}

TEST (MsegShapeTest, ValuesAtKnownPoints)
{
    struct Case
    {
        MSEGShape shape;
        float x;
        // Chooses the side of a jump when x lies exactly on it: false gives the level arriving
        // from the left, true the level leaving to the right. For the square at 0.5 these are 1
        // and 0.
        bool last;
        float expected;
    };
    // The sine at 0.125 shows the arithmetic: it is halfway from (0, 0.5) to (0.25, 1) with
    // curvature -1, so h = 0.75 and the value is 0.5 + 0.75 * 0.5 = 0.875. An x before the first
    // point gives that point's level, and an empty shape gives 0.
    const Case cases[] = {
        { mseg_default(), 0.25f, false, 0.25f },
        { mseg_default(), 1.0f, false, 1.0f },
        { mseg_default(), -3.0f, false, 0.0f },
        { mseg_preset_sine(), 0.0f, false, 0.5f },
        { mseg_preset_sine(), 0.25f, false, 1.0f },
        { mseg_preset_sine(), 0.75f, false, 0.0f },
        { mseg_preset_sine(), 0.125f, false, 0.875f },
        { mseg_preset_square(), 0.5f, false, 1.0f },
        { mseg_preset_square(), 0.5f, true, 0.0f },
        { shape_of ({ { 0, 0, 1 }, { 1, 1, 0 } }), 0.5f, false, 0.25f },
        { shape_of ({ { 0, 0, -1 }, { 1, 1, 0 } }), 0.5f, false, 0.75f },
        { MSEGShape(), 0.5f, false, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (mseg_value_at (c.shape, c.x, c.last), c.expected, 1e-6f) << c.x << " last " << c.last;
}

TEST (MsegShapeTest, SegmentsFollowTheCurvatureFormula)
{
    for (float c : { -3.0f, -1.5f, -0.25f, 0.0f, 0.5f, 2.0f, 4.0f })
    {
        // The curvature under test sits on the second point, so it must bend the stretch from 0.3
        // to 0.8 and no other. That segment falls from 0.9 to 0.1, which also checks the formula
        // for y1 below y0.
        const auto shape = shape_of ({ { 0, 0.2f, 0 }, { 0.3f, 0.9f, c }, { 0.8f, 0.1f, 0 }, { 1, 0.4f, 0 } });
        const auto mirrored = shape_of ({ { 0, 0, -c }, { 1, 1, 0 } });
        const auto plain = shape_of ({ { 0, 0, c }, { 1, 1, 0 } });
        for (int k = 0; k <= 50; ++k)
        {
            // k = 0 and k = 50 land on the segment's two ends, so the hand-over to the
            // neighbouring segments is checked as well.
            const float x = 0.3f + 0.5f * (float) k / 50.0f;
            EXPECT_NEAR (mseg_value_at (shape, x, false), reference_value (0.3, 0.9, c, 0.8, 0.1, x), 1e-5)
                << "c " << c << " x " << x;

            // c and -c are each other's mirror in time.
            const float t = (float) k / 50.0f;
            // With c = 2 and t = 0.5 the plain curve gives 0.5^4 = 0.0625, the mirrored one 1 -
            // 0.0625 = 0.9375, and the two add up to 1. mseg_flip needs this symmetry to reverse a
            // segment by changing the sign of its curvature.
            EXPECT_NEAR (mseg_value_at (plain, t, false), 1.0f - mseg_value_at (mirrored, 1.0f - t, false), 1e-5f);
        }
    }
}

TEST (MsegShapeTest, TableInterpolatesTheShape)
{
    const int n = 4096;
    for (const auto& shape : { mseg_preset_sine(), mseg_preset_envelope(), mseg_default() })
    {
        const MSEG mseg (shape, n);
        // The table has one entry more than the requested size, yet the phase range 0..1 spans
        // only entries 0 to n - 1, as the position computed below shows.
        ASSERT_EQ (mseg.table.size(), (size_t) n + 1);
        EXPECT_TRUE (same_points (mseg.points, shape));
        // 997 is prime and does not divide 4095, so every phase strictly between 0 and 1 falls
        // between two entries and exercises the interpolation.
        for (int k = 0; k <= 997; ++k)
        {
            const double phase = (double) k / 997.0;
            const double pos = phase * (n - 1);
            // Phase 1 gives position 4095. Holding i at 4094 keeps i + 1 inside the range, and f
            // then becomes 1, which yields the last value exactly.
            const int i = std::min ((int) pos, n - 2);
            const double f = pos - i;
            const double a = mseg_value_at (shape, (float) i / (float) (n - 1), false);
            const double b = mseg_value_at (shape, (float) (i + 1) / (float) (n - 1), false);
            EXPECT_NEAR (mseg.get_value ((float) phase), a + f * (b - a), 1e-4) << phase;
        }
    }

    // Jumps become ramps one entry wide.
    const MSEG square (mseg_preset_square(), n);
    // The jump at 0.5 lies at position 2047.5, between entries 2047 and 2048. One entry width to
    // the left is position 2046.5, where both neighbours are still 1; one to the right is 2048.5,
    // where both are 0.
    EXPECT_NEAR (square.get_value (0.5f - 1.0f / 4095.0f), 1.0f, 1e-6f);
    EXPECT_NEAR (square.get_value (0.5f + 1.0f / 4095.0f), 0.0f, 1e-6f);
}

TEST (MsegShapeTest, GetValueClampsPhaseWithoutAllocating)
{
    // Both tables are built before the guard exists, so that the memory they need is not counted
    // against the lookups.
    const MSEG mseg (mseg_default(), 4096);
    const MSEG tiny (mseg_default(), 0);   // table size raised to the minimum

    test::AllocationGuard guard;
    const float nan = std::nanf ("");
    // The results wait in a plain array until both counters have been read, which keeps the later
    // checks out of the measurement. The order here is the order of the indices below.
    const float values[] = {
        mseg.get_value (-5.0f), mseg.get_value (7.0f), mseg.get_value (nan),
        mseg.get_value (std::numeric_limits<float>::infinity()), mseg.get_value (0.5f),
        tiny.get_value (0.5f), tiny.get_value (nan),
    };
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);

    EXPECT_NEAR (values[0], 0.0f, 1e-6f);
    EXPECT_NEAR (values[1], 1.0f, 1e-6f);
    // NaN has no place in the order of numbers, so clamping alone does not settle it. It must come
    // out as the start of the shape, while infinity goes to the end.
    EXPECT_NEAR (values[2], 0.0f, 1e-6f);
    EXPECT_NEAR (values[3], 1.0f, 1e-6f);
    EXPECT_NEAR (values[4], 0.5f, 1e-6f);
    EXPECT_NEAR (values[5], 0.5f, 1e-6f);
    EXPECT_NEAR (values[6], 0.0f, 1e-6f);
}

TEST (MsegShapeTest, PresetShapes)
{
    EXPECT_TRUE (same_points (mseg_default(), shape_of ({ { 0, 0, 0 }, { 1, 1, 0 } })));
    // The signs alternate so that the curve is flat at its peak and its trough: the quarters
    // leaving the middle level start fast (-1), and those returning to it start slowly (1).
    EXPECT_TRUE (same_points (mseg_preset_sine(),
                              shape_of ({ { 0, 0.5f, -1 }, { 0.25f, 1, 1 }, { 0.5f, 0.5f, -1 }, { 0.75f, 0, 1 }, { 1, 0.5f, 0 } })));
    EXPECT_TRUE (same_points (mseg_preset_tri(), shape_of ({ { 0, 0, 0 }, { 0.5f, 1, 0 }, { 1, 0, 0 } })));
    // The two points at 0.5 must stay in this order. Swapped, the first half would ramp from 1
    // down to 0 and the second half would begin at 1.
    EXPECT_TRUE (same_points (mseg_preset_square(), shape_of ({ { 0, 1, 0 }, { 0.5f, 1, 0 }, { 0.5f, 0, 0 }, { 1, 0, 0 } })));
    EXPECT_TRUE (same_points (mseg_preset_envelope(),
                              shape_of ({ { 0, 0, 0 }, { 0.25f, 1, 0 }, { 0.5f, 0.5f, 0 }, { 0.75f, 0.5f, 0 }, { 1, 0, 0 } })));
    EXPECT_TRUE (same_points (mseg_preset_flat(), shape_of ({ { 0, 0.5f, 0 }, { 1, 0.5f, 0 } })));
}

TEST (MsegShapeTest, VarFormatRoundTrips)
{
    const auto shape = mseg_preset_sine();
    const auto v = mseg_to_var (shape);
    ASSERT_TRUE (v.isArray());
    // The array is a tag, a count and then one entry for each point, so the sine's five points
    // make 2 + 5 = 7.
    ASSERT_EQ (v.size(), 7);
    EXPECT_EQ ((double) v[0], 8593248.33);
    // The type is checked apart from the value, because a count stored as a double would pass the
    // cast on the next line just as well.
    EXPECT_TRUE (v[1].isInt());
    EXPECT_EQ ((int) v[1], 5);
    // The points start at index 2, so index 3 holds the second one. Its four fields are tag, x, y
    // and curvature.
    const auto p1 = v[3];
    ASSERT_EQ (p1.size(), 4);
    EXPECT_EQ ((double) p1[0], 2473187.314);
    EXPECT_TRUE (p1[1].isDouble());
    EXPECT_EQ ((double) p1[1], 0.25);
    EXPECT_EQ ((double) p1[2], 1.0);
    EXPECT_EQ ((double) p1[3], 1.0);

    EXPECT_TRUE (same_points (mseg_from_var (v), shape));

    // Through a stream, as in a saved state.
    juce::MemoryOutputStream out;
    v.writeToStream (out);
    // With false the stream reads straight from the memory of out instead of copying it, so out
    // must outlive in.
    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    EXPECT_TRUE (same_points (mseg_from_var (juce::var::readFromStream (in)), shape));

    // Tags are not read.
    juce::Array<juce::var> point { juce::var ("tag?"), 0.0, 0.3, 0.5 };
    juce::Array<juce::var> end { juce::var(), 1.0, 0.7, 0.0 };
    juce::Array<juce::var> items { juce::var ("any"), 2, juce::var (point), juce::var (end) };
    EXPECT_TRUE (same_points (mseg_from_var (juce::var (items)), shape_of ({ { 0, 0.3f, 0.5f }, { 1, 0.7f, 0 } })));

    for (const auto& not_array : { juce::var(), juce::var (3), juce::var ("abc") })
        EXPECT_TRUE (same_points (mseg_from_var (not_array), mseg_default()));
}

// Builds one point entry in the stored field order, with all numbers as doubles. x, y and c pass
// through unchecked, so the tests below can also use it for points that must be refused.
juce::var point_var (double x, double y, double c)
{
    return juce::var (juce::Array<juce::var> { 2473187.314, x, y, c });
}

TEST (MsegShapeTest, UntrustedVarsAreReadWholeOrNotAtAll)
{
    const double nan = std::nan ("");
    const double inf = std::numeric_limits<double>::infinity();

    // A count above what the array holds.
    {
        juce::Array<juce::var> items { 8593248.33, 1000000000, point_var (0, 0, 0), point_var (1, 1, 0) };
        EXPECT_TRUE (same_points (mseg_from_var (juce::var (items)), mseg_default()));
    }
    // Non-finite or negative counts.
    for (const juce::var& count : { juce::var (nan), juce::var (-4), juce::var (inf), juce::var ("x") })
    {
        juce::Array<juce::var> items { 8593248.33, count, point_var (0, 0, 0), point_var (1, 1, 0) };
        const auto shape = mseg_from_var (juce::var (items));
        // Either outcome passes here, the default shape or the two points present. What matters is
        // that a strange count cannot lead to more points than the array holds.
        EXPECT_LE (shape.size(), 2);
    }
    // More points than a shape may have.
    {
        // These points are well formed one by one, with x running evenly from 0 to 1, which leaves
        // their number as the reason for the default shape.
        juce::Array<juce::var> items { 8593248.33, 5000 };
        for (int i = 0; i < 5000; ++i)
            items.add (point_var (i / 4999.0, 0.5, 0));
        EXPECT_TRUE (same_points (mseg_from_var (juce::var (items)), mseg_default()));
    }
    // The most a shape may have is read whole.
    {
        juce::Array<juce::var> items { 8593248.33, mseg_max_points };
        // Dividing by the count less one puts the last x at exactly 1, as a well-formed shape
        // requires. If the array were refused, the default's two points would come back and the
        // size check would show it.
        for (int i = 0; i < mseg_max_points; ++i)
            items.add (point_var (i / (mseg_max_points - 1.0), 0.5, 0));
        EXPECT_EQ (mseg_from_var (juce::var (items)).size(), mseg_max_points);
    }
    // Coordinates outside 0..1 or not finite, curvature beyond the limit, x
    // out of order or not from 0 to 1, a malformed point: the default shape,
    // never a repaired one.
    {
        // Each row has three points while the default has two, so a result that keeps all three
        // fails on size alone. The last row shows that a number written as text is refused too.
        const juce::var broken_points[][3] = {
            { point_var (0, 0, 0), point_var (1.5, 0.5, 0), point_var (1, 1, 0) },
            { point_var (0, 0, 0), point_var (0.5, -2, 0), point_var (1, 1, 0) },
            { point_var (0, 0, 0), point_var (nan, 0.5, 0), point_var (1, 1, 0) },
            { point_var (0, 0, 0), point_var (0.5, inf, 0), point_var (1, 1, 0) },
            { point_var (0, 0, 0), point_var (0.5, 0.5, nan), point_var (1, 1, 0) },
            { point_var (0, 0, 0), point_var (0.5, 0.25, 1e9), point_var (1, 1, 0) },
            { point_var (0, 0, 0), point_var (0.5, 0.25, -4.5), point_var (1, 1, 0) },
            { point_var (0, 0, 0), point_var (0.5, 0.25, 0), point_var (0.25, 1, 0) },
            { point_var (0.1, 0, 0), point_var (0.5, 0.25, 0), point_var (1, 1, 0) },
            { point_var (0, 0, 0), point_var (0.5, 0.25, 0), point_var (0.9, 1, 0) },
            { point_var (0, 0, 0), juce::var (7), point_var (1, 1, 0) },
            { point_var (0, 0, 0), juce::var (juce::Array<juce::var> { 1.0 }), point_var (1, 1, 0) },
            { point_var (0, 0, 0), juce::var (juce::Array<juce::var> { 2473187.314, 0.5, "0.5", 0.0 }), point_var (1, 1, 0) },
        };
        for (const auto& points : broken_points)
        {
            // The count agrees with the number of entries, so the refusal has to come from the
            // points themselves.
            juce::Array<juce::var> items { 8593248.33, 3, points[0], points[1], points[2] };
            EXPECT_TRUE (same_points (mseg_from_var (juce::var (items)), mseg_default()))
                << juce::JSON::toString (juce::var (items), true);
        }
        // The limits themselves and a jump are well formed.
        juce::Array<juce::var> items { 8593248.33, 4, point_var (0, 1, 4), point_var (0.5, 0, -4),
                                       point_var (0.5, 1, 0), point_var (1, 0, 0) };
        const auto shape = mseg_from_var (juce::var (items));
        EXPECT_TRUE (same_points (shape, shape_of ({ { 0, 1, 4 }, { 0.5f, 0, -4 }, { 0.5f, 1, 0 }, { 1, 0, 0 } })));
        // The steep curve also has to survive being turned into a table: interpolated values must
        // stay finite and within the 0..1 of the points.
        const MSEG mseg (shape, 256);
        for (int k = 0; k <= 100; ++k)
        {
            const float v = mseg.get_value ((float) k / 100.0f);
            EXPECT_TRUE (std::isfinite (v));
            EXPECT_GE (v, 0.0f);
            EXPECT_LE (v, 1.0f);
        }
    }
}

TEST (MsegShapeTest, FlipMirrorsInTimeAndFlopTurnsUpsideDown)
{
    // Reversing the list and replacing x by 1 - x also swaps the two points of the jump, so the
    // low level now arrives at 0.5 and the high one leaves it.
    EXPECT_TRUE (same_points (mseg_flip (mseg_preset_square()),
                              shape_of ({ { 0, 0, 0 }, { 0.5f, 0, 0 }, { 0.5f, 1, 0 }, { 1, 1, 0 } })));

    const auto sine = mseg_preset_sine();
    const auto flipped = mseg_flip (sine);
    const auto flopped = mseg_flop (sine);
    for (int k = 0; k <= 40; ++k)
    {
        const float x = (float) k / 40.0f;
        EXPECT_NEAR (mseg_value_at (flipped, x, false), mseg_value_at (sine, 1.0f - x, false), 1e-5f);
        // Turning upside down replaces y by 1 - y and needs no change of curvature, because
        // curvature shapes the fraction travelled between two levels and not the levels.
        EXPECT_NEAR (mseg_value_at (flopped, x, false), 1.0f - mseg_value_at (sine, x, false), 1e-5f);
    }
    // Flipping twice restores every segment; the last point's curvature
    // belongs to no segment and is the old first point's.
    auto twice = mseg_flip (flipped);
    // The sine ends with curvature 0, but the double flip leaves the first point's -1 there. It is
    // cleared so that the comparison covers just the curvatures that bend a segment.
    twice.getReference (twice.size() - 1).curvature = 0.0f;
    EXPECT_TRUE (same_points (twice, sine));
    EXPECT_EQ (flipped.getLast().curvature, sine.getFirst().curvature);
}

TEST (MsegShapeTest, MovePoint)
{
    struct Case
    {
        const char* what;
        MSEGShape shape;
        float x, y;
        // grid is the number of equal cells across 0..1, and 0 turns snapping off. With 4 cells an
        // x of 0.26 lands on 0.25.
        int index, grid;
        MSEGShape expected;
    };
    // An inner point can travel no further than its neighbours, so 0.9 stops at 0.6. Landing on a
    // neighbour's x and y merges the two. At a jump, a third point on the same x pushes out the
    // middle one, which leaves two points there. The ends keep their x, and their y is drawn to
    // the opposite end when close, as 0.53 to 0.5.
    const Case cases[] = {
        { "first point keeps x 0", mseg_default(), 0.3f, 0.2f, 0, 0, shape_of ({ { 0, 0.2f, 0 }, { 1, 1, 0 } }) },
        { "first point snaps to last y", mseg_preset_tri(), 0.0f, 0.04f, 0, 0, shape_of ({ { 0, 0, 0 }, { 0.5f, 1, 0 }, { 1, 0, 0 } }) },
        { "last point snaps to first y", mseg_preset_flat(), 1.0f, 0.53f, 1, 0, mseg_preset_flat() },
        { "inner point moves", mseg_preset_tri(), 0.3f, 0.6f, 1, 0, shape_of ({ { 0, 0, 0 }, { 0.3f, 0.6f, 0 }, { 1, 0, 0 } }) },
        { "grid snap", mseg_preset_tri(), 0.26f, 0.6f, 1, 4, shape_of ({ { 0, 0, 0 }, { 0.25f, 0.6f, 0 }, { 1, 0, 0 } }) },
        { "stops at neighbour", shape_of ({ { 0, 0, 0 }, { 0.3f, 0.5f, 0 }, { 0.6f, 1, 0 }, { 1, 0, 0 } }), 0.9f, 0.2f, 1, 0,
          shape_of ({ { 0, 0, 0 }, { 0.6f, 0.2f, 0 }, { 0.6f, 1, 0 }, { 1, 0, 0 } }) },
        { "onto neighbour removes", shape_of ({ { 0, 0, 0 }, { 0.3f, 0.5f, 0 }, { 0.6f, 1, 0 }, { 1, 0, 0 } }), 0.6f, 1.0f, 1, 0,
          shape_of ({ { 0, 0, 0 }, { 0.6f, 1, 0 }, { 1, 0, 0 } }) },
        { "onto jump on the right", shape_of ({ { 0, 0, 0 }, { 0.25f, 0.5f, 0 }, { 0.5f, 1, 0 }, { 0.5f, 0, 0 }, { 1, 0, 0 } }), 0.6f, 0.5f, 1, 0,
          shape_of ({ { 0, 0, 0 }, { 0.5f, 0.5f, 0 }, { 0.5f, 0, 0 }, { 1, 0, 0 } }) },
        { "onto jump on the left", shape_of ({ { 0, 1, 0 }, { 0.5f, 1, 0 }, { 0.5f, 0, 0 }, { 0.75f, 0.5f, 0 }, { 1, 0, 0 } }), 0.4f, 0.5f, 3, 0,
          shape_of ({ { 0, 1, 0 }, { 0.5f, 1, 0 }, { 0.5f, 0.5f, 0 }, { 1, 0, 0 } }) },
        { "invalid index", mseg_default(), 0.5f, 0.5f, 7, 0, mseg_default() },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (same_points (mseg_move_point (c.shape, c.x, c.y, c.index, c.grid), c.expected)) << c.what;
}

TEST (MsegShapeTest, AddPoint)
{
    struct Case
    {
        const char* what;
        MSEGShape shape;
        float x, y;
        // The place of the point in the returned shape, whether it was inserted or already there;
        // -1 when there is no shape to add to.
        int expected_index;
        MSEGShape expected;
    };
    // A point added on an existing jump replaces the inner one of the pair, so the end point
    // survives: the first at x = 0, the last at x = 1. Adding exactly on an existing point returns
    // that point's index and leaves the shape as it was.
    const Case cases[] = {
        { "inserted", mseg_default(), 0.5f, 0.3f, 1, shape_of ({ { 0, 0, 0 }, { 0.5f, 0.3f, 0 }, { 1, 1, 0 } }) },
        { "on an existing point", mseg_preset_tri(), 0.5f, 1.0f, 1, mseg_preset_tri() },
        { "on the first point", mseg_preset_tri(), 0.0f, 0.0f, 0, mseg_preset_tri() },
        { "clamped", mseg_default(), 0.5f, 3.0f, 1, shape_of ({ { 0, 0, 0 }, { 0.5f, 1, 0 }, { 1, 1, 0 } }) },
        { "vertical end segment", shape_of ({ { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 } }), 1.0f, 0.3f, 1,
          shape_of ({ { 0, 0, 0 }, { 1, 0.3f, 0 }, { 1, 1, 0 } }) },
        { "start jump", shape_of ({ { 0, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 } }), 0.0f, 0.5f, 1,
          shape_of ({ { 0, 0, 0 }, { 0, 0.5f, 0 }, { 1, 1, 0 } }) },
        { "empty", MSEGShape(), 0.5f, 0.5f, -1, MSEGShape() },
    };
    for (const auto& c : cases)
    {
        const auto result = mseg_add_point (c.shape, c.x, c.y);
        EXPECT_EQ (result.index, c.expected_index) << c.what;
        EXPECT_TRUE (same_points (result.shape, c.expected)) << c.what;
    }
}

TEST (MsegShapeTest, RemovePointKeepsEnds)
{
    struct Case
    {
        MSEGShape shape;
        int index;
        MSEGShape expected;
    };
    // A shape always comes back with points at x 0 and 1. Removing an end of the two-point default
    // levels the line: without (0, 0) the start takes the 1 of its neighbour. If a second point
    // shares the end's x, that one becomes the end. Indices out of range change nothing.
    const Case cases[] = {
        { mseg_default(), 0, shape_of ({ { 0, 1, 0 }, { 1, 1, 0 } }) },
        { mseg_default(), 1, shape_of ({ { 0, 0, 0 }, { 1, 0, 0 } }) },
        { mseg_preset_tri(), 1, shape_of ({ { 0, 0, 0 }, { 1, 0, 0 } }) },
        { shape_of ({ { 0, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 } }), 0, shape_of ({ { 0, 1, 0 }, { 1, 1, 0 } }) },
        { shape_of ({ { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 } }), 2, shape_of ({ { 0, 0, 0 }, { 1, 0, 0 } }) },
        { mseg_default(), -1, mseg_default() },
        { mseg_default(), 2, mseg_default() },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (same_points (mseg_remove_point (c.shape, c.index), c.expected)) << c.index;
}

TEST (MsegShapeTest, SetCurvature)
{
    // 7.5 is stored as given. An index outside the shape or a NaN returns the shape unchanged.
    EXPECT_TRUE (same_points (mseg_set_curvature (mseg_default(), 0, 7.5f), shape_of ({ { 0, 0, 7.5f }, { 1, 1, 0 } })));
    EXPECT_TRUE (same_points (mseg_set_curvature (mseg_default(), 5, 1.0f), mseg_default()));
    EXPECT_TRUE (same_points (mseg_set_curvature (mseg_default(), 0, std::nanf ("")), mseg_default()));
}

TEST (MsegShapeTest, GridCellsAndSteps)
{
    struct Cell
    {
        float x;
        int grid;
        float low, high;
    };
    // An x on a border belongs to the cell on its left, so 0.5 on a grid of 4 gives 0.25..0.5,
    // while 0 still belongs to the first cell. An x above 1 uses the last cell. Grid 0 has no
    // cells, which is reported as -666 for both limits.
    const Cell cells[] = {
        { 0.5f, 4, 0.25f, 0.5f }, { 0.0f, 4, 0.0f, 0.25f }, { 1.0f, 4, 0.75f, 1.0f },
        { 0.3f, 3, 0.0f, 1.0f / 3.0f }, { 1.0f / 3.0f, 3, 0.0f, 1.0f / 3.0f }, { 0.5f, 1, 0.0f, 1.0f },
        { 0.3f, 0, -666.0f, -666.0f }, { 2.0f, 4, 0.75f, 1.0f },
    };
    for (const auto& c : cells)
    {
        const auto cell = mseg_grid_cell (c.x, c.grid);
        EXPECT_FLOAT_EQ (cell.low, c.low) << c.x << " / " << c.grid;
        EXPECT_FLOAT_EQ (cell.high, c.high) << c.x << " / " << c.grid;
    }

    // 0.3 lies in the cell 0.25..0.5. The old values at the borders, 0.25 and 0.5, are kept as
    // outer points of two jumps, so the line outside the cell does not change.
    EXPECT_TRUE (same_points (mseg_set_step (mseg_default(), 0.3f, 0.9f, 4),
                              shape_of ({ { 0, 0, 0 }, { 0.25f, 0.25f, 0 }, { 0.25f, 0.9f, 0 }, { 0.5f, 0.9f, 0 },
                                          { 0.5f, 0.5f, 0 }, { 1, 1, 0 } })));
    // The last cell ends at 1 with the step level.
    EXPECT_TRUE (same_points (mseg_set_step (mseg_preset_flat(), 0.9f, 0.2f, 2),
                              shape_of ({ { 0, 0.5f, 0 }, { 0.5f, 0.5f, 0 }, { 0.5f, 0.2f, 0 }, { 1, 0.2f, 0 } })));
    EXPECT_TRUE (same_points (mseg_set_step (mseg_default(), 0.3f, 0.9f, 0), mseg_default()));
}

TEST (MsegShapeTest, Queries)
{
    const auto square = mseg_preset_square();

    const auto none = mseg_nearest_point (MSEGShape(), 0.5f, 0.5f);
    EXPECT_EQ (none.index, -1);
    // The distance for an empty shape is a fixed large number, so a comparison with a radius fails
    // without a separate test for emptiness.
    EXPECT_EQ (none.distance, 10000.0f);

    // (0.5, 0.5) is as far from (0.5, 1) as from (0.5, 0): the lower index.
    const auto tie = mseg_nearest_point (square, 0.5f, 0.5f);
    EXPECT_EQ (tie.index, 1);
    EXPECT_FLOAT_EQ (tie.distance, 0.5f);

    // The last point (1, 0) is about 0.07 away, inside the radius of 0.1. In the next query the
    // nearest point is more than 0.5 away.
    EXPECT_EQ (mseg_point_near (square, 0.95f, 0.05f, 0.1f), 3);
    EXPECT_EQ (mseg_point_near (square, 0.8f, 0.5f, 0.1f), -1);

    // A handle sits at the middle x of its segment, at the height of the curve. The vertical
    // segment 1 has no width to bend and gets none, so the second handle belongs to segment 2.
    const auto handles = mseg_curvature_handles (square);
    ASSERT_EQ (handles.size(), 2);
    EXPECT_EQ (handles[0].segment, 0);
    EXPECT_FLOAT_EQ (handles[0].x, 0.25f);
    EXPECT_FLOAT_EQ (handles[0].y, 1.0f);
    EXPECT_EQ (handles[1].segment, 2);
    EXPECT_FLOAT_EQ (handles[1].x, 0.75f);
    EXPECT_FLOAT_EQ (handles[1].y, 0.0f);

    const auto on_point = mseg_find_hit (square, 0.02f, 0.98f, 0.05f);
    EXPECT_TRUE (on_point.hit);
    EXPECT_FALSE (on_point.is_handle);
    EXPECT_EQ (on_point.index, 0);
    // A hit reports the coordinates of the point itself and not those of the query, hence the
    // exact comparison.
    EXPECT_EQ (on_point.x, 0.0f);
    EXPECT_EQ (on_point.y, 1.0f);

    const auto on_handle = mseg_find_hit (square, 0.76f, 0.02f, 0.05f);
    EXPECT_TRUE (on_handle.hit);
    EXPECT_TRUE (on_handle.is_handle);
    // For a handle the index is that of its segment, so a caller has to look at is_handle before
    // using it.
    EXPECT_EQ (on_handle.index, 2);
    EXPECT_FLOAT_EQ (on_handle.x, 0.75f);

    const auto miss = mseg_find_hit (square, 0.25f, 0.5f, 0.05f);
    EXPECT_FALSE (miss.hit);
    EXPECT_EQ (miss.x, -1.0f);
    EXPECT_EQ (miss.y, -1.0f);
    EXPECT_EQ (miss.index, -1);

    EXPECT_EQ (mseg_segment_at (square, 0.25f), 0);
    // At a jump the segment to the right is chosen, skipping the vertical one. Past the end the
    // last segment is returned.
    EXPECT_EQ (mseg_segment_at (square, 0.5f), 2);
    EXPECT_EQ (mseg_segment_at (square, 5.0f), 2);
    EXPECT_EQ (mseg_segment_at (MSEGShape(), 0.5f), -1);

    EXPECT_TRUE (mseg_segment_rises (mseg_default(), 0));
    // Index 1 is the last point, where no segment starts, so the answer is false. The comparisons
    // with a neighbour below answer the same way when there is no neighbour or the index is
    // outside the shape.
    EXPECT_FALSE (mseg_segment_rises (mseg_default(), 1));
    EXPECT_FALSE (mseg_segment_rises (square, 1));
    EXPECT_TRUE (mseg_same_x_as_previous (square, 2));
    EXPECT_FALSE (mseg_same_x_as_previous (square, 0));
    EXPECT_TRUE (mseg_same_x_as_next (square, 1));
    EXPECT_FALSE (mseg_same_x_as_next (square, 3));
    EXPECT_TRUE (mseg_same_y_as_previous (square, 1));
    EXPECT_FALSE (mseg_same_y_as_previous (square, 2));
    EXPECT_FALSE (mseg_same_y_as_previous (square, 9));
}

} // namespace
} // namespace vlmk
