/*
 * Divides a container's area among its Layoutable children on each resize, and paints container
 * backgrounds and widget frames. Every resized() reads weights or positions from the children,
 * works out a pixel rectangle for each and hands it to set_bounds_with_margins(). Rows, columns
 * and arcs share out a running remainder of pixels and weight, so rounding losses pass on to later
 * children instead of adding up. Children that are not Layoutable are left where they are. Weights
 * and positions pass through finite_or_zero() and trunc_px() on the way to pixels, since
 * converting a NaN or an out-of-range float to int is undefined in C++.
 */
#include "ui/framework/layout_containers.h"

#include <cmath>

namespace vlmk {

namespace {

// Keys can come from untrusted text or code: a non-finite one counts as 0.
float finite_or_zero (float v) { return std::isfinite (v) ? v : 0.0f; }

// Truncation to pixels that stays defined for any float.
int trunc_px (double v)
{
    if (! std::isfinite (v))
        return 0;
    // The bound of 16,777,216 lies far inside the int range, so adding an ordinary offset to a
    // result cannot overflow. Within it the value is cut toward zero: -3.7 gives -3.
    constexpr double limit = 1 << 24;
    return static_cast<int> (juce::jlimit (-limit, limit, v));
}

// trunc (weight / sum x remaining), the quotient in single precision, kept
// within 0 .. remaining; 0 once the weights left sum to nothing.
int weight_share (float weight, float sum, int remaining)
{
    // Written as a negated test so that a NaN sum is caught too.
    if (! (sum > 0.0f) || remaining <= 0)
        return 0;
    const float quotient = weight / sum;
    const float share = quotient * static_cast<float> (remaining);
    // A negative weight gets 0, and a weight larger than the sum, possible when others are
    // negative, gets no more than what remains.
    return trunc_px (juce::jlimit (0.0f, static_cast<float> (remaining), finite_or_zero (share)));
}

// Keeps the component's child order, which thereby becomes the order along a row, column or arc.
// Invisible children are included and still take their share.
juce::Array<Layoutable*> layoutable_children (juce::Component& c)
{
    juce::Array<Layoutable*> parts;
    for (auto* child : c.getChildren())
        if (auto* part = as_layoutable (child))
            parts.add (part);
    return parts;
}

void paint_container (juce::Graphics& g, Layoutable& layoutable, juce::Component& c, NamedColour& back_clr)
{
    // Most containers are "invisible": a fill of no colour still costs a
    // pass over every pixel.
    const auto back = back_clr.get();
    if (! back.isTransparent())
    {
        g.setColour (back);
        g.fillAll();
    }
    paint_widget_background (layoutable, g, c);
}

// NaN fails the first test and gives 0. In the default rounding mode halves go to the even number:
// 0.5 x 255 = 127.5 becomes 128.
juce::uint8 alpha_byte (float alpha)
{
    if (! (alpha > 0.0f))
        return 0;
    if (alpha >= 1.0f)
        return 255;
    return static_cast<juce::uint8> (std::nearbyint (alpha * 255.0f));
}

void paint_block (Layoutable& l, juce::Graphics& g, juce::Rectangle<float> r)
{
    const float w = r.getWidth(), h = r.getHeight();
    // round_corners is a multiple of 5 % of the height: 2 on a block 100 px high gives a radius of
    // 10.
    const float corner = h * 0.05f * juce::jlimit (0.0f, 100.0f, finite_or_zero (l.round_corners));

    g.setColour (l.frame_back_clr.get());
    g.fillRoundedRectangle (r, corner);

    // header_alpha applies only to the enabled colour; a grayed-out block uses its disabled colour
    // unchanged.
    const auto band_colour = l.is_grayed_out() ? l.block_disabled_frame_clr.get()
                                               : l.frame_clr.get().withAlpha (alpha_byte (l.header_alpha));
    if (l.with_header > 0.5f)
    {
        // A band taller than the block or below it gives nothing new, and
        // far-off coordinates would overflow the rasteriser.
        const float y0 = (1.0f - juce::jlimit (0.0f, 1.0f, finite_or_zero (l.header_h))) * h;
        const float band = std::max (0.0f, h - y0);
        juce::Path path;
        path.addRoundedRectangle (0.0f, y0, w, band, corner);
        // Squares off the upper half of the band, so only its bottom corners look rounded. With
        // header_h = 0.25 on 80 px the band covers y = 60 to 80 and this rectangle 60 to 70. Both
        // shapes go into one path so that a translucent colour is not laid on twice where they
        // overlap.
        path.addRectangle (0.0f, y0, w, std::max (0.0f, band - 0.5f * band));
        g.setColour (band_colour);
        g.fillPath (path);
    }

    // The outline is drawn last so that the header band does not cover it.
    g.setColour (l.frame_clr.get());
    g.drawRoundedRectangle (r, corner, juce::jlimit (0.0f, std::max (w, h), finite_or_zero (l.frame_thick)));
}

} // namespace

void draw_corner_marks (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float fraction)
{
    const float shorter = std::min (area.getWidth(), area.getHeight());
    const float arm = finite_or_zero (fraction) * shorter;
    // At least 1 px thick, yet never thicker than the arm is long, so a fraction of 0 draws
    // nothing. For an area of 60 x 40 and a fraction of 0.25 the arm is 10 and the thickness 40 /
    // 15, about 2.7.
    const float thick = std::min (std::max (1.0f, shorter / 15.0f), arm);
    // Each mark lies inside the area (none is cut in half by its edge), its
    // two arms meeting in the corner.
    const float l = area.getX(), t = area.getY(), r = area.getRight(), b = area.getBottom();
    const juce::Rectangle<float> arms[] = {
        { l, t, arm, thick },         { l, t, thick, arm },
        { r - arm, t, arm, thick },   { r - thick, t, thick, arm },
        { l, b - thick, arm, thick }, { l, b - arm, thick, arm },
        { r - arm, b - thick, arm, thick }, { r - thick, b - arm, thick, arm },
    };
    g.setColour (colour);
    for (const auto& a : arms)
        g.fillRect (a);
}

void draw_two_tone_frame (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour light, juce::Colour dark)
{
    const float left = area.getX(), top = area.getY(), right = area.getRight(), bottom = area.getBottom();
    g.setColour (dark);
    g.drawLine (left, bottom - 1.0f, right, bottom - 1.0f, 2.0f);
    g.drawLine (left, bottom - 1.0f, left, top, 2.0f);
    g.drawLine (left, top, right, top, 2.0f);
    g.drawLine (right - 1.0f, top, right - 1.0f, bottom - 1.0f, 2.0f);
    // The light lines must follow the dark ones: they lie over the outer part of the dark bottom
    // and right edges and would otherwise be hidden.
    g.setColour (light);
    g.drawLine (left, bottom, right, bottom, 1.0f);
    g.drawLine (right, bottom, right, top, 1.0f);
}

void paint_widget_background (Layoutable& l, juce::Graphics& g, juce::Component& component)
{
    const float w = static_cast<float> (component.getWidth());
    const float h = static_cast<float> (component.getHeight());
    const juce::Rectangle<float> r (0.0f, 0.0f, w, h);

    if (DebugOutlines::outer)
    {
        g.setColour (juce::Colour (0xFF008000));
        g.drawRect (r, 1.0f);
    }
    if (DebugOutlines::inner)
    {
        g.setColour (juce::Colour (0xFFFFFF00));
        g.drawRect (r, 1.0f);
    }

    // Apart from the names ending in "oval", a type must match exactly. An unmatched or empty one
    // draws no frame.
    const auto& type = l.frame_type;
    const float thick = juce::jlimit (0.0f, std::max (w, h), finite_or_zero (l.frame_thick));
    if (type.endsWith ("oval"))
    {
        // A round_corners of 1 makes the radius half the height, which gives fully rounded ends.
        const float corner = 0.5f * h * juce::jlimit (0.0f, 100.0f, finite_or_zero (l.round_corners));
        g.setColour (l.frame_clr.get());
        g.fillRoundedRectangle (r, corner);
        // A strip in the fill colour covers the rounded corners on that side and makes it square.
        // At a radius of 20 the strip is 24 px wide, enough to hide the whole curve.
        if (l.sharp_left > 0.0f)
            g.fillRect (0.0f, 0.0f, 1.2f * corner, h);
        if (l.sharp_right > 0.0f)
            g.fillRect (w - 1.2f * corner, 0.0f, 1.2f * corner, h);
        g.setColour (l.frame_clr2.get());
        if (type != "foval")
        {
            // Inset by the line thickness, and never of negative size when the frame is thicker
            // than the widget allows. The stroke is centred on this rectangle, so at a thickness
            // of 2 it covers 1 to 3 px from the edge.
            const juce::Rectangle<float> inner (thick, thick, std::max (0.0f, w - 2.0f * thick),
                                                std::max (0.0f, h - 2.0f * thick));
            g.drawRoundedRectangle (inner, corner, thick);
        }
    }
    else if (type == "inner")
        draw_two_tone_frame (g, r, l.frame_clr.get(), juce::Colour (0xFF000000));
    else if (type == "flat")
    {
        g.setColour (l.frame_clr.get());
        g.drawRect (r, 1.0f);
    }
    else if (type == "round")
    {
        g.setColour (l.frame_clr.get());
        g.drawRoundedRectangle (r, 0.05f * h, 1.0f);
    }
    else if (type == "fill")
    {
        g.setColour (l.frame_clr.get());
        g.fillRect (r);
    }
    else if (type == "block")
        paint_block (l, g, r);
}

//==============================================================================
H_Layout::H_Layout (PluginUi* editor, const LayoutGeometry& geometry) : Layoutable (editor, this, geometry)
{
    add_string_param ("back_clr", &back_clr.name);
}

void H_Layout::paint (juce::Graphics& g) { paint_container (g, *this, *this, back_clr); }

// Weights 1, 1, 1 in 100 px give 33, then half of the remaining 67, again 33, and the last child
// takes the other 34. If all weights are 0, every child but the last gets no width and the last
// gets it all.
void H_Layout::resized()
{
    const auto children = layoutable_children (*this);
    int n = children.size();
    float sum = 0.0f;
    for (auto* child : children)
        sum += finite_or_zero (child->W);

    int remaining = getWidth(), x = 0;
    for (auto* child : children)
    {
        const float weight = finite_or_zero (child->W);
        const int c = n == 1 ? remaining : weight_share (weight, sum, remaining);
        set_bounds_with_margins (child->get_component(), { x, 0, c, getHeight() });
        x += c;
        // Pixels and weight must be taken off together; the quotient for the next child is only
        // right when both describe what is left.
        remaining -= c;
        sum -= weight;
        --n;
    }
}

//==============================================================================
V_Layout::V_Layout (PluginUi* editor, const LayoutGeometry& geometry) : Layoutable (editor, this, geometry)
{
    add_string_param ("back_clr", &back_clr.name);
}

void V_Layout::paint (juce::Graphics& g) { paint_container (g, *this, *this, back_clr); }

// Shares height as H_Layout shares width, with two differences: a child before the last gets at
// least 1 px, and placing stops once no weight is left.
void V_Layout::resized()
{
    const auto children = layoutable_children (*this);
    int n = children.size();
    float sum = 0.0f;
    for (auto* child : children)
        sum += finite_or_zero (child->H);

    int remaining = getHeight(), y = 0;
    for (auto* child : children)
    {
        // The weights left sum to nothing: the rest stays where it was.
        if (n > 1 && ! (sum > 0.0f))
            break;
        const float weight = finite_or_zero (child->H);
        // A weight of 0.001 out of 1 in 100 px would be cut to 0 and is raised to 1 px. An only
        // child takes the full height whatever its weight.
        const int c = n == 1 ? remaining : std::max (1, weight_share (weight, sum, remaining));
        set_bounds_with_margins (child->get_component(), { 0, y, getWidth(), c });
        y += c;
        remaining -= c;
        sum -= weight;
        --n;
        // With weights 1 and 0 the first child takes everything, the sum reaches 0 and the second
        // keeps its old bounds.
        if (sum == 0.0f)
            break;
    }
}

//==============================================================================
Layered_Layout::Layered_Layout (PluginUi* editor, const LayoutGeometry& geometry) : Layoutable (editor, this, geometry)
{
    add_string_param ("back_clr", &back_clr.name);
}

void Layered_Layout::paint (juce::Graphics& g) { paint_container (g, *this, *this, back_clr); }

// Every child gets the same full rectangle, so they overlap and the child order decides which one
// is on top.
void Layered_Layout::resized()
{
    for (auto* child : layoutable_children (*this))
        set_bounds_with_margins (child->get_component(), getLocalBounds());
}

//==============================================================================
FixedPosLayout::FixedPosLayout (PluginUi* editor, const LayoutGeometry& geometry) : Layoutable (editor, this, geometry)
{
    add_string_param ("back_clr", &back_clr.name);
}

void FixedPosLayout::paint (juce::Graphics& g) { paint_container (g, *this, *this, back_clr); }

// Positions and sizes are fractions of the container. They are not held inside it, so children may
// overlap or stick out.
void FixedPosLayout::resized()
{
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    for (auto* child : layoutable_children (*this))
    {
        int x, width;
        // Exactly -1 asks for horizontal centring: W = 0.5 in 200 px gives a width of 100 at x =
        // 50. Any other negative X is an ordinary offset to the left, and Y has no such special
        // value.
        if (child->X == -1.0f)
        {
            const float fw = finite_or_zero (child->W) * w;
            x = trunc_px ((w - fw) * 0.5f);
            width = trunc_px (fw);
        }
        else
        {
            x = trunc_px (finite_or_zero (child->X) * w);
            width = trunc_px (finite_or_zero (child->W) * w);
        }
        const int y = trunc_px (finite_or_zero (child->Y) * h);
        const int height = trunc_px (finite_or_zero (child->H) * h);
        set_bounds_with_margins (child->get_component(), { x, y, width, height });
    }
}

//==============================================================================
ArcLayout::ArcLayout (PluginUi* editor) : Layoutable (editor, this)
{
    add_string_param ("back_clr", &back_clr.name);
    add_float_param ("cx", &cx);
    add_float_param ("cy", &cy);
    add_float_param ("phi1", &phi1);
    add_float_param ("phi2", &phi2);
    add_float_param ("rad", &rad);
    add_float_param ("scale", &scale);
}

void ArcLayout::paint (juce::Graphics& g) { paint_container (g, *this, *this, back_clr); }

void ArcLayout::resized() { place_children(); }

void ArcLayout::place_children()
{
    const auto children = layoutable_children (*this);
    const int w = getWidth(), h = getHeight();
    float total = 0.0f;
    for (auto* child : children)
        total += finite_or_zero (child->W);

    // sum shrinks as children are placed and serves the pixel shares; total stays fixed because
    // the angles are fractions of the whole arc.
    float sum = total, running = 0.0f;
    int remaining = w, n = children.size();
    const float start = finite_or_zero (phi1), end = finite_or_zero (phi2);
    const float factor = finite_or_zero (scale);
    // cx and cy are offsets from the middle, as fractions of the size: cx = 0.1 in 200 px puts the
    // centre at 20 + 100 = 120.
    const float cxp = static_cast<float> (w) * finite_or_zero (cx) + static_cast<float> (w / 2);
    const float cyp = static_cast<float> (h) * finite_or_zero (cy) + static_cast<float> (h / 2);
    // The radius grows with the centre's vertical distance from the middle. With h = 100, cy = 0.5
    // and rad = 1 it is 50; with cy = 0 it is 0 and all children are centred on one point.
    const float r = (cyp - static_cast<float> (h / 2)) * finite_or_zero (rad);

    for (auto* child : children)
    {
        const float weight = finite_or_zero (child->W);
        const int share = n == 1 ? remaining : weight_share (weight, sum, remaining);
        // Scaling changes only the child's size. The unscaled share is what leaves the remainder,
        // so the scale of one child does not alter the next one's share.
        const int cw = trunc_px (static_cast<float> (share) * factor);
        const int ch = trunc_px (static_cast<float> (h) * factor);
        // Weights that sum to nothing put every child at the arc's middle.
        const float turns = total > 0.0f ? (end - start) * (running + weight * 0.5f) / total + start
                                         : 0.5f * (start + end);
        // phi1 and phi2 count full turns. Each child sits at the middle of its weight's span: two
        // equal weights from -0.25 to 0.25 land at -0.125 and 0.125.
        const float a = turns * 2.0f * 3.1415927f;
        // Angle 0 points straight up and angles grow clockwise, so a quarter turn is to the right
        // of the centre. Half the child's size is taken off because the point on the arc is its
        // centre, not its corner.
        const int x = trunc_px (std::sin (a) * r + cxp - static_cast<float> (cw) * 0.5f);
        const int y = trunc_px (cyp - std::cos (a) * r - static_cast<float> (ch) * 0.5f);
        set_bounds_with_margins (child->get_component(), { x, y, cw, ch });
        sum -= weight;
        remaining -= share;
        running += weight;
        --n;
    }
}

} // namespace vlmk
