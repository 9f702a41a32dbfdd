#pragma once
// SliderWidget: the editor's slider. A juce::Slider that leaves its drag
// mode, geometry and painting to an ISliderStyle, shows the modulated value
// of its parameter and follows the parameter through a SliderSyncer.
//
//     SliderWidget slider (editor, {});
//     slider.set_style_by_name ("dial");
//     slider.sync (registry.get_param ("osc1_pan"), undo);   // bound: paint_bound, 33 ms timer
//     other.sync_to_value (depth, undo);                     // value only: paint_plain
//
// A drag is one gesture in one undo transaction; a double-click or an
// alt+click returns to the default in one; a right press edits nothing and
// goes to the parent; the wheel with shift, ctrl or alt moves a tenth, and
// the notches of one turn of the wheel (each less than 400 ms after the one
// before) are one undo step.
// Without a style the slider paints itself red.
//
// Message thread only.

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/framework/layoutable.h"
#include "ui/framework/named_colours.h"
#include "ui/widgets/slider_style.h"
#include "ui/widgets/syncers.h"
#include "ui/framework/shown_timer.h"

namespace vlmk {

class FloatValue;
class PluginParam;
class PluginUi;
class VlmkUndoManager;

class SliderWidget : public juce::Slider,
                     public Layoutable,
                     public Syncable,
                     public ShownTimer
{
public:
    // A given style is cloned (the caller keeps its object) and applied.
    SliderWidget (PluginUi* owner, std::shared_ptr<ISliderStyle> style);
    ~SliderWidget() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    bool allows_strip_drag() const override { return false; }
    void timerCallback() override;

    // Binds the parameter's value, takes its help text as tooltip, keeps the
    // parameter for painting and starts the 33 ms repaint timer.
    void sync (std::shared_ptr<PluginParam> param, VlmkUndoManager* undo_manager) override;
    std::shared_ptr<PluginParam> get_synced_param() const override { return param; }

    // Takes ownership (null allowed); does not apply it.
    void set_style (ISliderStyle* new_style);
    // make_slider_style, then apply_to; unknown keyword: no style.
    void set_style_by_name (const juce::String& keyword);
    ISliderStyle* get_style() const noexcept { return style.get(); }

    // Nothing when already bound to this very value; otherwise the old
    // syncer goes first, then a new one binds. The parameter is untouched.
    void sync_to_value (std::shared_ptr<FloatValue> value, VlmkUndoManager* undo_manager);
    // The bound value's object id; empty when unbound.
    juce::String get_bound_object_id() const;

    // What paint shows for a bound parameter: value01 and the modulated
    // value, non-finite parts counting as 0, clamped to 0..1.
    float current_value01() const;
    float current_modulated01() const;

    std::shared_ptr<ISliderStyle> style;
    bool selected = false;
    std::shared_ptr<SliderSyncer> syncer;
    std::shared_ptr<PluginParam> param;
    float painted_value01 = -1.0f;
    float painted_modulated01 = -1.0f;
    float grab_size = 0.02f;
    float with_frame = 0.0f;
    NamedColour grab_clr { "bar_slider_grab" };
    NamedColour back_clr { "bar_slider_back" };
    NamedColour bar_clr { "bar_slider_val" };
    NamedColour selected_clr { "slider_selected" };
    NamedColour selected_txt_clr { "slider_selected_text" };

    static constexpr int timer_interval_ms = 33;
};

// A parameter is bound and its spec is bipolar.
bool is_bipolar (const SliderWidget& slider);

} // namespace vlmk
