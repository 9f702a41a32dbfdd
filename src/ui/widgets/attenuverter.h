#pragma once
// The attenuverter: a small bipolar knob for the depth (-1..1) of one
// modulation routing, and the syncer that points a source's knob at the
// routing from that source to the selected labeled slider.
//
//     auto* knob = new ATVSlider (editor);
//     knob->syncer = std::make_shared<ATVSyncer> (source_id,
//         editor->get_selection_group ("slider")->_the_selected,
//         model->get_modulation_registry(), knob, model->get_undo_manager());
//     knob->syncer->update_target();
//
// ATVSlider paints a dot, a ring and a pie whose angle is the depth (a right
// half-disc at +1, a left one at -1). Keys: dot, ring (fractions of the
// knob), symb_clr (the colour while unusable). _value mirrors the slider.
//
// ATVSyncer: with no selected slider the knob is unusable and at 0; with a
// routing it is bound to the routing's depth; without one it rests at 0 and
// turning it creates the routing (one undo step), the rest of the same drag
// going into the transaction "Change mod-depth".
//
// A double-click or an alt+click brings the depth to 0: a source knob writes
// nothing itself (the modulation tab removes the routing on on_double_click,
// one undo step); a knob without a syncer (the matrix) sets 0 as one edit of
// its own.
//
// Message thread only.

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/property.h"
#include "ui/framework/selection_group.h"
#include "ui/widgets/slider_widget.h"

namespace vlmk {

class ATVSyncer;
class FloatValue;
class ModulationRegistry;
class VlmkUndoManager;

class ATVSlider : public SliderWidget
{
public:
    explicit ATVSlider (PluginUi* editor);
    ~ATVSlider() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void startedDragging() override;
    void stoppedDragging() override;
    void valueChanged() override;

    // Copies the slider's value into _value when it differs.
    void publish_value();
    // What a double-click and an alt+click do.
    void return_to_zero();
    bool is_usable() const { return _is_enabled.property->value; }
    bool is_dragging() const noexcept { return dragging; }

    SharedProperty<bool> _is_enabled;
    Signal<> on_double_click { "atv_slider::on_double_click" };
    Signal<> on_drag_start { "atv_slider::on_drag_start" };
    Signal<> on_drag_stop { "atv_slider::on_drag_stop" };
    SharedProperty<float> _value { "atv_slider::_value", 0.0f };
    NamedColour pie_clr { "atv_pie_clr" };
    NamedColour zero_clr { "atv_zero_clr" };
    NamedColour disabled_clr { "atv_disabled_clr" };
    float dot = 0.1f;
    float ring = 0.05f;
    std::shared_ptr<ATVSyncer> syncer;
    float size_factor = 1.0f;
    bool check_target = false;
    juce::String target_param_id;

private:
    bool dragging = false;
};

class ATVSyncer : public Receiver
{
public:
    // A source the provider does not know is logged; the syncer still works.
    ATVSyncer (const juce::String& source_id, const SharedProperty<Selectable*>& selection,
               std::shared_ptr<ModulationRegistry> registry, ATVSlider* knob, VlmkUndoManager* undo_manager);
    ~ATVSyncer() override;

    void on_selection_changed();
    void on_routing_changed (const juce::String& source_id, const juce::String& destination_id);
    void update_target();
    void on_user_value (float x);
    void show_value (float x);
    // Closes the depth gesture a creating drag opened, at the drag's end.
    void on_drag_stop();

    juce::String src_id;
    juce::String param_id;
    SharedProperty<Selectable*> selected;
    std::shared_ptr<ModulationRegistry> registry;
    ATVSlider* slider;
    VlmkUndoManager* undo_manager;

private:
    bool has_source() const;

    // The depth whose gesture a drag that created the routing began.
    std::shared_ptr<FloatValue> open_depth;
};

} // namespace vlmk
