#pragma once
// Tempo-sync rate names and the texts of labeled sliders.
//
// SyncRates: the 27 note values and bar counts with their rates in cycles
// per bar (a bar is four beats), fastest first, and the choice index each
// has in a synced-rate parameter (bars 0-11, straight notes 12-16, dotted
// 17-21, triplets 22-26). Built on demand:
//
//     const auto rates = make_sync_rates();
//     rates.label_for_value (3.5);        // "1/4 +": a little slower than 1/4
//     rates.names[rates.map[12]];         // "1/2", the name of choice 12
//
// RateLabel: the text of a rate control, a synced rate name or a number.
//
// Label bindings keep the text label of a LabeledSlider in step with its
// bound parameter (a formatted value, a prefix and suffix around the number,
// or the value only while dragged). Each lives until its receiver is
// destroyed or disconnected and holds the slider by a safe pointer, so a
// slider that goes first leaves the binding idle.
//
// Message thread only.

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/linkable.h"

namespace vlmk {

class LabeledSlider;
class MenuBuilder;
class PluginParam;
class TextLabel;

struct SyncRates
{
    // Appends an entry; choice_index names the slot of the map it fills.
    void add (double rate, const juce::String& name, int choice_index);
    // The entry nearest to x (ties: the earlier, faster one); -1 when the
    // table is empty or x is nowhere near (not finite, 100000 or more away).
    int nearest_index (float x) const;
    // The name of the nearest entry, followed by " +" when x is slower than
    // it or " -" when faster (0.1 % either way still counts as the rate);
    // empty when there is no nearest entry.
    juce::String label_for_value (float x) const;

    juce::StringArray names;
    juce::Array<double> rates;
    // Choice index -> position of its entry; -1 for none.
    juce::Array<int> map;
};

using SyncRateTable = SyncRates;

SyncRateTable make_sync_rates();
// The names by choice index of a synced-rate parameter: "1 bar" .. "1/32t".
juce::StringArray sync_rate_choice_names();

// The rate names in choice order, a column each for the short bar counts,
// the long ones, the straight, dotted and triplet notes; the short form
// leaves out the bar counts above 4. `chosen` gets the rate in cycles per bar.
void add_sync_rate_items (MenuBuilder& menu, bool short_form, std::function<void (double rate)> chosen);
// The tempo menu: one item per whole BPM from 20 to 199.
void add_bpm_items (MenuBuilder& menu, std::function<void (int bpm)> chosen);

// x with that many decimals (negative: up to six significant digits); with
// 0, rounded to the nearest integer, halves away from zero. A number that
// is not finite counts as 0.
juce::String format_rate_number (float x, int decimals);

struct RateLabel
{
    // Synced: the name the rate's normalised value indexes; else the rate
    // as a number.
    juce::String get_text() const;
    bool is_synced() const;

    std::shared_ptr<PluginParam> rate_param;
    std::shared_ptr<PluginParam> sync_param;
    int decimals = 0;
    // Indexed by the rate's choice: the order of the rate parameter's choices.
    juce::StringArray names = sync_rate_choice_names();
};

using SliderTextFormatter = std::function<juce::String (float)>;

struct SliderTextFormat
{
    juce::String operator() (float) const;

    juce::String prefix;
    juce::Component::SafePointer<LabeledSlider> slider;
    juce::String suffix;
};

// prefix + sign + number + suffix of the bound parameter's value; "+" only
// for a positive value of a parameter whose range starts below 0; a number
// reading "0" is left out. Unbound: the prefix alone.
juce::String make_slider_text (LabeledSlider* slider, const juce::String& prefix, const juce::String& suffix);
// The parameter's value as the editor's model formats it, with the unit.
juce::String default_drag_value_text (LabeledSlider* slider, float x);
// The parameter's short name; "unsynced" without a parameter.
juce::String default_rest_text (LabeledSlider* slider);

// Writes formatter(value) into the slider's label once (nothing unbound).
void update_slider_label (LabeledSlider* slider, const SliderTextFormatter& formatter);
// The label shows formatter(value) from now on: at once, on every drag and
// on every change of the parameter bound now.
void connect_slider_text_formatter (Receiver* receiver, LabeledSlider* slider, SliderTextFormatter formatter);
void connect_slider_prefix_suffix_text (Receiver* receiver, LabeledSlider* slider, const juce::String& prefix,
                                        const juce::String& suffix);
// While dragged (and bound) the label shows drag_text(value); after the
// mouse is released, rest_text().
void connect_drag_text (Receiver* receiver, LabeledSlider* slider, TextLabel* label,
                        std::function<juce::String()> rest_text, SliderTextFormatter drag_text);
void connect_default_drag_text (Receiver* receiver, LabeledSlider* slider);
// While dragged formatter(value); after release the parameter's short name.
void connect_drag_value_text (Receiver* receiver, LabeledSlider* slider, SliderTextFormatter formatter);

} // namespace vlmk
