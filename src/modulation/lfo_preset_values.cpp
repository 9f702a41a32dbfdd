/*
 * Turns the properties of a stored tree into LfoPresetValues. Every property is read on its own,
 * so a bad value yields its own absent marker or default and leaves the others as stored.
 */
#include "modulation/lfo_preset_values.h"

#include <cmath>

#include "core/ids.h"

namespace vlmk {

namespace {

const juce::Identifier retrig_id ("RETRIG");
const juce::Identifier bipolar_id ("BIPOLAR");

// Strings do not count, so a stored "1" reads as absent, as does the void var of a missing
// property.
bool is_number (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble() || v.isBool(); }

} // namespace

double read_lfo_switch (const juce::var& value)
{
    if (! is_number (value))
        return -1.0;
    const double v = (double) value;
    return std::isfinite (v) ? juce::jlimit (0.0, 1.0, v) : -1.0;
}

int read_lfo_division (const juce::var& value, int absent_value)
{
    if (! is_number (value))
        return absent_value;
    const double v = (double) value;
    // The negated test also rejects NaN. The range is settled before the cast to int; 3.5 passes
    // it but fails the floor test.
    if (! (v >= (double) lfo_min_division && v <= (double) lfo_max_division) || v != std::floor (v))
        return absent_value;
    return (int) v;
}

LfoPresetValues read_lfo_preset_values (const juce::ValueTree& tree)
{
    LfoPresetValues values;
    values.points = mseg_from_var (tree.getProperty (MSEG));
    values.retrig = read_lfo_switch (tree.getProperty (retrig_id));
    values.bipolar = read_lfo_switch (tree.getProperty (bipolar_id));
    values.snap = read_lfo_division (tree.getProperty (SNAP), lfo_value_absent_division);
    values.vsnap = read_lfo_division (tree.getProperty (VSNAP), lfo_value_absent_division);
    return values;
}

} // namespace vlmk
