#pragma once
// The iris of oscillator 1's re-synthesised sample.
//
// IrisDisplay ("osc1_iris") draws the four layers of the sample around a
// circle: each layer's envelope over the sample's length becomes a ring of
// radial strokes (wavetable set) or of petals (grain set), coloured by
// IrisColours from the layer's own colour shifted towards the colours of the
// oscillator's timbre controls, and scaled by the layer's current weight.
// Its IrisColourUpdater follows the ten oscillator parameters at each of
// the display's 50 ms ticks.
// The paths are rebuilt only when a value they depend on changed, and a
// rebuild while the display is hidden waits until it shows.
//
// IrisPosDisplay ("osc1_iris_pos") lies on top: one hand per sounding voice
// at the voice's play position; a vertical drag edits the position
// parameter (70 % of the height spans its range) in one gesture and one
// undo step, a double click resets it.
//
//     auto iris = std::make_unique<IrisDisplay> (editor, model->get_param_registry());
//     iris->set_source (set->make_iris_info());
//
// Message thread only; the positions and parameter values they read are
// written elsewhere without a lock and are only displayed.

#include <array>
#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/framework/layoutable.h"
#include "ui/framework/shown_timer.h"

namespace vlmk {

struct IrisInfo;
class ParamRegistry;
class PluginParam;
class VlmkUndoManager;

// c with the hue of (a moved towards b by x); a's saturation, brightness and
// alpha.
juce::Colour iris_hue_toward (juce::Colour a, juce::Colour b, float x);

struct IrisColours
{
    IrisColours();

    // The four layer colours from the base colours and the amounts; clears
    // `changed`.
    void update_layer_colours();

    std::array<juce::uint32, 4> base_colours {};
    std::array<juce::uint32, 4> layer_colours {};
    NamedColour saw_clr { "saw_clr" };
    NamedColour sq_clr { "sq_clr" };
    NamedColour string_clr { "string_clr" };
    NamedColour sync_clr { "sync_clr" };
    NamedColour pure_clr { "pure_clr" };
    NamedColour dirt_clr { "dirt_clr" };
    NamedColour brass_clr { "brass_clr" };
    float saw = 0.0f, string = 0.0f, square = 0.0f, sync = 0.0f, purity = 0.0f, dirt = 0.0f, brass = 0.0f;
    std::array<float, 4> layer_weights {};
    float g = 1.0f;
    bool changed = true;
};

// Run by the display's own tick.
class IrisColourUpdater
{
public:
    // Parameters the registry lacks read 0.
    IrisColourUpdater (const ParamRegistry* registry, IrisColours* colours);

    void update();
    // The modulated plain value of "osc1_smooth"; 0 without it.
    float read_smooth() const;

    std::shared_ptr<PluginParam> p0, p1, p8, p7, pA, p3, brass, smooth, wtf, gain;
    IrisColours* colours;
};

class IrisDisplay : public juce::Component,
                    public Layoutable,
                    public ShownTimer
{
public:
    static constexpr juce::int64 jitter_seed = 724893127983LL;
    static constexpr int max_lines = 4096;

    IrisDisplay (PluginUi* editor, std::shared_ptr<ParamRegistry> registry);
    ~IrisDisplay() override;

    void set_source (std::shared_ptr<const IrisInfo> info);
    void build_paths();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    // On screen (asking the window system nothing); tests put a display on
    // and off screen through it.
    virtual bool is_display_showing() const { return is_on_screen (*this); }

    // The number of strokes (or petals) the build draws per layer.
    int lines_used() const;

    float lightness = 1.0f;
    float alpha = 1.0f;
    float ri = 0.2f;
    float ro = 0.7f;
    float p_rnd = 0.1f;
    float r_rnd = 0.1f;
    float shift = 0.1f;
    float lines = 400.0f;
    float smooth = 0.0f;

    struct BuiltValues
    {
        float ri = 0.2f, ro = 0.7f, p_rnd = 0.1f, r_rnd = 0.1f, shift = 0.1f, lines = 400.0f, smooth = 0.0f;
        bool operator== (const BuiltValues& o) const
        {
            return ri == o.ri && ro == o.ro && p_rnd == o.p_rnd && r_rnd == o.r_rnd && shift == o.shift
                   && lines == o.lines && smooth == o.smooth;
        }
    };
    BuiltValues built;
    IrisColours colours;
    std::shared_ptr<ParamRegistry> registry;
    IrisColourUpdater updater;
    std::shared_ptr<const IrisInfo> source;
    bool dirty = true;
    std::array<juce::Path, 4> paths;
    int colour_countdown = 25;
    bool deferred = false;

private:
    BuiltValues current_values() const;
};

class IrisPosDisplay : public juce::Component,
                       public Layoutable,
                       public ShownTimer
{
public:
    // Adds one play position per voice to the empty array it is given (the
    // array keeps its storage from tick to tick).
    using PositionsFunction = std::function<void (juce::Array<float>&)>;

    IrisPosDisplay (PluginUi* editor, PositionsFunction positions_function, std::shared_ptr<PluginParam> position_param,
                    VlmkUndoManager* undo_manager);
    // Mid-drag: ends the gesture and the undo step, frees the mouse.
    ~IrisPosDisplay() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    bool is_dragging() const { return drag_start >= 0.0f && drag_start <= 1.0f; }

    juce::Array<float> positions;
    juce::Array<float> read_positions;   // the tick's reading, swapped in when it differs
    PositionsFunction positions_function;
    NamedColour pos_bar { "pos_bar" };
    NamedColour pos_bar_v2 { "pos_bar_v2" };
    int mode = -1;
    std::shared_ptr<PluginParam> position_param;
    VlmkUndoManager* undo_manager;
    float drag_start = -1.0f;

private:
    void end_drag();
};

} // namespace vlmk
