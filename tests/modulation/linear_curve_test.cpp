/*
 * Tests a break-point curve at two levels: LinearCurveData, the plain data with its 128-entry
 * lookup table, and LinearCurve, which follows a property of a ValueTree and is read from the
 * audio thread. Data comes in through from_var, which yields either the stored curve or the
 * default diagonal, and each edit returns a changed copy whose table is already rebuilt.
 * LinearCurve takes a new curve whenever its property changes, signals _on_change, and leaves the
 * replaced curve to a ReleasePool. The pool is swept on the thread that edits, so a reader never
 * has to free memory.
 */
#include "modulation/linear_curve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "allocation_guard.h"

namespace vlmk {
namespace {

// Takes the points as given, with no sorting or range check, so callers pass ascending x from 0 to
// 1. The table has to be rebuilt by hand, since adding to xs and ys does not touch it and lookup
// reads only the table.
LinearCurveData curve_of (std::initializer_list<std::pair<float, float>> points)
{
    LinearCurveData d;
    for (const auto& p : points)
    {
        d.xs.add (p.first);
        d.ys.add (p.second);
    }
    d.rebuild_table();
    return d;
}

juce::var curve_var (std::initializer_list<juce::var> items)
{
    return juce::var (juce::Array<juce::var> (items));
}

::testing::AssertionResult has_points (const LinearCurveData& d, std::initializer_list<std::pair<float, float>> points)
{
    // Both sizes are compared before the loop, because it walks the expected points and indexes xs
    // and ys with the same counter.
    if (d.num_points() != (int) points.size())
        return ::testing::AssertionFailure() << d.num_points() << " points, expected " << points.size();
    if (d.ys.size() != d.xs.size())
        return ::testing::AssertionFailure() << "xs and ys differ in size";
    int i = 0;
    for (const auto& p : points)
    {
        if (std::abs (d.xs[i] - p.first) > 1e-6f || std::abs (d.ys[i] - p.second) > 1e-6f)
            return ::testing::AssertionFailure() << "point " << i << " is (" << d.xs[i] << ", " << d.ys[i] << ")";
        ++i;
    }
    return ::testing::AssertionSuccess();
}

// The table size is part of the check: a LinearCurveData that was never reset has an empty table.
bool is_default (const LinearCurveData& d)
{
    return has_points (d, { { 0.0f, 0.0f }, { 1.0f, 1.0f } }) && d.table.size() == 128;
}

// Piecewise-linear interpolation of sorted points in double precision.
double reference (const std::vector<std::pair<double, double>>& pts, double x)
{
    // Segments are half open, so two points sharing an x form an empty segment that is skipped,
    // and the division never sees a zero width. An x equal to the last point's falls through to
    // the last y. The list must not be empty, and x must not lie before the first point.
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        if (pts[i].first <= x && x < pts[i + 1].first)
            return pts[i].second + (x - pts[i].first) / (pts[i + 1].first - pts[i].first) * (pts[i + 1].second - pts[i].second);
    return pts.back().second;
}

TEST (LinearCurveDataTest, DefaultCurveAndVarFormat)
{
    LinearCurveData d;
    EXPECT_EQ (d.num_points(), 0);
    EXPECT_TRUE (d.table.isEmpty());
    // With no table there is nothing to index, and the result is 0.
    EXPECT_EQ (d.lookup (0.5f), 0.0f);

    d.reset();
    EXPECT_TRUE (is_default (d));
    // The stored form is flat: a tag, the point count, then x and y in turn, so two points make 2
    // + 2 * 2 = 6 items.
    const auto v = d.to_var();
    ASSERT_EQ (v.size(), 6);
    EXPECT_EQ (v[0].toString(), "LINEAR_CURVE_ID");
    EXPECT_TRUE (v[1].isInt());
    EXPECT_EQ ((int) v[1], 2);
    for (int i = 2; i < 6; ++i)
        EXPECT_TRUE (v[i].isDouble());
    EXPECT_EQ ((double) v[2], 0.0);
    EXPECT_EQ ((double) v[3], 0.0);
    EXPECT_EQ ((double) v[4], 1.0);
    EXPECT_EQ ((double) v[5], 1.0);

    // The table samples at k / 127: 0.5 reads entry 63.
    EXPECT_FLOAT_EQ (d.lookup (0.5f), 63.0f / 127.0f);
    EXPECT_EQ (d.lookup (1.0f), 1.0f);
    EXPECT_EQ (d.lookup (-0.3f), 0.0f);
    // A NaN reads as the first entry instead of being turned into an index.
    EXPECT_EQ (d.lookup (std::nanf ("")), 0.0f);
}

TEST (LinearCurveDataTest, FromVarFallsBackToDefault)
{
    const double nan = std::nan ("");
    // The wrong tags include "LINEAR_CURVE", which is the name of the property and not the tag
    // inside its value. A count of 3 needs eight items, so six are too few, and five are too few
    // for a count of 2.
    const juce::var cases[] = {
        juce::var(),
        juce::var (0.5),
        curve_var ({ "LINEAR_CURVE_ID", 2, 0.0, 0.0, 1.0 }),
        curve_var ({ "LINEAR_CURVE", 2, 0.0, 0.0, 1.0, 1.0 }),
        curve_var ({ "OTHER", 2, 0.0, 0.0, 1.0, 1.0 }),
        curve_var ({ "LINEAR_CURVE_ID", 3, 0.0, 0.0, 1.0, 1.0 }),
        curve_var ({ "LINEAR_CURVE_ID", 2, 0.0, nan, 1.0, 1.0 }),
        curve_var ({ "LINEAR_CURVE_ID", 2, std::numeric_limits<double>::infinity(), 0.0, 1.0, 1.0 }),
        curve_var ({ "LINEAR_CURVE_ID", nan, 0.0, 0.5, 1.0, 1.0 }),
        curve_var ({ "LINEAR_CURVE_ID", -2, 0.0, 0.5, 1.0, 1.0 }),
    };
    for (const auto& v : cases)
        EXPECT_TRUE (is_default (LinearCurveData::from_var (v))) << juce::JSON::toString (v, true);

    // More points than a curve may have.
    juce::Array<juce::var> huge { juce::var ("LINEAR_CURVE_ID"), linear_curve_max_points + 1 };
    for (int i = 0; i <= linear_curve_max_points; ++i)
        huge.add ((double) i / linear_curve_max_points, 0.5);
    EXPECT_TRUE (is_default (LinearCurveData::from_var (juce::var (huge))));
}

TEST (LinearCurveDataTest, FromVarKeepsWellFormedCurvesOnly)
{
    const auto d = LinearCurveData::from_var (curve_var ({ "LINEAR_CURVE_ID", 3, 0.0, 0.2, 0.4, 0.9, 1.0, 0.1 }));
    EXPECT_TRUE (has_points (d, { { 0.0f, 0.2f }, { 0.4f, 0.9f }, { 1.0f, 0.1f } }));
    EXPECT_TRUE (has_points (LinearCurveData::from_var (d.to_var()), { { 0.0f, 0.2f }, { 0.4f, 0.9f }, { 1.0f, 0.1f } }));
    // A jump (two points sharing an x) is well formed.
    EXPECT_EQ (LinearCurveData::from_var (curve_var ({ "LINEAR_CURVE_ID", 4, 0.0, 0.0, 0.5, 0.2, 0.5, 0.9, 1.0, 1.0 }))
                   .num_points(), 4);

    // Coordinates outside 0..1, x out of order, ends away from 0 and 1: the
    // default curve, not a repaired one.
    const juce::var broken[] = {
        curve_var ({ "LINEAR_CURVE_ID", 3, -4.0, 7.0, 0.5, -1.0, 9.0, 0.5 }),
        curve_var ({ "LINEAR_CURVE_ID", 3, 0.0, 0.5, 0.5, 1.5, 1.0, 0.5 }),
        curve_var ({ "LINEAR_CURVE_ID", 3, 0.8, 0.3, 0.2, 0.9, 0.5, 0.0 }),
        curve_var ({ "LINEAR_CURVE_ID", 3, 0.0, 0.3, 0.6, 0.9, 0.4, 0.0 }),
        curve_var ({ "LINEAR_CURVE_ID", 2, 0.1, 0.3, 1.0, 0.9 }),
        curve_var ({ "LINEAR_CURVE_ID", 2, 0.0, 0.3, 0.9, 0.9 }),
    };
    for (const auto& v : broken)
    {
        const auto read = LinearCurveData::from_var (v);
        EXPECT_TRUE (is_default (read)) << juce::JSON::toString (v, true);
        ASSERT_EQ (read.table.size(), 128);
        // A NaN entry would fail here as well, since both comparisons are false for it.
        for (float e : read.table)
            EXPECT_TRUE (e >= 0.0f && e <= 1.0f);
    }
}

TEST (LinearCurveDataTest, TableAndValueFollowTheBreakPoints)
{
    // The points at 0.3 and 0.3001 make a segment far narrower than the table step of 1 / 127.
    // Entry 38 lies at 0.2992 and entry 39 at 0.3071, so neither falls inside the drop, and the
    // table must still be right on both sides of it.
    const std::vector<std::pair<double, double>> pts { { 0.0, 0.1 }, { 0.3, 0.8 }, { 0.3001, 0.2 }, { 0.75, 0.6 }, { 1.0, 0.35 } };
    LinearCurveData d;
    for (auto& p : pts)
    {
        d.xs.add ((float) p.first);
        d.ys.add ((float) p.second);
    }
    d.rebuild_table();
    ASSERT_EQ (d.table.size(), 128);

    for (int k = 0; k < 128; ++k)
    {
        const float x = (float) k / 127.0f;
        EXPECT_NEAR (d.table[k], reference (pts, x), 2e-6) << k;
        // Exact equality is meant: the table holds what value_at returns, bit for bit, and lookup
        // at k / 127 has to land on entry k. A product rounded to just under k and then cut off
        // would read entry k - 1.
        EXPECT_EQ (d.table[k], d.value_at (x));
        EXPECT_EQ (d.lookup (x), d.table[k]);
    }
    for (auto& p : pts)
        EXPECT_EQ (d.value_at ((float) p.first), (float) p.second);
    // Beyond the ends the curve stays level at the y of its last or first point.
    EXPECT_EQ (d.value_at (3.0f), 0.35f);
    EXPECT_EQ (d.value_at (-1.0f), 0.1f);
}

// An end point has no neighbour on its outer side, so prev_x gives 0 and next_x gives 1 there. An
// index past the last point, such as 9, gets the same two answers.
TEST (LinearCurveDataTest, PointNavigation)
{
    const auto d = curve_of ({ { 0.0f, 0.0f }, { 0.4f, 0.6f }, { 1.0f, 1.0f } });
    EXPECT_EQ (d.prev_x (0), 0.0f);
    EXPECT_EQ (d.prev_x (2), 0.4f);
    EXPECT_EQ (d.prev_x (9), 0.0f);
    EXPECT_EQ (d.next_x (0), 0.4f);
    EXPECT_EQ (d.next_x (2), 1.0f);
    EXPECT_EQ (d.next_x (9), 1.0f);

    EXPECT_EQ (LinearCurveData().nearest_point (0.5f, 0.5f), -1);
    EXPECT_EQ (d.nearest_point (0.35f, 0.5f), 1);
    // (0.2, 0.3) is 0.5 from both (0, 0) and (0.4, 0.6): the lower index.
    EXPECT_EQ (d.nearest_point (0.2f, 0.3f), 0);
}

TEST (LinearCurveDataTest, Edits)
{
    const auto identity = curve_of ({ { 0.0f, 0.0f }, { 1.0f, 1.0f } });
    const auto three = curve_of ({ { 0.0f, 0.0f }, { 0.5f, 0.5f }, { 1.0f, 1.0f } });

    struct Case
    {
        const char* what;
        LinearCurveEdit edit;
        int index;
        // An initializer_list does not own its items. These stay alive because the lists are
        // written directly in the initializer of cases; filling a Case later by assignment would
        // leave the list dangling.
        std::initializer_list<std::pair<float, float>> points;
    };
    // Here index is where the edited point ended up, which can differ from where it was: moving
    // point 1 to x = 0 merges it into the first point and returns 0. Dragging never merges; it
    // stops 0.001 short of the neighbour, so 1.4 becomes 0.999. Adding at x = 1, or at -2 clamped
    // to 0, replaces the end point, which keeps the curve spanning 0..1.
    const Case cases[] = {
        { "add inner", identity.with_point_added (0.5f, 0.8f), 1, { { 0, 0 }, { 0.5f, 0.8f }, { 1, 1 } } },
        { "add on last", identity.with_point_added (1.0f, 0.3f), 1, { { 0, 0 }, { 1, 0.3f } } },
        { "add clamps y", identity.with_point_added (0.3f, 1.7f), 1, { { 0, 0 }, { 0.3f, 1 }, { 1, 1 } } },
        { "add clamps x", identity.with_point_added (-2.0f, 0.4f), 0, { { 0, 0.4f }, { 1, 1 } } },
        { "set y", three.with_point_y (1, 1.4f), 1, { { 0, 0 }, { 0.5f, 1 }, { 1, 1 } } },
        { "drag right", three.with_point_dragged (1, 1.4f, 0.5f), 1, { { 0, 0 }, { 1.0f - 0.001f, 0.5f }, { 1, 1 } } },
        { "drag left", three.with_point_dragged (1, -2.0f, 0.5f), 1, { { 0, 0 }, { 0.001f, 0.5f }, { 1, 1 } } },
        { "drag end keeps x", three.with_point_dragged (2, 0.2f, 0.7f), 2, { { 0, 0 }, { 0.5f, 0.5f }, { 1, 0.7f } } },
        { "move to 1 merges", three.with_point_moved (1, 1.0f, 0.2f), 1, { { 0, 0 }, { 1, 0.2f } } },
        { "move to 0 merges", three.with_point_moved (1, 0.0f, 0.2f), 0, { { 0, 0.2f }, { 1, 1 } } },
        { "move inner", three.with_point_moved (1, 0.7f, 0.1f), 1, { { 0, 0 }, { 0.7f, 0.1f }, { 1, 1 } } },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.edit.index, c.index) << c.what;
        EXPECT_TRUE (has_points (c.edit.data, c.points)) << c.what;
        ASSERT_EQ (c.edit.data.table.size(), 128) << c.what;
        // Entry 127 is the sample at x = 1, so it equals the last y only if the edit rebuilt the
        // table.
        EXPECT_EQ (c.edit.data.table[127], c.edit.data.ys.getLast()) << c.what;
    }

    // Only the inner point goes. The ends at 0 and 2 and the index -1 leave the curve unchanged.
    EXPECT_TRUE (has_points (three.with_point_removed (1), { { 0, 0 }, { 1, 1 } }));
    EXPECT_TRUE (has_points (three.with_point_removed (0), { { 0, 0 }, { 0.5f, 0.5f }, { 1, 1 } }));
    EXPECT_TRUE (has_points (three.with_point_removed (2), { { 0, 0 }, { 0.5f, 0.5f }, { 1, 1 } }));
    EXPECT_TRUE (has_points (three.with_point_removed (-1), { { 0, 0 }, { 0.5f, 0.5f }, { 1, 1 } }));

    // Edits return copies.
    EXPECT_TRUE (has_points (three, { { 0, 0 }, { 0.5f, 0.5f }, { 1, 1 } }));
}

//==============================================================================
const juce::Identifier curve_id ("LINEAR_CURVE");

// Both ends share one y, so each table entry is y and a read tells which curve is in use, whatever
// x is.
juce::var flat_curve (double y)
{
    return curve_var ({ "LINEAR_CURVE_ID", 2, 0.0, y, 1.0, y });
}

class LinearCurveTest : public ::testing::Test
{
protected:
    // A SharedResourcePointer refers to one object per type in the process, so this is the pool
    // that the curves under test use as well.
    juce::SharedResourcePointer<ReleasePool> pool;
    juce::ValueTree tree { "KEYTRACK" };

    void TearDown() override
    {
        // TearDown runs after the locals of the test body are gone, so curves they held can be
        // released now. The sweep is repeated until one releases nothing.
        while (pool->sweep() > 0) {}
    }
};

TEST_F (LinearCurveTest, StartsFromThePropertyOrTheDefault)
{
    auto plain = std::make_shared<LinearCurve> (tree, curve_id);
    EXPECT_FLOAT_EQ (plain->map_unipolar (0.5f), 63.0f / 127.0f);
    EXPECT_EQ (plain->map_unipolar (1.0f), 1.0f);
    EXPECT_EQ (plain->map_unipolar (-1.0f), 0.0f);
    // The expected numbers are those of 2 f((x + 1) / 2) - 1. Bipolar 0 reads entry 63, so the
    // middle of the default curve comes out near -0.008 and not at exactly 0.
    EXPECT_FLOAT_EQ (plain->map_bipolar (0.0f), 2.0f * 63.0f / 127.0f - 1.0f);
    EXPECT_EQ (plain->map_bipolar (1.0f), 1.0f);
    EXPECT_EQ (plain->map_bipolar (-1.0f), -1.0f);

    tree.setProperty (curve_id, flat_curve (0.25), nullptr);
    auto set = std::make_shared<LinearCurve> (tree, curve_id);
    EXPECT_EQ (set->map_unipolar (0.9f), 0.25f);
    EXPECT_EQ (set->map_bipolar (0.3f), -0.5f);
}

TEST_F (LinearCurveTest, FollowsItsPropertyOnItsTree)
{
    auto curve = std::make_shared<LinearCurve> (tree, curve_id);
    // The count is checked directly after each setProperty, so the signal has to be sent during
    // the call and not posted for later.
    struct Counter : Receiver { int changes = 0; } counter;
    curve->_on_change.connect (&counter, [&counter] { ++counter.changes; });

    tree.setProperty (curve_id, flat_curve (0.75), nullptr);
    EXPECT_EQ (counter.changes, 1);
    EXPECT_EQ (curve->map_unipolar (0.1f), 0.75f);

    // Other properties and other nodes (even of the same type) are ignored.
    tree.setProperty ("OTHER", 3, nullptr);
    // A ValueTree listener also hears of changes in child nodes. This child has the same type and
    // the same property name, so the curve must compare the node itself.
    juce::ValueTree child { "KEYTRACK" };
    tree.appendChild (child, nullptr);
    child.setProperty (curve_id, flat_curve (0.1), nullptr);
    EXPECT_EQ (counter.changes, 1);
    EXPECT_EQ (curve->map_unipolar (0.1f), 0.75f);

    // A removed property is the default curve again.
    tree.removeProperty (curve_id, nullptr);
    EXPECT_EQ (counter.changes, 2);
    EXPECT_FLOAT_EQ (curve->map_unipolar (0.5f), 63.0f / 127.0f);

    // Untrusted values do not reach the audio side: the default curve plays.
    tree.setProperty (curve_id, curve_var ({ "LINEAR_CURVE_ID", 2, 0.0, 5.0, 1.0, -3.0 }), nullptr);
    // Clamping 5.0 and -3.0 would give 1 at the left and 0 at the right. The default gives 0 and
    // 1, so these two reads tell the cases apart.
    EXPECT_EQ (curve->map_unipolar (0.0f), 0.0f);
    EXPECT_EQ (curve->map_unipolar (1.0f), 1.0f);

    // A destroyed curve leaves the tree.
    curve.reset();
    tree.setProperty (curve_id, flat_curve (0.5), nullptr);
    // The three changes are the flat 0.75, the removal and the rejected curve; the edit after
    // reset adds none.
    EXPECT_EQ (counter.changes, 3);
}

TEST_F (LinearCurveTest, AudioReadsNeitherAllocateNorFree)
{
    auto curve = std::make_shared<LinearCurve> (tree, curve_id);
    // This read happens outside the guard and before the edits, so the audio side already holds a
    // curve that the guarded read has to let go.
    curve->map_unipolar (0.5f);
    tree.setProperty (curve_id, flat_curve (0.3), nullptr);
    tree.setProperty (curve_id, flat_curve (0.6), nullptr);

    // The first read switches to the newest curve and drops the old one; the
    // pool still holds it, so nothing is freed here.
    test::AllocationGuard guard;
    const float a = curve->map_unipolar (0.5f);
    const float b = curve->map_bipolar (0.5f);
    const float c = curve->map_unipolar (std::nanf (""));
    // Disarmed before the checks, because the test framework may allocate on its own.
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
    EXPECT_FLOAT_EQ (a, 0.6f);
    EXPECT_NEAR (b, 0.2f, 1e-6f);
    EXPECT_FLOAT_EQ (c, 0.6f);

    // Replaced curves are released by the pool on this thread.
    EXPECT_GE (pool->sweep(), 2);
}

TEST_F (LinearCurveTest, ReaderSeesWholeCurvesWhileTheyAreSwapped)
{
    auto curve = std::make_shared<LinearCurve> (tree, curve_id);
    tree.setProperty (curve_id, flat_curve (0.25), nullptr);

    std::atomic<bool> stop { false };
    std::atomic<int> bad { 0 };
    std::atomic<int> reads { 0 };
    std::thread reader ([&]
    {
        while (! stop.load())
        {
            const float v = curve->map_unipolar (0.5f);
            // Both numbers are exact in binary and the curves are flat, so a plain comparison will
            // do; anything else was not read from a whole curve.
            if (v != 0.25f && v != 0.75f)
                ++bad;
            ++reads;
        }
    });

    for (int i = 0; i < 400; ++i)
    {
        tree.setProperty (curve_id, flat_curve (i % 2 == 0 ? 0.75 : 0.25), nullptr);
        // Sweeping while the reader runs is the point of the test: the pool may release replaced
        // curves, but not one that is still being read.
        if (i % 50 == 0)
            pool->sweep();
    }
    // The reader may not have been scheduled during the 400 swaps. Without this wait it could stop
    // with no reads made, and a bad count of 0 would mean nothing.
    while (reads.load() == 0)
        std::this_thread::yield();
    stop = true;
    // The lambda holds references to the locals above, so the thread must finish before they go;
    // destroying a joinable std::thread also ends the program.
    reader.join();

    EXPECT_EQ (bad.load(), 0);
    // The last pass has i = 399, which is odd, so 0.25 stays.
    EXPECT_EQ (curve->map_unipolar (0.5f), 0.25f);
}

} // namespace
} // namespace vlmk
