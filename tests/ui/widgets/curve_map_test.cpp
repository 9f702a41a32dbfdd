// The curve map: the power law it draws for the block parameter's modulated
// value, its polling, and nothing drawn for a value that is no number.
#include "value_widget_rig.h"

#include "params/param_def.h"
#include "ui/widgets/curve_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vlmk {
namespace {

// Checks the curve a CurveMapWidget derives from its parameter, as path points, as painted pixels
// and as a count of repaints. The parameter value reaches the widget only when it polls: the first
// two tests call timerCallback() themselves, the last one opens a window and lets the message loop
// do it. make_curve() then turns the polled value and the curvature into a path for a given size,
// which can be inspected without painting.
struct CurveTest : ::testing::Test
{
    CurveTest()
    {
        ParamDef ("test_curve", "CURVE", "Test curve").with_range (-1.0f, 1.0f).register_global();
        param = std::make_shared<PluginParam> (make_dyn_param_node ("test_curve"), &rig.undo(), 1);
    }

    // The points of the curve, in order.
    static juce::Array<juce::Point<float>> points_of (const juce::Path& path)
    {
        // For a start or a line element the end point is in x1 and y1. Other element types are
        // dropped, so a curve built from them would fail the check on the number of points.
        juce::Array<juce::Point<float>> points;
        for (juce::Path::Iterator it (path); it.next();)
            if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
                points.add ({ it.x1, it.y1 });
        return points;
    }

    test::ValueWidgetRig rig;
    std::shared_ptr<PluginParam> param;
};

TEST_F (CurveTest, PowerLawOfTheValue)
{
    CurveMapWidget curve (rig.editor.get(), param);
    struct Case
    {
        float value;
        int w, h, points;
        double exponent;
    };
    // The exponent is 2 to the power of minus the value: 1 gives 0.5, -1 gives 2. A width of 300
    // has 60 points, one per 5 pixels; 80 would give 16 at that rate, and 20 are expected.
    const Case cases[] = {
        { 0.0f, 300, 100, 60, 1.0 },    // the diagonal
        { 1.0f, 300, 100, 60, 0.5 },    // square root
        { -1.0f, 300, 100, 60, 2.0 },   // square
        { 0.5f, 80, 40, 20, std::pow (2.0, -0.5) },   // narrow: still 20 points
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        param->set_value (c.value);
        // Polls by hand, because no message loop runs here to fire the timer; without it the
        // widget would keep the value of the case before.
        curve.timerCallback();
        EXPECT_EQ (curve.value, c.value);
        const auto points = points_of (curve.make_curve (c.w, c.h));
        ASSERT_EQ (points.size(), c.points);
        for (int i = 0; i < points.size(); ++i)
        {
            // Dividing by one less than the number of points puts the first at 0 and the last at
            // exactly 1. Pixel rows grow downwards, hence the 1 - below: in the 300 x 100 cases i
            // = 0 gives (0, 100) and i = 59 gives (300, 0).
            const double x = static_cast<double> (i) / (c.points - 1);
            EXPECT_NEAR (points[i].x, c.w * x, 1.0e-3);
            EXPECT_NEAR (points[i].y, (1.0 - std::pow (x, c.exponent)) * c.h, 1.0e-3);
        }
        EXPECT_EQ (points.getFirst(), juce::Point<float> (0.0f, static_cast<float> (c.h)));
        EXPECT_EQ (points.getLast(), juce::Point<float> (static_cast<float> (c.w), 0.0f));
    }
}

TEST_F (CurveTest, DrawsInTheLineColourAndNothingForNoNumber)
{
    CurveMapWidget curve (rig.editor.get(), param);
    curve.setBounds (0, 0, 300, 100);
    // At value 0 the line runs from (0, 100) to (300, 0) through (150, 50). Four pixels of
    // thickness cover that pixel completely, so its colour can be compared exactly.
    curve.thick = 4.0f;
    param->set_value (0.0f);
    curve.timerCallback();
    auto image = test::render (curve);
    EXPECT_EQ (image.getPixelAt (150, 50), get_named_colour ("shade6")) << "on the diagonal";
    EXPECT_EQ (image.getPixelAt (150, 10).getAlpha(), 0) << "no background";

    struct Case
    {
        const char* name;
        float value, curvature;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The last case raises 0 to the power -1, which is infinite although both inputs are ordinary
    // numbers, so testing the inputs alone would not catch it.
    const Case nothing[] = { { "NaN value", nan, 2.0f }, { "NaN curvature", 0.5f, nan },
                             { "infinite exponent", 1.0f, 0.0f } };
    for (const auto& c : nothing)
    {
        SCOPED_TRACE (c.name);
        // Set on the widget itself and not through the parameter, with no poll afterwards that
        // would replace them.
        curve.value = c.value;
        curve.curvature = c.curvature;
        EXPECT_TRUE (curve.make_curve (300, 100).isEmpty());
        image = test::render (curve);
        EXPECT_EQ (image.getPixelAt (150, 50).getAlpha(), 0);
    }
}

TEST_F (CurveTest, RepaintsOnlyOnAChange)
{
    struct Counting : CurveMapWidget
    {
        using CurveMapWidget::CurveMapWidget;
        void paint (juce::Graphics& g) override
        {
            ++paints;
            CurveMapWidget::paint (g);
        }
        int paints = 0;
    };
    if (! rig.open_window())
        GTEST_SKIP() << "no display";
    Counting curve (rig.editor.get(), param);
    rig.editor->addAndMakeVisible (curve);
    curve.setBounds (0, 0, 100, 50);
    param->set_value (0.25f);
    // Waits for the first poll and the first paint together, then the pause below lets repaints
    // still under way finish before the count is taken.
    ASSERT_TRUE (test::pump_messages ([&] { return curve.value == 0.25f && curve.paints > 0; }, 2000));
    test::pump_for (200);
    const int settled = curve.paints;
    test::pump_for (200);
    EXPECT_EQ (curve.paints, settled) << "an unchanged value repaints nothing";
    param->set_value (-0.25f);
    EXPECT_TRUE (test::pump_messages ([&] { return curve.paints > settled; }, 1000));
    // The curve is a local object while the editor belongs to the fixture, so it is taken out
    // before it goes.
    rig.editor->removeChildComponent (&curve);
}

} // namespace
} // namespace vlmk
