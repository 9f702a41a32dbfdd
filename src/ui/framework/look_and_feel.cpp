#include "ui/framework/look_and_feel.h"

#include "ui/framework/binary_resources.h"

namespace vlmk {

namespace {
juce::Colour named (const char* name) { return get_named_colour_for_mode (name); }
} // namespace

LookAndFeel::LookAndFeel()
{
    auto scheme = getDarkColourScheme();
    scheme.setUIColour (ColourScheme::widgetBackground, named ("panel_back_clr"));
    scheme.setUIColour (ColourScheme::outline, named ("shade5"));
    setColourScheme (scheme);
}

LookAndFeel::~LookAndFeel() { trash_cursor.reset(); }

ItemMarkers LookAndFeel::parse_item_markers (const juce::String& item_text)
{
    ItemMarkers markers;
    const bool option = item_text.containsChar ('%');
    const juce::String tick = juce::String::charToString (0x00a7);   // "§"
    markers.has_tick_box = option && item_text.contains (tick);
    markers.is_on = ! option || item_text.containsChar ('$');
    markers.text = item_text.removeCharacters ("%$").replace (tick, "");
    return markers;
}

void LookAndFeel::set_look_and_feel_option (Layoutable& layoutable, bool on)
{
    if (auto* c = layoutable.get_component(); c != nullptr && &c->getLookAndFeel() == this)
        show_trash_cursor = on;
}

const juce::MouseCursor& LookAndFeel::get_trash_cursor (juce::Component& component)
{
    if (trash_cursor == nullptr)
    {
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        const auto* display = displays.getDisplayForRect (component.getScreenBounds());
        if (display == nullptr)
            display = displays.getPrimaryDisplay();
        const float scale = display != nullptr ? static_cast<float> (display->scale) : 1.0f;
        const auto image = load_binary_image ("trash_png");
        trash_cursor = image.isValid()
                           ? std::make_shared<juce::MouseCursor> (juce::ScaledImage (image, 20.0 * scale), juce::Point<int> (0, 0))
                           : std::make_shared<juce::MouseCursor> (juce::MouseCursor::NormalCursor);
    }
    return *trash_cursor;
}

juce::MouseCursor LookAndFeel::getMouseCursorFor (juce::Component& component)
{
    if (show_trash_cursor)
        return get_trash_cursor (component);
    return juce::LookAndFeel_V4::getMouseCursorFor (component);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int button_height)
{
    return juce::Font (std::max (0.6f * static_cast<float> (button_height), 15.0f));
}

juce::Font LookAndFeel::getPopupMenuFont() { return juce::Font (popup_font_height); }

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    const auto back = named ("popup_back_clr");
    if (! back.isTransparent())
        g.fillAll (back);
}

void LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                              const juce::String& name)
{
    const float x = static_cast<float> (area.getX()), y = static_cast<float> (area.getY());
    const float w = static_cast<float> (area.getWidth()), h = static_cast<float> (area.getHeight());
    g.setColour (named ("popup_header_line"));
    g.drawLine (x, y + 0.1f * h, x + w, y + 0.1f * h);
    g.setFont (getPopupMenuFont());
    g.setColour (named ("popup_header"));
    g.drawFittedText (name, area.getX() + 12, area.getY(), area.getWidth() - 16, static_cast<int> (0.8f * h),
                      juce::Justification::bottomLeft, 1, 0.0f);
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool is_separator,
                                     bool is_active, bool is_highlighted, bool is_ticked, bool has_sub_menu,
                                     const juce::String& text, const juce::String&, const juce::Drawable* icon,
                                     const juce::Colour*)
{
    if (is_separator)
    {
        auto r = area.reduced (5, 0);
        r.removeFromTop (std::min (r.getHeight(), juce::roundToInt (0.5f * static_cast<float> (area.getHeight()) - 0.5f)));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto text_colour = named ("popup_text_normal");
    text_colour = text_colour.withAlpha (static_cast<juce::uint8> (
        std::min (255, juce::roundToInt (text_colour.getAlpha() * (is_active ? 1.0f : 0.5f)))));

    auto r = area.reduced (1);
    if (is_highlighted && is_active)
    {
        g.setColour (named ("popup_back_highlighted"));
        g.fillRect (r);
        text_colour = named ("popup_text_highlighted");
    }
    g.setColour (text_colour);
    const int margin = std::min (5, area.getWidth() / 20);
    r.removeFromLeft (margin);
    r.removeFromRight (margin);

    auto font = getPopupMenuFont();
    font.setHeight (static_cast<float> (r.getHeight()) / 1.5f);
    g.setFont (font);

    const auto markers = parse_item_markers (text);
    const int s = juce::roundToInt (static_cast<float> (r.getHeight()) / 1.5f);
    auto icon_area = r.removeFromLeft (std::min (s, r.getWidth()));

    if (icon != nullptr)
    {
        icon->drawWithin (g, icon_area.toFloat(), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 0.6f);
        r.removeFromLeft (std::min (r.getWidth(), juce::roundToInt (0.5f * static_cast<float> (r.getHeight()) / 1.5f)));
    }
    else
    {
        const float d = 0.4f * static_cast<float> (s);
        const juce::Rectangle<float> mark (static_cast<float> (icon_area.getX()) + (static_cast<float> (s) - d) * 0.5f,
                                           static_cast<float> (r.getY()) + (static_cast<float> (r.getHeight()) - d) * 0.5f, d, d);
        if (is_ticked)
        {
            g.setColour (named (markers.is_on ? "popup_tick_clr" : "popup_tick_inactive"));
            g.fillEllipse (mark);
        }
        else if (markers.has_tick_box)
        {
            g.setColour (named (markers.is_on ? "popup_tick_off" : "popup_tick_inactive"));
            const float thick = static_cast<float> (s) / 7.0f;
            g.drawLine (mark.getX(), mark.getY(), mark.getRight(), mark.getBottom(), thick);
            g.drawLine (mark.getRight(), mark.getY(), mark.getX(), mark.getBottom(), thick);
        }
        g.setColour (text_colour);
    }

    if (has_sub_menu)
    {
        const float a = 0.6f * getPopupMenuFont().getAscent();
        const auto arrow = r.removeFromRight (std::min (r.getWidth(), static_cast<int> (a)));
        const float x = static_cast<float> (arrow.getX());
        const float c = static_cast<float> (r.getY() + r.getHeight() / 2);
        juce::Path path;
        path.startNewSubPath (x, c - a / 2);
        path.lineTo (x + 0.6f * a, c);
        path.lineTo (x, c + a / 2);
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (std::min (3, r.getWidth()));
    g.drawFittedText (markers.text, r, juce::Justification::centredLeft, 1, 0.0f);
}

juce::PopupMenu::Options LookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withItemThatMustBeVisible (box.getSelectedId())
        .withMinimumWidth (box.getWidth())
        .withStandardItemHeight (label.getHeight());
}

void LookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header,
                                         const juce::String& column_name, int, int width, int height,
                                         bool is_mouse_over, bool is_mouse_down, int column_flags)
{
    const auto highlight = header.findColour (juce::TableHeaderComponent::highlightColourId);
    if (is_mouse_down)
        g.fillAll (highlight);
    else if (is_mouse_over)
        g.fillAll (highlight.withMultipliedAlpha (0.625f));

    juce::Rectangle<int> area (4, 0, std::max (0, width - 8), std::max (0, height));

    using Flags = juce::TableHeaderComponent::ColumnPropertyFlags;
    if ((column_flags & (Flags::sortedForwards | Flags::sortedBackwards)) != 0)
    {
        juce::Path triangle;
        const bool forwards = (column_flags & Flags::sortedForwards) != 0;
        triangle.addTriangle (0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);
        g.setColour (named ("table_arrow"));
        const auto strip = area.removeFromRight (std::min (height / 2, area.getWidth())).reduced (2);
        g.fillPath (triangle, triangle.getTransformToScaleToFit (strip.toFloat(), true));
    }

    g.setColour (header.findColour (juce::TableHeaderComponent::textColourId));
    g.setFont (juce::Font (juce::jlimit (0.1f, 10000.0f, 0.5f * static_cast<float> (height)), juce::Font::bold));
    g.drawFittedText (column_name, area,
                      (column_flags & centred_column_flag) != 0 ? juce::Justification::centred
                                                                : juce::Justification::centredLeft,
                      1);
}

void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& text_area,
                                juce::TextLayout& text_layout)
{
    const float corner = 4.0f;
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), corner, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), corner);

    int icon_space = 0;
    const int icon_width = 80;
    int icon_size = std::min (icon_width + 50, bounds.getHeight() + 20);
    if (alert.containsAnyExtraComponents() || alert.getNumButtons() > 2)
        icon_size = std::min (icon_size, text_area.getHeight() + 50);
    // The icon stays above the window's fields (a name prompt's text field
    // starts right below the message): none of it lies under them.
    for (auto* child : alert.getChildren())
        if (child->isVisible() && (dynamic_cast<juce::TextEditor*> (child) != nullptr || dynamic_cast<juce::ComboBox*> (child) != nullptr))
            icon_size = std::min (icon_size, (child->getY() - 4) * 10 / 9);
    icon_size = std::max (0, icon_size);
    const juce::Rectangle<int> icon_rect (icon_size / -10, icon_size / -10, icon_size, icon_size);

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        juce::Path icon;
        char character;
        juce::Colour colour;
        const auto ir = icon_rect.toFloat();
        if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
        {
            character = '!';
            icon.addTriangle (ir.getX() + ir.getWidth() * 0.5f, ir.getY(), ir.getRight(), ir.getBottom(), ir.getX(), ir.getBottom());
            icon = icon.createPathWithRoundedCorners (5.0f);
            colour = juce::Colour (0x66ff2a00);
        }
        else
        {
            colour = named ("alert_icon_clr");
            character = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            icon.addEllipse (ir);
        }
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText ({ ir.getHeight() * 0.9f, juce::Font::bold },
                              juce::String::charToString (static_cast<juce::juce_wchar> (static_cast<juce::uint8> (character))),
                              ir.getX(), ir.getY(), ir.getWidth(), ir.getHeight(), juce::Justification::centred, false);
        glyphs.createPath (icon);
        icon.setUsingNonZeroWinding (false);
        g.setColour (colour);
        g.fillPath (icon);
        icon_space = icon_width;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    const juce::Rectangle<int> text_bounds (bounds.getX() + icon_space, 30, bounds.getWidth(),
                                            bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    text_layout.draw (g, text_bounds.toFloat());
}

} // namespace vlmk
