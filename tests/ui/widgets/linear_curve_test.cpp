// The linear curve widget on a real undo history: gestures and the curves and
// undo steps they make, the edge click that opens nothing, gestures cut short,
// and the dots drawn from their top-left anchors.
#include "ui/widgets/linear_curve_widget.h"

#include <gtest/gtest.h>

#include "drawing_rig.h"

namespace vlmk {
namespace {

using test::DrawingRig;
using test::Mouse;

// The widgets, the fixture's helpers and the write counter all use this one property, so the tests
// read exactly what a widget has stored.
const juce::Identifier curve_id ("LINEAR_CURVE");

using Points = std::vector<std::pair<float, float>>;

// Points go straight into the two arrays, so the table derived from them is rebuilt here before
// the data is turned into its stored form.
juce::var curve_var (const Points& points)
{
    LinearCurveData data;
    for (const auto& [x, y] : points)
    {
        data.xs.add (x);
        data.ys.add (y);
    }
    data.rebuild_table();
    return data.to_var();
}

Points points_of (const LinearCurveData& d)
{
    Points p;
    for (int i = 0; i < d.num_points(); ++i)
        p.emplace_back (d.xs[i], d.ys[i]);
    return p;
}

// The tolerance lets expected values be written rounded, such as 0.5889 for 53/90. Sizes are
// compared first, so the loop can index both lists.
bool same_points (const Points& a, const Points& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs (a[i].first - b[i].first) > 1.0e-4f || std::abs (a[i].second - b[i].second) > 1.0e-4f)
            return false;
    return true;
}

juce::String describe (const Points& p)
{
    juce::String text;
    for (const auto& [x, y] : p)
        text << "(" << x << ", " << y << ") ";
    return text;
}

// 210 x 100 pixels with dot_size 0.1: dots of 10 px, inner area 200 x 90, so
// the anchor of (x, y) is (200 x, 90 (1 - y)).
struct CurveFixture : ::testing::Test
{
    CurveFixture()
    {
        widget = std::make_unique<LinearCurveWidget> (rig.editor.get(), tree, curve_id, &rig.undo());
        widget->dot_size = 0.1f;
        widget->setSize (210, 100);
    }

    // Writes without an undo manager, so a curve set by the test stands for a change from outside
    // and adds no step to the history under test.
    void set_curve (const Points& p) { tree.setProperty (curve_id, curve_var (p), nullptr); }
    // Reads the tree and not the widget, so a curve that is only held during a gesture does not
    // show up here.
    Points stored() const { return points_of (LinearCurveData::from_var (tree.getProperty (curve_id))); }
    // Pixel y grows downwards while curve y grows upwards: (0.5, 0.2) lands on (100, 72).
    static juce::Point<float> anchor (float x, float y) { return { 200.0f * x, 90.0f * (1.0f - y) }; }

    DrawingRig rig;
    juce::ValueTree tree { "KEYTRACK" };
    // Declared last so that it is destroyed first, while the tree and the undo history it works on
    // still exist.
    std::unique_ptr<LinearCurveWidget> widget;
};

TEST_F (CurveFixture, GesturesMakeCurvesAndNamedUndoSteps)
{
    const Points ramp { { 0, 0 }, { 1, 1 } };
    const Points three { { 0, 0 }, { 0.5f, 0.5f }, { 1, 1 } };
    // Half of a 10 px dot, from its top-left anchor to its middle.
    const juce::Point<float> to_centre { 5, 5 };

    struct Case
    {
        const char* what;
        Points start;
        juce::Point<float> press, drag;
        // An empty list means the press must not open a transaction at all.
        juce::StringArray undo_names;
        Points expected;
    };
    // The point goes to the pointer itself, with no grab offset kept. Dragging to (145, 68) gives
    // x 145/200 = 0.725 and y 1 - 68/90 = 0.24444; (72, 37) gives 0.36 and 0.5889; (112, 57) gives
    // 0.56 and 0.3667. An inner point is held 0.001 away from its neighbour, hence 0.999, and an
    // end point keeps its x of 1 and takes only the new y.
    const Case cases[] = {
        { "a click between two points adds one and drags it", ramp, anchor (0.5f, 0.2f), anchor (0.3f, 0.6f),
          { "Add map-point" }, { { 0, 0 }, { 0.3f, 0.6f }, { 1, 1 } } },
        { "a press on a dot drags its point", three, anchor (0.5f, 0.5f) + to_centre, anchor (0.7f, 0.3f) + to_centre,
          { "Drag map-point" }, { { 0, 0 }, { 0.725f, 0.24444f }, { 1, 1 } } },
        { "an inner point stops short of its neighbour", three, anchor (0.5f, 0.5f), anchor (1.3f, 0.4f),
          { "Drag map-point" }, { { 0, 0 }, { 0.999f, 0.4f }, { 1, 1 } } },
        { "an end point moves only up and down", three, anchor (1, 1), anchor (0.6f, 0.25f),
          { "Drag map-point" }, { { 0, 0 }, { 0.5f, 0.5f }, { 1, 0.25f } } },
        // The anchor is the dot's top-left corner: 8 px up and left of it
        // grabs, 12 px right and below (inside the dot) does not.
        { "up and left of the dot grabs", three, anchor (0.5f, 0.5f) - juce::Point<float> (8, 8),
          anchor (0.4f, 0.5f) - juce::Point<float> (8, 8), { "Drag map-point" }, { { 0, 0 }, { 0.36f, 0.5889f }, { 1, 1 } } },
        { "12 px right and below adds", three, anchor (0.5f, 0.5f) + juce::Point<float> (12, 12),
          anchor (0.5f, 0.5f) + juce::Point<float> (12, 12), { "Add map-point" },
          { { 0, 0 }, { 0.5f, 0.5f }, { 0.56f, 0.3667f }, { 1, 1 } } },
        { "a click on the left edge adds nothing", ramp, { 0, 45 }, { 40, 20 }, {}, ramp },
        { "a click on the right edge adds nothing", ramp, { 200, 45 }, { 100, 20 }, {}, ramp },
        { "a click beyond the area adds nothing", ramp, { 208, 45 }, { 100, 20 }, {}, ramp },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        set_curve (c.start);
        rig.transactions.clear();
        Mouse mouse (*widget);
        mouse.down (c.press);
        mouse.drag (c.drag);
        mouse.up (c.drag);

        EXPECT_EQ (rig.transactions, c.undo_names);
        EXPECT_TRUE (same_points (stored(), c.expected)) << describe (stored());
        // Depth counts open transactions, so 0 after the release means that each one begun has
        // been ended, also when the press did nothing.
        EXPECT_EQ (rig.depth(), 0);
        EXPECT_EQ (widget->grabbed_index, -1);
        if (! c.undo_names.isEmpty())
        {
            // A single undo must bring back the start curve: adding a point and dragging it belong
            // to the same step. Rows without a step are left out because there is nothing of
            // theirs to undo.
            rig.undo().undo();
            EXPECT_TRUE (same_points (stored(), c.start)) << describe (stored());
        }
    }
}

TEST_F (CurveFixture, DoubleClickRemovesInnerPointsOnly)
{
    const Points three { { 0, 0 }, { 0.5f, 0.5f }, { 1, 1 } };
    struct Case { juce::Point<float> at; Points expected; bool removes; };
    const Case cases[] = {
        { anchor (0.5f, 0.5f), { { 0, 0 }, { 1, 1 } }, true },
        { anchor (0, 0), three, false },
        { anchor (1, 1), three, false },
        { anchor (0.25f, 0.9f), three, false },   // no point there
    };
    for (const auto& c : cases)
    {
        set_curve (three);
        rig.transactions.clear();
        Mouse mouse (*widget);
        // The handler is called on its own, without the presses that come before a real double
        // click, so only the removal can be recorded.
        widget->mouseDoubleClick (mouse.event (c.at, {}, 2));
        EXPECT_TRUE (same_points (stored(), c.expected)) << describe (stored());
        if (c.removes)
        {
            EXPECT_EQ (rig.transactions, juce::StringArray ("Remove map-point"));
        }
        EXPECT_EQ (rig.depth(), 0);
    }

    // The whole double click on an inner point: grabbed twice, then removed.
    set_curve (three);
    rig.transactions.clear();
    Mouse mouse (*widget);
    mouse.double_click (anchor (0.5f, 0.5f));
    // Each press on the dot opens a drag step of its own even though the pointer never moves. The
    // presses land exactly on the anchor, so they leave the point where it was until it is
    // removed.
    EXPECT_EQ (rig.transactions, juce::StringArray ({ "Drag map-point", "Drag map-point", "Remove map-point" }));
    EXPECT_TRUE (same_points (stored(), { { 0, 0 }, { 1, 1 } }));
    EXPECT_EQ (rig.depth(), 0);
}

TEST_F (CurveFixture, GesturesCutShortCloseTheirTransaction)
{
    // Destroyed mid-drag.
    {
        // A separate widget on the same tree, since the fixture's own must survive for the blocks
        // below.
        auto doomed = std::make_unique<LinearCurveWidget> (rig.editor.get(), tree, curve_id, &rig.undo());
        doomed->dot_size = 0.1f;
        doomed->setSize (210, 100);
        Mouse mouse (*doomed);
        mouse.down (anchor (0.5f, 0.2f));
        mouse.drag (anchor (0.4f, 0.3f));
        // The press has opened a transaction that no release will close, so the destructor has to
        // do it. The mouse refers to the widget and is not used after the reset.
        EXPECT_EQ (rig.depth(), 1);
        doomed.reset();
        EXPECT_EQ (rig.depth(), 0);
    }

    // The curve replaced from outside mid-drag: the old index is not applied.
    {
        // With four points the grabbed index is 2. The replacement has only two, so applying that
        // index later would reach past its end.
        set_curve ({ { 0, 0 }, { 0.2f, 0.5f }, { 0.4f, 0.1f }, { 1, 1 } });
        Mouse mouse (*widget);
        mouse.down (anchor (0.4f, 0.1f));
        ASSERT_EQ (widget->grabbed_index, 2);
        const Points replacement { { 0, 0.3f }, { 1, 0.6f } };
        set_curve (replacement);
        // The change in the tree ends the gesture at once, before another mouse event arrives; the
        // drag and release that follow must then leave the replacement alone.
        EXPECT_FALSE (widget->is_in_gesture());
        EXPECT_EQ (rig.depth(), 0);
        mouse.drag (anchor (0.1f, 0.9f));
        mouse.up (anchor (0.1f, 0.9f));
        EXPECT_TRUE (same_points (stored(), replacement)) << describe (stored());
    }

    // No area: nothing happens.
    for (const auto size : { juce::Point<int> (10, 100), juce::Point<int> (210, 0), juce::Point<int> (0, 0) })
    {
        // At 10 x 100 the 10 px dot uses up the whole width, and the other sizes have no height.
        // Turning a position into a curve value would then divide by an inner size of zero.
        widget->setSize (size.x, size.y);
        rig.transactions.clear();
        const auto before = tree.getProperty (curve_id);
        Mouse mouse (*widget);
        mouse.down ({ 1, 1 });
        mouse.drag ({ 3, 4 });
        mouse.up ({ 3, 4 });
        widget->mouseDoubleClick (mouse.event ({ 0, 0 }, {}, 2));
        EXPECT_TRUE (rig.transactions.isEmpty());
        EXPECT_TRUE (tree.getProperty (curve_id) == before);
        EXPECT_EQ (rig.depth(), 0);
        // Painting has no expected image here; it only has to get through without an area.
        test::render (*widget);
    }

    // A hostile stored curve edits as the default one.
    widget->setSize (210, 100);
    // One coordinate is NaN. The click below must add its point between (0, 0) and (1, 1), which
    // shows that the stored points were given up as a whole.
    tree.setProperty (curve_id, juce::var (juce::Array<juce::var> { "LINEAR_CURVE_ID", 2, 0.0, std::nan (""), 1.0, 1.0 }),
                      nullptr);
    Mouse mouse (*widget);
    mouse.click (anchor (0.5f, 0.2f));
    EXPECT_TRUE (same_points (stored(), { { 0, 0 }, { 0.5f, 0.2f }, { 1, 1 } }));
    EXPECT_EQ (rig.depth(), 0);
}

TEST_F (CurveFixture, WithoutUndoEachGestureWritesOnce)
{
    // A setup value: no undo step, one write per gesture however long the drag.
    struct WriteCount : juce::ValueTree::Listener
    {
        // The comparison adds 1 for the curve property and 0 for others, so unrelated changes to
        // the tree are not counted.
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override { writes += id == curve_id; }
        int writes = 0;
    } count;
    tree.addListener (&count);
    LinearCurveWidget setup_curve (rig.editor.get(), tree, curve_id, nullptr);
    setup_curve.write_without_undo = true;
    setup_curve.dot_size = 0.1f;
    setup_curve.setSize (210, 100);
    // Taken before the first gesture, as a number to compare with at the end. It adds the actions
    // of the current transaction to whether there is anything to undo.
    const int undo_steps = rig.undo().getNumActionsInCurrentTransaction() + (rig.undo().canUndo() ? 1 : 0);

    Mouse mouse (setup_curve);
    mouse.down (anchor (0.5f, 0.2f));
    // Four moves and still no write: the widget edits a curve it holds, which read_curve()
    // returns, and stores it on the release.
    for (float x : { 0.45f, 0.4f, 0.35f, 0.3f })
        mouse.drag (anchor (x, 0.6f));
    EXPECT_EQ (count.writes, 0);
    EXPECT_TRUE (same_points (points_of (setup_curve.read_curve()), { { 0, 0 }, { 0.3f, 0.6f }, { 1, 1 } }));
    mouse.up (anchor (0.3f, 0.6f));
    EXPECT_EQ (count.writes, 1);
    EXPECT_TRUE (same_points (stored(), { { 0, 0 }, { 0.3f, 0.6f }, { 1, 1 } }));

    // A removal has no drag to wait for, so it writes at once and brings the count to 2.
    setup_curve.mouseDoubleClick (mouse.event (anchor (0.3f, 0.6f), {}, 2));
    EXPECT_EQ (count.writes, 2);
    EXPECT_TRUE (same_points (stored(), { { 0, 0 }, { 1, 1 } }));

    // Replaced from outside mid-drag: the held curve is dropped.
    mouse.down (anchor (0.5f, 0.2f));
    tree.setProperty (curve_id, curve_var ({ { 0, 1 }, { 1, 0 } }), nullptr);
    // Read after the replacement because that write is counted too; only writes by the cut-short
    // gesture would raise it further.
    const int after_replacement = count.writes;
    mouse.drag (anchor (0.4f, 0.4f));
    mouse.up (anchor (0.4f, 0.4f));
    EXPECT_EQ (count.writes, after_replacement);
    EXPECT_TRUE (same_points (stored(), { { 0, 1 }, { 1, 0 } }));

    EXPECT_TRUE (rig.transactions.isEmpty());
    EXPECT_EQ (rig.undo().getNumActionsInCurrentTransaction() + (rig.undo().canUndo() ? 1 : 0), undo_steps);
    EXPECT_EQ (rig.depth(), 0);
    // The tree belongs to the fixture and outlives this local listener, so leaving it registered
    // would keep a dangling pointer in the tree.
    tree.removeListener (&count);
}

TEST_F (CurveFixture, DotsHangFromTheirAnchorsAndLinesJoinTheCentres)
{
    // White and pure green can be told apart by the red channel, which is 0 on the line and full
    // on a dot.
    set_named_colour ("t_curve_dot", juce::Colours::white);
    set_named_colour ("t_curve_line", juce::Colour (0xff00ff00));
    widget->dot_clr.name = "t_curve_dot";
    widget->line_clr.name = "t_curve_line";
    set_curve ({ { 0, 0 }, { 0.5f, 0.5f }, { 1, 0.5f } });
    const auto image = test::render (*widget);

    // The dot of (0.5, 0.5): anchor (100, 45), centre (105, 50).
    EXPECT_EQ (image.getPixelAt (104, 46).getARGB(), 0xffffffffu);
    // Two pixels up and left of the anchor nothing is painted, so the dot starts at its anchor and
    // is not centred on it.
    EXPECT_EQ (image.getPixelAt (98, 43).getAlpha(), 0);
    // The flat line from centre (105, 50) to centre (205, 50), 1 px thick.
    EXPECT_NEAR (test::coverage_along_column (image, 150, 40, 60), 1.0f, 0.1f);
    // Around y 50 the line covers 49.5 to 50.5, half of two pixel rows. That is why the column is
    // summed above and green is only required to be present. x 150 lies clear of both dots.
    EXPECT_EQ (image.getPixelAt (150, 50).getRed(), 0);
    EXPECT_GT (image.getPixelAt (150, 50).getGreen(), 0);
}

} // namespace
} // namespace vlmk
