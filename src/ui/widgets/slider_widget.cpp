/*
 * Paints a juce::Slider through its style and keeps the picture in step with a bound parameter.
 * Once sync has stored a parameter, paint reads that parameter and not the slider's position;
 * sync_to_value alone leaves paint on the slider's own proportion. Each bound paint records the
 * two values it showed, and the timer compares them with the current ones, so modulation that
 * never moves the slider still causes a repaint. Edits travel the other way, through the syncer.
 */
#include "ui/widgets/slider_widget.h"

#include "ui/framework/layout_containers.h"

#include <cmath>

#include "params/float_value.h"
#include "params/plugin_param.h"
#include "state/undo.h"

namespace vlmk {

namespace {

float finite_or_zero (float x) { return std::isfinite (x) ? x : 0.0f; }

// Non-finite input is replaced before the comparisons, so both infinities and NaN give 0. For
// example 1.3 gives 1, but +infinity gives 0.
float clamp01 (float x)
{
    x = finite_or_zero (x);
    return x < 0.0f ? 0.0f : std::min (x, 1.0f);
}

} // namespace

SliderWidget::SliderWidget (PluginUi* owner, std::shared_ptr<ISliderStyle> initial_style)
    : Layoutable (owner, this), Syncable (static_cast<Layoutable&> (*this)), ShownTimer (static_cast<juce::Component&> (*this))
{
    grab_clr.resolve();
    back_clr.resolve();
    bar_clr.resolve();
    selected_clr.resolve();
    selected_txt_clr.resolve();

    if (initial_style != nullptr)
    {
        style.reset (initial_style->clone());
        style->apply_to (*this);
    }
}

SliderWidget::~SliderWidget()
{
    // The syncer was built with a raw pointer to this slider, so it is released first, while the
    // parameter and style still exist.
    syncer.reset();
    stopTimer();
    param.reset();
    style.reset();
}

void SliderWidget::set_style (ISliderStyle* new_style) { style.reset (new_style); }

void SliderWidget::set_style_by_name (const juce::String& keyword)
{
    set_style (make_slider_style (keyword));
    if (style != nullptr)
        style->apply_to (*this);
}

void SliderWidget::sync_to_value (std::shared_ptr<FloatValue> value, VlmkUndoManager* undo_manager)
{
    if (value == nullptr)
        return;
    // The same value keeps its syncer, so a different undo_manager passed with it has no effect.
    if (syncer != nullptr && syncer->value_syncer.value == value)
        return;
    // The old binding ends before the new one shows its value, so the old
    // value never hears the new one.
    syncer.reset();
    syncer = std::make_shared<SliderSyncer> (std::move (value), this, undo_manager);
}

void SliderWidget::sync (std::shared_ptr<PluginParam> new_param, VlmkUndoManager* undo_manager)
{
    // Null leaves the present binding, tooltip and timer as they are; it does not unbind.
    if (new_param == nullptr)
        return;
    sync_to_value (new_param->get_float_value_ptr(), undo_manager);
    if (new_param->get_spec().help_text.isNotEmpty())
        set_tooltip (new_param->get_spec().help_text);
    param = std::move (new_param);
    startTimer (timer_interval_ms);
}

juce::String SliderWidget::get_bound_object_id() const
{
    return syncer != nullptr ? syncer->value_syncer.get_object_id() : juce::String();
}

float SliderWidget::current_value01() const
{
    return param != nullptr ? clamp01 (param->get_float_value().get_value01()) : 0.0f;
}

float SliderWidget::current_modulated01() const
{
    if (param == nullptr)
        return 0.0f;
    // The offset is scaled, added and clamped once at the end: value 0.9 with offset 0.5 and scale
    // 0.5 makes 1.15, shown as 1.
    const float offset = finite_or_zero (param->get_modulation().get_display_offset());
    return clamp01 (current_value01() + offset * finite_or_zero (param->get_spec().modulation_scale));
}

void SliderWidget::paint (juce::Graphics& g)
{
    if (style == nullptr)
    {
        g.fillAll (juce::Colour (0xFFFF0000));
    }
    else
    {
        // Styles may rotate or clip.
        juce::Graphics::ScopedSaveState saved (g);
        if (param != nullptr)
        {
            // Stored for timerCallback. Both fields start at -1, outside 0..1, so the first tick
            // before any bound paint sees a difference.
            painted_value01 = current_value01();
            painted_modulated01 = current_modulated01();
            style->paint_bound (g, painted_value01, painted_modulated01, *this);
        }
        else
        {
            const float p = clamp01 (static_cast<float> (valueToProportionOfLength (getValue())));
            style->paint_plain (g, p, *this);
        }
    }
    // Runs after the saved state is restored, so a style's rotation or clip does not reach it.
    paint_widget_background (*this, g, *this);
}

void SliderWidget::timerCallback()
{
    if (param == nullptr)
        return;
    // Exact comparison works because both sides come from the same clamped functions. A NaN would
    // differ from itself and repaint at each tick.
    if (current_value01() == painted_value01 && current_modulated01() == painted_modulated01)
        return;
    repaint();
}

void SliderWidget::resized()
{
    juce::Slider::resized();
    if (style != nullptr)
        style->resized (*this, getLocalBounds().toFloat());
}

void SliderWidget::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
    {
        // The event keeps this slider's coordinates; a parent that needs its own must convert, as
        // StripWidget::mouseDown does.
        if (auto* parent = getParentComponent())
            parent->mouseDown (event);
        return;
    }
    juce::Slider::mouseDown (event);
}

void SliderWidget::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    auto scaled = wheel;
    if (event.mods.isShiftDown() || event.mods.isCtrlDown() || event.mods.isAltDown())
    {
        scaled.deltaX *= 0.1f;
        scaled.deltaY *= 0.1f;
    }
    // Held for the event: a change may bind the slider anew.
    const auto notch_syncer = syncer;
    if (notch_syncer != nullptr)
        notch_syncer->begin_wheel_notch (event.eventTime);
    juce::Slider::mouseWheelMove (event, scaled);
    if (notch_syncer != nullptr)
        notch_syncer->end_wheel_notch();
}

bool is_bipolar (const SliderWidget& slider)
{
    // False for a slider bound by sync_to_value alone, since no parameter is stored then.
    return slider.param != nullptr && slider.param->get_spec().is_bipolar;
}

} // namespace vlmk
