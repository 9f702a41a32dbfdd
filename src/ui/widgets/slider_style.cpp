/*
 * Creates slider styles from keywords and draws the bar, dial and image-based ones. A style takes
 * its drawing area in resized() and reads that stored area in every paint, so resized() must run
 * before the first paint and after each change of size. Painting comes in two forms: paint_bound
 * receives the slider's position and a modulated value separately, while paint_plain has a single
 * proportion and by default passes it as both. Colours come from the slider at paint time, so
 * enabling, disabling or selecting it needs only a repaint. The dial styles share the angle and
 * pointer helpers in dial_geometry.
 */
#include "ui/widgets/slider_style.h"

#include <cmath>

#include "params/plugin_param.h"
#include "ui/framework/layoutable.h"
#include "ui/widgets/slider_widget.h"

// The fourteen drawn dial styles live in their own file pair.
#if __has_include("ui/widgets/drawn_slider_styles.h")
#include "ui/widgets/drawn_slider_styles.h"
#define VLMK_HAS_DRAWN_SLIDER_STYLES 1
#else
// With 0, make_slider_style returns null for those fourteen keywords, although
// slider_style_keywords still lists them.
#define VLMK_HAS_DRAWN_SLIDER_STYLES 0
#endif

namespace vlmk {

namespace {

float finite_or_zero (float x) { return std::isfinite (x) ? x : 0.0f; }
// Used for widths and heights: a negative or non-finite size becomes 0, which draws nothing.
float at_least_zero (float x) { return std::max (0.0f, finite_or_zero (x)); }

// A transform built from layout numbers can hold NaN or infinity, which a test for singularity
// does not catch since NaN compares unequal to 0.
bool is_finite (const juce::AffineTransform& t)
{
    for (float x : { t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12 })
        if (! std::isfinite (x))
            return false;
    return true;
}

// Removes the hue, then divides each channel by 1 + darker_by: with 0.4 a grey of 200 becomes 142,
// with 3.0 it becomes 50.
juce::Colour greyed (juce::Colour c, float darker_by) { return c.withSaturation (0.0f).darker (darker_by); }

} // namespace

//==============================================================================
void ISliderStyle::apply_to (juce::Slider& slider)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

void ISliderStyle::paint_plain (juce::Graphics& g, float proportion, SliderWidget& slider)
{
    // The same number serves as position and modulated value, so a style that does not override
    // this draws as if unmodulated.
    paint_bound (g, proportion, proportion, slider);
}

void ISliderStyle::resized (SliderWidget&, const juce::Rectangle<float>& area)
{
    bounds = area;
    // A square area counts as horizontal.
    vertical = area.getHeight() > area.getWidth();
}

//==============================================================================
const juce::StringArray& slider_style_keywords()
{
    // Each keyword here has its branch in make_slider_style; a new style needs an entry in both.
    static const juce::StringArray keywords { "bar",   "dial",   "elegant_dial", "full_dial", "pelto",
                                              "octopus", "clr_dot", "moire_lines", "spiral",  "star",
                                              "spread", "rose",   "irispos",     "tilt",      "pan",
                                              "gain",  "moon",   "smooth",      "tuning" };
    return keywords;
}

// Returns a new object that the caller must own, or null for an unknown keyword. The comparison is
// exact, including case.
ISliderStyle* make_slider_style (const juce::String& keyword)
{
    if (keyword == "bar")          return new FlatBarSliderStyle();
    if (keyword == "dial")         return new DialSliderStyle();
#if VLMK_HAS_DRAWN_SLIDER_STYLES
    if (keyword == "elegant_dial") return new ElegantDialStyle();
#endif
    if (keyword == "full_dial")    return new FullDialStyle();
    if (keyword == "pelto")        return new PeltoSliderStyle();
    if (keyword == "octopus")      return new OctopusStyle();
#if VLMK_HAS_DRAWN_SLIDER_STYLES
    if (keyword == "clr_dot")      return new ColourDotStyle();
    if (keyword == "moire_lines")  return new MoireLinesStyle();
    if (keyword == "spiral")       return new SpiralStyle();
    if (keyword == "star")         return new StarStyle();
    if (keyword == "spread")       return new SpreadStyle();
    if (keyword == "rose")         return new RoseStyle();
    if (keyword == "irispos")      return new IrisPosStyle();
    if (keyword == "tilt")         return new TiltStyle();
    if (keyword == "pan")          return new PanStyle();
    if (keyword == "gain")         return new GainStyle();
    if (keyword == "moon")         return new MoonStyle();
    if (keyword == "smooth")       return new SmoothStyle();
    if (keyword == "tuning")       return new TuningStyle();
#endif
    return nullptr;
}

//==============================================================================
juce::Colour dial_back_colour (SliderWidget& slider)
{
    const auto c = slider.back_clr.get();
    return slider.isEnabled() ? c : c.darker (0.4f);
}

juce::Colour dial_value_colour (SliderWidget& slider)
{
    // Disabled is tested first, so a selected slider loses its selection colour while it is
    // disabled.
    if (! slider.isEnabled())
        return greyed (slider.bar_clr.get(), 0.4f);
    return slider.selected ? slider.selected_clr.get() : slider.bar_clr.get();
}

juce::Colour dial_unselected_value_colour (SliderWidget& slider)
{
    return slider.isEnabled() ? slider.bar_clr.get() : greyed (slider.bar_clr.get(), 0.4f);
}

namespace dial_geometry {

// The largest square that fits, centred: an area of 100 by 60 gives a side of 60, moved 20 to the
// right.
juce::Rectangle<float> square_in (const juce::Rectangle<float>& area)
{
    const float d = std::min (area.getWidth(), area.getHeight());
    return { area.getX() + (area.getWidth() - d) / 2, area.getY() + (area.getHeight() - d) / 2, d, d };
}

// Angles run clockwise from the top, and both ends lie around 2 pi, which is the top again. A
// dial_frac of 0.75 runs from 1.25 pi (lower left) to 2.75 pi (lower right), a sweep of 270
// degrees; 1 closes the circle.
float start_angle (float dial_frac) { return (2.0f - dial_frac) * pi_approx; }
float end_angle (float dial_frac) { return (2.0f + dial_frac) * pi_approx; }

juce::Path pointer (const juce::Rectangle<float>& ring_square, float ring_thick, float grab_size, float angle)
{
    const float d = ring_square.getWidth();
    const float r = d / 2;
    // Half the pointer's width, chosen so that the pointer is as wide as the ring is thick. With d
    // = 100 and ring_thick = 0.2, q is 5 and the pointer 10 wide, while the ring spans 0.2 of the
    // radius 50, also 10.
    const float q = d * ring_thick / 4;
    juce::Path p;
    // Built pointing up around the origin, from the outer edge inwards, so that one rotation and
    // one move place it. A grab_size of 1 reaches the centre.
    p.addRectangle (-q, -r, 2 * q, r * grab_size);
    p.applyTransform (juce::AffineTransform::rotation (angle).translated (ring_square.getCentre()));
    return p;
}

} // namespace dial_geometry

//==============================================================================
void FlatBarSliderStyle::resized (SliderWidget& slider, const juce::Rectangle<float>& area)
{
    ISliderStyle::resized (slider, area);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
}

// Fills from the left or bottom edge, or from the centre when bipolar. For a width of 200 and v =
// 0.25 the plain bar covers 0 to 50, the bipolar one 50 to 100. Vertical bars count v from the
// bottom, hence the 1 - v.
void FlatBarSliderStyle::fill_bar (juce::Graphics& g, bool is_vertical, bool bipolar, float v) const
{
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    juce::Rectangle<float> r;
    if (! bipolar)
    {
        if (! is_vertical)
        {
            r = { x, y, at_least_zero (w - (1 - v) * w), h };
        }
        else
        {
            const float top = y + (1 - v) * h;
            r = { x, top, w, at_least_zero (y + h - top) };
        }
    }
    else if (! is_vertical)
    {
        const float centre = x + w / 2;
        const float at = x + w * v;
        r = v <= 0.5f ? juce::Rectangle<float> (at, y, at_least_zero (centre - at), h)
                      : juce::Rectangle<float> (centre, y, at_least_zero (at - centre), h);
    }
    else if (v <= 0.5f)
    {
        r = { x, y + h / 2, w, at_least_zero (h / 2 - h * v) };
    }
    else
    {
        const float top = y + (1 - v) * h;
        // The height from the value down to the centre: with h = 200 and v = 0.75 the top is at 50
        // and the height is 150 - 100 = 50.
        r = { x, top, w, at_least_zero ((y + h - top) - h / 2) };
    }
    g.fillRect (r);
}

void FlatBarSliderStyle::paint_bound (juce::Graphics& g, float v, float m, SliderWidget& slider)
{
    g.setColour (dial_back_colour (slider));
    g.fillRect (bounds);

    g.setColour (dial_value_colour (slider));
    // The bar follows the modulated value m while the grab below follows v, so modulation shows as
    // the bar moving away from the grab. The grab is drawn last to stay on top.
    fill_bar (g, vertical, is_bipolar (slider), m);

    // TODO(merge): draw_two_tone_frame (g, bounds, 0xff535353, 0xff000000)
    // when slider.with_frame > 0.5, once the containers land.

    const auto grab = slider.grab_clr.get();
    g.setColour (slider.isEnabled() ? grab : greyed (grab, 0.4f));
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    if (! vertical)
    {
        // The grab travels over the width less its own size, so it stays inside the bar at both
        // ends: 200 wide with a grab of 20 puts it at 180 for v = 1.
        const float gw = slider.grab_size * w;
        g.fillRect (juce::Rectangle<float> (x + v * (w - gw), y, gw, h));
    }
    else
    {
        const float gh = slider.grab_size * h;
        g.fillRect (juce::Rectangle<float> (x, y + (1 - v) * (h - gh), w, gh));
    }
}

void FlatBarSliderStyle::paint_plain (juce::Graphics& g, float p, SliderWidget& slider)
{
    const bool enabled = slider.isEnabled();
    const auto back = slider.back_clr.get();
    // A disabled plain slider is darkened far more than a bound one, to a third here against 1/1.4
    // in dial_back_colour. No grab is drawn in this form.
    g.setColour (enabled ? back : back.darker (2.0f));
    g.fillRect (bounds);

    auto bar = slider.selected ? slider.selected_clr.get() : slider.bar_clr.get();
    if (! enabled)
        bar = greyed (slider.bar_clr.get(), 3.0f);
    g.setColour (bar);
    fill_bar (g, vertical, is_bipolar (slider), p);

    // TODO(merge): the frame as in paint_bound.
}

//==============================================================================
void DialSliderStyle::register_params (Layoutable& layoutable)
{
    layoutable.add_float_param ("dial_frac", &dial_frac);
    layoutable.add_float_param ("thick", &thick);
    layoutable.add_float_param ("thick_back", &thick_back);
}

void DialSliderStyle::paint_bound (juce::Graphics& g, float v, float m, SliderWidget& slider)
{
    using namespace dial_geometry;
    const auto square = square_in (bounds);
    const float d = square.getWidth();
    const float start = start_angle (dial_frac), end = end_angle (dial_frac);

    // A thick_back of 0 or less means the back ring shares the thickness of the value ring.
    const float tb = thick_back > 0.0f ? thick_back : thick;
    g.setColour (dial_back_colour (slider));
    juce::Path back;
    back.addPieSegment (square, start, end, 1.0f - tb);
    g.fillPath (back);

    float arc_from = start, arc_to = start + (end - start) * m;
    // A bipolar arc starts at the top, angle 0, and grows to either side. With dial_frac 0.75 and
    // m = 0.25 it ends at -0.375 pi, the same point as 1.625 pi on the unipolar scale, so arc and
    // pointer agree.
    if (is_bipolar (slider))
    {
        arc_from = 0.0f;
        arc_to = (2.0f * m - 1.0f) * dial_frac * pi_approx;
    }

    auto ring = square;
    if (thick_back > 0.0f)
    {
        // Shrinks the value ring so that it runs roughly along the middle of the back ring. With d
        // = 100, thick_back 0.3 and thick 0.1, d2 is 90, an inset of 5 on each side.
        const float d2 = (1.0f - (thick_back - thick) / 2.0f) * d;
        ring = square.reduced ((d - d2) / 2.0f);
    }

    g.setColour (dial_value_colour (slider));
    // Without a sweep there is no arc to fill, as for m = 0 or a bipolar value exactly in the
    // middle.
    if (arc_to != arc_from)
    {
        juce::Path arc;
        arc.addPieSegment (ring, arc_from, arc_to, 1.0f - thick);
        g.fillPath (arc);
    }

    g.setColour (slider.grab_clr.get());
    // The pointer sits on the value ring, not the back ring, and marks v whatever the modulation
    // does.
    g.fillPath (pointer (ring, thick, slider.grab_size, start + (end - start) * v));
}

//==============================================================================
void FullDialStyle::register_params (Layoutable& layoutable)
{
    layoutable.add_float_param ("dial_frac", &dial_frac);
    layoutable.add_float_param ("thick", &thick);
}

void FullDialStyle::paint_bound (juce::Graphics& g, float v, float, SliderWidget& slider)
{
    using namespace dial_geometry;
    const auto square = square_in (bounds);
    const float start = start_angle (dial_frac), end = end_angle (dial_frac);

    g.setColour (dial_unselected_value_colour (slider));
    juce::Path ring;
    // The ring is a full circle whatever dial_frac is; that only limits the pointer's travel.
    // Pointer and ring share one colour, so the pointer stands out only where grab_size exceeds
    // thick and it reaches inside the ring. The modulated value is not shown.
    ring.addPieSegment (square, 0.0f, 6.2831855f, 1.0f - thick);
    g.fillPath (ring);
    g.fillPath (pointer (square, thick, slider.grab_size, start + (end - start) * v));
}

//==============================================================================
void PeltoSliderStyle::register_params (Layoutable& l)
{
    // In these keys a and b pick the image, 0 and 1 the setting at value 0 and at value 1;
    // draw_images blends between the two. The layoutable gets the members' addresses, so the style
    // must not move or go while they are written through.
    const std::pair<const char*, float*> numbers[] = {
        { "R_a0", &R_a0 },   { "R_a1", &R_a1 },   { "R_b0", &R_b0 },   { "R_b1", &R_b1 },
        { "TX_a0", &TX_a0 }, { "TX_a1", &TX_a1 }, { "TX_b0", &TX_b0 }, { "TX_b1", &TX_b1 },
        { "TY_a0", &TY_a0 }, { "TY_a1", &TY_a1 }, { "TY_b0", &TY_b0 }, { "TY_b1", &TY_b1 },
        { "SX_a0", &SX_a0 }, { "SX_a1", &SX_a1 }, { "SX_b0", &SX_b0 }, { "SX_b1", &SX_b1 },
        { "SY_a0", &SY_a0 }, { "SY_a1", &SY_a1 }, { "SY_b0", &SY_b0 }, { "SY_b1", &SY_b1 },
        { "AL_a0", &AL_a0 }, { "AL_a1", &AL_a1 }, { "AL_b0", &AL_b0 }, { "AL_b1", &AL_b1 },
    };
    for (const auto& [key, address] : numbers)
        l.add_float_param (key, address);
    l.add_string_param ("file_a", &file_a);
    l.add_string_param ("file_b", &file_b);
    l.add_string_param ("non_bar_clr", &non_bar_clr.name);
    l.add_string_param ("img_back_clr", &img_back_clr.name);
    l.add_string_param ("orb_clr", &orb_clr.name);
    l.add_float_param ("orb_area_w", &orb_area_w);
    l.add_float_param ("orb_size", &orb_size);
}

void PeltoSliderStyle::params_updated()
{
    // An empty name leaves the image loaded before in place.
    if (file_a.isNotEmpty())
        image_a.load (file_a);
    if (file_b.isNotEmpty())
        image_b.load (file_b);
}

void PeltoSliderStyle::resized (SliderWidget& slider, const juce::Rectangle<float>& area)
{
    // The base version is not called, since bounds must exclude the strip at the left: a width of
    // 100 and orb_area_w = 0.2 leave 20 to 100 for the bar. The full area is kept to paint that
    // strip, and this style is vertical whatever its shape.
    full_bounds = area;
    const float left = area.getX() + area.getWidth() * orb_area_w;
    bounds = { left, area.getY(), at_least_zero (area.getRight() - left), area.getHeight() };
    vertical = true;
    if (slider.getSliderStyle() != juce::Slider::RotaryHorizontalVerticalDrag)
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
}

void PeltoSliderStyle::draw_images (juce::Graphics& g, bool bipolar, float v, SliderWidget& slider)
{
    const auto mix = [v] (float a0, float a1) { return (1 - v) * a0 + v * a1; };
    // For a bipolar slider the opacity blend follows the distance from the centre: 0 at v = 0.5
    // and 1 at both ends. Rotation, scale and position still follow v itself.
    const float w_alpha = bipolar ? 2.0f * std::abs (v - 0.5f) : v;
    const auto alpha = [w_alpha] (float a0, float a1)
    {
        // Made finite and limited to 0..255 before the cast, because converting an out-of-range
        // float to an integer type is undefined.
        const float a = finite_or_zero ((1 - w_alpha) * a0 + w_alpha * a1);
        return static_cast<juce::uint8> (juce::jlimit (0.0f, 255.0f, std::round (255.0f * a)));
    };

    const float W = static_cast<float> (slider.getWidth());
    const float H = static_cast<float> (slider.getHeight());
    // Scale settings are relative to a slider 200 high, so at a height of 100 they are halved.
    // Both axes use the height, which keeps the image's proportions at any width.
    const float k = H / 200.0f;

    const auto draw = [&] (const BinaryImageRef& ref, float r0, float r1, float tx0, float tx1, float ty0,
                           float ty1, float sx0, float sx1, float sy0, float sy1, float al0, float al1)
    {
        if (! ref.image.isValid())
            return;
        // The order matters: rotation in degrees about the slider's middle, then scaling from the
        // origin, then a shift in fractions of the slider's size, which is therefore not scaled.
        const auto transform = juce::AffineTransform::rotation (mix (r0, r1) / 360.0f * 2.0f * 3.1415927f, W / 2, H / 2)
                                   .scaled (k * mix (sx0, sx1), k * mix (sy0, sy1))
                                   .translated (mix (tx0, tx1) * W, mix (ty0, ty1) * H);
        if (! transform.isSingularity() && is_finite (transform))
        {
            // Only the alpha of this colour counts, as the opacity of the image; the white does
            // not tint it.
            g.setColour (juce::Colours::white.withAlpha (alpha (al0, al1)));
            g.drawImageTransformed (ref.image, transform, false);
        }
    };
    draw (image_a, R_a0, R_a1, TX_a0, TX_a1, TY_a0, TY_a1, SX_a0, SX_a1, SY_a0, SY_a1, AL_a0, AL_a1);
    draw (image_b, R_b0, R_b1, TX_b0, TX_b1, TY_b0, TY_b1, SX_b0, SX_b1, SY_b0, SY_b1, AL_b0, AL_b1);

    // The images are drawn whole and then covered outside the bar, so these fills must come after
    // them. With h = 200, v = 0.25 covers the top 150.
    g.setColour (non_bar_clr.get());
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    if (! bipolar)
    {
        g.fillRect (juce::Rectangle<float> (x, y, w, at_least_zero (h * (1 - v))));
    }
    else
    {
        // Both covers stop at the centre at the latest. With h = 200 and v = 0.75 they take 50 at
        // the top and 100 at the bottom, leaving the images visible from 50 to 100.
        const float top = std::min (1 - v, 0.5f) * h;
        const float bottom = std::min (v, 0.5f) * h;
        g.fillRect (juce::Rectangle<float> (x, y, w, at_least_zero (top)));
        g.fillRect (juce::Rectangle<float> (x, y + h - at_least_zero (bottom), w, at_least_zero (bottom)));
    }

    // Painted last because a moved or rotated image can reach into the left strip.
    g.setColour (img_back_clr.get());
    g.fillRect (juce::Rectangle<float> (full_bounds.getX(), full_bounds.getY(), full_bounds.getWidth() * orb_area_w,
                                        full_bounds.getHeight()));
}

void PeltoSliderStyle::paint_bound (juce::Graphics& g, float v, float m, SliderWidget& slider)
{
    g.setColour (img_back_clr.get());
    g.fillRect (bounds);
    draw_images (g, is_bipolar (slider), v, slider);

    g.setColour (slider.selected ? slider.selected_clr.get() : slider.grab_clr.get());
    const float t = bounds.getHeight() * slider.grab_size;
    g.fillRect (juce::Rectangle<float> (bounds.getX(), bounds.getY() + (1 - v) * (bounds.getHeight() - t),
                                        bounds.getWidth(), t));

    // The orb marks the modulated value beside the grab, which stays at v. Its diameter is a share
    // of the grab's height and its travel is shortened by that diameter: with h = 200, a grab of
    // 20 and orb_size 0.5 it is 10 across and runs from 190 up to 0.
    if (slider.param != nullptr && slider.param->has_modulation())
    {
        g.setColour (slider.selected ? slider.selected_clr.get() : orb_clr.get());
        const float T = t * orb_size;
        g.fillEllipse (bounds.getX(), bounds.getY() + (1 - m) * (bounds.getHeight() - T), T, T);
    }
}

void PeltoSliderStyle::paint_plain (juce::Graphics& g, float p, SliderWidget& slider)
{
    g.setColour (img_back_clr.get());
    g.fillRect (bounds);
    draw_images (g, is_bipolar (slider), p, slider);
}

//==============================================================================
void OctopusStyle::register_params (Layoutable& layoutable)
{
    layoutable.add_string_param ("image", &image);
    layoutable.add_float_param ("thick", &thick);
}

void OctopusStyle::update_image (SliderWidget& slider)
{
    // Runs on every paint, so the file is loaded only when the name changes. The name is recorded
    // even if the load yields no valid image, which avoids a new attempt at each paint.
    if (image != loaded_name)
    {
        source_image = load_binary_image (image);
        fitted_image = source_image;
        loaded_name = image;
    }
    // Scaling starts from the source image each time, so repeated resizing does not add up blur.
    if (source_image.isValid()
        && (fitted_image.getWidth() != slider.getWidth() || fitted_image.getHeight() != slider.getHeight()))
        fitted_image = rescale_image_avir (source_image, slider.getWidth(), slider.getHeight());
}

void OctopusStyle::paint_bound (juce::Graphics& g, float v, float, SliderWidget& slider)
{
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const float gs = h * slider.grab_size;
    const float t = std::max (h * thick, 1.0f);
    // Leaves room at the top for the circle's radius and its stroke. With h = 200, gs = 20 and t =
    // 2 the travel is 188: yv is 12 below the top at v = 1 and on the bottom edge at v = 0.
    const float travel = h - gs / 2 - t;
    const float yv = y + gs / 2 + t + (1 - v) * travel;

    update_image (slider);

    const juce::Rectangle<float> below (x, yv, w, at_least_zero (travel * v));
    g.setColour (get_named_colour_for_mode ("shade0").darker (0.4f));
    g.fillRect (below);
    const auto bar = slider.bar_clr.get();
    // A faint tint over the solid fill, about 15 % opaque. The gradient spans the full height, not
    // the filled part, so the shading stays still while the value moves.
    g.setGradientFill (juce::ColourGradient (bar.withAlpha (static_cast<juce::uint8> (38)), x, y,
                                             juce::Colours::black.withAlpha (static_cast<juce::uint8> (38)), x, y + h,
                                             false));
    g.fillRect (below);

    if (fitted_image.isValid())
    {
        // The lower limit of 0.1 keeps the image faintly visible at small values. It has the size
        // of the whole slider and hangs from yv, so less of it is in view as the value falls.
        g.setOpacity (juce::jlimit (0.1f, 1.0f, v));
        g.drawImageTransformed (fitted_image, juce::AffineTransform::translation (0.0f, yv), false);
    }

    g.setColour (bar);
    // The line is drawn in two pieces that stop at the circle, leaving its inside open: with w =
    // 100 and gs = 20 they cover 0 to 40 and 60 to 100.
    g.drawLine (x, yv, x + (w - gs) / 2, yv, t);
    g.drawLine (x + w, yv, x + (w + gs) / 2, yv, t);
    g.drawEllipse (x + (w - gs) / 2, yv - gs / 2, gs, gs, t);
}

//==============================================================================
juce::Image rescale_image_avir (const juce::Image& source, int width, int height)
{
    // A null image is returned for an invalid source, an empty target size or an unknown pixel
    // format, so callers must test the result with isValid(). The resampling itself is JUCE's
    // high-quality one.
    if (! source.isValid() || width <= 0 || height <= 0)
        return {};
    const auto format = source.getFormat();
    if (format != juce::Image::ARGB && format != juce::Image::RGB && format != juce::Image::SingleChannel)
        return {};
    return source.rescaled (width, height, juce::Graphics::highResamplingQuality);
}

} // namespace vlmk
