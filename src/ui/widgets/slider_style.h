#pragma once
// ISliderStyle: how a SliderWidget looks and drags; make_slider_style turns
// a layout keyword into one.
//
// A SliderWidget draws nothing itself. Its style sets the drag mode
// (apply_to), keeps the area it paints in (resized), paints the bound value
// with its modulated value (paint_bound) or the slider's own proportion
// (paint_plain), and may add layout keys of its own (register_params, read
// back in params_updated). Each slider owns its own style object.
//
//     std::unique_ptr<ISliderStyle> style (make_slider_style ("dial"));
//     if (style != nullptr)
//         style->apply_to (slider);          // null: unknown keyword
//
// This file holds the interface, the factory, the colour and dial-geometry
// helpers shared by the dial styles, and the styles "bar", "dial",
// "full_dial", "pelto" and "octopus". Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/framework/binary_resources.h"
#include "ui/framework/named_colours.h"

namespace vlmk {

class Layoutable;
class SliderWidget;

//==============================================================================
class ISliderStyle
{
public:
    virtual ~ISliderStyle() = default;

    // Rotary drag in either direction, no text box. Every style does this.
    virtual void apply_to (juce::Slider& slider);
    virtual void paint_bound (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) = 0;
    // paint_bound (g, p, p, slider) unless a style says otherwise.
    virtual void paint_plain (juce::Graphics& g, float proportion, SliderWidget& slider);
    // area is the slider's local bounds. Default: bounds = area, vertical
    // when taller than wide.
    virtual void resized (SliderWidget& slider, const juce::Rectangle<float>& area);
    virtual void register_params (Layoutable&) {}
    virtual void params_updated() {}
    // The keyword that make_slider_style takes to build this class.
    virtual juce::String get_name() const = 0;
    // A copy with every member; owned by the caller.
    virtual ISliderStyle* clone() const = 0;

    bool vertical = false;
    juce::Rectangle<float> bounds;
};

// A new style for the exact keyword (case-sensitive, whole string), owned by
// the caller; null for any other keyword, the empty one included.
ISliderStyle* make_slider_style (const juce::String& keyword);
// The nineteen keywords, in the factory's order.
const juce::StringArray& slider_style_keywords();

//==============================================================================
// Colours the dial styles share.

// Back colour; darker by 0.4 when disabled.
juce::Colour dial_back_colour (SliderWidget& slider);
// Enabled: selected colour when selected, else the bar colour. Disabled: the
// bar colour desaturated, darker by 0.4.
juce::Colour dial_value_colour (SliderWidget& slider);
// As dial_value_colour, but never the selected colour.
juce::Colour dial_unselected_value_colour (SliderWidget& slider);

// Dial geometry: angles in radians, 0 at twelve o'clock, clockwise.
namespace dial_geometry {
inline constexpr float pi_approx = 3.14159f;

// The largest square centred in the area.
juce::Rectangle<float> square_in (const juce::Rectangle<float>& area);
// (2 - frac) * 3.14159 and (2 + frac) * 3.14159.
float start_angle (float dial_frac);
float end_angle (float dial_frac);
// The pointer: from the outer edge of the ring of the square inward,
// r * grab_size long and ring_thick * d / 2 wide, at the angle.
juce::Path pointer (const juce::Rectangle<float>& ring_square, float ring_thick, float grab_size, float angle);
} // namespace dial_geometry

//==============================================================================
// "bar": a flat bar filled to the modulated value with a grab at the value.
class FlatBarSliderStyle : public ISliderStyle
{
public:
    void resized (SliderWidget& slider, const juce::Rectangle<float>& area) override;
    void paint_bound (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    void paint_plain (juce::Graphics& g, float proportion, SliderWidget& slider) override;
    juce::String get_name() const override { return "bar"; }
    ISliderStyle* clone() const override { return new FlatBarSliderStyle (*this); }

    // One rectangle in the current colour, from the origin (or the centre
    // when bipolar) to v.
    void fill_bar (juce::Graphics& g, bool is_vertical, bool bipolar, float v) const;
};

// "dial": back ring, value arc at the modulated value, pointer at the value.
class DialSliderStyle : public ISliderStyle
{
public:
    void paint_bound (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    void register_params (Layoutable& layoutable) override;
    juce::String get_name() const override { return "dial"; }
    ISliderStyle* clone() const override { return new DialSliderStyle (*this); }

    float dial_frac = 0.8f;
    float thick = 0.1f;
    float thick_back = -1.0f;   // 0 or less: as thick
};

// "full_dial": a closed ring with a pointer at the value.
class FullDialStyle : public ISliderStyle
{
public:
    void paint_bound (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    void register_params (Layoutable& layoutable) override;
    juce::String get_name() const override { return "full_dial"; }
    ISliderStyle* clone() const override { return new FullDialStyle (*this); }

    float dial_frac = 0.8f;
    float thick = 0.1f;
};

// "pelto": a vertical fader revealing two transformed images, a grab line
// and a modulation orb.
class PeltoSliderStyle : public ISliderStyle
{
public:
    void resized (SliderWidget& slider, const juce::Rectangle<float>& area) override;
    void paint_bound (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    void paint_plain (juce::Graphics& g, float proportion, SliderWidget& slider) override;
    void register_params (Layoutable& layoutable) override;
    void params_updated() override;
    juce::String get_name() const override { return "pelto"; }
    ISliderStyle* clone() const override { return new PeltoSliderStyle (*this); }

    void draw_images (juce::Graphics& g, bool bipolar, float v, SliderWidget& slider);

    float R_a0 = 0, R_a1 = 0, R_b0 = 0, R_b1 = 0;
    float TX_a0 = 0, TX_a1 = 0, TX_b0 = 0, TX_b1 = 0;
    float TY_a0 = 0, TY_a1 = 0, TY_b0 = 0, TY_b1 = 0;
    float SX_a0 = 0, SX_a1 = 0, SX_b0 = 0, SX_b1 = 0;
    float SY_a0 = 0, SY_a1 = 0, SY_b0 = 0, SY_b1 = 0;
    float AL_a0 = 0, AL_a1 = 0, AL_b0 = 0, AL_b1 = 0;
    juce::String file_a, file_b;
    NamedColour non_bar_clr { "shade4" };
    NamedColour img_back_clr { "shade4" };
    NamedColour orb_clr { "slider_selected" };
    float orb_area_w = 0.2f;
    float orb_size = 3.0f;

    juce::Rectangle<float> full_bounds;
    BinaryImageRef image_a, image_b;
};

// "octopus": a vertical fader whose orb sits on a line, with an image below
// the orb fading in with the value.
class OctopusStyle : public ISliderStyle
{
public:
    void paint_bound (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    void register_params (Layoutable& layoutable) override;
    juce::String get_name() const override { return "octopus"; }
    ISliderStyle* clone() const override { return new OctopusStyle (*this); }

    // Loads the image when the name changed, refits it to the slider's size.
    void update_image (SliderWidget& slider);

    juce::String image;
    float thick = 0.02f;

    juce::Image source_image, fitted_image;
    juce::String loaded_name;
};

// The source fitted to width x height with high-quality resampling; a null
// image for a source that is not ARGB, RGB or single-channel.
juce::Image rescale_image_avir (const juce::Image& source, int width, int height);

} // namespace vlmk
