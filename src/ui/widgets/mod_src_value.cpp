/*
 * Polls a modulation source on a timer and draws its value as a horizontal bar. Each poll stores
 * the value and polarity, and paint turns them into a rectangle and records what it drew, which
 * the next poll compares against.
 */
#include "ui/widgets/mod_src_value.h"

#include <cmath>

#include "modulation/mod_src.h"
#include "ui/framework/layout_reader.h"

namespace vlmk {

namespace {

// The bar of a value in a w x h widget.
juce::Rectangle<int> mod_src_value_bar (float value, bool bipolar, float bipolar_fact, int w, int h)
{
    // Must come before the arithmetic, because converting a NaN to int is undefined.
    if (! std::isfinite (value))
        value = 0.0f;
    if (bipolar)
    {
        // Maps -1..1 to 0..1 with the centre at 0.5. At width 100 and factor 1, a value of 0.5
        // gives 0.75 and a bar from 50 to 75; -0.5 gives one from 25 to 50.
        float f = (value * bipolar_fact + 1.0f) * 0.5f;
        f = std::isfinite (f) ? juce::jlimit (0.0f, 1.0f, f) : 0.5f;
        const int left = static_cast<int> (juce::jmin (f, 0.5f) * static_cast<float> (w));
        const int right = static_cast<int> (juce::jmax (f, 0.5f) * static_cast<float> (w));
        return { left, 0, right - left, h };
    }
    const float k = juce::jlimit (0.0f, 1.0f, 1.0f - value);
    return { 0, 0, juce::jmax (0, w - static_cast<int> (static_cast<float> (w) * k)), h };
}

} // namespace

ModSrcValueWidget::ModSrcValueWidget (PluginUi* editor, std::shared_ptr<IModSrc> initial_source)
    : Layoutable (editor, this), ShownTimer (static_cast<juce::Component&> (*this)), source (std::move (initial_source))
{
    add_float_param ("bipolar_fact", &bipolar_fact);
    startTimer (timer_interval_ms);
}

ModSrcValueWidget::~ModSrcValueWidget()
{
    // Stops polling before the members that a poll reads are destroyed.
    stopTimer();
    disconnect_all();
}

void ModSrcValueWidget::set_source (std::shared_ptr<IModSrc> new_source)
{
    source = std::move (new_source);
    update_from_source();
}

void ModSrcValueWidget::update_from_source()
{
    if (source == nullptr)
        return;
    const float read = source->get_display_value();
    value = std::isfinite (read) ? read : 0.0f;
    bipolar = source->is_bipolar();
    // Compares with the last painted value, not the last one read, so repaints are requested until
    // a paint has really taken place.
    if (value != last_painted_value)
        repaint();
}

void ModSrcValueWidget::paint (juce::Graphics& g)
{
    g.setColour (colour.get());
    g.fillRect (mod_src_value_bar (value, bipolar, bipolar_fact, getWidth(), getHeight()));
    last_painted_value = value;
}

void register_mod_src_value_kind()
{
    set_builtin_widget_maker ("ModSrcValue", [] (PluginUi* editor) { return new ModSrcValueWidget (editor, nullptr); });
}

} // namespace vlmk
