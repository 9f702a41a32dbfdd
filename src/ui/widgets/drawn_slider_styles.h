#pragma once
// The drawn slider styles: small figures whose shape follows a slider's
// value (v) and modulated value (m) instead of a bar or a plain dial.
//
// Each class is an ISliderStyle made by make_slider_style from its keyword
// ("tuning", "elegant_dial", "smooth", "moon", "gain", "pan", "spread",
// "tilt", "irispos", "rose", "star", "spiral", "moire_lines", "clr_dot").
// Its layout keys are public members that register_params hands to the
// labeled slider's Layoutable. Everything draws in the slider's own
// coordinates, on the message thread, inside the slider's paint.
//
// Frames: tuning and elegant_dial paint in the bounds as given, gain in the
// bounds shrunk to 0.95 about their centre, the others in the square of side
// min(w, h) centred in the bounds and shrunk to 0.95.
//
// elegant_dial and star add a rotation and moon and moire_lines reduce the
// clip region without saving the graphics state: the slider saves and
// restores the state around the style.

#include "ui/widgets/slider_style.h"

namespace vlmk {

// Polynomial cosine of a phase in turns, close to cos (2 pi t);
// fast_cos (t - 0.25) is the matching sine.
float fast_cos (float turns) noexcept;

// The most curve points or grating lines a figure draws; larger counts are
// taken as this one.
inline constexpr float max_drawn_points = 10000.0f;

//==============================================================================
// The bound parameter's plain value as a signed whole number ("+7", "-12",
// "+-0"); nothing without a bound parameter.
class TuningStyle : public ISliderStyle
{
public:
    void paint_bound (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    juce::String get_name() const override { return "tuning"; }
    ISliderStyle* clone() const override { return new TuningStyle (*this); }

    // The text for a plain value: rounded half away from zero; a value that
    // is not finite counts as 0.
    static juce::String text_for (float plain_value);
};

// An arc dial with a translucent knob: arc by m, pointer dot by v.
class ElegantDialStyle : public ISliderStyle
{
public:
    void paint_bound (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    void register_params (Layoutable& layoutable) override;
    juce::String get_name() const override { return "elegant_dial"; }
    ISliderStyle* clone() const override { return new ElegantDialStyle (*this); }

    float dial_frac = 0.8f;
    float thick = 0.1f;
    float knob_size = 0.7f;
    float knob_alpha = 0.4f;
};

// Two crossing soft bands that widen with m.
class SmoothStyle : public ISliderStyle
{
public:
    void paint_bound (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    void resized (SliderWidget& slider, const juce::Rectangle<float>& area) override;
    void register_params (Layoutable& layoutable) override;
    juce::String get_name() const override { return "smooth"; }
    ISliderStyle* clone() const override { return new SmoothStyle (*this); }

    float thick = 0.1f;
    NamedColour back { "invisible" };
};

// A moon phase: left half lit at m 0, full at 0.5, right half at 1. A
// negative excursion leaves the disc unlit.
class MoonStyle : public ISliderStyle
{
public:
    void paint_bound (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    void resized (SliderWidget& slider, const juce::Rectangle<float>& area) override;
    void register_params (Layoutable& layoutable) override;
    juce::String get_name() const override { return "moon"; }
    ISliderStyle* clone() const override { return new MoonStyle (*this); }

    float excursion = 0.5f;
    float darken = 0.7f;
    NamedColour moon_back { "shade3" };
};

// A wedge standing on its tip: filled to m, outlined at v.
class GainStyle : public ISliderStyle
{
public:
    void paint_bound (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    void resized (SliderWidget& slider, const juce::Rectangle<float>& area) override;
    void register_params (Layoutable& layoutable) override;
    juce::String get_name() const override { return "gain"; }
    ISliderStyle* clone() const override { return new GainStyle (*this); }

    float line_thick = 0.05f;
    float db0 = 0.7f;
    NamedColour top_clr { "red" };
    NamedColour bot_clr { "green" };
    NamedColour back { "invisible" };
};

// Two rings; panning to one side shrinks the other side's ring.
class PanStyle : public ISliderStyle
{
public:
    void paint_bound (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    void resized (SliderWidget& slider, const juce::Rectangle<float>& area) override;
    void register_params (Layoutable& layoutable) override;
    juce::String get_name() const override { return "pan"; }
    ISliderStyle* clone() const override { return new PanStyle (*this); }

    float line_thick = 0.05f;
    float radius = 0.7f;
    float dist = 0.7f;
    NamedColour back { "invisible" };
};

// Two rings moving apart with m.
class SpreadStyle : public ISliderStyle
{
public:
    void paint_bound (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    void resized (SliderWidget& slider, const juce::Rectangle<float>& area) override;
    void register_params (Layoutable& layoutable) override;
    juce::String get_name() const override { return "spread"; }
    ISliderStyle* clone() const override { return new SpreadStyle (*this); }

    float line_thick = 0.02f;
    float radius = 0.7f;
    NamedColour back { "invisible" };
};

// Rotated half discs: filled by m, outlined by v.
class TiltStyle : public ISliderStyle
{
public:
    void paint_bound (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    void resized (SliderWidget& slider, const juce::Rectangle<float>& area) override;
    void register_params (Layoutable& layoutable) override;
    juce::String get_name() const override { return "tilt"; }
    ISliderStyle* clone() const override { return new TiltStyle (*this); }

    float line_thick = 0.05f;
    NamedColour back { "invisible" };
};

// A ring with a pie by m and a pointer that turns twice over the range of v.
class IrisPosStyle : public ISliderStyle
{
public:
    void paint_bound (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    void resized (SliderWidget& slider, const juce::Rectangle<float>& area) override;
    void register_params (Layoutable& layoutable) override;
    juce::String get_name() const override { return "irispos"; }
    ISliderStyle* clone() const override { return new IrisPosStyle (*this); }

    float line_thick = 0.01f;
    float radius = 0.2f;
    NamedColour ring_clr { "iris_pos_ring_clr" };
    NamedColour back { "invisible" };
};

// A rose curve whose petal factor follows m. n_points of 0 or less (or not
// finite) draws no curve.
class RoseStyle : public ISliderStyle
{
public:
    void paint_bound (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    void resized (SliderWidget& slider, const juce::Rectangle<float>& area) override;
    void register_params (Layoutable& layoutable) override;
    juce::String get_name() const override { return "rose"; }
    ISliderStyle* clone() const override { return new RoseStyle (*this); }

    float line_thick = 0.02f;
    float n_points = 100.0f;
    float max_phi = 10.0f;
    float min_fact = 1.0f;
    float max_fact = 2.0f;
    NamedColour back { "invisible" };
};

// An eight-point star turning with m: octagon at 0, four points at 0.5.
class StarStyle : public ISliderStyle
{
public:
    void paint_bound (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    void resized (SliderWidget& slider, const juce::Rectangle<float>& area) override;
    void register_params (Layoutable& layoutable) override;
    juce::String get_name() const override { return "star"; }
    ISliderStyle* clone() const override { return new StarStyle (*this); }

    float line_thick = 0.02f;
    NamedColour back { "invisible" };

    static constexpr float inner_offset0 = -0.707f;
    static constexpr float inner_offset1 = 0.707f;
};

// A spiral in a ring, longer and turned with m. n_points of 0 (or not
// finite) draws no spiral.
class SpiralStyle : public ISliderStyle
{
public:
    void paint_bound (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    void resized (SliderWidget& slider, const juce::Rectangle<float>& area) override;
    void register_params (Layoutable& layoutable) override;
    juce::String get_name() const override { return "spiral"; }
    ISliderStyle* clone() const override { return new SpiralStyle (*this); }

    float n_circles = 8.0f;
    float n_points = 100.0f;
    float line_thick = 0.02f;
    NamedColour back { "invisible" };
};

// A fixed and a rotated line grating, clipped to a circle. n_lines of 0 (or
// not finite) draws no grating.
class MoireLinesStyle : public ISliderStyle
{
public:
    void paint_bound (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    void resized (SliderWidget& slider, const juce::Rectangle<float>& area) override;
    void register_params (Layoutable& layoutable) override;
    juce::String get_name() const override { return "moire_lines"; }
    ISliderStyle* clone() const override { return new MoireLinesStyle (*this); }

    float n_lines = 8.0f;
    float line_thick = 0.04f;
    NamedColour back { "invisible" };
};

// A dot sized by m inside a ring sized by v; the ring is black while the
// dot covers it.
class ColourDotStyle : public ISliderStyle
{
public:
    void paint_bound (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    void resized (SliderWidget& slider, const juce::Rectangle<float>& area) override;
    void register_params (Layoutable& layoutable) override;
    juce::String get_name() const override { return "clr_dot"; }
    ISliderStyle* clone() const override { return new ColourDotStyle (*this); }

    float ring_thick = 0.04f;
    float min_r = 0.15f;
    float alpha0 = 1.0f;
    float alpha1 = 1.0f;
    NamedColour back { "invisible" };
};

} // namespace vlmk
