#pragma once
// The editor's on/off switches with a text.
//
// TextToggleButton (layout kind "TextButton") shows "ON"/"OFF", or a fixed
// `text` in both states, as plain, bordered or underlined text, or as a radio
// circle with the text beside it (`draw_circle`). Buttons with the same
// non-zero `group_id` under one parent form a radio group. `state` "on"
// starts an unbound switch on. RoundedTextButton (factory "RoundedBtn") is
// the same switch drawn as a pill that fills while on.
//
//     if (auto* lim = dynamic_cast<TextToggleButton*> (kit.find ("lim_btn")))
//         lim->on_new_state.connect (this, [this] (bool on) { show_limiter (on); });
//
// Colour keys name NamedColours; "brighter" is juce::Colour::brighter (0.4).
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/signal.h"
#include "ui/framework/layoutable.h"
#include "ui/widgets/syncers.h"

namespace vlmk {

class PluginUi;

class TextToggleButton : public juce::ToggleButton,
                         public Layoutable,
                         public SyncableButton
{
public:
    explicit TextToggleButton (PluginUi* editor);
    ~TextToggleButton() override;

    // The framework text: `text` when set, else on_text or off_text.
    void update_text();
    // The colour of the current hover, press and toggle state.
    juce::Colour state_colour (bool over, bool down);

    void buttonStateChanged() override;
    void resized() override;
    void params_updated() override;
    juce::String get_tooltip() const override;

    float text_h = 0.9f;
    juce::Font font;
    float draw_text = 1.0f;
    float draw_border = 0.0f;
    float draw_circle = 0.0f;
    float circle_thick = 0.05f;
    float circle_diam = 0.7f;
    float fix_text_clr = 0.0f;
    float border_strength = 3.0f;
    float group_id = 0.0f;
    float underline = 0.0f;
    float underline_h = 0.1f;
    float h_just = 0.0f;
    float v_just = 0.0f;
    juce::String on_text { "ON" };
    juce::String off_text { "OFF" };
    juce::String text;
    juce::String tooltip_off;
    juce::String state;
    NamedColour on_clr { "text_on" };
    NamedColour off_clr { "text_off" };
    NamedColour disabled_clr { "text_disabled" };
    NamedColour text_clr { "text_normal" };

    // Any hover, press or toggle change.
    Signal<> on_state_changed { "TextToggleButton::on_state_changed" };
    // The same moments, with the toggle state.
    Signal<bool> on_new_state { "TextToggleButton::on_new_state" };
    // A state message while normal or pressed (not over).
    Signal<bool> _on_toggle_state;

protected:
    void paintButton (juce::Graphics& g, bool over, bool down) override;
    void draw_fitted (juce::Graphics& g, juce::Rectangle<int> area) const;
};

class RoundedTextButton : public TextToggleButton
{
public:
    explicit RoundedTextButton (PluginUi* editor) : TextToggleButton (editor) {}

protected:
    void paintButton (juce::Graphics& g, bool over, bool down) override;
};

} // namespace vlmk
