/*
 * Draws the text switches and turns JUCE's button state changes into signals. On a change JUCE
 * calls buttonStateChanged, which refreshes the caption and emits on_state_changed and then
 * on_new_state; the onStateChange callback follows with _on_toggle_state. Layout keys are
 * registered in the constructor and take effect later: the caption and start state in
 * params_updated, the radio group in resized, the rest while painting.
 */
#include "ui/widgets/text_toggle_button.h"

#include <cmath>

#include "ui/framework/basic_widgets.h"
#include "ui/framework/layout_containers.h"
#include "ui/widgets/action_buttons.h"

namespace vlmk {

namespace {

float font_height (float height, float fraction)
{
    const float h = height * fraction;
    return std::isfinite (h) ? juce::jmax (h, 2.0f) : 2.0f;
}

} // namespace

TextToggleButton::TextToggleButton (PluginUi* editor)
    : Layoutable (editor, this), SyncableButton (*this, *this)
{
    add_float_param ("text_h", &text_h);
    add_float_param ("draw_border", &draw_border);
    add_float_param ("draw_circle", &draw_circle);
    add_float_param ("draw_text", &draw_text);
    add_float_param ("fix_text_clr", &fix_text_clr);
    add_float_param ("circle_thick", &circle_thick);
    add_float_param ("circle_diam", &circle_diam);
    add_float_param ("underline", &underline);
    add_float_param ("underline_h", &underline_h);
    add_float_param ("border_strength", &border_strength);
    add_float_param ("group_id", &group_id);
    add_string_param ("text", &text);
    add_string_param ("on_text", &on_text);
    add_string_param ("off_text", &off_text);
    add_string_param ("state", &state);
    add_string_param ("tooltip_off", &tooltip_off);
    add_string_param ("on_clr", &on_clr.name);
    add_string_param ("off_clr", &off_clr.name);
    add_string_param ("disabled_clr", &disabled_clr.name);
    add_string_param ("text_clr", &text_clr.name);
    add_float_param ("h_just", &h_just);
    add_float_param ("v_just", &v_just);
    onStateChange = [this]
    {
        // JUCE sends this for hover and press as well as for toggling, so a receiver can get the
        // same value several times in a row.
        if (getState() != juce::Button::buttonOver)
            _on_toggle_state.emit (getToggleState());
    };
    // No layout key has been read yet, so this shows off_text; params_updated sets the caption
    // again.
    update_text();
}

TextToggleButton::~TextToggleButton()
{
    disconnect_all();
    // The callback captures this and lives in the JUCE base, which outlasts the members it uses;
    // cleared here, it can't run during the base's destruction.
    onStateChange = nullptr;
}

void TextToggleButton::update_text()
{
    setButtonText (text.isNotEmpty() ? text : getToggleState() ? on_text : off_text);
}

void TextToggleButton::buttonStateChanged()
{
    // The caption comes first, so listeners that read the button text see the one for the new
    // state.
    update_text();
    // A listener of the first signal may delete the button; the second signal is a member and must
    // not be touched then.
    const juce::Component::SafePointer<TextToggleButton> alive (this);
    on_state_changed.emit();
    if (alive != nullptr)
        on_new_state.emit (getToggleState());
}

void TextToggleButton::resized()
{
    juce::ToggleButton::resized();
    // The clamp keeps the cast to int in range: 3.7 becomes 3, 5e9 becomes 2000000000, and NaN
    // becomes 0, which is JUCE's value for no group.
    const float id = std::isfinite (group_id) ? std::trunc (juce::jlimit (-2.0e9f, 2.0e9f, group_id)) : 0.0f;
    setRadioGroupId (static_cast<int> (id));
}

void TextToggleButton::params_updated()
{
    // A bound switch shows its value: only an unbound one starts on.
    const juce::Component::SafePointer<TextToggleButton> alive (this);
    // The synchronous notification runs the listeners before setToggleState returns, so the button
    // may be gone by the next statement.
    if (state == "on" && syncer == nullptr)
        setToggleState (true, juce::sendNotificationSync);
    if (alive != nullptr)
        update_text();
}

juce::String TextToggleButton::get_tooltip() const
{
    // The off tooltip wins while the switch is off, then the widget's own one; with neither, the
    // text is built from the caption, as in "Button state is set to: ON".
    if (! getToggleState() && tooltip_off.isNotEmpty())
        return tooltip_off;
    const auto own = Layoutable::get_tooltip();
    return own.isNotEmpty() ? own : "Button state is set to: " + getButtonText();
}

juce::Colour TextToggleButton::state_colour (bool over, bool down)
{
    if (! isEnabled())
        return disabled_clr.get();
    const bool on = getToggleState();
    const auto current = on ? on_clr.get() : off_clr.get();
    // While pressed, the switch previews the state a click leads to: an off switch shows a
    // brighter on_clr when pressed but a brighter off_clr when hovered. Disabled overrides both.
    const auto coming = on ? off_clr.get() : on_clr.get();
    if (down)
        return brighter_clr (coming);
    return over ? brighter_clr (current) : current;
}

void TextToggleButton::draw_fitted (juce::Graphics& g, juce::Rectangle<int> area) const
{
    g.drawFittedText (getButtonText(), area, justification_of (h_just, v_just), 10, 0.0f);
}

void TextToggleButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const auto c = state_colour (over, down);
    g.setColour (c);

    if (draw_circle > 0.5f)
    {
        // The ring is inset by its own thickness, so its stroke stays within the height. With h =
        // 20 and the defaults, u = 1, v = 18 and x0 = 1; the dot is 12.6 across and starts at 1 +
        // (18 - 12.6) / 2 = 3.7.
        const float u = h * circle_thick;
        const float v = h - 2.0f * u;
        const float x0 = (h - v) / 2.0f, y0 = x0;
        const float d = v * circle_diam;
        if (draw_text > 0.5f)
        {
            if (fix_text_clr > 0.5f)
                g.setColour (text_clr.get());
            g.setFont (g.getCurrentFont().withHeight (font_height (h, text_h)));
            g.drawFittedText (getButtonText(), juce::roundToInt (h + 2.0f), 0, juce::roundToInt (juce::jmax (0.0f, w - (h + 2.0f))),
                              juce::roundToInt (h), juce::Justification::left, 10, 0.0f);
        }
        // The text may have switched the colour to text_clr; the dot needs the state colour back.
        g.setColour (c);
        g.fillEllipse (x0 + (v - d) / 2.0f, y0 + (v - d) / 2.0f, d, d);
        // While on, the ring takes off_clr and stands out from the dot; while off, both share one
        // colour.
        if (getToggleState())
            g.setColour (off_clr.get());
        g.drawEllipse (x0, y0, v, v, u);
    }
    else
    {
        auto text_area = getLocalBounds();
        if (draw_border > 0.0f)
        {
            g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), border_strength);
            // The text keeps clear of the frame: inside it, with a gap of a
            // tenth of the height.
            const float thick = std::isfinite (border_strength) ? juce::jlimit (0.0f, h, border_strength) : 0.0f;
            // At 100 x 20 with a border of 3, the sides lose 3 + 2 = 5 px each and top and bottom
            // 3, which leaves 90 x 14.
            text_area = text_area.reduced (juce::roundToInt (thick + std::max (1.0f, 0.1f * h)), juce::roundToInt (thick));
        }
        if (draw_text > 0.5f)
        {
            g.setFont (g.getCurrentFont().withHeight (font_height (h, text_h)));
            draw_fitted (g, text_area);
        }
        if (underline > 0.0f && getToggleState())
        {
            const float b = g.getCurrentFont().getStringWidthFloat (getButtonText()) + 0.1f * w;
            // With h = 20 and underline_h = 0.1 the bar starts at 18 and is 2 high; a negative
            // underline_h puts y below the button, and the height is then held at 0.
            const float y = (1.0f - underline_h) * h;
            g.fillRect ((w - b) / 2.0f, y, b, juce::jmax (0.0f, h - y));
        }
    }
    paint_widget_background (*this, g, *this);
}

// Uses its own colour choice instead of state_colour and doesn't read the border, circle,
// draw_text or underline keys. A radius of half the height makes the ends semicircles.
void RoundedTextButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const bool lit = over || down;
    juce::Colour text_colour;
    if (getToggleState())
    {
        g.setColour (lit ? brighter_clr (on_clr.get()) : on_clr.get());
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, h / 2.0f);
        text_colour = text_clr.get();
    }
    else
        text_colour = off_clr.get();
    g.setColour (lit ? brighter_clr (text_colour) : text_colour);
    g.setFont (g.getCurrentFont().withHeight (font_height (h, text_h)));
    draw_fitted (g, getLocalBounds());
}

} // namespace vlmk
