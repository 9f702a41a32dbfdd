#pragma once
// LabeledSlider: the parameter control of the panels, a slider above a text
// label with the parameter's short name. The layout kinds "Slider" (which
// joins the editor's selection group "slider", so that a press makes it the
// slider the attenuverters follow) and "NonSelectableSlider" make one.
//
//     Slider=osc1_pan sync_to="osc1_pan" style="dial" label_h=0.25
//
// Keys: hide_label (exactly 1 hides the label), label_h (the label's share
// of the height), text_h, text_clr, bar_margin_w/h/t/b (the slider's S, V,
// T, B margins), name, style, grab_clr, slider_back_clr, bar_clr,
// selected_clr, selected_txt_clr, grab_size, with_frame, h_just, v_just,
// ignore_sel; and the keys of the current style. A style that is replaced
// takes its keys out of the tables first.
//
// Message thread only.

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/framework/basic_widgets.h"
#include "ui/framework/selection_group.h"
#include "ui/widgets/slider_widget.h"
#include "ui/widgets/syncers.h"

namespace vlmk {

class ISliderStyle;

// Sets a label's text as its "text" key would.
void set_text_of (TextLabel& label, const juce::String& text);

class LabeledSlider : public SelectableLayout<V_Layout>,
                      public Syncable
{
public:
    LabeledSlider (PluginUi* editor, bool selectable);
    ~LabeledSlider() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void resized() override;
    void params_updated() override;
    void selection_changed (bool now_selected) override;
    void sync (std::shared_ptr<PluginParam> param, VlmkUndoManager* undo_manager) override;
    std::shared_ptr<PluginParam> get_synced_param() const override { return param; }

    const juce::String& get_param_id() const noexcept { return param_id; }
    juce::String get_label_text() const;
    void set_label_text (const juce::String& text);

    std::shared_ptr<SliderWidget> slider;
    std::shared_ptr<TextLabel> label;
    float label_h = 0.3f;
    float hide_label = 0.0f;
    juce::String style_name;
    std::shared_ptr<PluginParam> param;
    NamedColour text_clr { "slider_normal_text" };
    float ignore_sel = 0.0f;
    juce::String param_type_id { "INVALID" };
    juce::String param_id { "INVALID" };

private:
    void register_keys();
    void replace_style (ISliderStyle* new_style);
    void unregister_style_keys (ISliderStyle& old_style);
};

} // namespace vlmk
