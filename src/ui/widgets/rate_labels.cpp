/*
 * Builds the table of tempo-synced rates and the texts shown for slider values. The table is built
 * afresh by each caller and read through its choice map, so menus and name lists come out in
 * choice order although the entries are stored by speed. Slider texts start from the bound
 * parameter, are formatted from its current value and are then written to a label. The connect
 * functions hook that path to drag, release or value-change signals, and their callbacks look the
 * slider up again on each call, so a deleted slider turns them into no-ops.
 */
#include "ui/widgets/rate_labels.h"

#include <cmath>
#include <cstdio>

#include "params/param_spec.h"
#include "params/plugin_param.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/menu_builder.h"
#include "ui/framework/plugin_ui.h"
#include "model/model.h"
#include "ui/widgets/labeled_slider.h"

namespace vlmk {

namespace {

float finite_or_zero (float x) { return std::isfinite (x) ? x : 0.0f; }

// A null result covers both a null slider and an unbound one, so after checking it a caller may
// also dereference the slider.
std::shared_ptr<PluginParam> bound_param (LabeledSlider* slider)
{
    return slider != nullptr ? slider->param : nullptr;
}

} // namespace

//==============================================================================
void SyncRates::add (double rate, const juce::String& name, int choice_index)
{
    rates.add (rate);
    names.add (name);
    // Only slots that exist already are written, so the map must have its full size before the
    // first add; otherwise the entry is stored but no choice leads to it.
    if (choice_index >= 0 && choice_index < map.size())
        map.set (choice_index, rates.size() - 1);
}

int SyncRates::nearest_index (float x) const
{
    // The strict comparison below keeps the earlier entry on a tie and is false for NaN, which
    // leaves the result at -1.
    float best = 100000.0f;
    int result = -1;
    for (int i = 0; i < rates.size(); ++i)
    {
        const auto d = static_cast<float> (std::abs (static_cast<double> (x) - rates.getUnchecked (i)));
        if (d < best)
        {
            best = d;
            result = i;
        }
    }
    return result;
}

juce::String SyncRates::label_for_value (float x) const
{
    const int i = nearest_index (x);
    if (i < 0 || i >= names.size())
        return {};
    const auto& name = names[i];
    const double r = rates[i];
    // The deviation is relative to the entry's rate, so the tolerance scales with it: 3.998
    // against 4.0 gives -0.0005 and reads as plain "1/4". An entry must not have rate 0, as it is
    // the divisor.
    const double deviation = (static_cast<double> (x) - r) / r;
    if (std::abs (deviation) < 0.001)
        return name;
    return name + (x < r ? " +" : " -");
}

SyncRateTable make_sync_rates()
{
    SyncRateTable table;
    // All 27 slots must exist before the entries are added, because add() fills slots but does not
    // create them.
    table.map.insertMultiple (0, -1, 27);
    struct Entry
    {
        double rate;
        const char* name;
        int choice;
    };
    // Dotted notes run at 2/3 of the straight rate and triplets at 3/2: from 1/4 at 4.0 come 8/3
    // for "1/4d" and 6.0 for "1/4t". The descending order matters to nearest_index, which settles
    // ties by position. The last number is the choice index, so "1/4", eleventh in the list, sets
    // map[13] to 10.
    static const Entry entries[] = {
        { 48.0, "1/32t", 26 },      { 32.0, "1/32", 16 },     { 24.0, "1/16t", 25 },    { 64.0 / 3.0, "1/32d", 21 },
        { 16.0, "1/16", 15 },       { 12.0, "1/8t", 24 },     { 32.0 / 3.0, "1/16d", 20 }, { 8.0, "1/8", 14 },
        { 6.0, "1/4t", 23 },        { 16.0 / 3.0, "1/8d", 19 }, { 4.0, "1/4", 13 },     { 3.0, "1/2t", 22 },
        { 8.0 / 3.0, "1/4d", 18 },  { 2.0, "1/2", 12 },       { 4.0 / 3.0, "1/2d", 17 }, { 1.0, "1 bar", 0 },
        { 2.0 / 3.0, "1.5 bars", 1 }, { 0.5, "2 bar", 2 },    { 1.0 / 3.0, "3 bars", 3 }, { 0.25, "4 bars", 4 },
        { 1.0 / 6.0, "6 bars", 5 }, { 0.125, "8 bars", 6 },   { 1.0 / 12.0, "12 bars", 7 }, { 1.0 / 16.0, "16 bars", 8 },
        { 1.0 / 24.0, "24 bars", 9 }, { 1.0 / 32.0, "32 bars", 10 }, { 1.0 / 64.0, "64 bars", 11 },
    };
    for (const auto& e : entries)
        table.add (e.rate, e.name, e.choice);
    return table;
}

juce::StringArray sync_rate_choice_names()
{
    const auto table = make_sync_rates();
    juce::StringArray names;
    for (int position : table.map)
        names.add (table.names[position]);
    return names;
}

void add_sync_rate_items (MenuBuilder& menu, bool short_form, std::function<void (double)> chosen)
{
    const auto table = make_sync_rates();
    const int count = table.map.size();
    for (int choice = 0; choice < count; ++choice)
    {
        // The loop runs over choice indexes, so skipping 5 to 11 drops the bar counts from 6
        // upwards.
        if (short_form && choice >= 5 && choice <= 11)
            continue;
        const int position = table.map[choice];
        const auto& name = table.names[position];
        // The rate is captured by value because the table is local and gone by the time an item is
        // picked.
        menu.add_item (name, true, false, [chosen, rate = table.rates[position]] { if (chosen) chosen (rate); });
        // The first four characters match "1/32", "1/32d" and "1/32t", the last entry of each note
        // group. The check on count below stops a break after the final item, which would open an
        // empty column.
        const bool column_end = name.substring (0, 4) == "1/32" || choice == (short_form ? 4 : 5) || choice == 11;
        if (column_end && choice < count - 1)
            menu.add_column_break();
    }
}

void add_bpm_items (MenuBuilder& menu, std::function<void (int bpm)> chosen)
{
    for (int bpm = 20; bpm < 200; ++bpm)
        menu.add_item (juce::String (bpm), true, false, [chosen, bpm] { chosen (bpm); });
}

juce::String format_rate_number (float x, int decimals)
{
    x = finite_or_zero (x);
    char text[64];
    if (decimals > 0)
        return juce::String (static_cast<double> (x), decimals);
    if (decimals < 0)
        std::snprintf (text, sizeof (text), "%g", static_cast<double> (x));
    else
        std::snprintf (text, sizeof (text), "%.0f", std::round (static_cast<double> (x)) + 0.0);
    return juce::String (text);
}

//==============================================================================
bool RateLabel::is_synced() const { return sync_param != nullptr && sync_param->get_value01() > 0.5f; }

juce::String RateLabel::get_text() const
{
    if (rate_param == nullptr)
        return {};
    if (is_synced())
    {
        // The cap at 0.999 keeps the index inside the list at full value: 27 names give 26.97,
        // hence 26. A value of 0.5 gives 13.5, hence 13, "1/4".
        const float r = juce::jlimit (0.0f, 0.999f, finite_or_zero (rate_param->get_value01()));
        const int index = static_cast<int> (static_cast<float> (names.size()) * r);
        return names[index];
    }
    return format_rate_number (rate_param->get_value(), decimals);
}

//==============================================================================
juce::String SliderTextFormat::operator() (float) const { return make_slider_text (slider, prefix, suffix); }

juce::String make_slider_text (LabeledSlider* slider, const juce::String& prefix, const juce::String& suffix)
{
    const auto param = bound_param (slider);
    if (param == nullptr)
        return prefix;
    const auto& spec = param->get_spec();
    const float x = finite_or_zero (param->get_value());
    auto number = format_rate_number (x, spec.decimals);
    // The sign is decided on the formatted text as well as the value, so 0.3 shown without
    // decimals gets no lone "+". With a range from -12, a value of 3 and the suffix " st" the
    // result is "+3 st".
    const bool plus = x > 0.0f && number != "0" && spec.min < 0.0f;
    if (number == "0")
        number = {};
    return prefix + (plus ? "+" : "") + number + suffix;
}

juce::String default_drag_value_text (LabeledSlider* slider, float x)
{
    const auto param = bound_param (slider);
    if (param == nullptr)
        return {};
    // The accessor stays null for a slider without an owner, and formatting goes ahead with that.
    Value2StringAccessor* accessor = nullptr;
    if (auto* editor = slider->get_owner())
        accessor = editor->services.model;
    const auto& spec = param->get_spec();
    return format_param_value (spec.id, accessor, x, spec.decimals, spec.unit);
}

juce::String default_rest_text (LabeledSlider* slider)
{
    const auto param = bound_param (slider);
    return param != nullptr ? param->get_spec().short_name : juce::String ("unsynced");
}

void update_slider_label (LabeledSlider* slider, const SliderTextFormatter& formatter)
{
    const auto param = bound_param (slider);
    if (param == nullptr || ! formatter)
        return;
    // The formatter gets the parameter's real value, not the normalised one.
    slider->set_label_text (formatter (param->get_value()));
}

void connect_slider_text_formatter (Receiver* receiver, LabeledSlider* slider, SliderTextFormatter formatter)
{
    if (receiver == nullptr || slider == nullptr)
        return;
    juce::Component::SafePointer<LabeledSlider> safe (slider);
    const auto update = [safe, formatter] { update_slider_label (safe.getComponent(), formatter); };
    slider->observer._on_mouse_drag.connect (receiver, update);
    // The normalised value that arrives with the signal is ignored; update() reads the parameter
    // again. Delivery goes through the message thread because the callback writes to a component.
    if (auto param = slider->param)
        param->get_float_value()._on_value01_changed.connect_on_message_thread (receiver, [update] (float) { update(); });
    update();
}

void connect_slider_prefix_suffix_text (Receiver* receiver, LabeledSlider* slider, const juce::String& prefix,
                                        const juce::String& suffix)
{
    // The format object reads the slider itself and ignores the float it is called with. Its
    // members are filled by position: prefix, slider, suffix.
    connect_slider_text_formatter (receiver, slider, SliderTextFormat { prefix, slider, suffix });
}

void connect_drag_text (Receiver* receiver, LabeledSlider* slider, TextLabel* label,
                        std::function<juce::String()> rest_text, SliderTextFormatter drag_text)
{
    if (receiver == nullptr || slider == nullptr)
        return;
    juce::Component::SafePointer<LabeledSlider> safe (slider);
    juce::Component::SafePointer<TextLabel> safe_label (label);
    slider->observer._on_mouse_drag.connect (receiver, [safe, safe_label, drag_text]
    {
        const auto param = bound_param (safe.getComponent());
        if (param != nullptr && safe_label != nullptr && drag_text)
            set_text_of (*safe_label, drag_text (param->get_value()));
    });
    // Release does not require a bound parameter, so rest_text must cope with an unbound slider.
    // Nothing is written at connection time; the label keeps its text until the first drag.
    slider->observer._on_mouse_up.connect (receiver, [safe, safe_label, rest_text]
    {
        if (safe != nullptr && safe_label != nullptr && rest_text)
            set_text_of (*safe_label, rest_text());
    });
}

void connect_default_drag_text (Receiver* receiver, LabeledSlider* slider)
{
    // This check has to come before slider->label is read; a null receiver is left to
    // connect_drag_text. The label is the one the slider has now.
    if (slider == nullptr)
        return;
    juce::Component::SafePointer<LabeledSlider> safe (slider);
    connect_drag_text (receiver, slider, slider->label.get(),
                       [safe] { return default_rest_text (safe.getComponent()); },
                       [safe] (float x) { return default_drag_value_text (safe.getComponent(), x); });
}

void connect_drag_value_text (Receiver* receiver, LabeledSlider* slider, SliderTextFormatter formatter)
{
    if (slider == nullptr)
        return;
    juce::Component::SafePointer<LabeledSlider> safe (slider);
    connect_drag_text (receiver, slider, slider->label.get(),
                       [safe]
                       {
                           // An unbound slider gives an empty rest text here, where
                           // default_rest_text would give "unsynced".
                           const auto param = bound_param (safe.getComponent());
                           return param != nullptr ? param->get_spec().short_name : juce::String();
                       },
                       std::move (formatter));
}

} // namespace vlmk
