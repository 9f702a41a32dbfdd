#pragma once
// The two plain widgets the editor frame needs from the start: a text label
// and an image button. The value and display widgets add the rest of the
// script's kinds.
//
// TextLabel (layout kind "Label"): keys "text", "text_clr", "text_h"
// (font height as a fraction of the label height), "h_just", "v_just"
// (-1 left/top, 0 centred, 1 right/bottom).
// ImageActionButton: an embedded image drawn at a per-state opacity; keys
// "opacity_normal", "opacity_over", "opacity_down".

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/framework/layoutable.h"

namespace vlmk {

class TextLabel : public juce::Label,
                  public Layoutable
{
public:
    TextLabel (PluginUi* editor, const juce::String& initial_text);

    void params_updated() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    juce::String text;
    NamedColour text_clr { "text_normal" };
    float text_h = 0.7f;
    float h_just = 0.0f;
    float v_just = 0.0f;
};

class ImageActionButton : public juce::ImageButton,
                          public Layoutable
{
public:
    ImageActionButton (PluginUi* editor, const juce::Image& image, float opacity_normal, float opacity_over,
                       float opacity_down);
    ImageActionButton (PluginUi* editor, const juce::Image& image, const juce::Image& image_on, float opacity_normal,
                       float opacity_over, float opacity_down);

    void params_updated() override;
    juce::Image get_image() const { return image; }

    float opacity_normal, opacity_over, opacity_down;

private:
    void apply_images();

    juce::Image image, image_on;
};

// Installs "Label" as a built-in kind of the layout reader.
void register_basic_widget_kinds();

} // namespace vlmk
