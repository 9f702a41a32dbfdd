/*
 * Draws the faces of a slider widget, one style class per look. The square-frame styles and the
 * gain style compute their rectangle in resized() and keep it in bounds, which paint_bound() then
 * reads, so a resize has to come before a useful paint. register_params() hands the layoutable
 * pointers to a style's own settings, and painting reads them afresh each time. paint_bound()
 * takes two positions, v and m: where both are used, v places the marker, hand or outline and m
 * sets the filled part. Colours come from the style itself or from the slider.
 */
#include "ui/widgets/drawn_slider_styles.h"

#include <algorithm>
#include <cmath>

#include "params/plugin_param.h"
#include "ui/framework/layoutable.h"
#include "ui/widgets/slider_widget.h"

namespace vlmk {

float fast_cos (float turns) noexcept
{
    const float a = std::abs (turns);
    const float f = a - std::trunc (a) - 0.5f;
    const float q = f * f;
    return -(((59.87f - 55.9f * q) * q - 19.45375f) * q + 0.9975f);
}

namespace {

// The square of side min (w, h) centred in the area, shrunk to 0.95.
juce::Rectangle<float> square_frame (const juce::Rectangle<float>& area)
{
    // An area of 100 by 60 gives a centred square of side 57.
    const float side = std::min (area.getWidth(), area.getHeight());
    const auto square = area.withSizeKeepingCentre (side, side);
    return square.withSizeKeepingCentre (side * 0.95f, side * 0.95f);
}

// The circle of diameter 0.92 w centred in the frame.
juce::Rectangle<float> inner_circle (const juce::Rectangle<float>& frame)
{
    // A frame 100 wide gives a circle of 92, inset by 4 on each side. Its radius is the 0.46 w
    // that the tilt and rose styles use, so the factors must change together.
    const float d = 0.92f * frame.getWidth();
    return { frame.getX() + (frame.getWidth() - d) / 2.0f, frame.getY() + (frame.getHeight() - d) / 2.0f, d, d };
}

void fill_back_ellipse (juce::Graphics& g, const juce::Rectangle<float>& frame, NamedColour& colour)
{
    g.setColour (colour.get());
    g.fillEllipse (frame);
}

// A float opacity as an alpha byte: 0 at or below 0 (and for NaN), 255 at or
// above 1.
juce::uint8 alpha_byte (float alpha)
{
    // The negated comparison is what catches NaN; alpha <= 0 would let it through to the rounding.
    if (! (alpha > 0.0f))
        return 0;
    if (alpha >= 1.0f)
        return 255;
    return static_cast<juce::uint8> (juce::roundToInt (alpha * 255.0f));
}

// The colour's alpha multiplied by a factor, rounded, at most 255.
juce::Colour with_alpha_times (juce::Colour colour, float factor)
{
    // Negated for the same reason: a NaN factor gives a fully transparent colour.
    if (! (factor > 0.0f))
        return colour.withAlpha (static_cast<juce::uint8> (0));
    const float a = static_cast<float> (colour.getAlpha()) * factor;
    // Limited before the narrowing cast, which would otherwise wrap: alpha 200 times 1.5 is 300
    // and becomes 255.
    return colour.withAlpha (static_cast<juce::uint8> (std::min (255, juce::roundToInt (a))));
}

juce::PathStrokeType stroke_of (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
}

// A count key as the figures use it (callers drop counts that are not
// finite): at most the cap.
float capped_count (float count)
{
    // The cap bounds the number of loop steps in a paint, however large the key. Negative counts
    // pass unchanged, so callers deal with those themselves.
    return std::min (count, max_drawn_points);
}

} // namespace

//==============================================================================
// The square-frame styles.
void SmoothStyle::resized (SliderWidget&, const juce::Rectangle<float>& area) { bounds = square_frame (area); }
void MoonStyle::resized (SliderWidget&, const juce::Rectangle<float>& area) { bounds = square_frame (area); }
void PanStyle::resized (SliderWidget&, const juce::Rectangle<float>& area) { bounds = square_frame (area); }
void SpreadStyle::resized (SliderWidget&, const juce::Rectangle<float>& area) { bounds = square_frame (area); }
void TiltStyle::resized (SliderWidget&, const juce::Rectangle<float>& area) { bounds = square_frame (area); }
void IrisPosStyle::resized (SliderWidget&, const juce::Rectangle<float>& area) { bounds = square_frame (area); }
void RoseStyle::resized (SliderWidget&, const juce::Rectangle<float>& area) { bounds = square_frame (area); }
void StarStyle::resized (SliderWidget&, const juce::Rectangle<float>& area) { bounds = square_frame (area); }
void SpiralStyle::resized (SliderWidget&, const juce::Rectangle<float>& area) { bounds = square_frame (area); }
void MoireLinesStyle::resized (SliderWidget&, const juce::Rectangle<float>& area) { bounds = square_frame (area); }
void ColourDotStyle::resized (SliderWidget&, const juce::Rectangle<float>& area) { bounds = square_frame (area); }

//==============================================================================
juce::String TuningStyle::text_for (float plain_value)
{
    // A value that is not finite is shown as zero.
    const float value = std::isfinite (plain_value) ? plain_value : 0.0f;
    // Limited to int's range before the cast, which would be undefined outside it. 2.6 becomes
    // "+3", -1.5 becomes "-2" and 0.4 becomes "+-0".
    const auto n = static_cast<int> (std::clamp (std::round (value), -2.0e9f, 2.0e9f));
    if (n == 0)
        return "+-0";
    // Only the plus has to be added, as the number's own text carries the minus.
    return n > 0 ? "+" + juce::String (n) : juce::String (n);
}

void TuningStyle::paint_bound (juce::Graphics& g, float, float, SliderWidget& slider)
{
    g.setColour (slider.selected ? slider.selected_clr.get() : slider.bar_clr.get());
    if (slider.param == nullptr)
        return;
    g.setFont (juce::Font (std::max (bounds.getHeight(), 2.0f)));
    // Shows the parameter's plain value, not the two positions passed in.
    g.drawFittedText (text_for (slider.param->get_value()), bounds.toNearestInt(), juce::Justification::centredRight, 1, 0.0f);
}

//==============================================================================
void ElegantDialStyle::register_params (Layoutable& layoutable)
{
    // The layoutable receives the addresses of these members, so this style must exist for as long
    // as it uses them.
    layoutable.add_float_param ("dial_frac", &dial_frac);
    layoutable.add_float_param ("thick", &thick);
    layoutable.add_float_param ("knob_size", &knob_size);
    layoutable.add_float_param ("knob_alpha", &knob_alpha);
}

void ElegantDialStyle::paint_bound (juce::Graphics& g, float v, float m, SliderWidget& slider)
{
    constexpr float pi = 3.14159f;
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const float grab = slider.grab_size;
    // Shrinks the dial by half the grab size to leave room for the grab dot: a grab size of 0.2 in
    // a box of 100 gives a diameter of 90.
    const float d = (1.0f - grab / 2.0f) * std::min (w, h);
    const float left = x + (w - d) / 2.0f;
    const float top = y + (h - d) / 2.0f;
    const float dcx = left + d / 2.0f, dcy = top + d / 2.0f;
    // Angles are radians clockwise from the top. A dial_frac of 0.75 runs from 1.25 pi at the
    // lower left to 2.75 pi at the lower right, with the gap at the bottom. Keeping end above
    // start lets one linear formula cover the sweep.
    const float start = (2.0f - dial_frac) * pi;
    const float end = (2.0f + dial_frac) * pi;

    juce::Path track;
    // The last argument is the inner radius as a share of the outer one, so a thick of 0.2 leaves
    // a ring over the outer fifth of the radius.
    track.addPieSegment (left, top, d, d, start, end, 1.0f - thick);
    g.setColour (dial_back_colour (slider));
    g.fillPath (track);

    const auto value_colour = dial_value_colour (slider);
    const float knob = knob_size * d;
    g.setColour (value_colour.withAlpha (alpha_byte (knob_alpha)));
    g.fillEllipse (dcx - knob / 2.0f, dcy - knob / 2.0f, knob, knob);

    // A bipolar arc grows from the top to either side: with dial_frac 0.75, m = 0.75 reaches 0.375
    // pi and m = 0.25 reaches -0.375 pi. Otherwise the arc grows from the start of the track.
    const float arc_from = is_bipolar (slider) ? 0.0f : start;
    const float arc_to = is_bipolar (slider) ? (m - 0.5f) * 2.0f * dial_frac * pi : start + (end - start) * m;
    juce::Path arc;
    arc.addPieSegment (left, top, d, d, arc_from, arc_to, 1.0f - thick);
    g.setColour (value_colour);
    g.fillPath (arc);

    // Turns the context so that a dot drawn at the top lands at v; v = 0.5 gives 2 pi, the top
    // again. The track and arc have to be drawn before this, since whatever follows is rotated
    // too.
    g.addTransform (juce::AffineTransform::rotation (start + (end - start) * v, dcx, dcy));
    const float kd = d * grab;
    // A quarter of thick times the diameter is half the ring's width, which puts the dot on the
    // ring's middle line.
    const float px = left + d / 2.0f, py = top + thick * d / 4.0f;
    const auto dot = [&] (float diameter, juce::Colour colour) {
        g.setColour (colour);
        g.fillEllipse (px - diameter / 2.0f, py - diameter / 2.0f, diameter, diameter);
    };
    // Three discs from large to small, each covering the middle of the one before: a black rim, a
    // coloured ring and a black centre.
    dot (kd, juce::Colour (0xFF000000));
    dot (kd * 5.0f / 7.0f, slider.grab_clr.get());
    dot (kd * 2.0f / 7.0f, juce::Colour (0xFF000000));
}

//==============================================================================
void SmoothStyle::register_params (Layoutable& layoutable)
{
    layoutable.add_float_param ("thick", &thick);
    layoutable.add_string_param ("back", &back.name);
}

void SmoothStyle::paint_bound (juce::Graphics& g, float, float m, SliderWidget& slider)
{
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    fill_back_ellipse (g, bounds, back);

    // Where the band's lower edge lies on the gradient when m is 0. With thick 0.2 it is 0.4, so
    // the band covers 0.4 to 0.6; at m = 0.5 it covers 0.2 to 0.8, and at m = 1 the whole
    // diagonal.
    const float a = 0.5f - thick / 2.0f;
    const auto clear = juce::Colour (0x00000000);
    const auto bar = slider.bar_clr.get();
    const auto band = [&] (juce::Point<float> from, juce::Point<float> to) {
        juce::ColourGradient gradient (clear, from, clear, to, false);
        // Gradient positions must lie in 0 to 1, and a thick above 1 would make this one negative.
        gradient.addColour (juce::jlimit (0.0, 1.0, static_cast<double> (a * (1.0f - m))), clear);
        gradient.addColour (0.5, bar);
        gradient.addColour (juce::jlimit (0.0, 1.0, static_cast<double> (1.0f - a * (1.0f - m))), clear);
        return gradient;
    };
    const auto circle = inner_circle (bounds);
    // The same band is laid along both diagonals over one circle, so the two cross in the middle.
    g.setGradientFill (band ({ x, y + h }, { x + w, y }));
    g.fillEllipse (circle);
    g.setGradientFill (band ({ x, y }, { x + w, y + h }));
    g.fillEllipse (circle);
}

//==============================================================================
void MoonStyle::register_params (Layoutable& layoutable)
{
    layoutable.add_string_param ("moon_back", &moon_back.name);
    layoutable.add_float_param ("excursion", &excursion);
    layoutable.add_float_param ("darken", &darken);
}

void MoonStyle::paint_bound (juce::Graphics& g, float, float m, SliderWidget& slider)
{
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const float cx = x + w / 2.0f, cy = y + h / 2.0f;
    fill_back_ellipse (g, bounds, moon_back);

    // A negative excursion gives no lit ellipse (its height would be the
    // root of a negative number).
    const float e = excursion;
    // The negated test also stops on NaN. The back disc is already drawn and remains as the whole
    // figure.
    if (! (e >= 0.0f))
        return;
    // Folds m about the middle: 0 at both ends, 0.5 at the centre.
    const float t = m <= 0.5f ? m : 1.0f - m;
    const float r = e + t;
    // The denominator is t (2e + t) plus a small constant, which keeps it above zero when t is 0.
    // There, an excursion of 1 gives a stretch of 100, so the ellipse's edge looks almost straight
    // across the disc.
    const float s = std::sqrt (r * r / (r * r - e * e + 0.0001f));
    const float lit_w = w * r;
    // Up to the middle the right edge sits at cx + w t and moves outward as m grows; past it the
    // left edge sits at cx - w t and moves inward. So m = 0 lights the left side and m = 1 the
    // right side.
    const float lit_left = m <= 0.5f ? cx - w * e : cx - w * t;
    const float lit_h = (1.0f - 0.8f * std::abs (0.5f - m)) * h * s;
    // An infinite or huge excursion ends here, before it reaches the path.
    if (! std::isfinite (lit_w) || ! std::isfinite (lit_h))
        return;

    const auto c = slider.selected ? slider.selected_clr.get() : slider.bar_clr.get();
    const auto dark = c.withMultipliedLightness (darken);
    g.setGradientFill (juce::ColourGradient (dark, x, y, c, x + w, y, false));
    juce::Path lit;
    lit.addEllipse (lit_left, cy - lit_h / 2.0f, lit_w, lit_h);
    // Filling the disc through the ellipse as a clip leaves just their overlap. The clip stays in
    // force afterwards, so further drawing in this method would be cut by it.
    g.reduceClipRegion (lit);
    g.fillEllipse (bounds);
}

//==============================================================================
void GainStyle::resized (SliderWidget&, const juce::Rectangle<float>& area)
{
    // Scales each side by itself, so this frame keeps the area's proportions and need not be
    // square.
    bounds = area.withSizeKeepingCentre (area.getWidth() * 0.95f, area.getHeight() * 0.95f);
}

void GainStyle::register_params (Layoutable& layoutable)
{
    layoutable.add_float_param ("line_thick", &line_thick);
    layoutable.add_float_param ("db0", &db0);
    layoutable.add_string_param ("top_clr", &top_clr.name);
    layoutable.add_string_param ("bot_clr", &bot_clr.name);
    layoutable.add_string_param ("back", &back.name);
}

void GainStyle::paint_bound (juce::Graphics& g, float v, float m, SliderWidget& slider)
{
    const float y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const float cx = bounds.getCentreX();
    g.setColour (back.get());

    const float u = 0.8f * h;
    const float c0 = y + (h - u) / 2.0f;
    const float c1 = c0 + u;
    const float column_w = 0.95f * w;
    const float half = column_w / 2.0f;
    // A triangle standing on its point at the bottom centre; k scales its height and width
    // together. In a 100 by 100 frame at y = 0 the column runs from 10 to 90, and k = 0.5 puts the
    // top edge at 50, reaching 23.75 to each side.
    const auto wedge = [&] (float k) {
        juce::Path p;
        p.startNewSubPath (cx, c1);
        p.lineTo (cx - half * k, c0 + (1.0f - k) * u);
        p.lineTo (cx + half * k, c0 + (1.0f - k) * u);
        p.closeSubPath();
        return p;
    };

    const auto bottom = bot_clr.get();
    // The gradient spans the full column, not the wedge, so a given height keeps its colour at any
    // level.
    juce::ColourGradient gradient (top_clr.get(), 0.0f, c0, bottom, 0.0f, c1, false);
    // The bottom colour holds up to this stop. With db0 0.7 it lies 0.3 down the column, where a
    // wedge of k = 0.7 ends, so the top colour begins to show above that level.
    gradient.addColour (juce::jlimit (0.0, 1.0, static_cast<double> (1.0f - db0)), bottom);
    g.setGradientFill (gradient);
    // The lower limit of 0.03 keeps a small tip visible at zero. The fill follows m and the
    // outline below follows v.
    g.fillPath (wedge (std::clamp (m, 0.03f, 1.0f)));

    g.setColour (slider.bar_clr.get());
    g.strokePath (wedge (std::clamp (v, 0.03f, 1.0f)), stroke_of (column_w * line_thick));
}

//==============================================================================
void PanStyle::register_params (Layoutable& layoutable)
{
    layoutable.add_float_param ("line_thick", &line_thick);
    layoutable.add_float_param ("radius", &radius);
    layoutable.add_float_param ("dist", &dist);
    layoutable.add_string_param ("back", &back.name);
}

void PanStyle::paint_bound (juce::Graphics& g, float, float m, SliderWidget& slider)
{
    const float w = bounds.getWidth();
    const float cx = bounds.getCentreX(), cy = bounds.getCentreY();
    fill_back_ellipse (g, bounds, back);
    g.setColour (slider.bar_clr.get());

    // Maps 0..1 to -1..1 with the centre at 0.
    const float p = 2.0f * m - 1.0f;
    const float o = w * radius;
    // Only the circle on the far side shrinks: m = 0.75 gives p = 0.5, so the left circle has half
    // its diameter and the right one stays full. At the centre both are full.
    const float left_d = std::min (1.0f - p, 1.0f) * o;
    const float right_d = std::min (1.0f + p, 1.0f) * o;
    // The centres depend on radius and dist but not on m, so the circles change size without
    // moving.
    const float left_cx = cx - o * dist / 2.0f, right_cx = cx + o * dist / 2.0f;
    g.drawEllipse (left_cx - left_d / 2.0f, cy - left_d / 2.0f, left_d, left_d, w * line_thick);
    g.drawEllipse (right_cx - right_d / 2.0f, cy - right_d / 2.0f, right_d, right_d, w * line_thick);
}

//==============================================================================
void SpreadStyle::register_params (Layoutable& layoutable)
{
    layoutable.add_float_param ("line_thick", &line_thick);
    layoutable.add_float_param ("radius", &radius);
    layoutable.add_string_param ("back", &back.name);
}

void SpreadStyle::paint_bound (juce::Graphics& g, float, float m, SliderWidget& slider)
{
    const float y = bounds.getY(), w = bounds.getWidth();
    const float cx = bounds.getCentreX();
    fill_back_ellipse (g, bounds, back);
    g.setColour (slider.bar_clr.get());

    const float e = radius * w;
    // Centres the circles vertically; the width can stand for the height because the frame is
    // square.
    const float top = y + (1.0f - radius) * w / 2.0f;
    const float left0 = cx - e / 2.0f;
    // At m = 0 the circles coincide. With radius 0.5 in a frame of 100 each is 50 wide and shifts
    // by up to 12.5, so its outer edge ends 37.5 from the centre, inside the frame's 50.
    const float shift = (1.0f - radius) * (e / 2.0f) * m;
    g.drawEllipse (left0 - shift, top, e, e, w * line_thick);
    g.drawEllipse (left0 + shift, top, e, e, w * line_thick);
}

//==============================================================================
void TiltStyle::register_params (Layoutable& layoutable)
{
    layoutable.add_float_param ("line_thick", &line_thick);
    layoutable.add_string_param ("back", &back.name);
}

void TiltStyle::paint_bound (juce::Graphics& g, float v, float m, SliderWidget& slider)
{
    constexpr float pi = 3.1415927f;
    const float w = bounds.getWidth();
    fill_back_ellipse (g, bounds, back);

    const auto circle = inner_circle (bounds);
    const float r = 0.46f * w;
    const float icx = circle.getCentreX(), icy = circle.getCentreY();
    // Maps 0..1 to 0.9 pi..0.1 pi, with 0.5 at a quarter turn. Unrotated, the shape is the right
    // half of the disc, so the middle position shows a level lower half and the ends stop short of
    // vertical.
    const auto angle = [] (float k) { return (1.0f - (0.8f * k + 0.1f)) * pi; };

    // Closed along the diameter: the renderer fills only closed sub-paths.
    juce::Path half_disc;
    half_disc.startNewSubPath (icx, circle.getY());
    // Continues from the point at the top instead of starting a new sub-path, so that the closing
    // line is the diameter.
    half_disc.addCentredArc (icx, icy, r, r, 0.0f, 0.0f, pi, false);
    half_disc.closeSubPath();

    {
        // Restores the context before the outline is drawn; otherwise its rotation would add to
        // that of the fill.
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (angle (m), icx, icy));
        g.setColour (slider.bar_clr.get());
        g.fillPath (half_disc);
    }
    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (angle (v), icx, icy));
        g.setColour (slider.grab_clr.get());
        g.strokePath (half_disc, stroke_of (w * line_thick));
    }
}

//==============================================================================
void IrisPosStyle::register_params (Layoutable& layoutable)
{
    layoutable.add_float_param ("line_thick", &line_thick);
    layoutable.add_float_param ("radius", &radius);
    layoutable.add_string_param ("back", &back.name);
}

void IrisPosStyle::paint_bound (juce::Graphics& g, float v, float m, SliderWidget&)
{
    constexpr float pi = 3.1415927f;
    constexpr float two_pi = 6.2831855f;
    const float w = bounds.getWidth();
    fill_back_ellipse (g, bounds, back);

    const auto c = ring_clr.get();
    const auto circle = inner_circle (bounds);
    g.setColour (c);
    g.drawEllipse (circle, w * line_thick);

    juce::Path pie;
    // The pie is empty at m = 0.5 and grows clockwise above it and counterclockwise below it. m =
    // 0.75 fills the right half and m = 0.25 the left half; either end fills the circle.
    if (m >= 0.5f)
        pie.addPieSegment (circle, 0.0f, (m - 0.5f) * 2.0f * two_pi, 0.0f);
    else
        pie.addPieSegment (circle, 2.0f * m * two_pi, two_pi, 0.0f);
    g.setColour (c.withMultipliedAlpha (0.5f));
    g.fillPath (pie);

    const float dot = w * radius;
    // Drawn after the pie to cover its tip, and before the hand, which runs over it.
    g.setColour (juce::Colour (0xFF000000));
    g.fillEllipse (bounds.getCentreX() - dot / 2.0f, bounds.getCentreY() - dot / 2.0f, dot, dot);

    juce::Graphics::ScopedSaveState state (g);
    // Two turns over the range, matching the pie: at v = 0.5 the hand is back at the top, and at
    // 0.75 it points down, where the pie's edge is for the same m.
    g.addTransform (juce::AffineTransform::rotation (4.0f * pi * v, circle.getCentreX(), circle.getCentreY()));
    g.setColour (c);
    g.drawLine (circle.getCentreX(), circle.getY(), circle.getCentreX(), circle.getCentreY(), w * line_thick * 2.5f);
}

//==============================================================================
void RoseStyle::register_params (Layoutable& layoutable)
{
    layoutable.add_float_param ("n_points", &n_points);
    layoutable.add_float_param ("line_thick", &line_thick);
    layoutable.add_float_param ("max_phi", &max_phi);
    layoutable.add_float_param ("min_fact", &min_fact);
    layoutable.add_float_param ("max_fact", &max_fact);
    layoutable.add_string_param ("back", &back.name);
}

void RoseStyle::paint_bound (juce::Graphics& g, float, float m, SliderWidget& slider)
{
    const float w = bounds.getWidth();
    const float cx = bounds.getCentreX(), cy = bounds.getCentreY();
    fill_back_ellipse (g, bounds, back);
    // The count is a divisor below, so zero must not get past this; the plain back disc remains.
    if (! std::isfinite (n_points) || n_points <= 0.0f)
        return;

    const float points = capped_count (n_points);
    // Ratio between the radius wave and the angle, which sets the petals: factors of 2 and 6 give
    // 4 at m = 0.5.
    const float k = min_fact + (max_fact - min_fact) * m;
    // Divides max_phi turns evenly among the points, so more points give a smoother curve over the
    // same sweep.
    const float step = max_phi / points;
    float u = 0.2f;
    juce::Path curve;
    // The bound is inclusive: a count of 200 gives 201 points. A fractional count stops at its
    // whole part.
    for (int i = 0; static_cast<float> (i) <= points; ++i)
    {
        // The radius uses the angle before the step and the point uses the one after it, so moving
        // the addition changes the figure. A negative radius puts the point across the centre.
        const float r = fast_cos (k * u) * w * 0.46f;
        u += step;
        const juce::Point<float> point (cx - fast_cos (u) * r, cy + fast_cos (u - 0.25f) * r);
        if (i == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }
    g.setColour (slider.bar_clr.get());
    g.strokePath (curve, stroke_of (w * line_thick));
}

//==============================================================================
void StarStyle::register_params (Layoutable& layoutable)
{
    layoutable.add_float_param ("line_thick", &line_thick);
    layoutable.add_string_param ("back", &back.name);
}

void StarStyle::paint_bound (juce::Graphics& g, float, float m, SliderWidget& slider)
{
    const float w = bounds.getWidth();
    const float cx = bounds.getCentreX(), cy = bounds.getCentreY();
    fill_back_ellipse (g, bounds, back);

    const float half = w / 2.0f;
    // How far the inner corners lie from the centre on each axis, moving between the two offsets
    // as m goes from 0 to 1.
    const float l = (inner_offset0 + (inner_offset1 - inner_offset0) * m) * half;
    g.setColour (slider.bar_clr.get());

    juce::Path star;
    // Visits the tips left, top, right and bottom, with an inner corner between neighbours. With a
    // positive l that corner lies across the centre from its two tips, so the lines cross; a
    // negative l gives a plain four-pointed star.
    star.startNewSubPath (cx - half, cy);
    star.lineTo (cx + l, cy + l);
    star.lineTo (cx, cy - half);
    star.lineTo (cx - l, cy + l);
    star.lineTo (cx + half, cy);
    star.lineTo (cx - l, cy - l);
    star.lineTo (cx, cy + half);
    star.lineTo (cx + l, cy - l);
    star.lineTo (cx - half, cy);

    // About half a turn over the range. The path is built unrotated around the same centre, and
    // only the stroke is affected.
    g.addTransform (juce::AffineTransform::rotation (m * 3.14f, cx, cy));
    g.strokePath (star, stroke_of (half * line_thick * 2.0f));
}

//==============================================================================
void SpiralStyle::register_params (Layoutable& layoutable)
{
    layoutable.add_float_param ("n_circles", &n_circles);
    layoutable.add_float_param ("n_points", &n_points);
    layoutable.add_float_param ("line_thick", &line_thick);
    layoutable.add_string_param ("back", &back.name);
}

void SpiralStyle::paint_bound (juce::Graphics& g, float, float m, SliderWidget& slider)
{
    const float w = bounds.getWidth();
    const float cx = bounds.getCentreX(), cy = bounds.getCentreY();
    fill_back_ellipse (g, bounds, back);
    const auto colour = slider.bar_clr.get();
    g.setColour (colour);

    // A count that is zero or not finite skips the spiral alone; the outer ring below is still
    // drawn.
    if (std::isfinite (n_points) && n_points != 0.0f)
    {
        const float points = capped_count (n_points);
        // Goes from 30 steps at m = 0 to the full count at m = 1: 230 points at m = 0.5 give 100 +
        // 30 = 130.
        const float count = std::trunc ((points - 30.0f) * m) + 30.0f;
        // Divided by the full count, not the drawn one, so a larger m lengthens the spiral without
        // changing its pitch.
        const float step = n_circles / points;
        // Starting at m also turns the whole spiral, by one full turn over the range.
        float phase = m;
        juce::Path spiral;
        spiral.startNewSubPath (cx, cy);
        for (int i = 0; static_cast<float> (i) <= count; ++i)
        {
            // The radius grows evenly and reaches half the frame's width at the full count; the
            // first pass adds the centre itself.
            const float rho = static_cast<float> (i) / points * w * 0.5f;
            phase += step;
            spiral.lineTo (cx - fast_cos (phase) * rho, cy + fast_cos (phase - 0.25f) * rho);
        }
        g.strokePath (spiral, stroke_of (w * line_thick));
    }

    // The stroke is centred on the outline, so reducing the diameter by one line width puts the
    // outer edge exactly on the frame.
    const float ring = (1.0f - line_thick) * w;
    g.drawEllipse (cx - ring / 2.0f, cy - ring / 2.0f, ring, ring, w * line_thick);
}

//==============================================================================
void MoireLinesStyle::register_params (Layoutable& layoutable)
{
    layoutable.add_float_param ("n_lines", &n_lines);
    layoutable.add_float_param ("line_thick", &line_thick);
    layoutable.add_string_param ("back", &back.name);
}

void MoireLinesStyle::paint_bound (juce::Graphics& g, float, float m, SliderWidget& slider)
{
    const float w = bounds.getWidth();
    fill_back_ellipse (g, bounds, back);
    // Zero would make the spacing infinite.
    if (! std::isfinite (n_lines) || n_lines == 0.0f)
        return;

    const float lines = capped_count (n_lines);
    // The limit of -8 keeps a huge negative count within int's range for the cast. From -4 down
    // neither loop below draws a line.
    const int n = static_cast<int> (std::trunc (std::max (lines, -8.0f)));
    const auto circle = inner_circle (bounds);
    const float d = circle.getWidth(), left = circle.getX(), top = circle.getY();
    const float spacing = d / lines;

    juce::Path clip;
    clip.addEllipse (circle);
    // Set before the rotation, so the round window stays still while the second set of lines turns
    // inside it.
    g.reduceClipRegion (clip);
    g.setColour (slider.bar_clr.get());
    // The fixed set of upright lines; a circle of 92 with 23 lines spaces them 4 apart.
    for (int i = 0; i < n; ++i)
        g.drawLine (left + static_cast<float> (i) * spacing, top, left + static_cast<float> (i) * spacing, top + d);

    g.reduceClipRegion (circle.toNearestInt());
    juce::Graphics::ScopedSaveState state (g);
    // At m = 0.5 the second set lies parallel to the first; at the ends it is turned by 2.57
    // radians, about 147 degrees, either way.
    g.addTransform (juce::AffineTransform::rotation ((m - 0.5f) * 5.14f, circle.getCentreX(), circle.getCentreY()));
    // Grows with m but stops at one pixel: a width of 100 and a line_thick of 0.01 give 0.7 at m =
    // 0.5.
    const float thickness = std::min (w * line_thick * (m + 0.2f), 1.0f);
    // Starts four lines early and runs 20 units past the circle at both ends; the clip set above
    // cuts off the excess.
    for (int j = -4; j < n; ++j)
    {
        const float lx = left + static_cast<float> (j) * spacing;
        g.drawLine (lx, top - 20.0f, lx, top + d + 20.0f, thickness);
    }
}

//==============================================================================
void ColourDotStyle::register_params (Layoutable& layoutable)
{
    layoutable.add_float_param ("ring_thick", &ring_thick);
    layoutable.add_float_param ("min_r", &min_r);
    layoutable.add_float_param ("alpha0", &alpha0);
    layoutable.add_float_param ("alpha1", &alpha1);
    layoutable.add_string_param ("back", &back.name);
}

void ColourDotStyle::paint_bound (juce::Graphics& g, float v, float m, SliderWidget& slider)
{
    const float w = bounds.getWidth();
    const float cx = bounds.getCentreX(), cy = bounds.getCentreY();
    fill_back_ellipse (g, bounds, back);

    // Leaves one ring width free, so the ring's stroke stays inside the frame even at its largest.
    const float full = (1.0f - ring_thick) * w;
    // A min_r of 0.2 keeps the disc visible at zero: with a full size of 90 it is 18 at m = 0 and
    // 54 at m = 0.5.
    const float dm = (min_r + (1.0f - min_r) * m) * full;
    const float dv = (min_r + (1.0f - min_r) * v) * full;
    // Blends from alpha0 to alpha1 as m rises, then scales the bar colour's own alpha by the
    // result.
    const auto dot_colour = with_alpha_times (slider.bar_clr.get(), (1.0f - m) * alpha0 + m * alpha1);
    g.setColour (dot_colour);
    g.fillEllipse (cx - dm / 2.0f, cy - dm / 2.0f, dm, dm);

    // Where the disc reaches the ring or lies beyond it, the ring turns black to stand out against
    // it. Equal sizes count as covered, so the ring is black when v and m agree.
    g.setColour (dm >= dv ? juce::Colour (0xFF000000) : dot_colour);
    g.drawEllipse (cx - dv / 2.0f, cy - dv / 2.0f, dv, dv, w * ring_thick);
}

} // namespace vlmk
