/*
 * Implements the clickable widgets: buttons with an SVG symbol, a text button, a burger menu and a
 * cross. The constructors register script parameters as pointers to fields, so a value from the
 * script lands directly in the button. The SVG buttons prepare tinted copies of their symbol for
 * JUCE's drawable button and renew them in resized() when a colour has changed, while the others
 * choose their colours at each paint. SvgToggleButton extends SvgActionButton with an optional
 * second drawing for the off state.
 */
#include "ui/widgets/action_buttons.h"

#include <cmath>

#include "ui/framework/layout_containers.h"
#include "ui/framework/layout_reader.h"
#include "ui/widgets/text_toggle_button.h"

namespace vlmk {

namespace {

// The colour that tinted() replaces. A symbol has to use exactly this opaque white where it should
// take the button's colour; other colours stay as drawn.
const juce::Colour symbol_white (0xFFFFFFFF);

// The even-odd rule leaves a ring between the circles of radius 46.5 and 40, both centred at
// (49.4, 50), around a filled disc of radius 30.
const char power_svg_text[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">\n"
    "  <path d=\"M2.9,50 a46.5,46.5 0 1,0 93,0 a46.5,46.5 0 1,0 -93,0 Z M9.4,50 a40,40 0 1,0 80,0 a40,40 0 1,0 -80,0 Z \""
    " fill=\"#FFFFFF\" fill-rule=\"evenodd\"/>\n"
    "  <circle cx=\"49.4\" cy=\"50\" r=\"30\" fill=\"#FFFFFF\"/>\n"
    "</svg>\n";

std::shared_ptr<juce::Drawable> parse_svg (const char* text, size_t length)
{
    if (text == nullptr || length == 0)
        return {};
    // The stream reads the caller's memory without copying it, which is enough because the
    // drawable is complete before this function returns.
    juce::MemoryInputStream stream (text, length, false);
    // Data that cannot be read as an image gives a null pointer, and update_images() then leaves
    // the button without a symbol.
    return std::shared_ptr<juce::Drawable> (juce::Drawable::createFromImageDataStream (stream).release());
}

float font_height (float height, float fraction)
{
    // A height of 100 with fraction 0.5 gives 50. Results below 2, and those that are not finite,
    // become 2, so the font always gets a usable height.
    const float h = height * fraction;
    return std::isfinite (h) ? juce::jmax (h, 2.0f) : 2.0f;
}

} // namespace

juce::Colour brighter_clr (juce::Colour c) { return c.brighter (0.4f); }

std::shared_ptr<juce::Drawable> builtin_power_symbol()
{
    // The minus one leaves out the terminating zero of the array.
    return parse_svg (power_svg_text, sizeof (power_svg_text) - 1);
}

//==============================================================================
SvgActionButton::SvgActionButton (PluginUi* editor, std::shared_ptr<juce::Drawable> symbol_)
    : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted), Layoutable (editor, this),
      SyncableButton (*this, *this), symbol (std::move (symbol_))
{
    init();
}

SvgActionButton::SvgActionButton (PluginUi* editor, const char* svg_text, size_t length)
    : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted), Layoutable (editor, this),
      SyncableButton (*this, *this), symbol (parse_svg (svg_text, length))
{
    init();
}

SvgActionButton::~SvgActionButton()
{
    disconnect_all();
    // The handler captures this, so it is removed before the base classes are torn down and could
    // still report a state change.
    onStateChange = nullptr;
}

void SvgActionButton::init()
{
    setEdgeIndent (3);
    // The pointers lead to the colour's name and not its value, so the script can choose another
    // named colour after construction.
    add_string_param ("on_clr", &on_clr.name);
    add_string_param ("off_clr", &off_clr.name);
    add_string_param ("disabled_clr", &disabled_clr.name);
    add_string_param ("tooltip_off", &tooltip_off);
    onStateChange = [this]
    {
        // JUCE reports hovering and pressing here as well as toggling. Only the move into the
        // hover state is filtered out, so receivers can get the same toggle value more than once.
        if (getState() != juce::Button::buttonOver)
            on_toggle_state_change.emit (getToggleState());
    };
    // Named explicitly, as an override in a derived class cannot be reached from this constructor;
    // SvgToggleButton calls its own version later.
    SvgActionButton::update_images();
}

std::unique_ptr<juce::Drawable> SvgActionButton::tinted (const juce::Drawable& source, juce::Colour colour)
{
    // Works on a copy, so the symbol keeps its white parts and can be tinted again.
    auto copy = source.createCopy();
    copy->replaceColour (symbol_white, colour);
    return copy;
}

void SvgActionButton::update_images()
{
    if (symbol == nullptr)
        return;
    const auto off = off_clr.get(), on = on_clr.get();
    const auto normal = tinted (*symbol, off);
    const auto over = tinted (*symbol, brighter_clr (off));
    // A press shows the colour of the other state, here the brighter on colour while the button is
    // off, and down_on the reverse.
    const auto down = tinted (*symbol, brighter_clr (on));
    const auto disabled = tinted (*symbol, disabled_clr.get());
    const auto normal_on = tinted (*symbol, on);
    const auto over_on = tinted (*symbol, brighter_clr (on));
    const auto down_on = tinted (*symbol, brighter_clr (off));
    // JUCE copies the drawables it is given, so the local ones may be freed on return.
    setImages (normal.get(), over.get(), down.get(), disabled.get(), normal_on.get(), over_on.get(), down_on.get(),
               disabled.get());
}

void SvgActionButton::resized()
{
    juce::DrawableButton::resized();
    // Ends a nested resized() that arrives while the images are being replaced.
    if (updating_images)
        return;
    // The values are compared, not the names, so a named colour that has changed its value is
    // noticed too.
    const std::array<juce::uint32, 3> colours { off_clr.get().getARGB(), on_clr.get().getARGB(),
                                                disabled_clr.get().getARGB() };
    // The images are made anew only for changed colours. The flag covers the first layout, when no
    // tinted colours have been recorded yet.
    if (tinted_once && colours == tinted_colours)
        return;
    const juce::ScopedValueSetter<bool> guard (updating_images, true);
    update_images();
    tinted_once = true;
    tinted_colours = colours;
}

void SvgActionButton::mouseDown (const juce::MouseEvent& e)
{
    // Receivers may delete the button: nothing is touched once it is gone.
    const juce::Component::SafePointer<SvgActionButton> alive (this);
    // Sent before JUCE handles the press, so receivers get the state before the click. An
    // SvgToggleButton that is off sends false here and true through after_click.
    on_click.emit (getToggleState(), e);
    if (alive == nullptr)
        return;
    juce::DrawableButton::mouseDown (e);
    if (alive == nullptr)
        return;
    after_click.emit (getToggleState());
}

juce::String SvgActionButton::get_tooltip() const
{
    if (! getToggleState() && tooltip_off.isNotEmpty())
        return tooltip_off;
    return Layoutable::get_tooltip();
}

// The symbol is a child component of JUCE's button and draws itself, so only the widget background
// is painted here.
void SvgActionButton::paintButton (juce::Graphics& g, bool, bool) { paint_widget_background (*this, g, *this); }

//==============================================================================
SvgToggleButton::SvgToggleButton (PluginUi* editor, std::shared_ptr<juce::Drawable> symbol_)
    : SvgActionButton (editor, std::move (symbol_))
{
    init_toggle();
}

SvgToggleButton::SvgToggleButton (PluginUi* editor, std::shared_ptr<juce::Drawable> symbol_,
                                  std::shared_ptr<juce::Drawable> off_symbol_)
    : SvgActionButton (editor, std::move (symbol_)), off_symbol (std::move (off_symbol_))
{
    init_toggle();
}

SvgToggleButton::SvgToggleButton (PluginUi* editor) : SvgActionButton (editor, builtin_power_symbol())
{
    init_toggle();
}

void SvgToggleButton::init_toggle()
{
    setClickingTogglesState (true);
    // The toggle happens on the press and not on release, so after_click already carries the new
    // state.
    setTriggeredOnMouseDown (true);
    // The base constructor has run only its own update_images(), which does not know the off
    // symbol.
    update_images();
}

void SvgToggleButton::update_images()
{
    if (off_symbol == nullptr)
    {
        SvgActionButton::update_images();
        return;
    }
    if (symbol == nullptr)
        return;
    const auto off = off_clr.get(), on = on_clr.get(), disabled = disabled_clr.get();
    const auto normal = tinted (*off_symbol, off);
    const auto over = tinted (*off_symbol, brighter_clr (off));
    // Unlike the base class, a press keeps the colour of the current state, since the two drawings
    // already tell the states apart.
    const auto down = tinted (*off_symbol, brighter_clr (off));
    const auto disabled_off = tinted (*off_symbol, disabled);
    const auto normal_on = tinted (*symbol, on);
    const auto over_on = tinted (*symbol, brighter_clr (on));
    const auto down_on = tinted (*symbol, brighter_clr (on));
    const auto disabled_on = tinted (*symbol, disabled);
    setImages (normal.get(), over.get(), down.get(), disabled_off.get(), normal_on.get(), over_on.get(), down_on.get(),
               disabled_on.get());
}

//==============================================================================
TextActionButton::TextActionButton (PluginUi* editor, const juce::String& text_)
    : juce::TextButton (text_), Layoutable (editor, this), SyncableButton (*this, *this), text (text_)
{
    add_float_param ("text_h", &text_h);
    add_float_param ("draw_border", &draw_border);
    add_float_param ("border_strength", &border_strength);
    add_string_param ("text", &text);
    add_string_param ("text_clr", &text_clr.name);
    add_string_param ("disabled_clr", &disabled_clr.name);
    add_string_param ("back_clr", &back_clr.name);
}

TextActionButton::~TextActionButton() { disconnect_all(); }

void TextActionButton::resized()
{
    juce::TextButton::resized();
    // The script can change the text after construction; this is where it reaches JUCE's button.
    setButtonText (text);
}

void TextActionButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    g.setColour (back_clr.get());
    g.fillRect (0.0f, 0.0f, w, h);

    const bool enabled = isEnabled();
    auto c = enabled ? text_clr.get() : disabled_clr.get();
    // Hovering and pressing each brighten the colour, so a pressed button under the pointer is
    // brightened twice. A disabled one is not brightened at all.
    if (enabled && over)
        c = brighter_clr (c);
    if (enabled && down)
        c = brighter_clr (c);
    g.setColour (c);

    // draw_border is a float used as a switch, on for values above 0; the line's thickness comes
    // from border_strength.
    if (draw_border > 0.0f)
        g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), border_strength);

    g.setFont (g.getCurrentFont().withHeight (font_height (h, text_h)));
    g.drawFittedText (getButtonText(), 0, 0, getWidth(), getHeight(), juce::Justification::centred, 10, 0.0f);

    paint_widget_background (*this, g, *this);
}

//==============================================================================
BurgerMenuButton::BurgerMenuButton (PluginUi* editor)
    : Layoutable (editor, this), SyncableButton (*this, *this)
{
    add_string_param ("normal_clr", &normal_clr.name);
    add_string_param ("hoovered_clr", &hoovered_clr.name);
    // A second spelling for the same field; if a script gives both, the one applied last counts.
    add_string_param ("hoover_clr", &hoovered_clr.name);
    add_string_param ("clicked_clr", &clicked_clr.name);
}

BurgerMenuButton::~BurgerMenuButton() { disconnect_all(); }

void BurgerMenuButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    if (! isEnabled())
        return;
    g.setColour (down ? clicked_clr.get() : over ? hoovered_clr.get() : normal_clr.get());
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    // The symbol fills the largest centred square. At 60 by 40, s is 40 and x0 is 10, and the bars
    // start at y 0, 16 and 32, each 8 high, so the last ends at the bottom edge.
    const float s = juce::jmin (w, h);
    const float x0 = (w - s) / 2, y0 = (h - s) / 2;
    for (int i = 0; i < 3; ++i)
        g.fillRect (x0, y0 + 0.4f * s * static_cast<float> (i), s, 0.2f * s);
}

//==============================================================================
RemoveActionButton::RemoveActionButton (PluginUi* editor)
    : Layoutable (editor, this), SyncableButton (*this, *this)
{
    add_float_param ("h_just", &h_just);
    add_float_param ("v_just", &v_just);
    add_float_param ("thick", &thick);
    add_string_param ("cross_clr", &cross_clr.name);
}

RemoveActionButton::~RemoveActionButton() { disconnect_all(); }

void RemoveActionButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    // A disabled cross is not drawn at all, not even its background.
    if (! isEnabled())
        return;
    g.setColour (down ? clicked_cross_clr.get() : over ? hovered_cross_clr.get() : cross_clr.get());
    const auto square = get_justified_square (getLocalBounds(), h_just, v_just).toFloat();
    const float side = juce::jmin (square.getWidth(), square.getHeight());
    const float thickness = side / 100.0f * thick;
    const float x = square.getX(), y = square.getY();
    g.drawLine (x, y, x + side, y + side, thickness);
    g.drawLine (x + side, y, x, y + side, thickness);
    paint_widget_background (*this, g, *this);
}

//==============================================================================
void register_button_kinds()
{
    // The text "text" is only a starting value, which the script's "text" parameter can replace.
    set_builtin_widget_maker ("TextActionBtn", [] (PluginUi* editor) { return new TextActionButton (editor, "text"); });
    set_builtin_widget_maker ("TextButton", [] (PluginUi* editor) { return new TextToggleButton (editor); });
}

} // namespace vlmk
