/*
 * Combines a slider and a text label into one parameter control and keeps their layout, style and
 * colours in step. Layout keys write through registered pointers straight into fields of this
 * object, the slider and the label, and params_updated then acts on a changed style name.
 * Replacing a style swaps its keys in the same tables, so the order of removal, re-registration
 * and installation matters. sync attaches a parameter and takes the label text and tooltip from
 * its spec.
 */
#include "ui/widgets/labeled_slider.h"

#include "params/param_spec.h"
#include "params/plugin_param.h"
#include "ui/framework/plugin_ui.h"
#include "ui/widgets/slider_style.h"

namespace vlmk {

void set_text_of (TextLabel& label, const juce::String& text)
{
    label.text = text;
    label.params_updated();
}

LabeledSlider::LabeledSlider (PluginUi* editor, bool selectable)
    : SelectableLayout<V_Layout> (editor),
      Syncable (static_cast<Layoutable&> (*this)),
      slider (std::make_shared<SliderWidget> (editor, nullptr)),
      label (std::make_shared<TextLabel> (editor, juce::String()))
{
    label->text_h = 0.8f;
    text_clr.resolve();
    sel_indicator.name = "slider_sel_indicator";
    sel_indicator.resolve();
    add_child (slider.get(), true);
    add_child (label.get(), true);

    // Has to follow the creation of slider and label, since the keys take the addresses of their
    // fields.
    register_keys();

    if (selectable && editor != nullptr)
        editor->add_to_selection_group ("slider", this);
    setAccessible (true);
}

LabeledSlider::~LabeledSlider()
{
    disconnect_all();
    // The children go before the layout part that placed them.
    removeAllChildren();
}

// Runs again from replace_style, so whatever is added here must bear being registered more than
// once.
void LabeledSlider::register_keys()
{
    add_float_param ("hide_label", &hide_label);
    add_float_param ("label_h", &label_h);
    add_float_param ("text_h", &label->text_h);
    add_string_param ("text_clr", &text_clr.name);
    add_float_param ("bar_margin_w", &slider->S);
    add_float_param ("bar_margin_h", &slider->V);
    add_float_param ("bar_margin_t", &slider->T);
    add_float_param ("bar_margin_b", &slider->B);
    add_string_param ("name", &label->text);
    add_string_param ("style", &style_name);
    add_string_param ("grab_clr", &slider->grab_clr.name);
    add_string_param ("slider_back_clr", &slider->back_clr.name);
    add_string_param ("bar_clr", &slider->bar_clr.name);
    add_string_param ("selected_clr", &slider->selected_clr.name);
    add_string_param ("selected_txt_clr", &slider->selected_txt_clr.name);
    add_float_param ("grab_size", &slider->grab_size);
    add_float_param ("with_frame", &slider->with_frame);
    add_float_param ("h_just", &label->h_just);
    add_float_param ("v_just", &label->v_just);
    add_float_param ("ignore_sel", &ignore_sel);
}

void LabeledSlider::unregister_style_keys (ISliderStyle& old_style)
{
    // The keys as the old style registers them; each that still points into
    // it here is taken out. The probe's own keys point into the probe and
    // match nothing here.
    juce::Component scratch;
    // The probe gathers the old style's keys in tables of its own. The loops below walk those
    // tables while removing from this object's, so no table is changed during its own iteration.
    Layoutable probe (get_owner(), &scratch);
    old_style.register_params (probe);

    for (juce::HashMap<juce::String, float*>::Iterator it (probe.get_float_params()); it.next();)
        if (find_float_param (it.getKey()) == it.getValue())
            remove_param (it.getKey());
    for (juce::HashMap<juce::String, juce::String*>::Iterator it (probe.get_string_params()); it.next();)
        if (find_string_param (it.getKey()) == it.getValue())
            remove_param (it.getKey());
}

void LabeledSlider::replace_style (ISliderStyle* new_style)
{
    if (slider->style != nullptr)
    {
        // Comes before set_style, while slider->style still refers to the old style whose pointers
        // are to be matched.
        unregister_style_keys (*slider->style);
        // A key the old style had taken over is this slider's own again.
        register_keys();
    }
    slider->set_style (new_style);
    if (slider->style != nullptr)
    {
        slider->style->apply_to (*slider);
        // The style's keys go in last, so a name that register_keys uses too ends up pointing into
        // the style.
        slider->style->register_params (*this);
    }
}

void LabeledSlider::params_updated()
{
    // An empty style name keeps the current style, and an unchanged name does not rebuild it, so
    // the style's own settings survive repeated calls.
    if (style_name.isNotEmpty() && (slider->style == nullptr || slider->style->get_name() != style_name))
        replace_style (make_slider_style (style_name));
    if (slider->style != nullptr)
        slider->style->params_updated();
    // Passed on to both children so that hovering over either shows the same text.
    slider->set_tooltip (get_tooltip());
    label->set_tooltip (get_tooltip());
}

void LabeledSlider::sync (std::shared_ptr<PluginParam> new_param, VlmkUndoManager* undo_manager)
{
    // A null parameter is ignored and does not detach the current one.
    if (new_param == nullptr || new_param == param)
        return;
    slider->sync (new_param, undo_manager);
    param = new_param;
    const auto& value = param->get_float_value();
    // The definition id selects the spec that supplies the short name, while param_id holds the
    // registry key of this particular parameter.
    param_type_id = value.definition_id;
    param_id = value.registry_key;
    set_label_text (get_param_spec (param_type_id).short_name);
    // Without help text the earlier tooltip stays.
    if (param->get_spec().help_text.isNotEmpty())
        set_tooltip (param->get_spec().help_text);
}

juce::String LabeledSlider::get_label_text() const { return label->text; }

void LabeledSlider::set_label_text (const juce::String& text) { set_text_of (*label, text); }

void LabeledSlider::mouseDown (const juce::MouseEvent& event)
{
    if (auto* editor = get_owner())
        editor->on_widget_mouse_down (this, event);
}

void LabeledSlider::resized()
{
    label->text_clr.name = ignore_sel < 0.5f ? text_clr.name : slider->bar_clr.name;

    // The sizes are shares of this component and have to be set before the base class places the
    // children below. A label_h of 0.3 leaves the slider 0.7 of the height.
    if (hide_label == 1.0f)
    {
        label->W = 0.0f;
        label->H = 0.0f;
        slider->W = 1.0f;
        slider->H = 1.0f;
        label->setVisible (false);
    }
    else
    {
        label->H = label_h;
        slider->H = 1.0f - label_h;
        label->setVisible (true);
    }

    SelectableLayout<V_Layout>::resized();

    const bool bar = style_name == "bar";
    if (slider->style != nullptr && slider->style->vertical)
    {
        // The "bar" style fixes the label's justification by orientation, overriding the h_just
        // key; other styles leave that key's value alone.
        if (bar)
            label->h_just = 0.0f;
        label->S = 0.0f;
    }
    else
    {
        if (bar)
            label->h_just = -1.0f;
        label->S = slider->S;
    }
}

void LabeledSlider::selection_changed (bool now_selected)
{
    slider->selected = now_selected;
    juce::String colour;
    // A selected but grayed-out slider keeps the normal text colour. With ignore_sel at 0.5 or
    // more the label takes the bar colour, selected or not.
    if (ignore_sel < 0.5f)
        colour = now_selected && ! is_grayed_out() ? slider->selected_txt_clr.name : text_clr.name;
    else
        colour = slider->bar_clr.name;
    if (label->text_clr.name != colour)
        label->text_clr.name = colour;
    repaint();
}

} // namespace vlmk
