// The MSEG display on a real instance: mouse gestures and the shapes and
// undo steps they make, gestures cut short (destroyed, shape replaced, no
// area), hostile stored values, and what it draws (dots, grid weights, zero
// line, the two area gradients).
#include "ui/widgets/mseg_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "modulation/mod_src_cfo.h"
#include "modulation/mod_strip_state.h"
#include "core/ids.h"
#include "drawing_rig.h"

namespace vlmk {
namespace {

using test::DrawingRig;
using test::Mouse;

// Adds the points in the order given. The tables list them by rising x, from 0 to 1.
MSEGShape shape_of (std::initializer_list<MSEGPoint> points)
{
    MSEGShape s;
    for (const auto& p : points)
        s.add (p);
    return s;
}

// The sizes are compared first, since the loop indexes both shapes by the size of a. The tolerance
// absorbs the rounding of a value that went to pixels and back through floats.
bool same_shape (const MSEGShape& a, const MSEGShape& b, float tolerance = 1.0e-4f)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (std::abs (a[i].x - b[i].x) > tolerance || std::abs (a[i].y - b[i].y) > tolerance
            || std::abs (a[i].curvature - b[i].curvature) > tolerance)
            return false;
    return true;
}

juce::String describe (const MSEGShape& s)
{
    juce::String text;
    for (const auto& p : s)
        text << "(" << p.x << ", " << p.y << ", " << p.curvature << ") ";
    return text;
}

// 190 x 100 pixels with dot_size 0.1: margin 5, inner area 180 x 90, so a
// shape point (x, y) sits at (5 + 180 x, 95 - 90 y); grab radius 0.1.
struct MsegFixture : ::testing::Test
{
    // The tree gets its shape before the display is built on it, and dot_size is set before
    // setSize because the margin derived from it is worked out on a resize. Vertical snapping is
    // switched off, as with the default of 12 divisions a drag to 0.42 would land on 5/12.
    MsegFixture()
    {
        set_shape (mseg_default());
        display = std::make_unique<MSEGDisplay> (rig.editor.get(), tree, &rig.undo());
        display->dot_size = 0.1f;
        display->set_vertical_divisions (-1);
        display->setSize (190, 100);
    }

    // Written without the undo manager, so a start shape never becomes an undo step of its own and
    // the tests count the steps of the gestures alone.
    void set_shape (const MSEGShape& s) { tree.setProperty (MSEG, mseg_to_var (s), nullptr); }
    MSEGShape stored() const { return mseg_from_var (tree.getProperty (MSEG)); }
    // The inverse of the display's own mapping, with y turned round: shape value 1 is at pixel 95
    // - 90 = 5, near the top.
    static juce::Point<float> px (float x, float y) { return { 5.0f + 180.0f * x, 95.0f - 90.0f * y }; }

    DrawingRig rig;
    juce::ValueTree tree = ModSrcCFO::make_mseg_tree();
    // Declared last and so destroyed first, while the editor, the tree and the undo manager it was
    // given still exist.
    std::unique_ptr<MSEGDisplay> display;
};

TEST_F (MsegFixture, GesturesMakeShapesAndNamedUndoSteps)
{
    const auto tri = shape_of ({ { 0, 0, 0 }, { 0.5f, 1, 0 }, { 1, 0, 0 } });
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    // h_snap is the number of horizontal divisions, -1 for none. A case with equal press and drag
    // positions tests a press whose drag goes nowhere.
    struct Case
    {
        const char* what;
        MSEGShape start;
        int h_snap;
        juce::ModifierKeys mods;
        juce::Point<float> press, drag;
        const char* undo_name;
        MSEGShape expected;
    };
    // Snapping: x 0.63 of 8 divisions is 5.04, so the point lands on 5/8 = 0.625. Neighbour: a
    // drag to x 0.9 stops at 0.6, where the next point is, so the order by x holds and two points
    // may share an x. Bending: a change of 6 per widget height makes 10 of 100 pixels 0.6, and 500
    // pixels would be 30 but is clamped to 4. A flat segment takes the sign of a falling one.
    const Case cases[] = {
        { "add on empty space, then drag it", mseg_default(), -1, left, px (0.5f, 0.2f), px (0.3f, 0.6f),
          "Add MSEG-point", shape_of ({ { 0, 0, 0 }, { 0.3f, 0.6f, 0 }, { 1, 1, 0 } }) },
        { "drag a point", tri, -1, left, px (0.5f, 1), px (0.45f, 0.8f), "Drag MSEG-point in MSEG",
          shape_of ({ { 0, 0, 0 }, { 0.45f, 0.8f, 0 }, { 1, 0, 0 } }) },
        { "a dragged point snaps to the divisions", tri, 8, left, px (0.5f, 1), px (0.63f, 0.8f),
          "Drag MSEG-point in MSEG", shape_of ({ { 0, 0, 0 }, { 0.625f, 0.8f, 0 }, { 1, 0, 0 } }) },
        { "a point stops at its neighbour", shape_of ({ { 0, 0, 0 }, { 0.3f, 0.5f, 0 }, { 0.6f, 0.2f, 0 }, { 1, 1, 0 } }),
          -1, left, px (0.3f, 0.5f), px (0.9f, 0.4f), "Drag MSEG-point in MSEG",
          shape_of ({ { 0, 0, 0 }, { 0.6f, 0.4f, 0 }, { 0.6f, 0.2f, 0 }, { 1, 1, 0 } }) },
        { "shift paints a step and the drag another", mseg_default(), 4, shift, px (0.3f, 0.7f), px (0.8f, 0.2f),
          "Set MSEG-bars", mseg_set_step (mseg_set_step (mseg_default(), 0.3f, 0.7f, 4), 0.8f, 0.2f, 4) },
        { "the right button paints a step", mseg_default(), 4, right, px (0.3f, 0.7f), px (0.3f, 0.7f),
          "Set MSEG-bars", mseg_set_step (mseg_set_step (mseg_default(), 0.3f, 0.7f, 4), 0.3f, 0.7f, 4) },
        { "no steps without divisions: the right button adds", mseg_default(), 1, right, px (0.5f, 0.2f),
          px (0.5f, 0.2f), "Add MSEG-point", shape_of ({ { 0, 0, 0 }, { 0.5f, 0.2f, 0 }, { 1, 1, 0 } }) },
        // 10 pixels up of 100: curvature -0.6 on a rising segment, +0.6 on a falling one.
        { "bend a rising segment upwards", mseg_default(), -1, left, px (0.5f, 0.5f), px (0.5f, 0.5f) + juce::Point<float> (0, -10),
          "Move MSEG-curvature point", shape_of ({ { 0, 0, -0.6f }, { 1, 1, 0 } }) },
        { "bend a falling segment upwards", shape_of ({ { 0, 1, 0 }, { 1, 0, 0 } }), -1, left, px (0.5f, 0.5f),
          px (0.5f, 0.5f) + juce::Point<float> (0, -10), "Move MSEG-curvature point",
          shape_of ({ { 0, 1, 0.6f }, { 1, 0, 0 } }) },
        { "bend a rising segment downwards, far", mseg_default(), -1, left, px (0.5f, 0.5f),
          px (0.5f, 0.5f) + juce::Point<float> (0, 500), "Move MSEG-curvature point",
          shape_of ({ { 0, 0, 4 }, { 1, 1, 0 } }) },
        // A flat segment keeps a handle for the hit test.
        { "a flat segment bends", shape_of ({ { 0, 0.5f, 0 }, { 1, 0.5f, 0 } }), -1, left, px (0.5f, 0.5f),
          px (0.5f, 0.5f) + juce::Point<float> (0, 10), "Move MSEG-curvature point",
          shape_of ({ { 0, 0.5f, -0.6f }, { 1, 0.5f, 0 } }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        set_shape (c.start);
        display->set_horizontal_divisions (c.h_snap);
        // Cleared after the set-up, so the list holds nothing but what the gesture itself starts.
        rig.transactions.clear();

        Mouse mouse (*display);
        mouse.down (c.press, c.mods);
        mouse.drag (c.drag);
        mouse.up (c.drag);

        // Exactly one name: the drag has to go on in the transaction that the press opened.
        EXPECT_EQ (rig.transactions, juce::StringArray (c.undo_name));
        EXPECT_TRUE (same_shape (stored(), c.expected)) << describe (stored()) << " instead of " << describe (c.expected);
        // The display's own copy must agree with the tree after the gesture, or the next press
        // would be tested against outdated points.
        EXPECT_TRUE (same_shape (display->shape, stored()));
        // The depth is 1 while a gesture is open, so 0 means that the release closed its
        // transaction.
        EXPECT_EQ (rig.depth(), 0);
        EXPECT_FALSE (display->is_in_gesture());

        // The whole gesture is one step.
        rig.undo().undo();
        // A single undo has to take back both the press and the drag. For the first case that
        // means the added point disappears altogether, and does not return to where it was first
        // put down.
        EXPECT_TRUE (same_shape (stored(), c.start)) << describe (stored());
    }
}

TEST_F (MsegFixture, CurvatureFollowsTheDragAndBendsTheWayTheMouseGoes)
{
    // A drag up bends the segment up, a drag down bends it down, whichever
    // way the segment runs; one widget height is a change of 6.
    struct Case { MSEGShape start; float drag_pixels; float expected; };
    // 25 of 100 pixels is a quarter of 6, hence 1.5. In the last case the full height gives 1 - 6
    // = -5, which is held at -4.
    const Case cases[] = {
        { mseg_default(), -25.0f, -1.5f },
        { mseg_default(), 25.0f, 1.5f },
        { shape_of ({ { 0, 1, 0 }, { 1, 0, 0 } }), -25.0f, 1.5f },
        { shape_of ({ { 0, 1, 0 }, { 1, 0, 0 } }), 25.0f, -1.5f },
        { shape_of ({ { 0, 0, 1 }, { 1, 1, 0 } }), -100.0f, -4.0f },   // 1 - 6 clamped
    };
    display->set_horizontal_divisions (-1);
    for (const auto& c : cases)
    {
        set_shape (c.start);
        // The press has to hit the handle on the curve. With curvature 1 the line at x 0.5 is not
        // at 0.5, so its height is asked for and not assumed.
        const float line_before = mseg_value_at (stored(), 0.5f, false);
        Mouse mouse (*display);
        mouse.down (px (0.5f, line_before));
        mouse.drag (px (0.5f, line_before) + juce::Point<float> (0, c.drag_pixels));
        // Released at (0, 0), away from the last drag position. The expected curvature is that of
        // the drag, so the position of the release must not count.
        mouse.up ({});
        EXPECT_NEAR (stored()[0].curvature, c.expected, 1.0e-4f);

        const float line_after = mseg_value_at (stored(), 0.5f, false);
        // Checks the direction on the curve itself, independent of the sign convention for
        // curvature, which differs between rising and falling segments.
        if (c.drag_pixels < 0)
            EXPECT_GT (line_after, line_before);
        else
            EXPECT_LT (line_after, line_before);
    }
    EXPECT_EQ (rig.depth(), 0);
}

TEST_F (MsegFixture, DoubleClickOnEmptySpaceLeavesNoUndoStep)
{
    display->set_horizontal_divisions (-1);
    Mouse mouse (*display);
    // The whole list of descriptions is compared, so a step that was added and a step that was
    // lost would both show.
    const auto steps_before = rig.undo().getUndoDescriptions();
    // A single click on empty space adds a point, so a double click there must end with that point
    // gone from the shape and from the history.
    mouse.double_click (px (0.5f, 0.2f));

    EXPECT_TRUE (same_shape (stored(), mseg_default())) << describe (stored());
    EXPECT_EQ (rig.undo().getUndoDescriptions(), steps_before);
    // The add that was taken back must not be offered as a redo either.
    EXPECT_FALSE (rig.undo().canRedo());
    EXPECT_EQ (rig.depth(), 0);

    // After an add, a double click elsewhere leaves that add the last step.
    mouse.click (px (0.3f, 0.6f));
    // Fatal, because the rest relies on the default's two points plus the one just added.
    ASSERT_EQ (stored().size(), 3);
    const auto steps_after_add = rig.undo().getUndoDescriptions();
    mouse.double_click (px (0.8f, 0.3f));
    EXPECT_EQ (rig.undo().getUndoDescriptions(), steps_after_add);
    EXPECT_EQ (stored().size(), 3);
    // This undo must remove the point at 0.3, which proves that the double click left nothing on
    // top of it.
    rig.undo().undo();
    EXPECT_TRUE (same_shape (stored(), mseg_default())) << describe (stored());

    // On the first point of a shape whose second point is not at x 0: the
    // first point takes the second's y.
    set_shape (shape_of ({ { 0, 0, 0 }, { 0.5f, 0.7f, 0 }, { 1, 1, 0 } }));
    rig.transactions.clear();
    // Calls the handler directly with a click count of 2, so that no presses come before it and
    // the transaction list shows the removal alone.
    display->mouseDoubleClick (mouse.event (px (0, 0), {}, 2));
    EXPECT_EQ (rig.transactions, juce::StringArray ("Remove MSEG-point"));
    // The point at x 0 is not dropped, as a shape needs its start: the count stays at 3 and only
    // its y goes from 0 to 0.7.
    EXPECT_TRUE (same_shape (stored(), shape_of ({ { 0, 0.7f, 0 }, { 0.5f, 0.7f, 0 }, { 1, 1, 0 } })));

    // Far from every point: nothing.
    rig.transactions.clear();
    // The nearest point is now (0.5, 0.7), a distance of 0.2 and so outside the grab radius of
    // 0.1.
    display->mouseDoubleClick (mouse.event (px (0.5f, 0.9f), {}, 2));
    EXPECT_TRUE (rig.transactions.isEmpty());
    EXPECT_EQ (rig.depth(), 0);
}

TEST_F (MsegFixture, VerticalDivisionsSnapTheValue)
{
    // Never set: 12, within min(0.05, 0.2 / 12) of a multiple of 1/12.
    MSEGDisplay fresh (rig.editor.get(), tree, &rig.undo());
    fresh.setSize (190, 100);
    fresh.dot_size = 0.1f;
    // The size was set before dot_size here, and assigning the field alone does not move the
    // margin. Without this call the pixel positions below would not match the 5 pixel margin they
    // assume.
    fresh.resized();
    EXPECT_EQ (fresh.v_snap, 12);
    // The snap range is min(0.05, 0.2 / 12) = 0.0167. An offset of 0.01 is inside it and is pulled
    // to 5/12, while 0.03 on the next line is outside and is kept.
    EXPECT_FLOAT_EQ (fresh.y_to_value (95.0f - 90.0f * (5.0f / 12.0f + 0.01f)), 5.0f / 12.0f);
    EXPECT_NEAR (fresh.y_to_value (95.0f - 90.0f * (5.0f / 12.0f + 0.03f)), 5.0f / 12.0f + 0.03f, 1.0e-4f);
    fresh.set_vertical_divisions (-1);
    EXPECT_NEAR (fresh.y_to_value (95.0f - 90.0f * (5.0f / 12.0f + 0.01f)), 5.0f / 12.0f + 0.01f, 1.0e-4f);
    // Outside the area: clamped.
    EXPECT_EQ (fresh.y_to_value (-50.0f), 1.0f);
    // The inner area ends at pixel 185, so 500 is far beyond it and gives the last phase.
    EXPECT_EQ (fresh.x_to_phase (500.0f), 1.0f);
}

TEST_F (MsegFixture, GesturesCutShortCloseTheirTransaction)
{
    display->set_horizontal_divisions (-1);

    // Destroyed mid-drag.
    {
        // A second display on the same tree, so that it can be destroyed without taking the
        // fixture's own display away.
        auto doomed = std::make_unique<MSEGDisplay> (rig.editor.get(), tree, &rig.undo());
        doomed->dot_size = 0.1f;
        doomed->setSize (190, 100);
        Mouse mouse (*doomed);
        // At x 0.5 the default line is at 0.5, so a press at 0.2 is clear of the handle and adds a
        // point.
        mouse.down (px (0.5f, 0.2f));
        mouse.drag (px (0.4f, 0.3f));
        EXPECT_EQ (rig.depth(), 1);
        // No release is ever sent, so the destructor is what has to close the transaction.
        doomed.reset();
        EXPECT_EQ (rig.depth(), 0);
        // The cut-off gesture is still one complete step: this undo removes the added point
        // together with its drag.
        rig.undo().undo();
        EXPECT_TRUE (same_shape (stored(), mseg_default()));
    }

    // The shape replaced from outside mid-drag: the gesture ends and the old
    // index is not applied to the new shape.
    {
        set_shape (shape_of ({ { 0, 0, 0 }, { 0.5f, 1, 0 }, { 1, 0, 0 } }));
        Mouse mouse (*display);
        // Grabs the middle point, which has index 1. In the replacement below that index is the
        // end point, so a gesture that went on would move the wrong one.
        mouse.down (px (0.5f, 1));
        ASSERT_TRUE (display->is_in_gesture());
        const auto replacement = shape_of ({ { 0, 0.2f, 0 }, { 1, 0.9f, 0 } });
        // Arrives at the display through the tree, and the gesture has to be over by the time the
        // call returns.
        set_shape (replacement);
        EXPECT_FALSE (display->is_in_gesture());
        EXPECT_EQ (rig.depth(), 0);
        // The rest of the old gesture still comes in, as a real mouse would send it, and must
        // change nothing.
        mouse.drag (px (0.2f, 0.1f));
        mouse.up (px (0.2f, 0.1f));
        EXPECT_TRUE (same_shape (stored(), replacement)) << describe (stored());
        EXPECT_EQ (rig.depth(), 0);
    }

    // No area: no gesture, no write.
    for (const auto size : { juce::Point<int> (0, 100), juce::Point<int> (190, 0), juce::Point<int> (10, 100) })
    {
        // The third size is 10 wide, which the two margins of 5 use up: the widget has a width but
        // its inner area has none.
        display->setSize (size.x, size.y);
        rig.transactions.clear();
        const auto before = tree.getProperty (MSEG);
        Mouse mouse (*display);
        mouse.down ({ 5, 5 });
        mouse.drag ({ 8, 9 });
        mouse.up ({ 8, 9 });
        display->mouseDoubleClick (mouse.event ({ 5, 5 }, {}, 2));
        EXPECT_TRUE (rig.transactions.isEmpty()) << size.x << " x " << size.y;
        EXPECT_TRUE (tree.getProperty (MSEG) == before);
        EXPECT_EQ (rig.depth(), 0);
        // Painting has to cope with an empty area too.
        test::render (*display);
    }

    // Without an undo manager only a display.
    MSEGDisplay viewer (rig.editor.get(), tree, nullptr);
    viewer.setSize (190, 100);
    const auto before = tree.getProperty (MSEG);
    // The same press, drag and release as for an editable display, but with no undo manager none
    // of it may reach the tree.
    Mouse mouse (viewer);
    mouse.down ({ 90, 50 });
    mouse.drag ({ 30, 20 });
    mouse.up ({ 30, 20 });
    EXPECT_TRUE (tree.getProperty (MSEG) == before);
}

TEST_F (MsegFixture, HostileStoredValuesGiveValidatedShapesQuickly)
{
    const auto start = std::chrono::steady_clock::now();

    // A point that holds a NaN among valid numbers. One such point makes the whole shape fall back
    // to the default.
    juce::Array<juce::var> nan_point { 2473187.314, std::nan (""), 0.5, 0.0 };
    juce::Array<juce::var> with_nan { 8593248.33, 2, juce::var (nan_point), mseg_point_to_var ({ 1, 1, 0 }) };
    juce::Array<juce::var> huge { 8593248.33, 1000000 };
    // Two leading entries plus a million points, reserved in one go so that the array does not
    // regrow while it is filled.
    huge.ensureStorageAllocated (1000002);
    // The points run in order from x 0 to x 1 with ordinary values, which leaves their number as
    // the reason for turning the shape down.
    for (int i = 0; i < 1000000; ++i)
        huge.add (mseg_point_to_var ({ (float) i / 999999.0f, 0.5f, 0 }));

    for (const auto& value : { juce::var (with_nan), juce::var (huge), juce::var ("text"), juce::var (1.0e300) })
    {
        // Set directly on the tree, past the helper that encodes a shape, so the display receives
        // the raw value as a damaged file might hold it.
        tree.setProperty (MSEG, value, nullptr);
        EXPECT_TRUE (same_shape (display->shape, mseg_default()));
        test::render (*display);
    }

    // Division counts beyond any menu: the grid and the snapping use the cap.
    display->set_horizontal_divisions (std::numeric_limits<int>::max());
    display->set_vertical_divisions (std::numeric_limits<int>::max());
    test::render (*display);
    set_shape (shape_of ({ { 0, 0, 0 }, { 0.5f, 1, 0 }, { 1, 0, 0 } }));
    Mouse mouse (*display);
    mouse.down (px (0.5f, 1));
    // With the cap of 64 divisions, 0.298 x 64 = 19.07 snaps to 19/64 = 0.2969. A grid as fine as
    // the number asked for would leave x at 0.298.
    mouse.drag (px (0.298f, 0.5f));
    mouse.up (px (0.298f, 0.5f));
    EXPECT_NEAR (stored()[1].x, 19.0f / 64.0f, 1.0e-5f);   // the nearest 64th
    EXPECT_NEAR (stored()[1].y, 0.5f, 1.0e-4f);

    // A generous bound, meant to catch work that grows with the requested division count and not
    // to measure speed.
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (20));
}

//==============================================================================
// Painting: each role gets a colour of its own; the others stay invisible.
struct MsegPaint : MsegFixture
{
    // Starts with each colour role invisible, so a test that switches on one role knows that
    // whatever it measures comes from there. The height stays 100 and so does the margin of 5.
    MsegPaint()
    {
        set_named_colour ("t_mseg_white", juce::Colours::white);
        set_named_colour ("t_mseg_none", juce::Colours::transparentBlack);
        for (auto* c : { &display->line_clr, &display->area_clr, &display->dot_clr, &display->crv_dot_clr,
                         &display->snap_clr, &display->zero_clr, &display->pos_dot_clr })
            c->name = "t_mseg_none";
        display->setSize (370, 100);   // inner area 360 x 90
    }
    static float grid_x (int j, int n) { return 5.0f + (float) j * 360.0f / (float) n; }
    static float grid_y (int j, int n) { return 5.0f + (float) j * 90.0f / (float) n; }
};

TEST_F (MsegPaint, DotsSitOnThePoints)
{
    display->dot_clr.name = "t_mseg_white";
    display->set_horizontal_divisions (-1);
    const auto shape = shape_of ({ { 0, 0.25f, 0 }, { 0.4f, 1, 0 }, { 0.7f, 0.5f, 0 }, { 1, 0, 0 } });
    set_shape (shape);
    const auto image = test::render (*display);
    for (const auto& p : shape)
    {
        const auto at = juce::Point<float> (5.0f + 360.0f * p.x, 95.0f - 90.0f * p.y);
        // The pixel at the centre of a dot is fully covered, so an alpha below 255 means that the
        // dot is missing or displaced.
        EXPECT_EQ (image.getPixelAt ((int) at.x, (int) at.y).getAlpha(), 255) << p.x;
    }
    // Between the points: no dot.
    EXPECT_EQ (image.getPixelAt (5 + 72, 50).getAlpha(), 0);
}

TEST_F (MsegPaint, GridLinesCarryTheirWeights)
{
    display->snap_clr.name = "t_mseg_white";
    // With a thickness of 1, the measured width in pixels is the weight plus one.
    display->snap_thick = 1.0f;
    set_shape (shape_of ({ { 0, 0, 0 }, { 1, 0, 0 } }));

    // Vertical lines: (weight + 1) x snap_thick pixels, no floor.
    struct Case { int divisions; int line; float thickness; };
    const Case vertical[] = {
        { 8, 0, 3 }, { 8, 1, 1 }, { 8, 2, 2 }, { 8, 4, 3 },
        { 25, 1, 1 }, { 25, 5, 2 }, { 25, 10, 2 }, { 25, 0, 2 },
        { 30, 1, 1 }, { 30, 3, 2 }, { 30, 5, 1 }, { 30, 15, 3 }, { 30, 30, 3 },
        { 7, 1, 1 }, { 7, 0, 1 },
    };
    display->set_vertical_divisions (-1);
    for (const auto& c : vertical)
    {
        display->set_horizontal_divisions (c.divisions);
        const auto image = test::render (*display);
        const int x = juce::roundToInt (grid_x (c.line, c.divisions));
        // Adds up the coverage over 9 pixels, so a line that falls between two pixels still gives
        // its full width. At 30 divisions the lines are 12 pixels apart, so a neighbour stays out
        // of the window.
        EXPECT_NEAR (test::coverage_along_row (image, 50, x - 4, x + 4), c.thickness, 0.1f)
            << c.divisions << " line " << c.line;
    }

    // Horizontal lines: at least one pixel.
    display->snap_thick = 0.5f;
    // At 0.5 per unit, weight 0 would give half a pixel and is raised to 1. Weight 1 gives exactly
    // 1, and weight 2 gives 1.5.
    const Case horizontal[] = {
        { 12, 0, 1.5f }, { 12, 1, 1.0f }, { 12, 2, 1.0f }, { 12, 4, 1.5f }, { 30, 15, 1.5f }, { 25, 5, 1.0f },
    };
    display->set_horizontal_divisions (-1);
    for (const auto& c : horizontal)
    {
        display->set_vertical_divisions (c.divisions);
        const auto image = test::render (*display);
        const int y = juce::roundToInt (grid_y (c.line, c.divisions));
        // A window of 3 pixels only, because 30 divisions put the horizontal lines just 3 pixels
        // apart.
        EXPECT_NEAR (test::coverage_along_column (image, 100, y - 1, y + 1), c.thickness, 0.1f)
            << c.divisions << " line " << c.line;
    }

    // Off or a single division: no grid.
    for (int n : { -1, 0, 1 })
    {
        // Both directions are set to the same count, as a grid left on in one of them would show
        // up in the coverage of the other.
        display->set_horizontal_divisions (n);
        display->set_vertical_divisions (n);
        const auto image = test::render (*display);
        EXPECT_EQ (test::coverage_along_row (image, 50, 0, 369), 0.0f);
        EXPECT_EQ (test::coverage_along_column (image, 100, 0, 99), 0.0f);
    }
}

TEST (MsegGridSteps, EmphasisTable)
{
    struct Case { int divisions; std::vector<int> steps; };
    // Counts without emphasis give an empty list, be they small (2, 3, 5), large (64) or switched
    // off (-1).
    const Case cases[] = {
        { 4, { 2 } }, { 6, { 2 } }, { 8, { 2, 4 } }, { 9, { 3 } }, { 12, { 2, 4 } }, { 15, { 3, 5 } },
        { 16, { 2, 4, 8 } }, { 18, { 2, 6 } }, { 20, { 2, 5, 10 } }, { 22, { 2, 11 } }, { 24, { 2, 4, 12 } },
        { 25, { 5 } }, { 27, { 3, 9 } }, { 28, { 2, 7, 14 } }, { 30, { 3, 15 } }, { 32, { 2, 4, 8, 16 } },
        { 2, {} }, { 3, {} }, { 5, {} }, { 64, {} }, { -1, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (mseg_grid_steps (c.divisions), c.steps) << c.divisions;
    // A later step overwrites an earlier one.
    EXPECT_EQ (mseg_grid_weight (16, 8), 3);
    EXPECT_EQ (mseg_grid_weight (16, 12), 2);
    EXPECT_EQ (mseg_grid_weight (30, 6), 1);
    EXPECT_EQ (mseg_grid_weight (30, 9), 1);
    // The steps for 30 are 3 and 15, and neither divides 10.
    EXPECT_EQ (mseg_grid_weight (30, 10), 0);
}

TEST_F (MsegPaint, ZeroLineAndBothGradients)
{
    display->area_clr.name = "t_mseg_white";
    display->set_horizontal_divisions (-1);
    display->set_vertical_divisions (-1);
    // The middle column of the 370 pixel width, away from the ends of the shape.
    const int x = 185;
    auto alpha = [] (const juce::Image& image, int px_x, int px_y) { return image.getPixelAt (px_x, px_y).getFloatAlpha(); };

    // Unipolar, shape at the top: opaque at the top edge, fading to nothing at the bottom.
    set_shape (shape_of ({ { 0, 1, 0 }, { 1, 1, 0 } }));
    display->set_bipolar (false);
    {
        const auto image = test::render (*display);
        EXPECT_GT (alpha (image, x, 6), 0.95f);
        // Pixel 50 is halfway between the inner edges at 5 and 95, hence half the opacity.
        EXPECT_NEAR (alpha (image, x, 50), 0.5f, 0.05f);
        EXPECT_LT (alpha (image, x, 94), 0.05f);
        EXPECT_EQ (test::coverage_along_column (image, x, 0, 3), 0.0f);   // above the inner area
    }

    // Bipolar: the zero line in the middle, the area fills towards it from
    // the top (shape at 1) and from the bottom (shape at 0).
    display->set_bipolar (true);
    {
        const auto image = test::render (*display);
        EXPECT_GT (alpha (image, x, 6), 0.95f);
        // The baseline is now at pixel 50, so the fade that took the full height before is
        // finished after half of it.
        EXPECT_LT (alpha (image, x, 49), 0.05f);
        EXPECT_EQ (alpha (image, x, 70), 0.0f);   // below the baseline: nothing
    }
    // The mirror image: the shape lies at the bottom edge, so the fill is strongest there, fades
    // upwards to the middle and leaves the upper half empty.
    set_shape (shape_of ({ { 0, 0, 0 }, { 1, 0, 0 } }));
    {
        const auto image = test::render (*display);
        EXPECT_GT (alpha (image, x, 94), 0.95f);
        EXPECT_LT (alpha (image, x, 51), 0.05f);
        EXPECT_EQ (alpha (image, x, 30), 0.0f);
    }

    // The area is hidden again, so the zero line is all that can be measured in the column.
    display->area_clr.name = "t_mseg_none";
    display->zero_clr.name = "t_mseg_white";
    display->zero_thick = 2.0f;
    {
        const auto image = test::render (*display);
        EXPECT_NEAR (test::coverage_along_column (image, x, 40, 60), 2.0f, 0.1f);
        // Row 2 is above the inner area, where the zero line must not reach.
        EXPECT_EQ (test::coverage_along_row (image, 2, 0, 369), 0.0f);
    }
    display->set_bipolar (false);
    // The line belongs to the bipolar mode: with its colour and thickness unchanged it has to
    // disappear.
    EXPECT_EQ (test::coverage_along_column (test::render (*display), x, 40, 60), 0.0f);
}

TEST (MsegColours, LegibleOnTheBackgroundInBothModes)
{
    // The paint tests above add names of their own to the shared table. Clearing it and loading
    // the defaults makes the result independent of what ran before.
    clear_named_colours();
    load_default_named_colours();
    const auto back = get_named_colour ("shade0");
    for (const char* name : { "mseg_line_clr", "mseg_dot_clr", "mseg_crv_dot_clr", "mseg_snap_line_clr",
                              "mseg_zero_line_clr", "mseg_pos_dot_clr", "mseg_retrig_forced_on", "lfo_snap_clr" })
    {
        for (bool high_contrast : { false, true })
        {
            ASSERT_TRUE (has_named_colour (name)) << name;
            const auto c = high_contrast ? get_named_colour_high_contrast (name) : get_named_colour (name);
            // Seen over the background as drawn.
            const auto shown = back.interpolatedWith (c.withAlpha (1.0f), c.getFloatAlpha());
            // The difference is absolute, so a colour may be lighter or darker than the
            // background. A faint colour fails even if its opaque form would pass, since the blend
            // is what gets measured.
            EXPECT_GT (std::abs (shown.getPerceivedBrightness() - back.getPerceivedBrightness()), 0.2f)
                << name << (high_contrast ? " hcm" : "");
        }
    }
    // The area is a translucent fill in both modes, stronger in high contrast.
    const auto area = get_named_colour ("mseg_area_clr");
    // A higher alpha makes the fill stronger, and staying below 255 lets the grid and the
    // background show through it.
    const auto area_hcm = get_named_colour_high_contrast ("mseg_area_clr");
    EXPECT_GT (area.getAlpha(), 0);
    EXPECT_LT (area_hcm.getAlpha(), 255);
    EXPECT_GT (area_hcm.getAlpha(), area.getAlpha());
}

} // namespace
} // namespace vlmk

namespace vlmk {
namespace {

TEST (MsegPositionDots, OneDotWhileTheSharedPhaseRuns)
{
    test::DrawingRig rig;
    // The source is added through the model's mod strip and not built as a loose tree, since the
    // display needs the parameters that go with it.
    const auto lfo_tree = rig.model().get_mod_strip()->add_mod_src ("CFO");
    ASSERT_TRUE (lfo_tree.isValid());
    // The parameter's name contains the index from the tree, so index 1 gives "cfo1_POLY".
    const auto poly = rig.param ("cfo" + lfo_tree.getProperty (MOD_SRC_INDEX).toString() + "_POLY");
    ASSERT_NE (poly, nullptr);

    MSEGDisplay display (rig.editor.get(), lfo_tree, &rig.undo());
    display.dot_size = 0.1f;
    display.pos_dot_size = 0.1f;
    display.setSize (190, 100);

    // POLY on and no voice sounding: nothing runs.
    poly->set_value01 (1.0f);
    // Called directly, so the test depends on no timer.
    display.update_position_dots();
    EXPECT_TRUE (display.dots.empty());

    // POLY off: the one shared phase, here at phase 0 on the sine (0.5).
    poly->set_value01 (0.0f);
    display.update_position_dots();
    // Fatal, because the following lines use the first dot.
    ASSERT_EQ (display.dots.size(), 1u);
    EXPECT_EQ (display.dots[0]->slot, 24);
    EXPECT_EQ (display.dots[0]->getParentComponent(), &display);
    // The dot is 0.1 x 100 = 10 pixels wide. Phase 0 is at x 5 and value 0.5 at y 50, so its
    // top-left corner is at (0, 45).
    EXPECT_EQ (display.dots[0]->getBounds(), juce::Rectangle<int> (0, 45, 10, 10));
    // A second update with nothing changed must keep the one dot and not add another.
    display.update_position_dots();
    EXPECT_EQ (display.dots.size(), 1u);

    // Turning POLY back on with no voice sounding has to remove the dot that is already there.
    poly->set_value01 (1.0f);
    display.update_position_dots();
    EXPECT_TRUE (display.dots.empty());
}

} // namespace
} // namespace vlmk
