// The style factory and the styles "bar", "dial", "full_dial", "pelto" and
// "octopus", painted through a real slider into an image and checked at the
// pixels their formulas give.
#include <gtest/gtest.h>

#include "ui/framework/named_colours.h"
#include "ui/widgets/slider_style.h"
#include "ui/widgets/slider_widget.h"
#include "widget_rig.h"

namespace vlmk {
namespace {

// Paints styles into an off-screen image and compares single pixels with exact ARGB values. The
// fixture registers four colours under names, make() builds a sized slider that uses them, and the
// two paint helpers call the slider's own style directly, past the slider's paint code.
// Table-driven tests build a fresh slider for each case, so a setting made for one case cannot
// leak into the next. The last test goes through the slider's full paint with the default colours
// instead.
constexpr juce::uint32 back = 0xff707070, bar = 0xff00c000, grab = 0xff0000f0, sel = 0xffc0c000;

struct Styles : ::testing::Test
{
    // Sliders refer to colours by name, so the names must be in the table before anything is
    // painted. The test names are set after the defaults are loaded, and make() hands them to the
    // slider.
    Styles()
    {
        load_default_named_colours();
        set_named_colour ("test_back", juce::Colour (back));
        set_named_colour ("test_bar", juce::Colour (bar));
        set_named_colour ("test_grab", juce::Colour (grab));
        set_named_colour ("test_sel", juce::Colour (sel));
    }

    // A slider of the size with the style and the test colours.
    std::unique_ptr<SliderWidget> make (const juce::String& keyword, int w, int h)
    {
        // The factory returns a raw pointer that the caller owns, so it is wrapped at once. The
        // slider keeps a clone, which is why tests change the style through s->style and not
        // through the object built here.
        auto s = std::make_unique<SliderWidget> (nullptr, std::shared_ptr<ISliderStyle> (make_slider_style (keyword)));
        s->back_clr.name = "test_back";
        s->bar_clr.name = "test_bar";
        s->grab_clr.name = "test_grab";
        s->selected_clr.name = "test_sel";
        // A change of size makes JUCE call resized() before setSize returns. The style is
        // therefore laid out when make() hands the slider back, and the bar test reads vertical
        // without a further call.
        s->setSize (w, h);
        return s;
    }

    // Takes v, the value the grab or pointer shows, and m, the position the fill or arc reaches.
    // The image starts cleared to transparent, so a pixel the style did not touch reads 0; the
    // dial and octopus tests rely on that to prove that nothing was drawn.
    static juce::Image paint_bound (SliderWidget& s, float v, float m)
    {
        juce::Image image (juce::Image::ARGB, s.getWidth(), s.getHeight(), true);
        juce::Graphics g (image);
        s.style->paint_bound (g, v, m, s);
        return image;
    }

    // The unbound counterpart: one proportion p serves as the value and there is no modulated
    // position.
    static juce::Image paint_plain (SliderWidget& s, float p)
    {
        juce::Image image (juce::Image::ARGB, s.getWidth(), s.getHeight(), true);
        juce::Graphics g (image);
        s.style->paint_plain (g, p, s);
        return image;
    }

    // JUCE returns transparent black for a point outside the image, so an expected 0 means
    // something only where the point lies inside the slider's size.
    static juce::uint32 at (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getARGB(); }

    // The rig must stay above bipolar_param: members are initialised in this order and the
    // parameter is fetched from the rig. On teardown the parameter handle goes first.
    test::ProductRig rig;
    std::shared_ptr<PluginParam> bipolar_param = rig.param ("osc1_pan");
};

TEST_F (Styles, FactoryKnowsExactKeywordsAndNamesRoundTrip)
{
    // Keywords match exactly: a changed case, a stray space or a missing underscore gives null and
    // not the nearest style. The unique_ptr frees the result should one come back after all.
    for (const char* unknown : { "Bar", "", "dial ", " bar", "DIAL", "fulldial" })
        EXPECT_EQ (std::unique_ptr<ISliderStyle> (make_slider_style (unknown)), nullptr) << unknown;

    // A fixed count, so adding or dropping a keyword has to be matched here.
    ASSERT_EQ (slider_style_keywords().size(), 19);
    for (const char* own : { "bar", "dial", "full_dial", "pelto", "octopus" })
        EXPECT_NE (std::unique_ptr<ISliderStyle> (make_slider_style (own)), nullptr) << own;

    for (const auto& keyword : slider_style_keywords())
    {
        std::unique_ptr<ISliderStyle> style (make_slider_style (keyword));
#if __has_include("ui/widgets/drawn_slider_styles.h")
        ASSERT_NE (style, nullptr) << keyword;
#endif
        // Reached with null only in a build without the drawn styles header. There the list may
        // hold keywords that the factory has no class for, and these are passed over.
        if (style == nullptr)
            continue;
        EXPECT_EQ (style->get_name(), keyword);
        // A new style knows no layout: the direction and the bounds get their values once a slider
        // of some size applies the style.
        EXPECT_FALSE (style->vertical);
        EXPECT_TRUE (style->bounds.isEmpty());
        std::unique_ptr<ISliderStyle> again (make_slider_style (style->get_name()));
        ASSERT_NE (again, nullptr);
        EXPECT_EQ (typeid (*again), typeid (*style));
        std::unique_ptr<ISliderStyle> copy (style->clone());
        // typeid on the dereferenced pointer gives the dynamic type. A style that merely inherited
        // clone() from a parent class would come back as that parent and fail here, though its
        // name might still look right.
        EXPECT_EQ (typeid (*copy), typeid (*style));
    }
}

TEST_F (Styles, SliderKeepsAClonedStyleAndAppliesIt)
{
    DialSliderStyle given;
    given.thick = 0.3f;
    SliderWidget slider (nullptr, std::make_shared<DialSliderStyle> (given));
    // The cast looks at what the slider holds, not at the object passed in. The thickness of 0.3
    // shows that cloning carries the fields over and does not just build a default dial.
    auto* own = dynamic_cast<DialSliderStyle*> (slider.get_style());
    ASSERT_NE (own, nullptr);
    EXPECT_FLOAT_EQ (own->thick, 0.3f);
    // Nobody set these on the slider. Giving it a dial style is enough to switch the JUCE slider
    // to rotary dragging and to take its text box away.
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);

    // Keys reach the slider's own copy.
    own->register_params (slider);
    *slider.find_float_param ("thick_back") = 0.4f;
    EXPECT_FLOAT_EQ (own->thick_back, 0.4f);
}

TEST_F (Styles, BarShapeFillAndGrab)
{
    struct Case
    {
        const char* what;
        int w, h;
        bool bipolar, plain;
        float v, m;
        std::vector<std::pair<juce::Point<int>, juce::uint32>> pixels;
    };
    // The fill edge is the proportion times the length. On 200 px, m = 0.8 fills to x = 160 and v
    // = 0.3 puts the grab at 60. A vertical bar counts from the bottom, so 0.25 fills y 150 to
    // 200. A bipolar bar fills between the value and the middle: 0.25 gives x 50 to 100, and 0.5
    // gives nothing.
    const Case cases[] = {
        { "fill to m, grab at v", 200, 20, false, false, 0.3f, 0.8f,
          { { { 50, 10 }, bar }, { { 150, 10 }, bar }, { { 170, 10 }, back }, { { 60, 10 }, grab }, { { 56, 10 }, bar } } },
        { "plain draws no grab", 200, 20, false, true, 0.3f, 0.3f,
          { { { 58, 10 }, bar }, { { 52, 10 }, bar }, { { 62, 10 }, back } } },
        { "vertical fills from the bottom", 20, 200, false, true, 0.25f, 0.25f,
          { { { 10, 190 }, bar }, { { 10, 152 }, bar }, { { 10, 100 }, back } } },
        { "square is horizontal", 50, 50, false, true, 0.5f, 0.5f,
          { { { 10, 10 }, bar }, { { 10, 45 }, bar }, { { 40, 10 }, back } } },
        { "bipolar 0.5 fills nothing", 200, 20, true, true, 0.5f, 0.5f,
          { { { 98, 10 }, back }, { { 102, 10 }, back } } },
        { "bipolar 0.25: quarter to middle", 200, 20, true, true, 0.25f, 0.25f,
          { { { 40, 10 }, back }, { { 60, 10 }, bar }, { { 95, 10 }, bar }, { { 110, 10 }, back } } },
        { "bipolar 1: middle to end", 200, 20, true, true, 1.0f, 1.0f,
          { { { 90, 10 }, back }, { { 110, 10 }, bar }, { { 199, 10 }, bar } } },
        { "bipolar vertical 0.25: middle down", 20, 200, true, true, 0.25f, 0.25f,
          { { { 10, 90 }, back }, { { 10, 110 }, bar }, { { 10, 145 }, bar }, { { 10, 160 }, back } } },
        { "bipolar vertical 0.75: up to middle", 20, 200, true, true, 0.75f, 0.75f,
          { { { 10, 40 }, back }, { { 10, 60 }, bar }, { { 10, 95 }, bar }, { { 10, 110 }, back } } },
    };
    for (const auto& c : cases)
    {
        auto s = make ("bar", c.w, c.h);
        // The bar learns that it is bipolar from the parameter. Setting the field directly,
        // without sync(), leaves the slider's value alone, so the numbers of the case are the ones
        // that get painted.
        if (c.bipolar)
            s->param = bipolar_param;
        // Only a height greater than the width makes a bar vertical; the 50 x 50 case is a tie and
        // stays horizontal.
        EXPECT_EQ (s->style->vertical, c.h > c.w) << c.what;
        const auto image = c.plain ? paint_plain (*s, c.v) : paint_bound (*s, c.v, c.m);
        for (const auto& [p, colour] : c.pixels)
            EXPECT_EQ (at (image, p.x, p.y), colour) << c.what << " at " << p.x << "," << p.y;
    }
}

TEST_F (Styles, BarDisabledAndSelectedColours)
{
    struct Case { const char* what; bool bound, enabled, selected; juce::uint32 back_px, bar_px; };
    // The expected greys come from the same JUCE colour operations the style is held to, so
    // rounding cannot make them differ. A bound bar is darkened by 0.4 and a plain one by 3.
    const juce::uint32 greyed_bar_04 = juce::Colour (bar).withSaturation (0).darker (0.4f).getARGB();
    const juce::uint32 greyed_bar_3 = juce::Colour (bar).withSaturation (0).darker (3.0f).getARGB();
    // JUCE's darker (a) divides each channel by 1 + a. The background 0x70 is 112: divided by 1.4
    // it is 80, or 0x50, and divided by 3 it is 37, or 0x25. The "bound disabled" row is also
    // selected, which shows that being disabled wins over the selection colour.
    const Case cases[] = {
        { "bound enabled", true, true, false, back, bar },
        { "bound selected", true, true, true, back, sel },
        { "bound disabled", true, false, true, 0xff505050, greyed_bar_04 },
        { "plain selected", false, true, true, back, sel },
        { "plain disabled", false, false, false, 0xff252525, greyed_bar_3 },
    };
    for (const auto& c : cases)
    {
        auto s = make ("bar", 200, 20);
        s->setEnabled (c.enabled);
        s->selected = c.selected;
        // Both calls put the fill edge at x = 100, between the probes at 40 and 150. The bound
        // grab sits near 180, clear of both, so it cannot colour either probe.
        const auto image = c.bound ? paint_bound (*s, 0.9f, 0.5f) : paint_plain (*s, 0.5f);
        EXPECT_EQ (at (image, 150, 10), c.back_px) << c.what;
        EXPECT_EQ (at (image, 40, 10), c.bar_px) << c.what;
    }
}

TEST_F (Styles, DialRingsArcAndPointer)
{
    // 100 x 100: outer radius 50 about (50, 50); on the vertical through the
    // centre, radius r lies at y = 50 - r.
    struct Case
    {
        const char* what;
        float thick_back;
        bool bipolar;
        float v, m;
        std::vector<std::pair<juce::Point<int>, juce::uint32>> pixels;
    };
    // With thick_back 0.3 the back ring covers radii 50 to 35 and the value ring 45 to 40.5. So y
    // = 2 (radius 48) is back, y = 7 (43) value, y = 12 (38) back again and y = 17 (33) empty. A
    // thick_back of -1 gives both rings 50 to 45. The bipolar arc starts at the top, so x = 2 and
    // x = 97 tell its two directions apart.
    const Case cases[] = {
        { "thick back: R..0.7R back, 0.9R..0.81R value", 0.3f, false, 0.0f, 1.0f,
          { { { 50, 2 }, back }, { { 50, 7 }, bar }, { { 50, 12 }, back }, { { 50, 17 }, 0 } } },
        { "default: both R..0.9R", -1.0f, false, 0.0f, 1.0f, { { { 50, 2 }, bar }, { { 50, 7 }, 0 } } },
        { "arc empty at 0", -1.0f, false, 0.0f, 0.0f, { { { 50, 2 }, back }, { { 2, 50 }, back } } },
        { "bipolar 0.5: empty arc", -1.0f, true, 0.0f, 0.5f, { { { 50, 2 }, back }, { { 2, 50 }, back }, { { 97, 50 }, back } } },
        { "bipolar 0: counter-clockwise to the start", -1.0f, true, 0.0f, 0.0f,
          { { { 2, 50 }, bar }, { { 97, 50 }, back } } },
        { "bipolar 1: clockwise to the end", -1.0f, true, 0.0f, 1.0f, { { { 2, 50 }, back }, { { 97, 50 }, bar } } },
        { "pointer straight up at 0.5", -1.0f, false, 0.5f, 0.0f, { { { 50, 10 }, grab }, { { 50, 90 }, 0 } } },
        { "no pointer up at 0", -1.0f, false, 0.0f, 0.0f, { { { 50, 10 }, 0 } } },
    };
    for (const auto& c : cases)
    {
        auto s = make ("dial", 100, 100);
        s->resized();
        s->grab_size = 0.3f;   // the pointer spans radii 50..35
        // Set after resized(), so the ring thickness has to be read while painting and not be
        // fixed at layout time.
        dynamic_cast<DialSliderStyle&> (*s->style).thick_back = c.thick_back;
        if (c.bipolar)
            s->param = bipolar_param;
        const auto image = paint_bound (*s, c.v, c.m);
        for (const auto& [p, colour] : c.pixels)
            EXPECT_EQ (at (image, p.x, p.y), colour) << c.what << " at " << p.x << "," << p.y;
    }
}

TEST_F (Styles, DialPointerKeepsItsColourWhenDisabled)
{
    auto s = make ("dial", 100, 100);
    s->resized();
    s->grab_size = 0.3f;
    s->setEnabled (false);
    // The value 0.5 points the pointer straight up and m = 1 draws the whole arc, so both can be
    // checked in one image.
    const auto image = paint_bound (*s, 0.5f, 1.0f);
    EXPECT_EQ (at (image, 50, 10), grab);
    // This probe is moved off the vertical because the pointer covers the ring at x = 50. It lies
    // 6 right of and 47 above the centre, at radius 47.4, inside the ring's 45 to 50.
    EXPECT_EQ (at (image, 56, 3), juce::Colour (bar).withSaturation (0).darker (0.4f).getARGB());
}

TEST_F (Styles, FullDialIsAClosedRingThatIgnoresSelection)
{
    auto s = make ("full_dial", 100, 100);
    s->resized();
    s->grab_size = 0.3f;
    // Between the two paints m goes from 0.1 to 0.9 and the selection is switched on. The ring
    // must look the same at all four sides, so neither may have an effect. The probe at (50, 10)
    // is on the pointer, which takes the bar colour here and not the grab colour.
    const auto unselected = paint_bound (*s, 0.5f, 0.1f);
    s->selected = true;
    const auto selected = paint_bound (*s, 0.5f, 0.9f);
    for (const auto& p : { juce::Point<int> (50, 2), { 50, 97 }, { 2, 50 }, { 97, 50 }, { 50, 10 } })
    {
        EXPECT_EQ (at (unselected, p.x, p.y), bar) << p.x << "," << p.y;
        EXPECT_EQ (at (selected, p.x, p.y), bar) << p.x << "," << p.y;
    }
    EXPECT_EQ (at (unselected, 50, 90), 0u) << "the pointer is at the value";
}

// Pixels of the bar area (right of the orb area) that differ from the
// background.
int visible_image_pixels (const juce::Image& image, int left, juce::uint32 background)
{
    // Whole ARGB values are compared, so even a faint blend counts and a result of zero means that
    // the image left no trace.
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = left; x < image.getWidth(); ++x)
            n += image.getPixelAt (x, y).getARGB() != background ? 1 : 0;
    return n;
}

TEST_F (Styles, PeltoImageOpacityFollowsTheValue)
{
    struct Case { const char* what; bool keyed; float v; bool visible; };
    // With AL_a1 raised to 1 the image shows at both ends of the range and vanishes in the middle.
    // With the default keys it stays hidden even at 1.
    const Case cases[] = {
        { "default keys, 0", false, 0.0f, false },
        { "default keys, 1", false, 1.0f, false },
        { "fading, centre", true, 0.5f, false },
        { "fading, 0", true, 0.0f, true },
        { "fading, 1", true, 1.0f, true },
    };
    for (const auto& c : cases)
    {
        auto s = make ("pelto", 50, 200);
        s->param = bipolar_param;
        s->grab_clr.name = "test_back";   // grab line out of the picture
        auto& pelto = dynamic_cast<PeltoSliderStyle&> (*s->style);
        pelto.file_a = "gear_png";
        // This and the next line give the rest of the bar area the plain background colour, so a
        // pixel that differs can only come from the image.
        pelto.img_back_clr.name = "test_back";
        pelto.non_bar_clr.name = "invisible";
        if (c.keyed)
        {
            // Both numbers of a pair are equal, so SX, SY, TX and TY have no reason to change with
            // the value, and the difference between the cases comes from AL.
            pelto.SX_a0 = pelto.SX_a1 = pelto.SY_a0 = pelto.SY_a1 = 0.5f;
            pelto.TX_a0 = pelto.TX_a1 = 0.3f;
            pelto.TY_a0 = pelto.TY_a1 = 0.25f;
            pelto.AL_a1 = 1.0f;
        }
        // Must follow the field changes, as it makes the style act on them. The next check matters
        // for the cases that expect nothing: with no image loaded they would pass without testing
        // opacity.
        pelto.params_updated();
        ASSERT_TRUE (pelto.image_a.image.isValid());
        s->resized();
        EXPECT_TRUE (pelto.vertical);
        // The bar area starts 10 px in, which is the left limit passed to the pixel count below.
        // The strip before it belongs to the orb and must stay background.
        EXPECT_FLOAT_EQ (pelto.bounds.getX(), 10.0f);
        const auto image = paint_bound (*s, c.v, c.v);
        EXPECT_EQ (visible_image_pixels (image, 10, back) > 0, c.visible) << c.what;
        EXPECT_EQ (at (image, 5, 100), back) << c.what << ": orb area";
    }
}

TEST_F (Styles, OctopusOrbLineAndFittedImage)
{
    // 40 x 200, grab size 0.1: orb 20, line 4, travel 186.
    struct Case
    {
        float v;
        std::vector<std::pair<juce::Point<int>, juce::uint32>> pixels;
        bool filled_mid;
    };
    // The travel of 186 lifts the line from the bottom edge, 200, to y = 14, the row probed for
    // value 1. For value 0 the probe is the last row, 199.
    const Case cases[] = {
        { 0.0f, { { { 2, 199 }, bar }, { { 20, 190 }, bar } }, false },
        { 1.0f, { { { 2, 14 }, bar }, { { 37, 14 }, bar }, { { 20, 4 }, bar } }, true },
    };
    for (const auto& c : cases)
    {
        auto s = make ("octopus", 40, 200);
        s->grab_size = 0.1f;
        auto& octopus = dynamic_cast<OctopusStyle&> (*s->style);
        octopus.image = "gear_png";
        s->resized();
        // m stays at 0.3 in both cases, so what changes must follow v. A picture that followed m
        // would look the same at mid height both times.
        const auto image = paint_bound (*s, c.v, 0.3f);
        for (const auto& [p, colour] : c.pixels)
            EXPECT_EQ (at (image, p.x, p.y), colour) << c.v << " at " << p.x << "," << p.y;
        EXPECT_EQ (image.getPixelAt (2, 100).getAlpha() > 0, c.filled_mid) << c.v;
        EXPECT_EQ (at (image, 20, 1), 0u) << "nothing above the orb";
        ASSERT_TRUE (octopus.fitted_image.isValid());
        // The picture is stretched to the slider's full size, whatever shape the source has.
        EXPECT_EQ (octopus.fitted_image.getBounds(), juce::Rectangle<int> (0, 0, 40, 200));
    }
}

TEST_F (Styles, OctopusMissingImageDrawsNoneAndIsNotRetried)
{
    auto s = make ("octopus", 40, 200);
    auto& octopus = dynamic_cast<OctopusStyle&> (*s->style);
    octopus.image = "no_such_png";
    s->resized();
    paint_bound (*s, 0.5f, 0.5f);
    // A second paint at another value runs the same path with the name already recorded.
    // loaded_name keeps the failed name, so a later paint can tell that it has been tried and need
    // not load it again.
    paint_bound (*s, 0.6f, 0.5f);
    EXPECT_EQ (octopus.loaded_name, "no_such_png");
    EXPECT_FALSE (octopus.fitted_image.isValid());
    EXPECT_FALSE (octopus.source_image.isValid());
}

TEST_F (Styles, NoStylePaintsTheUnknownColour)
{
    // These sliders keep the colour names their styles come with, unlike those from make(). A
    // default name missing from the table would show up as red, 0xFFFF0000.
    for (const char* keyword : { "bar", "dial", "full_dial", "pelto", "octopus" })
    {
        SliderWidget slider (nullptr, std::shared_ptr<ISliderStyle> (make_slider_style (keyword)));
        slider.setSize (60, 120);
        if (auto* octopus = dynamic_cast<OctopusStyle*> (slider.get_style()))
            octopus->image = "gear_png";
        // Plain comes first because the slider starts unbound. Binding it in the second round
        // reuses the same slider, so both paint paths run with the same colours.
        for (bool bound : { false, true })
        {
            if (bound)
                slider.sync (bipolar_param, rig.undo());
            const auto image = test::render (slider);
            int red = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    red += image.getPixelAt (x, y).getARGB() == 0xFFFF0000 ? 1 : 0;
            EXPECT_EQ (red, 0) << keyword << (bound ? " bound" : " plain");
        }
    }
}

} // namespace
} // namespace vlmk
