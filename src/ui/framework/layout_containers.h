#pragma once
// The layout containers the layout script builds trees from, and the frame
// look that containers and most widgets paint.
//
// H_Layout shares its width among its children by their W weights: each
// child in turn gets its weight's share of what is left, the last child
// every remaining pixel (1, 1, 1 in 100 px gives 33, 33, 34). V_Layout does
// the same along y with H, gives every child but the last at least 1 px and
// stops once the remaining weight is exactly 0. Layered_Layout stacks its
// children over the whole area; FixedPosLayout puts each at its X and Y
// fractions with its W and H fractions as size (X = -1 centres it);
// ArcLayout places its children along a circular arc. A child always gets
// its cell minus its margins (set_bounds_with_margins).
//
// Every container fills its area with back_clr, then paints its frame look
// with paint_widget_background.
//
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/framework/layoutable.h"

namespace vlmk {

// Debug outlines around every framed component, switched by the layout
// script's FLAG_OUTER_RECT and FLAG_INNER_RECT lines.
struct DebugOutlines
{
    static inline bool outer = false;
    static inline bool inner = false;
};

// The frame look of the layoutable (its frame_type: "oval" and any word
// ending in it, "foval", "inner", "flat", "round", "fill", "block") over
// the full local bounds of the component.
void paint_widget_background (Layoutable& layoutable, juce::Graphics& g, juce::Component& component);

// At each corner one horizontal and one vertical line running inward,
// fraction x the shorter side long, max(1, shorter side / 15) thick.
void draw_corner_marks (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float fraction);

// A dark 2-unit outline, lit by 1-unit lines along the bottom and right.
void draw_two_tone_frame (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour light, juce::Colour dark);

class H_Layout : public juce::Component,
                 public Layoutable
{
public:
    explicit H_Layout (PluginUi* editor, const LayoutGeometry& geometry = {});
    void paint (juce::Graphics& g) override;
    void resized() override;

    NamedColour back_clr { "invisible" };
};

class V_Layout : public juce::Component,
                 public Layoutable
{
public:
    explicit V_Layout (PluginUi* editor, const LayoutGeometry& geometry = {});
    void paint (juce::Graphics& g) override;
    void resized() override;

    NamedColour back_clr { "invisible" };
};

class Layered_Layout : public juce::Component,
                       public Layoutable
{
public:
    explicit Layered_Layout (PluginUi* editor, const LayoutGeometry& geometry = {});
    void paint (juce::Graphics& g) override;
    void resized() override;

    NamedColour back_clr { "invisible" };
};

class FixedPosLayout : public juce::Component,
                       public Layoutable
{
public:
    explicit FixedPosLayout (PluginUi* editor, const LayoutGeometry& geometry = {});
    void paint (juce::Graphics& g) override;
    void resized() override;

    NamedColour back_clr { "invisible" };
};

// Children by W weight along an arc: the centre lies cx widths right of and
// cy heights below the middle, the radius is h x cy x rad, angles phi1 to
// phi2 in turns (0 up, clockwise); each child is scaled by scale and centred
// on the arc at the middle of its weight span.
class ArcLayout : public juce::Component,
                  public Layoutable
{
public:
    explicit ArcLayout (PluginUi* editor);
    void paint (juce::Graphics& g) override;
    void resized() override;
    void place_children();

    NamedColour back_clr { "invisible" };
    float cx = 0.0f;
    float cy = 2.0f;
    float phi1 = -0.2f;
    float phi2 = 0.2f;
    float rad = 1.0f;
    float scale = 0.9f;
};

} // namespace vlmk
