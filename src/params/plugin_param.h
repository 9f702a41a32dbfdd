#pragma once
// PluginParam: one parameter of a model instance as the rest of the system
// sees it: its definition, the value it holds and the modulation acting on it.
//
// The value is a HostParameter (host parameter) or a ValueTreeParameter (a
// DYN_PARAM node of the state tree). Only the parameter registry makes
// PluginParams; everybody else holds them by shared pointer.
//
//     float cutoff = param->get_modulated_value_for (voice);   // audio thread
//     param->set_value (440.0f);                               // message thread, one gesture
//
// Modulated value: with v the normalised value, s the definition's modulation
// scale and o the offset (global, display, or the voice's), x = o * s + v is
// clamped to 0..1; the plain forms map x through the value's range and snap
// it. Reads take no lock and allocate nothing; edits run on the message thread.
//
// The audio-side modulated reads of a parameter with routes are one load:
// whoever refreshes an offset (the registry's compiled matrix every 32
// samples, or the refresh calls below) converts the value once and stores it
// beside the offset. A change of the plain value of such a parameter shows in
// those reads from the next refresh on; without routes they read the value
// itself at once. The display read still converts on every call.

#include "params/param_modulation.h"
#include "params/param_range.h"
#include "params/float_value.h"
#include "params/param_spec.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace vlmk {

class Voice;

class PluginParam
{
public:
    // A host parameter; the spec is the table entry of the parameter's id.
    PluginParam (juce::AudioParameterFloat& host_parameter, int voice_count);
    // A dynamic parameter on a DYN_PARAM node; the spec is the table entry of
    // the node's type_id (the invalid spec when there is none).
    PluginParam (const juce::ValueTree& dyn_param_node, juce::UndoManager* undo_manager, int voice_count);

    const ParamSpec& get_spec() const noexcept { return spec; }
    FloatValue& get_float_value() const noexcept { return *value; }
    const std::shared_ptr<FloatValue>& get_float_value_ptr() const noexcept { return value; }
    ParamModulation& get_modulation() noexcept { return modulation; }
    const ParamModulation& get_modulation() const noexcept { return modulation; }

    // Plain reads.
    float get_value() const { return value->get_value(); }
    float get_value01() const { return value->get_value01(); }
    int get_int_value() const { return static_cast<int> (get_value()); }
    bool is_on() const { return get_value01() > 0.5f; }
    bool is_off() const { return ! is_on(); }

    // Modulated reads.
    float get_modulated_value() const
    {
        const float stored = modulation.get_mono_value();
        return stored == stored ? stored : modulated_plain (modulation.get_mono_offset());
    }
    // The voice's offset; a null voice reads the global one. What a block
    // calls for each parameter while it renders a voice.
    float get_modulated_value_for (const Voice* voice) const
    {
        if (voice == nullptr)
            return get_modulated_value();
        const float stored = modulation.get_voice_value (voice->get_index());
        return stored == stored ? stored : modulated_plain (modulation.get_voice_offset (voice));
    }
    float get_value_with_local_offset() const { return modulated_plain (modulation.get_display_offset()); }
    float get_modulated_value01() const { return modulated01 (modulation.get_mono_offset()); }
    float get_display_modulated_value01() const { return modulated01 (modulation.get_display_offset()); }

    // Edits: each is one complete gesture of the value.
    void set_value01 (float value01);
    void set_value (float plain);
    void reset_to_default();              // always one gesture, also at the default
    void randomize (float amount);        // amount >= 0.5: anywhere; below: a nudge
    void select_choice (int index);
    void select_next_choice();            // wraps from the last choice to the first

    // Choices.
    int get_num_choices() const noexcept { return spec.choices.size(); }
    bool has_choices() const noexcept { return get_num_choices() > 0; }
    bool has_two_choices() const noexcept { return get_num_choices() == 2; }
    juce::String get_choice_name() const;

    // Modulation.
    bool has_modulation() const { return modulation.has_sources(); }
    void clear_modulation() { modulation.clear_sources(); }
    // Each refreshes the offsets and then the stored modulated values.
    void compute_global_offsets_now();
    void update_global_offsets();
    void compute_voice_offset_now (Voice* voice);
    void update_voice_offset (Voice* voice);

    // Audio side of the registry's compiled matrix: stores the summed offsets
    // and the modulated values they give, converted once here.
    // An offset and plain value that did not change keep their value: the
    // skewed conversion runs only for what changed.
    void apply_voice_offset (int voice_index, float offset) noexcept
    {
        if (offset == 0.0f)
        {
            modulation.set_voice_offset (voice_index, offset, modulated_plain (offset));
            return;
        }
        const float base01 = value->get_value01();
        if (! modulation.holds_value_for (voice_index, offset, base01))
            modulation.set_voice_offset (voice_index, offset, convert (offset, base01), base01);
    }
    void apply_global_offsets (float mono, float display) noexcept
    {
        modulation.set_global_offsets (mono, display);
        modulation.set_mono_value (modulated_plain (mono));
    }

    // The modulated plain value for an offset.
    float modulated_plain (float offset) const noexcept
    {
        // Without an offset the result is the plain value itself: no round
        // trip through the skew, and no pow per read of an unmodulated value.
        if (offset == 0.0f)
        {
            const float plain = value->get_value();
            if (plain >= fast_range.start && plain <= fast_range.end)
                return fast_range.snap (plain);
        }
        return convert (offset, value->get_value01());
    }

    // The plain value for an offset and a normalised plain value.
    float convert (float offset, float base01) const noexcept
    {
        return fast_range.snap (fast_range.from01 (modulated01 (offset, base01)));
    }

private:
    float modulated01 (float offset) const noexcept { return modulated01 (offset, value->get_value01()); }

    float modulated01 (float offset, float base01) const noexcept
    {
        const float x = offset * spec.modulation_scale + base01;
        // A NaN from a misbehaving source lands on the minimum, never in the DSP.
        if (! (x >= 0.0f))
            return 0.0f;
        return x < 1.0f ? x : 1.0f;
    }

    void set_in_gesture (float value01);

    ParamSpec spec;
    std::shared_ptr<FloatValue> value;
    ParamModulation modulation;
    // A copy of the value's range (fixed for the value's life), read on every
    // modulated read without a virtual call.
    juce::NormalisableRange<float> range;
    // The same range as plain numbers, for the audio path.
    ParamRange fast_range;

    JUCE_DECLARE_NON_COPYABLE (PluginParam)
};

// The node's type_id as text, empty when absent.
juce::String get_node_type_id (const juce::ValueTree& node);

// A new DYN_PARAM node with a fresh object_id and the given type_id.
juce::ValueTree make_dyn_param_node (const juce::String& type_id);

// Appends such a node to the parent, without undo, and returns it.
juce::ValueTree add_dyn_param_node (juce::ValueTree& parent, const juce::String& type_id);

// The object_id of the parent's first DYN_PARAM child whose type_id equals the
// id exactly; empty when there is none.
juce::String find_dyn_param_object_id (const juce::ValueTree& parent, const juce::String& type_id);

} // namespace vlmk
