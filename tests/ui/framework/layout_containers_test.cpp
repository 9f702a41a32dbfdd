/*
 * Checks the bounds that the layout containers give their children and the pixels that the widget
 * frames leave in an image. The placing tests add children to a container first and then size it,
 * because the size change runs the layout, and compare the resulting integer bounds with the
 * expected ones. The painting tests run in a fixture that swaps the shared named colours for a
 * small known set, so an exact pixel value tells which colour was used. They render a container at
 * 100 x 40, or draw straight into an image of that size, and read single pixels at the centre, the
 * edges and the corners.
 */
#include "ui/framework/layout_containers.h"

#include <cmath>

#include "ui_rig.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

// Both the component that gets the bounds and the record that holds the weights. Component is the
// first base, so it is already constructed when its pointer goes to Layoutable.
struct Child : juce::Component, Layoutable
{
    Child() : Layoutable (nullptr, this) {}
};

// Children with the given weights (W for rows and arcs, H for columns) in a
// container of the given size; returns their bounds after placing.
template <typename Container>
std::vector<juce::Rectangle<int>> place (std::vector<float> weights, int w, int h,
                                         juce::Rectangle<int> before = { 7, 7, 7, 7 })
{
    // Declared before the children, so the children are destroyed first and each leaves a parent
    // that still exists.
    Container container (nullptr);
    std::vector<std::unique_ptr<Child>> children;
    for (float weight : weights)
    {
        auto child = std::make_unique<Child>();
        child->W = child->H = weight;
        // Gives the child recognisable bounds, so a child that the container skips can be told
        // from one it placed.
        child->setBounds (before);
        // Adds the child without making it visible, so the tables built on this helper also rely
        // on invisible children being placed.
        container.addChildComponent (*child);
        children.push_back (std::move (child));
    }
    container.setSize (w, h);
    // The size change above has already run the layout once. This second pass must give the same
    // bounds, so a layout that depended on the children's current bounds would show up here.
    container.resized();
    std::vector<juce::Rectangle<int>> bounds;
    for (auto& child : children)
        bounds.push_back (child->getBounds());
    return bounds;
}

std::vector<int> widths (const std::vector<juce::Rectangle<int>>& b)
{
    std::vector<int> r;
    for (auto& x : b)
        r.push_back (x.getWidth());
    return r;
}

std::vector<int> heights (const std::vector<juce::Rectangle<int>>& b)
{
    std::vector<int> r;
    for (auto& x : b)
        r.push_back (x.getHeight());
    return r;
}

TEST (LayoutContainers, RowsShareWhatIsLeftAndTheLastTakesTheRest)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        std::vector<float> weights;
        int width;
        std::vector<int> expected;
    };
    // Shares are truncated and the last child takes up the loss: { 1, 2 } in 10 px gives 10 x 1/3
    // = 3.3, so 3, and the last gets 7. With { 1, -1, 1 } the weights sum to 1, so the first
    // child's share is all 40 px and nothing is left for the others.
    const Case cases[] = {
        { { 1, 1, 1 }, 100, { 33, 33, 34 } },
        { { 1, 2 }, 10, { 3, 7 } },
        { { 5 }, 77, { 77 } },
        { { 1, 0 }, 50, { 50, 0 } },
        { { 0, 0, 0 }, 30, { 0, 0, 30 } },          // no weight left: 0, the last the rest
        { { 1, nan, 1 }, 40, { 20, 0, 20 } },       // non-finite counts as 0
        { { 1, -1, 1 }, 40, { 40, 0, 0 } },         // a share never leaves 0 .. what is left
    };
    for (const auto& c : cases)
    {
        const auto bounds = place<H_Layout> (c.weights, c.width, 20);
        EXPECT_EQ (widths (bounds), c.expected) << c.width;
        // Running left edge: each child must start exactly where the one before it ended, so a gap
        // or an overlap fails even when the widths are right.
        int x = 0;
        for (const auto& b : bounds)
        {
            EXPECT_EQ (b.getX(), x);
            EXPECT_EQ (b.getHeight(), 20);
            x += b.getWidth();
        }
    }
}

TEST (LayoutContainers, ColumnsGiveAtLeastOnePixelAndStopAtZeroWeight)
{
    // The height 7 is what an unplaced child reports, which is why 7 appears among the expected
    // heights below.
    const juce::Rectangle<int> before { 7, 7, 7, 7 };
    struct Case
    {
        std::vector<float> weights;
        int height;
        std::vector<int> expected;
        int placed;   // children placed; the rest keep their bounds
    };
    // In { 1, 100, 1 } the first child is raised to 1 px, which leaves 9. The middle one then gets
    // 9 x 100/101 = 8.9, truncated to 8, and the last pixel goes to the third. In { 1, 1, 0 } the
    // zero weight ends the placing, so the third child keeps its 7.
    const Case cases[] = {
        { { 1, 1, 1 }, 100, { 33, 33, 34 }, 3 },
        { { 1, 1, 0 }, 100, { 50, 50, 7 }, 2 },
        { { 1, 100, 1 }, 10, { 1, 8, 1 }, 3 },      // 0.098 truncates to 0: at least 1
        { { 0, 0 }, 10, { 7, 7 }, 0 },
    };
    for (const auto& c : cases)
    {
        const auto bounds = place<V_Layout> (c.weights, 30, c.height, before);
        EXPECT_EQ (heights (bounds), c.expected) << c.height;
        for (int i = c.placed; i < static_cast<int> (bounds.size()); ++i)
            EXPECT_EQ (bounds[static_cast<size_t> (i)], before) << "left where it was";
    }
}

TEST (LayoutContainers, HiddenChildrenTakeTheirShareAndMarginsApply)
{
    H_Layout row (nullptr);
    Child a, hidden, b;
    // A margin taken from the child's own share: its third of the row is x 200 to 300, and 0.1 x
    // 100 = 10 px comes off the left and the right, giving x 210 and width 80. The height stays
    // 40, so in a row the margin works along the row only.
    b.S = 0.1f;
    row.addAndMakeVisible (a);
    row.addChildComponent (hidden);
    row.addAndMakeVisible (b);
    row.setBounds (0, 0, 300, 40);
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (0, 0, 100, 40));
    EXPECT_EQ (hidden.getBounds(), juce::Rectangle<int> (100, 0, 100, 40));
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (210, 0, 80, 40));
}

TEST (LayoutContainers, LayeredAndFixedPositions)
{
    struct Case
    {
        float x, y, w, h;
        juce::Rectangle<int> expected;
    };
    // The values are fractions of the 200 x 100 container. A negative X centres the child: (200 -
    // 0.5 x 200) / 2 = 50. In the last case 0.999 x 200 = 199.8 becomes 199 and 0.001 x 200 = 0.2
    // becomes a width of 0.
    const Case cases[] = {
        { -1.0f, 0.0f, 0.5f, 1.0f, { 50, 0, 100, 100 } },    // centred
        { 0.0f, 0.0f, 1.0f, 1.0f, { 0, 0, 200, 100 } },      // the default record fills it
        { 0.25f, 0.5f, 0.5f, 0.25f, { 50, 50, 100, 25 } },
        { 0.999f, 0.0f, 0.001f, 1.0f, { 199, 0, 0, 100 } },  // truncated, not rounded
    };
    for (const auto& c : cases)
    {
        FixedPosLayout fixed (nullptr);
        Child child;
        child.X = c.x;
        child.Y = c.y;
        child.W = c.w;
        child.H = c.h;
        fixed.addAndMakeVisible (child);
        fixed.setBounds (0, 0, 200, 100);
        EXPECT_EQ (child.getBounds(), c.expected) << c.x << " " << c.w;
    }

    Layered_Layout layers (nullptr);
    Child under, over;
    // An inset on all four sides, as a fraction of each dimension: 0.1 x 100 = 10 px left and
    // right, 0.1 x 50 = 5 px above and below. The other child keeps the whole area, since layers
    // overlap instead of sharing the space.
    over.A = 0.1f;
    layers.addAndMakeVisible (under);
    layers.addAndMakeVisible (over);
    layers.setBounds (0, 0, 100, 50);
    EXPECT_EQ (under.getBounds(), juce::Rectangle<int> (0, 0, 100, 50));
    EXPECT_EQ (over.getBounds(), juce::Rectangle<int> (10, 5, 80, 40));
}

TEST (LayoutContainers, ArcPlacesChildrenAtTheMiddleOfTheirSpan)
{
    // One child with the defaults: straight above the centre, at the
    // container's vertical middle.
    auto one = place<ArcLayout> ({ 1 }, 100, 50);
    // The child takes 0.9 of its room: 90 of 100 wide and 45 of 50 high. Centred vertically its
    // top would be 25 - 22.5 = 2.5, which truncates to 2.
    EXPECT_EQ (one[0], juce::Rectangle<int> (5, 2, 90, 45));
    EXPECT_EQ (one[0].getCentreX(), 50);

    // Two equal children at -0.1 and +0.1 turns: mirror images.
    auto two = place<ArcLayout> ({ 1, 1 }, 200, 50);
    // The radius is half the width, and the arc's centre lies that far below the container's
    // middle (25 + 100 = 125), so angle 0 falls on the middle. At 0.1 turns, or 36 degrees, sin x
    // r is 58.8: the left child starts at 100 - 58.8 - 45 = -3.8, truncated towards zero to -3,
    // and the right one at 113.
    const double r = 100.0, a = 0.1 * 2 * 3.1415927;
    EXPECT_EQ (two[0].getWidth(), 90);
    EXPECT_EQ (two[1].getWidth(), 90);
    EXPECT_EQ (two[0].getX(), static_cast<int> (-std::sin (a) * r + 100 - 45));
    EXPECT_EQ (two[1].getX(), static_cast<int> (std::sin (a) * r + 100 - 45));
    EXPECT_EQ (two[0].getY(), two[1].getY());
    EXPECT_EQ (two[0].getY(), static_cast<int> (125 - std::cos (a) * r - 22.5));

    // Weights that sum to nothing: every child at the middle angle, size 0
    // but for the last.
    auto flat = place<ArcLayout> ({ 0, 0 }, 100, 50);
    EXPECT_EQ (flat[0].getWidth(), 0);
    EXPECT_EQ (flat[1].getWidth(), 90);
    EXPECT_EQ (flat[0].getCentreX(), 50);
    EXPECT_EQ (flat[1].getCentreX(), 50);

    ArcLayout arc (nullptr);
    for (const char* key : { "cx", "cy", "phi1", "phi2", "rad", "scale" })
        EXPECT_NE (arc.find_float_param (key), nullptr) << key;
    // Compares addresses, not text: the lookup has to hand out the container's own field, so that
    // a write through the pointer changes the colour it paints with.
    EXPECT_EQ (arc.find_string_param ("back_clr"), &arc.back_clr.name);
}

// The frame looks, painted into an image: a pixel inside, on the edge and
// at a corner, by frame type.
class FrameLooks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Emptied before the colours are set, so that a name not listed here counts as unknown.
        // The background test depends on that for its red pixel and its lookup count.
        clear_named_colours();
        set_named_colour ("invisible", juce::Colour (0x00000000));
        set_named_colour ("frame", juce::Colour (0xFF00FF00));
        set_named_colour ("frame2", juce::Colour (0xFF0000FF));
        set_named_colour ("back", juce::Colour (0xFFFFFFFF));
        set_named_colour ("disabled", juce::Colour (0xFF808080));
        set_named_colour ("shade4", juce::Colour (0xFF444444));
        // Has the same value as "disabled", so a grey pixel does not tell which of the two names
        // was looked up.
        set_named_colour ("block_disabled_frame_clr", juce::Colour (0xFF808080));
        DebugOutlines::outer = DebugOutlines::inner = false;
    }
    void TearDown() override
    {
        // The outline flags and the colour table outlive the test object, so they are put back
        // here for whatever test runs next in the same process.
        DebugOutlines::outer = DebugOutlines::inner = false;
        clear_named_colours();
        load_default_named_colours();
    }

    // The pixel positions in the tests assume this size: 50, 20 is the centre and 99, 39 the last
    // pixel.
    static juce::Image paint (V_Layout& layout)
    {
        layout.setSize (100, 40);
        return test::render (layout);
    }
};

TEST_F (FrameLooks, ByFrameType)
{
    // A value of none means that nothing was painted on that pixel, as the rendered image starts
    // out transparent.
    const juce::uint32 none = 0x00000000, green = 0xFF00FF00, blue = 0xFF0000FF, black = 0xFF000000;
    struct Case
    {
        const char* type;
        juce::uint32 centre, top_edge, corner;
    };
    const Case cases[] = {
        { "oval", green, blue, none },        // filled, outlined inside, round corners
        { "xyzoval", green, blue, none },     // any word ending in "oval"
        { "foval", green, green, none },      // filled, no outline
        { "OVAL", none, none, none },         // case-sensitive
        { "flat", none, green, green },
        { "fill", green, green, green },
        { "inner", none, black, black },
        { "", none, none, none },
        { "panel", none, none, none },        // no such look
    };
    for (const auto& c : cases)
    {
        V_Layout layout (nullptr);
        layout.frame_type = c.type;
        layout.frame_clr.name = "frame";
        layout.frame_clr2.name = "frame2";
        layout.frame_thick = 3.0f;
        const auto image = paint (layout);
        EXPECT_EQ (image.getPixelAt (50, 20).getARGB(), c.centre) << c.type;
        // The two outlined ovals draw their outline inside the edge, so they are sampled at row 3
        // and the other types at row 0. Wrapping the literals in juce::String makes this a
        // comparison of text instead of pointers.
        EXPECT_EQ (image.getPixelAt (50, c.type == juce::String ("oval") || c.type == juce::String ("xyzoval") ? 3 : 0)
                       .getARGB(),
                   c.top_edge)
            << c.type;
        EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), c.corner) << c.type;
    }
}

TEST_F (FrameLooks, OvalCornersAndSharpSides)
{
    struct Case
    {
        float round_corners, sharp_left, sharp_right;
        bool left_corner, right_corner;
    };
    const Case cases[] = {
        { 1.0f, 0.0f, 0.0f, false, false },
        { 1.0f, 1.0f, 0.0f, true, false },
        { 1.0f, 0.0f, 1.0f, false, true },
        { 0.0f, 0.0f, 0.0f, true, true },    // square corners
    };
    for (const auto& c : cases)
    {
        V_Layout layout (nullptr);
        layout.frame_type = "foval";
        layout.frame_clr.name = "frame";
        layout.round_corners = c.round_corners;
        layout.sharp_left = c.sharp_left;
        layout.sharp_right = c.sharp_right;
        const auto image = paint (layout);
        // Alpha above 200 counts as a filled corner, which leaves room for antialiasing. The left
        // side is sampled at its top corner and the right side at its bottom one.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha() > 200, c.left_corner) << c.round_corners << c.sharp_left;
        EXPECT_EQ (image.getPixelAt (99, 39).getAlpha() > 200, c.right_corner) << c.round_corners << c.sharp_right;
    }
}

TEST_F (FrameLooks, BlockBackHeaderBandAndGreyOut)
{
    enum Band
    {
        none,
        half_green,
        disabled
    };
    struct Case
    {
        float with_header, header_h;
        bool grayed;
        Band band;   // what shows in the band's rows (y 36)
    };
    const Case cases[] = {
        { 1.0f, 0.25f, false, half_green },   // frame_clr at alpha round (0.5 x 255) over the back
        { 0.5f, 0.25f, false, none },         // the test is strictly greater
        { 1.0f, 0.0f, false, none },          // zero height
        { 1.0f, 0.25f, true, disabled },
    };
    for (const auto& c : cases)
    {
        V_Layout parent (nullptr);
        V_Layout layout (nullptr);
        parent.addAndMakeVisible (layout);
        // Only the parent is greyed, so the disabled band in the last case shows that the state
        // reaches a child through its parent.
        parent.set_gray_out (c.grayed);
        layout.frame_type = "block";
        layout.frame_clr.name = "frame";
        layout.frame_back_clr.name = "back";
        layout.with_header = c.with_header;
        layout.header_h = c.header_h;
        layout.setSize (100, 40);
        juce::Image image (juce::Image::ARGB, 100, 40, true);
        {
            juce::Graphics g (image);
            paint_widget_background (layout, g, layout);
        }
        const auto band = image.getPixelAt (50, 36);
        if (c.band == none)
            EXPECT_EQ (band.getARGB(), 0xFFFFFFFFu) << c.with_header << " " << c.header_h;
        else if (c.band == disabled)
            EXPECT_EQ (band.getARGB(), 0xFF808080u);
        else
        {
            // Green at alpha 128 over white keeps green at 255 and brings red and blue down to 255
            // - 128 = 127. The tolerances absorb rounding in the blend.
            EXPECT_GE (band.getGreen(), 250);
            EXPECT_NEAR (band.getRed(), 127, 2);
            EXPECT_NEAR (band.getBlue(), 127, 2);
        }
        EXPECT_EQ (image.getPixelAt (50, 20).getARGB(), 0xFFFFFFFFu) << "the back above the band";
        // White has full green too, so the red limit is what tells the outline from the back. It
        // applies to the greyed case as well, where the band changes colour but the outline stays
        // green.
        const auto edge = image.getPixelAt (50, 0);
        EXPECT_GE (edge.getGreen(), 250) << "the outline in frame_clr";
        EXPECT_LT (edge.getRed(), 200);
    }
}

TEST_F (FrameLooks, NonFiniteSizesDrawNothingOdd)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The same value goes into thickness, rounding and header height at once, with the header
    // switched on so that its height is used. 1e30f is finite but far too large for an int, so a
    // check for non-finite values alone would let it through.
    for (const char* type : { "oval", "block", "round" })
        for (float v : { nan, inf, -inf, 1e30f })
        {
            V_Layout layout (nullptr);
            layout.frame_type = type;
            layout.frame_clr.name = "frame";
            layout.frame_back_clr.name = "back";
            layout.frame_thick = v;
            layout.round_corners = v;
            layout.header_h = v;
            layout.with_header = 1.0f;
            const auto image = paint (layout);
            EXPECT_EQ (image.getWidth(), 100) << type << " " << v;
        }
}

TEST_F (FrameLooks, BackgroundUnknownColourAndDebugOutlines)
{
    V_Layout layout (nullptr);
    layout.back_clr.name = "back";
    auto image = paint (layout);
    EXPECT_EQ (image.getPixelAt (50, 20).getARGB(), 0xFFFFFFFFu) << "back_clr fills the container";

    // Makes the container's own fill transparent again, so the centre pixel below comes from the
    // frame alone.
    layout.back_clr.name = "invisible";
    layout.frame_type = "fill";
    layout.frame_clr.name = "no_such_colour";
    // Starts the count from zero just before the paint, so the 1 expected below is the number of
    // failed lookups in a single paint.
    reset_unknown_named_colour_lookups();
    image = paint (layout);
    EXPECT_EQ (image.getPixelAt (50, 20).getARGB(), 0xFFFF0000u) << "an unknown name paints red";
    EXPECT_EQ (unknown_named_colour_lookups(), 1);
    EXPECT_EQ (unknown_named_colour_names(), juce::StringArray ("no_such_colour"));

    layout.frame_type = {};
    // The flags are static and stay set from one paint to the next, so the outer outline is still
    // on when the inner one is added below.
    DebugOutlines::outer = true;
    image = paint (layout);
    EXPECT_EQ (image.getPixelAt (0, 20).getARGB(), 0xFF008000u);
    DebugOutlines::inner = true;
    image = paint (layout);
    EXPECT_EQ (image.getPixelAt (0, 20).getARGB(), 0xFFFFFF00u) << "inner drawn over outer";
}

TEST_F (FrameLooks, CornerMarks)
{
    juce::Image image (juce::Image::ARGB, 100, 40, true);
    {
        juce::Graphics g (image);
        // The arm length follows the shorter side. A thickness of 40/15, about 2.7 px, covers the
        // two outermost pixel rows fully and the third in part, which is why the solid checks go
        // no deeper than the second.
        draw_corner_marks (g, { 0.0f, 0.0f, 100.0f, 40.0f }, juce::Colours::white, 0.2f);
    }
    // Arms 8 px (0.2 x 40), max(1, 40/15) thick, at all four corners.
    for (auto [x, y] : { std::pair { 6, 0 }, { 0, 6 }, { 93, 0 }, { 99, 6 }, { 6, 39 }, { 0, 33 }, { 93, 39 }, { 99, 33 } })
        EXPECT_GT (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
    // Points that must stay empty: 10 px along an edge is just past the end of an 8 px arm, 89 is
    // the same distance from the right edge, and 50, 20 is the middle.
    for (auto [x, y] : { std::pair { 10, 0 }, { 0, 10 }, { 50, 20 }, { 89, 39 } })
        EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
    // The marks lie whole inside the area, their arms meeting in the corner:
    // the second pixel row and column are as solid as the edge ones.
    for (auto [x, y] : { std::pair { 0, 0 }, { 6, 1 }, { 1, 6 }, { 99, 39 }, { 93, 38 }, { 98, 33 } })
        EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 255) << x << "," << y;
}

} // namespace
} // namespace vlmk
