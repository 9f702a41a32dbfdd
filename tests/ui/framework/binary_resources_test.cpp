/*
 * Checks that the embedded images, symbols and texts load under their names and look the way the
 * widgets need them. Images must hold at least one visible pixel, symbols must be white and parse
 * as SVG, and texts must have CR LF line ends. A second test measures two symbols by their bounds
 * and one of them by single rendered pixels.
 */
#include "ui/framework/binary_resources.h"

#include "ui_rig.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

// The editor's resources of the index; the impulse response, the colour
// prototypes and the reverb's build file come with the parts that use them.
TEST (EditorResources, EveryImageAndSymbolLoads)
{
    // Has to exist before the first load, since the count of "Can't access" lines below covers
    // what is logged from here on.
    test::EditorLog logs;
    const char* images[] = { "tolvar_logo_png", "vlmk_logo_png", "breed_png", "burger_png", "dice_png", "fork_png",
                             "freeze_png", "gear_png", "new_name_png", "next_png", "panic_png", "prev_png",
                             "random_png", "trash_png" };
    for (const char* name : images)
    {
        const auto image = load_binary_image (name);
        ASSERT_TRUE (image.isValid()) << name;
        bool drawn = false;
        // Looks at every second pixel in both directions and stops at the first visible one.
        for (int y = 0; y < image.getHeight() && ! drawn; y += 2)
            for (int x = 0; x < image.getWidth() && ! drawn; x += 2)
                drawn = image.getPixelAt (x, y).getAlpha() > 0;
        EXPECT_TRUE (drawn) << name << " is not empty";
    }

    const char* symbols[] = { "back_svg", "burger_menu_svg", "burger_menu_2_svg", "circle_svg", "coll_1_svg", "coll_2_svg",
                              "coll_3_svg", "coll_4_svg", "fav_off_svg", "fav_on_svg", "flip_svg", "flop_svg", "link_svg",
                              "next_svg", "plus_svg", "power_svg", "power2_svg", "rect_svg", "route_1_svg",
                              "route_2_svg", "search_svg", "update_svg", "wave_drag_svg" };
    for (const char* name : symbols)
    {
        const auto text = embedded_text (name);
        EXPECT_TRUE (text.contains ("#FFFFFF")) << name << " is white, the widgets recolour it";
        EXPECT_FALSE (text.containsIgnoreCase ("fill=\"#0") || text.containsIgnoreCase ("stroke=\"#0")) << name;
        EXPECT_NE (load_binary_svg (name), nullptr) << name;
    }
    EXPECT_EQ (logs.count ("Can't access"), 0);

    for (const char* name : { "Layout_cpp", "Colours_cpp" })
    {
        const auto text = embedded_text (name);
        EXPECT_TRUE (text.contains ("\r\n")) << name;
        // With the CR LF pairs taken out, a line feed that is left stood alone.
        EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << name << ": CR LF lines only";
    }
}

TEST (EditorResources, SymbolGeometry)
{
    EXPECT_EQ (embedded_text ("power_svg"), embedded_text ("power2_svg"));

    struct Case
    {
        const char* name;
        juce::Rectangle<float> bounds;   // of the drawn shapes
        float tolerance;
    };
    // An outline lies half outside its path, so the radius becomes 182 + 11 / 2 = 187.5 and the
    // width 375. A size gets twice the tolerance, as both edges may be off.
    const Case cases[] = {
        // A ring of outer radius 46.5 around (49.4, 50).
        { "power_svg", { 49.4f - 46.5f, 50.0f - 46.5f, 93.0f, 93.0f }, 0.6f },
        // A circle of radius 182 around (200, 200), outlined 11 units wide.
        { "plus_svg", { 200.0f - 187.5f, 200.0f - 187.5f, 375.0f, 375.0f }, 1.5f },
    };
    for (const auto& c : cases)
    {
        auto drawable = load_binary_svg (c.name);
        ASSERT_NE (drawable, nullptr);
        const auto bounds = drawable->getDrawableBounds();
        EXPECT_NEAR (bounds.getX(), c.bounds.getX(), c.tolerance) << c.name;
        EXPECT_NEAR (bounds.getY(), c.bounds.getY(), c.tolerance) << c.name;
        EXPECT_NEAR (bounds.getWidth(), c.bounds.getWidth(), 2 * c.tolerance) << c.name;
        EXPECT_NEAR (bounds.getHeight(), c.bounds.getHeight(), 2 * c.tolerance) << c.name;
    }

    // The power symbol's disc: its centre is drawn, the gap between disc
    // (radius 30) and ring (40 .. 46.5) is not.
    auto power = load_binary_svg ("power_svg");
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    {
        juce::Graphics g (image);
        power->drawWithin (g, { 0.0f, 0.0f, 100.0f, 100.0f }, juce::RectanglePlacement::stretchToFit, 1.0f);
    }
    // Maps symbol units to the image, into which the drawn bounds were stretched: x 49.4 becomes
    // (49.4 - 2.9) * 100 / 93 = 50.
    const auto to_pixels = [&] (float x, float y)
    {
        const auto b = power->getDrawableBounds();
        return juce::Point<float> ((x - b.getX()) * 100.0f / b.getWidth(), (y - b.getY()) * 100.0f / b.getHeight()).toInt();
    };
    const auto alpha_at = [&] (float x, float y) { const auto p = to_pixels (x, y); return image.getPixelAt (p.x, p.y).getAlpha(); };
    EXPECT_EQ (alpha_at (49.4f, 50.0f), 255);
    // At 35 from the centre the point lies between 30 and 40, in the gap; 43 lies within the ring.
    EXPECT_EQ (alpha_at (49.4f + 35.0f, 50.0f), 0);
    EXPECT_EQ (alpha_at (49.4f + 43.0f, 50.0f), 255);
}

} // namespace
} // namespace vlmk
