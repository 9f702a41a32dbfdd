#include "ui/framework/layout_containers.h"

namespace vlmk {

namespace {

juce::Colour colour_of (Layoutable& layout, NamedColour& colour)
{
    return layout.is_high_contrast() ? get_named_colour_high_contrast (colour.name) : colour.get();
}

} // namespace

void paint_layout_frame (juce::Graphics& g, Layoutable& layout, NamedColour& back_clr)
{
    auto* c = layout.get_component();
    const auto bounds = c->getLocalBounds().toFloat();
    const float corner = layout.round_corners * std::min (6.0f, 0.1f * std::min (bounds.getWidth(), bounds.getHeight()));

    const auto back = colour_of (layout, back_clr);
    if (! back.isTransparent())
    {
        g.setColour (back);
        g.fillRect (bounds);
    }

    if (layout.frame_type.isNotEmpty())
    {
        const float thick = layout.frame_thick;
        const auto inner = bounds.reduced (thick * 0.5f);
        const auto frame_back = colour_of (layout, layout.frame_back_clr);
        if (! frame_back.isTransparent())
        {
            g.setColour (frame_back);
            g.fillRoundedRectangle (inner, corner);
        }
        if (layout.with_header != 0.0f && layout.header_h > 0.0f)
        {
            const float header = std::min (inner.getHeight(), layout.header_h * inner.getHeight());
            g.setColour (colour_of (layout, layout.frame_clr2).withMultipliedAlpha (layout.header_alpha));
            g.fillRoundedRectangle (inner.withHeight (header), corner);
        }
        const bool disabled_block = layout.frame_type == "block" && ! c->isEnabled();
        g.setColour (colour_of (layout, disabled_block ? layout.block_disabled_frame_clr : layout.frame_clr));
        g.drawRoundedRectangle (inner, corner, thick);
    }

    if (DebugOutlines::outer)
    {
        g.setColour (juce::Colour (0xFF008000));
        g.drawRect (bounds, 1.0f);
    }
    if (DebugOutlines::inner)
    {
        g.setColour (juce::Colour (0xFFFFFF00));
        g.drawRect (bounds.reduced (2.0f), 1.0f);
    }
}

//==============================================================================
FramedLayout::FramedLayout (PluginUi* editor, const LayoutGeometry& geometry) : Layoutable (editor, this, geometry)
{
    add_string_param ("back_clr", &back_clr.name);
}

void FramedLayout::paint (juce::Graphics& g) { paint_layout_frame (g, *this, back_clr); }

//==============================================================================
BoxLayout::BoxLayout (PluginUi* editor, const LayoutGeometry& geometry, bool is_horizontal)
    : FramedLayout (editor, geometry), horizontal (is_horizontal)
{
}

void BoxLayout::resized()
{
    const auto children = getChildren();
    float total = 0.0f;
    for (auto* child : children)
        if (auto* part = as_layoutable (child))
            total += std::max (0.0f, horizontal ? part->W : part->H);
    if (total <= 0.0f)
        return;

    const float length = static_cast<float> (horizontal ? getWidth() : getHeight());
    float position = 0.0f;
    for (auto* child : children)
    {
        auto* part = as_layoutable (child);
        const float share = part != nullptr ? std::max (0.0f, horizontal ? part->W : part->H) : 0.0f;
        const int start = juce::roundToInt (position);
        position += length * share / total;
        const int size = juce::roundToInt (position) - start;
        set_bounds_with_margins (child, horizontal ? juce::Rectangle<int> (start, 0, size, getHeight())
                                                   : juce::Rectangle<int> (0, start, getWidth(), size));
    }
}

//==============================================================================
void Layered_Layout::resized()
{
    for (auto* child : getChildren())
        set_bounds_with_margins (child, getLocalBounds());
}

//==============================================================================
void FixedPosLayout::resized()
{
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    for (auto* child : getChildren())
    {
        auto* part = as_layoutable (child);
        if (part == nullptr)
            continue;
        set_bounds_with_margins (child, juce::Rectangle<float> (part->X * w, part->Y * h, part->W * w, part->H * h)
                                            .toNearestInt());
    }
}

} // namespace vlmk
