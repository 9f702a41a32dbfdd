// The value bar of a modulation source: unipolar from the left, bipolar from
// the centre (scaled by bipolar_fact), values that are not finite at 0, and
// the source given after construction.
#include "ui/framework/ui_rig.h"

#include "modulation/mod_src.h"
#include "ui/widgets/mod_src_value.h"

#include <gtest/gtest.h>

#include <limits>

namespace vlmk {
namespace {

// All getters return the one field, so the expected bar does not depend on which of them the
// widget asks. The fields are public so that a test can change the source between cases.
class FixedSource : public IModSrc
{
public:
    float get_value (Voice*) override { return value; }
    float get_mono_value() override { return value; }
    float get_display_value() override { return value; }
    bool is_bipolar() override { return bipolar; }
    float value = 0.0f;
    bool bipolar = false;
};

// The painted bar's columns as [first, end); {0, 0} when nothing is painted.
std::pair<int, int> painted_columns (ModSrcValueWidget& widget)
{
    // One row at half height is enough to measure a bar that differs only in its columns.
    const auto image = test::render (widget);
    int first = -1, end = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, image.getHeight() / 2) == widget.colour.get())
        {
            first = first < 0 ? x : first;
            end = x + 1;
        }
    return first < 0 ? std::pair<int, int> { 0, 0 } : std::pair<int, int> { first, end };
}

TEST (ModSrcValueWidget, BarFromTheSourcesValue)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    ModSrcValueWidget widget (&editor, nullptr);
    // At 100 pixels wide, a column number reads as a percentage of the bar.
    widget.setSize (100, 10);
    EXPECT_EQ (painted_columns (widget), (std::pair<int, int> { 0, 0 })) << "no source: an empty bar";

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float value; bool bipolar; float fact; std::pair<int, int> columns; };
    // Unipolar bars end at value x 100, clamped: 1.5 fills everything, -0.3 nothing. Bipolar bars
    // start at column 50 and reach 50 + value x fact x 50, so 0.5 ends at 75 with fact 1 and at
    // 100 with fact 2, while -0.25 with fact 2 covers 25 to 50. Infinity gives an empty bar, not a
    // full one.
    const Case cases[] = {
        { 0.5f, false, 1.0f, { 0, 50 } },   { 1.5f, false, 1.0f, { 0, 100 } }, { -0.3f, false, 1.0f, { 0, 0 } },
        { 0.0f, true, 1.0f, { 0, 0 } },     { 0.5f, true, 1.0f, { 50, 75 } },  { 0.5f, true, 2.0f, { 50, 100 } },
        { -0.25f, true, 2.0f, { 25, 50 } }, { -3.0f, true, 1.0f, { 0, 50 } },  { nan, false, 1.0f, { 0, 0 } },
        { nan, true, 2.0f, { 0, 0 } },      { inf, true, 1.0f, { 0, 0 } },     { inf, false, 1.0f, { 0, 0 } },
    };
    auto source = std::make_shared<FixedSource>();
    for (const auto& c : cases)
    {
        source->value = c.value;
        source->bipolar = c.bipolar;
        widget.bipolar_fact = c.fact;
        // Called after the source's fields and the factor are set, because the checks follow at
        // once and no timer runs in between to read them again.
        widget.set_source (source);
        // The stored value itself has to be finite, not just the bar painted from it.
        EXPECT_TRUE (std::isfinite (widget.value));
        EXPECT_EQ (widget.bipolar, c.bipolar);
        EXPECT_EQ (painted_columns (widget), c.columns) << c.value << " " << c.bipolar << " " << c.fact;
    }
}

} // namespace
} // namespace vlmk
