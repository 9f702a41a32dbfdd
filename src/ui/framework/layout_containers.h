#pragma once
// The layout containers the layout script builds trees from.
//
// H_Layout and V_Layout share their width or height among their children by
// the children's W or H weights (a child with W=2 gets twice the room of one
// with W=1) and place each child inside its cell minus its margins.
// Layered_Layout stacks its children over the whole area; FixedPosLayout
// puts each at its X and Y fractions with its W and H fractions as size.
// All paint their background ("back_clr") and the frame that their
// Layoutable fields describe.
//
// Message thread only.

#include <atomic>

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

// Background, frame and header of a layout from its Layoutable fields.
void paint_layout_frame (juce::Graphics& g, Layoutable& layout, NamedColour& back_clr);

// A container that paints its background ("back_clr") and frame; the
// layouts below differ only in how they place their children.
class FramedLayout : public juce::Component,
                     public Layoutable
{
public:
    void paint (juce::Graphics& g) override;

    NamedColour back_clr { "invisible" };

protected:
    FramedLayout (PluginUi* editor, const LayoutGeometry& geometry);
};

class BoxLayout : public FramedLayout
{
public:
    void resized() override;

protected:
    BoxLayout (PluginUi* editor, const LayoutGeometry& geometry, bool horizontal);

private:
    bool horizontal;
};

class H_Layout : public BoxLayout
{
public:
    explicit H_Layout (PluginUi* editor, const LayoutGeometry& geometry = {}) : BoxLayout (editor, geometry, true) {}
};

class V_Layout : public BoxLayout
{
public:
    explicit V_Layout (PluginUi* editor, const LayoutGeometry& geometry = {}) : BoxLayout (editor, geometry, false) {}
};

class Layered_Layout : public FramedLayout
{
public:
    explicit Layered_Layout (PluginUi* editor, const LayoutGeometry& geometry = {}) : FramedLayout (editor, geometry) {}
    void resized() override;
};

class FixedPosLayout : public FramedLayout
{
public:
    explicit FixedPosLayout (PluginUi* editor, const LayoutGeometry& geometry = {}) : FramedLayout (editor, geometry) {}
    void resized() override;
};

} // namespace vlmk
