/*
 * Checks the look and feel by calling its drawing and font methods directly and reading the
 * returned values or the pixels of an off-screen image. Colours come from the registry of named
 * colours, which the whole process shares, so a test that changes them has to put the defaults
 * back. The remaining tests cover the marker characters at the start of popup texts, the lookup of
 * embedded images by name, and the cursor option, which a look and feel accepts only for
 * components that use it.
 */
#include "ui/framework/look_and_feel.h"

#include "ui/framework/binary_resources.h"
#include "ui_rig.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

// Distinct colours for the popup names, so a pixel tells which was used.
struct PopupColours
{
    PopupColours()
    {
        const std::pair<const char*, juce::uint32> colours[] = {
            { "popup_back_clr", 0xff101010 }, { "popup_text_normal", 0xffe0e0e0 }, { "popup_back_highlighted", 0xff303040 },
            { "popup_text_highlighted", 0xffffffff }, { "popup_tick_clr", 0xff00ff00 }, { "popup_tick_off", 0xffff0000 },
            { "popup_tick_inactive", 0xff0000ff }, { "popup_header", 0xffb2b7ff }, { "popup_header_line", 0xff3d3d3d },
            { "panel_back_clr", 0xff000000 }, { "shade5", 0xff909090 },
        };
        for (const auto& [name, argb] : colours)
            set_named_colour (name, juce::Colour (argb));
    }
    // The registry outlives the test, so the defaults are loaded again for the tests that follow.
    ~PopupColours() { load_default_named_colours(); }
};

TEST (LookAndFeel, ItemMarkers)
{
    // Built from its code point, so the test does not depend on the encoding of the source file.
    const juce::String tick = juce::String::charToString (0x00a7);
    struct Case
    {
        juce::String text;
        const char* shown;
        bool tick_box, on;
    };
    // The markers are read from the front and removed from the shown text: % makes the item an
    // option, the tick character asks for a box, and $ switches the option on. "%", tick, "$Both"
    // therefore gives "Both" with a box, on. The box needs both % and the tick character: without
    // % there is none, and the item counts as on.
    const Case cases[] = {
        { "Plain", "Plain", false, true },
        { "%Option", "Option", false, false },
        { "%" + tick + "$Both", "Both", true, true },
        { "%" + tick + "Off", "Off", true, false },
        { tick + "$No option", "No option", false, true },
    };
    for (const auto& c : cases)
    {
        const auto markers = LookAndFeel::parse_item_markers (c.text);
        EXPECT_EQ (markers.text, c.shown);
        EXPECT_EQ (markers.has_tick_box, c.tick_box) << c.shown;
        EXPECT_EQ (markers.is_on, c.on) << c.shown;
    }
}

TEST (LookAndFeel, FontsFollowTheSizes)
{
    LookAndFeel laf;
    juce::TextButton button;
    struct Case
    {
        int height;
        float font;
    };
    // The font is 0.6 of the button's height but not below 15: height 40 gives 24, while 20 and 10
    // would give 12 and 6 and are raised to 15.
    for (const auto& c : { Case { 20, 15.0f }, Case { 40, 24.0f }, Case { 10, 15.0f } })
        EXPECT_FLOAT_EQ (laf.getTextButtonFont (button, c.height).getHeight(), c.font) << c.height;
    // The field is read when the font is asked for, so a change takes effect at the next call.
    laf.popup_font_height = 31.0f;
    EXPECT_FLOAT_EQ (laf.getPopupMenuFont().getHeight(), 31.0f);
}

TEST (LookAndFeel, PopupItemMarks)
{
    PopupColours colours;
    LookAndFeel laf;
    const juce::String tick = juce::String::charToString (0x00a7);
    const juce::Rectangle<int> area (0, 0, 200, 30);
    // The mark's centre: icon square s = round(28 / 1.5) = 19 from x 1 + 5.
    const juce::Point<int> mark (6 + 19 / 2, 15);

    struct Case
    {
        const char* what;
        juce::String text;
        bool ticked;
        juce::uint32 mark_argb;   // 0: nothing drawn there
    };
    // An option that is on shows its ticked state in the tick or the cross colour. An option that
    // is off has the inactive colour whether ticked or not. A plain item draws a mark only when
    // ticked.
    const Case cases[] = {
        { "option on, not ticked: a cross", "%" + tick + "$Item", false, 0xffff0000 },
        { "option on, ticked: a dot", "%" + tick + "$Item", true, 0xff00ff00 },
        { "option off, ticked", "%" + tick + "Item", true, 0xff0000ff },
        { "option off, not ticked", "%" + tick + "Item", false, 0xff0000ff },
        { "plain ticked", "Item", true, 0xff00ff00 },
        { "plain not ticked", "Item", false, 0 },
    };
    for (const auto& c : cases)
    {
        // A new, fully transparent image per case, so an alpha of 0 at the mark's centre proves
        // that nothing was drawn there.
        juce::Image image (juce::Image::ARGB, 200, 30, true);
        juce::Graphics g (image);
        // The flags are, in order: separator, active, highlighted, ticked, has a submenu. Only
        // ticked varies.
        laf.drawPopupMenuItem (g, area, false, true, false, c.ticked, false, c.text, {}, nullptr, nullptr);
        const auto pixel = image.getPixelAt (mark.x, mark.y);
        if (c.mark_argb == 0)
        {
            EXPECT_EQ (pixel.getAlpha(), 0) << c.what;
            continue;
        }
        const juce::Colour expected (c.mark_argb);
        // The mark's edges are smoothed, so the centre pixel must be nearly opaque and close to
        // the colour, not equal to it.
        EXPECT_GT (pixel.getAlpha(), 200) << c.what;
        EXPECT_NEAR (pixel.getRed(), expected.getRed(), 12) << c.what;
        EXPECT_NEAR (pixel.getGreen(), expected.getGreen(), 12) << c.what;
        EXPECT_NEAR (pixel.getBlue(), expected.getBlue(), 12) << c.what;
    }

    // A transparent background leaves the menu untouched.
    set_named_colour ("popup_back_clr", juce::Colour (0x00000000));
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    // Orange is not among the popup colours, so the pixel shows whether the background was painted
    // over.
    image.clear (image.getBounds(), juce::Colours::orange);
    juce::Graphics g (image);
    laf.drawPopupMenuBackground (g, 10, 10);
    EXPECT_EQ (image.getPixelAt (5, 5).getARGB(), juce::Colours::orange.getARGB());
}

TEST (LookAndFeel, EmbeddedImagesAndSymbols)
{
    test::EditorLog logs;
    const auto logo = load_binary_image ("tolvar_logo_png");
    EXPECT_TRUE (logo.isValid());
    EXPECT_NE (load_binary_svg ("power_svg"), nullptr);

    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE (load_binary_image ("no_such_png").isValid());
    EXPECT_EQ (logs.count ("Can't access binary image 'no_such_png'"), 2) << "each call logs";
    EXPECT_EQ (load_binary_svg ("no_such_svg"), nullptr);
    EXPECT_EQ (logs.count ("Can't access binary svg 'no_such_svg'"), 1);

    BinaryImageRef ref;
    // The hit comes first, so the miss after it has something to overwrite: name and image must
    // both stay those of the last successful load.
    ref.load ("dice_png");
    ref.load ("missing_png");
    EXPECT_EQ (ref.name, "dice_png") << "a miss keeps the old image";
    EXPECT_TRUE (ref.image.isValid());
}

TEST (LookAndFeel, TrashCursorOnlyForItsOwnComponents)
{
    LookAndFeel laf;
    juce::LookAndFeel_V4 other;
    struct Widget : juce::Component, Layoutable
    {
        Widget() : Layoutable (nullptr, this) {}
    } mine, theirs;
    mine.setLookAndFeel (&laf);
    theirs.setLookAndFeel (&other);
    // The option is ignored for a component that uses another look and feel. The foreign component
    // is tried first, while the flag is still false, so a wrong acceptance would show.
    laf.set_look_and_feel_option (theirs, true);
    EXPECT_FALSE (laf.show_trash_cursor);
    laf.set_look_and_feel_option (mine, true);
    EXPECT_TRUE (laf.show_trash_cursor);
    // Asked with the flag on; by the time this returns, the trash cursor must have been created.
    laf.getMouseCursorFor (mine);
    EXPECT_NE (laf.trash_cursor, nullptr);
    // Both components let go of their look and feel while the two objects still exist.
    mine.setLookAndFeel (nullptr);
    theirs.setLookAndFeel (nullptr);
}

} // namespace
} // namespace vlmk
