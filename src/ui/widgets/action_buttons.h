#pragma once
// The editor's symbol and plain-drawn buttons.
//
//   SvgActionButton     a white SVG symbol recoloured per state; clicks on release
//   SvgToggleButton     its toggling form (toggles on press), optional off symbol
//   PowerButton         an SvgToggleButton with the built-in power symbol
//   TextActionButton    a plain text button
//   BurgerMenuButton    three bars
//   RemoveActionButton  a cross
//
// ImageActionButton (bitmap buttons) lives with the basic widgets.
//
// Colour keys name NamedColours; "brighter" is juce::Colour::brighter (0.4).
// Receivers of on_click and after_click may delete the button:
//
//     auto* power = new PowerButton (editor);
//     power->after_click.connect (this, [this] (bool on) { set_enabled (on); });
//
// Message thread only.

#include <array>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/signal.h"
#include "ui/framework/layoutable.h"
#include "ui/widgets/syncers.h"

namespace vlmk {

class PluginUi;

// Colour::brighter with the amount every button here uses.
juce::Colour brighter_clr (juce::Colour c);

//==============================================================================
class SvgActionButton : public juce::DrawableButton,
                        public Layoutable,
                        public SyncableButton
{
public:
    // A null symbol gives a button without a symbol.
    SvgActionButton (PluginUi* editor, std::shared_ptr<juce::Drawable> symbol);
    // Parses the SVG text; text that does not parse leaves the symbol empty.
    SvgActionButton (PluginUi* editor, const char* svg_text, size_t length);
    ~SvgActionButton() override;

    // Rebuilds the eight state images from the symbol and the colours.
    virtual void update_images();

    void mouseDown (const juce::MouseEvent& e) override;
    void resized() override;
    juce::String get_tooltip() const override;

    NamedColour disabled_clr { "symb_disabled" };
    NamedColour off_clr { "symb_off" };
    NamedColour on_clr { "symb_on" };
    juce::String tooltip_off;
    std::shared_ptr<juce::Drawable> symbol;

    // Press: toggle state before it, and the event.
    Signal<bool, const juce::MouseEvent&> on_click { "SvgActionButton::on_click" };
    // End of the press handling: toggle state after it.
    Signal<bool> after_click { "SvgActionButton::after_click" };
    // A state message while normal or pressed (not over).
    Signal<bool> on_toggle_state_change { "SvgActionButton::on_toggle_state_change" };

protected:
    void paintButton (juce::Graphics& g, bool over, bool down) override;
    // Recoloured copy of a symbol: white becomes the colour.
    static std::unique_ptr<juce::Drawable> tinted (const juce::Drawable& source, juce::Colour colour);

private:
    void init();

    bool updating_images = false;
    // The colours the images were last tinted with (off, on, disabled): a
    // resize tints anew only when one of them changed meanwhile.
    std::array<juce::uint32, 3> tinted_colours {};
    bool tinted_once = false;
};

//==============================================================================
class SvgToggleButton : public SvgActionButton
{
public:
    SvgToggleButton (PluginUi* editor, std::shared_ptr<juce::Drawable> symbol);
    // The off symbol is shown while off, the symbol while on.
    SvgToggleButton (PluginUi* editor, std::shared_ptr<juce::Drawable> symbol, std::shared_ptr<juce::Drawable> off_symbol);
    // The built-in power symbol.
    explicit SvgToggleButton (PluginUi* editor);

    void update_images() override;

    std::shared_ptr<juce::Drawable> off_symbol;

private:
    void init_toggle();
};

class PowerButton : public SvgToggleButton
{
public:
    explicit PowerButton (PluginUi* editor) : SvgToggleButton (editor) {}
};

// The built-in power symbol: a white ring (radii 46.5 and 40) around a white
// disc (radius 30) in a 100 x 100 view box.
std::shared_ptr<juce::Drawable> builtin_power_symbol();

//==============================================================================
class TextActionButton : public juce::TextButton,
                         public Layoutable,
                         public SyncableButton
{
public:
    TextActionButton (PluginUi* editor, const juce::String& text);
    ~TextActionButton() override;

    // Takes the text over into the framework button.
    void resized() override;
    bool allows_strip_drag() const override { return false; }

    float text_h = 0.9f;
    juce::Font font;
    float draw_border = 0.0f;
    float border_strength = 3.0f;
    juce::String text;
    NamedColour text_clr { "text_normal" };
    NamedColour disabled_clr { "text_disabled" };
    NamedColour back_clr { "invisible" };

protected:
    void paintButton (juce::Graphics& g, bool over, bool down) override;
};

//==============================================================================
class BurgerMenuButton : public juce::TextButton,
                         public Layoutable,
                         public SyncableButton
{
public:
    explicit BurgerMenuButton (PluginUi* editor);
    ~BurgerMenuButton() override;

    bool allows_strip_drag() const override { return false; }

    NamedColour normal_clr { "burger_normal" };
    NamedColour hoovered_clr { "burger_hoovered" };
    NamedColour clicked_clr { "burger_clicked" };

protected:
    void paintButton (juce::Graphics& g, bool over, bool down) override;
};

//==============================================================================
class RemoveActionButton : public juce::TextButton,
                           public Layoutable,
                           public SyncableButton
{
public:
    explicit RemoveActionButton (PluginUi* editor);
    ~RemoveActionButton() override;

    bool allows_strip_drag() const override { return false; }

    float h_just = 0.0f;
    float v_just = 0.0f;
    // Line thickness in percent of the cross's side.
    float thick = 20.0f;
    NamedColour cross_clr { "remove_cross_active" };
    NamedColour hovered_cross_clr { "remove_cross_hoovered" };
    NamedColour clicked_cross_clr { "remove_cross_clicked" };

protected:
    void paintButton (juce::Graphics& g, bool over, bool down) override;
};

// Installs the layout kinds "TextActionBtn" (a TextActionButton reading
// "text") and "TextButton" (a TextToggleButton).
void register_button_kinds();

} // namespace vlmk
