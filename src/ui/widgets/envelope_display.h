#pragma once
// The envelope display of the ADSR pages: one envelope drawn from its six
// parameters (attack, decay, sustain, release, attack slew, decay/release
// slew) as a curved path with three round handles, edited by dragging.
//
//     auto* display = new AnalogADSRWidget2 (editor, model->get_param_registry(), "z00_main_adsr");
//     kit.add ("adsr_display", display, true);
//     display->_on_adsr_changed.connect (this, [this] { update_time_labels(); });
//
// The parameters are prefix + "_A", "_D", "_S", "_R", "_ratio_a", "_ratio_dr".
// A press on the attack-peak, decay-end or release-start handle, or on the
// region between them, starts one drag that edits one or two parameters in
// one named undo transaction ("Change ADSR attack", "Change ADSR sustain
// level", ...), each parameter inside one change gesture. Mouse-up, the
// widget's destruction and a missing parameter end what the press began;
// an area without width or height and a missing parameter take no drag.
//
// Changes of the parameters, whoever makes them, reach the widget through a
// coalescing relay: one repaint and one _on_adsr_changed per message tick.
//
// AnalogADSRWidget holds the parameters, keys and drag logic; AnalogADSRWidget2
// supplies the handle geometry and the painting. Keys: line_clr, dot_clr
// (colour names), thick, dot_size (fractions of the height), skew, gap_fact.
// Message thread only.

#include <array>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/async_relay.h"
#include "core/signal.h"
#include "ui/framework/layoutable.h"

namespace vlmk {

class FloatValue;
class ParamRegistry;
class PluginParam;
class VlmkUndoManager;

class AnalogADSRWidget : public juce::Component,
                         public Layoutable
{
public:
    enum Param { attack, decay, sustain, release, attack_slew, decay_release_slew, num_params };

    AnalogADSRWidget (PluginUi* root, std::shared_ptr<ParamRegistry> registry, const juce::String& prefix);
    ~AnalogADSRWidget() override;

    virtual void draw_handle (juce::Graphics& g, juce::Rectangle<float> area, int handle_id);
    virtual void update_from_params();
    virtual juce::Rectangle<float> get_handle_rect (juce::Rectangle<float> area, int handle_id);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    // The drawing area: the local bounds less the margin on every side.
    juce::Rectangle<float> drawing_area() const;
    float margin() const;
    // The normalised value of a parameter; 0 for a missing one.
    float value01 (Param p) const;
    bool has_all_params() const;

    NamedColour line_clr { "shade5" };
    NamedColour dot_clr { "shade5" };
    NamedColour back_clr { "panel_back_clr" };
    float dot_size = 0.03f;
    float thick = 0.01f;
    float gap_fact = 1.0f;
    float skew = 0.001f;
    std::array<std::shared_ptr<PluginParam>, num_params> params;
    std::array<int, 3> handle_ids { 0, 0, 0 };   // attack peak, decay end, release start
    int drag_mode = 0;
    float drag_start_value = -1.0f;
    Signal<> _on_adsr_changed;

protected:
    // Ends the gestures and the transaction of the running drag, if any.
    void end_drag();

private:
    FloatValue* value_of (Param p) const;
    VlmkUndoManager* undo_manager = nullptr;
    std::array<bool, num_params> gesture_open {};
    bool transaction_open = false;
    bool unbounded = false;
    AsyncRelay<int> changes { "AnalogADSRWidget::changes" };
    int change_count = 0;
};

class AnalogADSRWidget2 : public AnalogADSRWidget
{
public:
    AnalogADSRWidget2 (PluginUi* root, std::shared_ptr<ParamRegistry> registry, const juce::String& prefix);

    void paint (juce::Graphics& g) override;
    void draw_handle (juce::Graphics& g, juce::Rectangle<float> area, int handle_id) override;
    void update_from_params() override;
    juce::Rectangle<float> get_handle_rect (juce::Rectangle<float> area, int handle_id) override;
    // The centre of a handle.
    juce::Point<float> handle_centre (juce::Rectangle<float> area, int handle_id) const;
};

} // namespace vlmk
