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
//
// Plain reads (get_value, get_value01 and the modulated reads without an
// offset) load the stored plain value directly, without a virtual call, and
// keep what it converts to (snapped plain, normalised) in two caches keyed on
// that stored value: a read whose value did not change is two loads and a
// compare, and any change, from any thread, shows at the very next read.

#include "params/param_modulation.h"
#include "params/param_range.h"
#include "params/float_value.h"
#include "params/param_spec.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>

namespace vlmk {

class Voice;

class PluginParam
{
public:
    // A host parameter; the spec is the table entry of the parameter's id.
    // The voice cells of the modulation are a column of the store when one
    // is given (see ParamModulation).
    PluginParam (juce::AudioParameterFloat& host_parameter, int voice_count,
                 std::shared_ptr<ModulationCellStore> cells = nullptr);
    // A dynamic parameter on a DYN_PARAM node; the spec is the table entry of
    // the node's type_id (the invalid spec when there is none).
    PluginParam (const juce::ValueTree& dyn_param_node, juce::UndoManager* undo_manager, int voice_count,
                 std::shared_ptr<ModulationCellStore> cells = nullptr);

    const ParamSpec& get_spec() const noexcept { return spec; }
    FloatValue& get_float_value() const noexcept { return *value; }
    const std::shared_ptr<FloatValue>& get_float_value_ptr() const noexcept { return value; }
    ParamModulation& get_modulation() noexcept { return modulation; }
    const ParamModulation& get_modulation() const noexcept { return modulation; }

    // Plain reads.
    float get_value() const noexcept { return load_plain(); }
    float get_value01() const noexcept { return cached_value01 (load_plain()); }
    int get_int_value() const { return static_cast<int> (get_value()); }
    // get_int_value inside the choices, when there are some: a value restored
    // from outside may lie beyond them, and choices index tables.
    int get_choice_index() const
    {
        const int v = get_int_value();
        return has_choices() ? juce::jlimit (0, get_num_choices() - 1, v) : v;
    }
    bool is_on() const { return get_value01() > 0.5f; }
    bool is_off() const { return ! is_on(); }

    // Modulated reads.
    float get_modulated_value() const noexcept
    {
        if (! modulation.is_routed())
            return unmodulated_plain();
        const float stored = modulation.load_mono_value();
        return stored == stored ? stored : convert_mono_now();
    }
    // The voice's offset; a null voice reads the global one. What a block
    // calls for each parameter while it renders a voice.
    float get_modulated_value_for (const Voice* voice) const noexcept
    {
        if (voice == nullptr)
            return get_modulated_value();
        if (! modulation.is_routed())
            return unmodulated_plain();
        const float stored = modulation.load_voice_value (voice->get_index());
        return stored == stored ? stored : convert_voice_now (voice);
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
        apply_voice_offset (voice_index, offset, get_value01());
    }
    // The same from a normalised plain value the caller read this sub-block.
    void apply_voice_offset (int voice_index, float offset, float base01) noexcept
    {
        if (offset == 0.0f)
        {
            modulation.set_voice_offset (voice_index, offset, modulated_plain (offset));
            return;
        }
        if (! modulation.holds_value_for (voice_index, offset, base01))
            modulation.set_voice_offset (voice_index, offset, convert (offset, base01), base01);
    }
    void apply_global_offsets (float mono, float display) noexcept
    {
        apply_global_offsets (mono, display, get_value01());
    }
    void apply_global_offsets (float mono, float display, float base01) noexcept
    {
        modulation.set_global_offsets (mono, display);
        modulation.set_mono_value (mono == 0.0f ? unmodulated_plain() : convert (mono, base01));
    }

    // The modulated plain value for an offset.
    float modulated_plain (float offset) const noexcept
    {
        if (offset == 0.0f)
            return unmodulated_plain();
        return convert (offset, get_value01());
    }

    // modulated_plain (0): the snapped plain value, cached against the stored one.
    float unmodulated_plain() const noexcept
    {
        const float raw = load_plain();
        const auto pair = plain_cache.load (std::memory_order_relaxed);
        // Written so that a NaN counts as a change.
        if (raw == key_of (pair))
            return cached_of (pair);
        return store_unmodulated (raw);
    }

    // The plain value for an offset and a normalised plain value.
    float convert (float offset, float base01) const noexcept
    {
        return fast_range.modulated (offset, spec.modulation_scale, base01);
    }

    // The range as plain numbers (fixed for the parameter's life).
    const ParamRange& get_fast_range() const noexcept { return fast_range; }

    // Message thread, before the host parameter goes: reads give 0 from here
    // on (also through the value, which is detached too).
    void detach_host_parameter() noexcept;

private:
    float modulated01 (float offset) const noexcept { return modulated01 (offset, get_value01()); }

    // The stored plain value, as the value's get_value() reads it.
    float load_plain() const noexcept
    {
        if (plain_cell != nullptr)
            return plain_cell->load (std::memory_order_relaxed);
        const auto* host = host_parameter.load (std::memory_order_relaxed);
        return host != nullptr ? host->get() : 0.0f;
    }

    float cached_value01 (float raw) const noexcept
    {
        const auto pair = value01_cache.load (std::memory_order_relaxed);
        if (raw == key_of (pair))
            return cached_of (pair);
        return store_value01 (raw);
    }

    float store_unmodulated (float raw) const noexcept;
    // The modulated reads' fallbacks while no refresh stored a value: out of
    // line, so that the reads stay small enough to inline.
    float convert_mono_now() const noexcept;
    float convert_voice_now (const Voice* voice) const noexcept;
    float store_value01 (float raw) const noexcept;

    // (stored plain value, what it converts to) as the bits of two floats in
    // one word, so that a reader never pairs a result with another key.
    static std::uint64_t pack (float key, float cached) noexcept
    {
        return (static_cast<std::uint64_t> (std::bit_cast<std::uint32_t> (key)) << 32) | std::bit_cast<std::uint32_t> (cached);
    }
    static float key_of (std::uint64_t pair) noexcept { return std::bit_cast<float> (static_cast<std::uint32_t> (pair >> 32)); }
    static float cached_of (std::uint64_t pair) noexcept { return std::bit_cast<float> (static_cast<std::uint32_t> (pair)); }
    static std::uint64_t empty_cache() noexcept { return pack (std::numeric_limits<float>::quiet_NaN(), 0.0f); }

    float modulated01 (float offset, float base01) const noexcept
    {
        return ParamRange::modulated01 (offset, spec.modulation_scale, base01);
    }

    void set_in_gesture (float value01);

    // What a read touches comes first, so that it shares cache lines with
    // the start of the modulation (its routed flag and voice cells).
    // Where the plain value lives: the tree value's cell, or the host
    // parameter (null once detached).
    const std::atomic<float>* plain_cell = nullptr;
    std::atomic<const juce::AudioParameterFloat*> host_parameter { nullptr };
    mutable std::atomic<std::uint64_t> plain_cache { empty_cache() };
    mutable std::atomic<std::uint64_t> value01_cache { empty_cache() };
    ParamModulation modulation;
    ParamSpec spec;
    std::shared_ptr<FloatValue> value;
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
