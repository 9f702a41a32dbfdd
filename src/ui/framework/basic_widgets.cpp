#include "ui/framework/basic_widgets.h"

#include "ui/framework/layout_reader.h"

namespace vlmk {

namespace {

juce::Justification justification_of (float h_just, float v_just)
{
    const int h = h_just <= -1.0f ? juce::Justification::left
                : h_just >= 1.0f  ? juce::Justification::right
                                  : juce::Justification::horizontallyCentred;
    const int v = v_just <= -1.0f ? juce::Justification::top
                : v_just >= 1.0f  ? juce::Justification::bottom
                                  : juce::Justification::verticallyCentred;
    return juce::Justification (h | v);
}

} // namespace

TextLabel::TextLabel (PluginUi* editor, const juce::String& initial_text)
    : Layoutable (editor, this), text (initial_text)
{
    add_string_param ("text", &text);
    add_string_param ("text_clr", &text_clr.name);
    add_float_param ("text_h", &text_h);
    add_float_param ("h_just", &h_just);
    add_float_param ("v_just", &v_just);
    setText (text, juce::dontSendNotification);
}

void TextLabel::params_updated()
{
    setText (text, juce::dontSendNotification);
    setJustificationType (justification_of (h_just, v_just));
    repaint();
}

void TextLabel::resized()
{
    juce::Label::resized();
    setFont (juce::Font (std::max (2.0f, text_h * static_cast<float> (getHeight()))));
}

void TextLabel::paint (juce::Graphics& g)
{
    if (isBeingEdited())
        return;
    g.setColour (is_high_contrast() ? get_named_colour_high_contrast (text_clr.name) : text_clr.get());
    g.setFont (getFont());
    g.drawFittedText (getText(), getLocalBounds(), getJustificationType(), 1, 0.0f);
}

//==============================================================================
ImageActionButton::ImageActionButton (PluginUi* editor, const juce::Image& image_, float normal, float over, float down)
    : ImageActionButton (editor, image_, juce::Image(), normal, over, down)
{
}

ImageActionButton::ImageActionButton (PluginUi* editor, const juce::Image& image_, const juce::Image& image_on_,
                                      float normal, float over, float down)
    : Layoutable (editor, this), opacity_normal (normal), opacity_over (over), opacity_down (down),
      image (image_), image_on (image_on_)
{
    add_float_param ("opacity_normal", &opacity_normal);
    add_float_param ("opacity_over", &opacity_over);
    add_float_param ("opacity_down", &opacity_down);
    apply_images();
}

void ImageActionButton::params_updated() { apply_images(); }

void ImageActionButton::apply_images()
{
    const auto& on = image_on.isValid() ? image_on : image;
    setImages (false, true, true,
               image, opacity_normal, {},
               image, opacity_over, {},
               on, opacity_down, {});
}

//==============================================================================
void register_basic_widget_kinds()
{
    set_builtin_widget_maker ("Label", [] (PluginUi* editor) { return new TextLabel (editor, {}); });
}

} // namespace vlmk
