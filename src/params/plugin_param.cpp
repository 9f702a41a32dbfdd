/*
 * Connects a parameter's stored value, its range and its modulation, and holds the slower paths
 * behind the inline reads of PluginParam. Reads that miss a cache come here to convert and store
 * the result. Offset refreshes run the modulation first and then store the converted value beside
 * it. Edits work out a normalised value and pass it to one shared gesture helper. The free
 * functions at the end create and find the tree nodes that back dynamic parameters.
 */
#include "params/plugin_param.h"

#include "params/voice.h"
#include "core/ids.h"

namespace vlmk {

// Members initialise in the order the class declares them, and each step here needs the one
// before: spec feeds value, value gives range, range gives fast_range. Reordering the declarations
// would read unbuilt members.
PluginParam::PluginParam (juce::AudioParameterFloat& host_parameter_, int voice_count,
                          std::shared_ptr<ModulationCellStore> cells)
    : host_parameter (&host_parameter_),
      modulation (voice_count, std::move (cells)),
      spec (get_param_spec (host_parameter_.getParameterID())),
      value (std::make_shared<HostParameter> (host_parameter_, spec.decimals, spec.is_automatable)),
      range (value->get_range()),
      fast_range (ParamRange::from (range))
{
}

PluginParam::PluginParam (const juce::ValueTree& node, juce::UndoManager* undo_manager, int voice_count,
                          std::shared_ptr<ModulationCellStore> cells)
    : modulation (voice_count, std::move (cells)),
      spec (get_param_spec (get_node_type_id (node))),
      value (std::make_shared<ValueTreeParameter> (node, spec.min, spec.max, spec.default01, spec.centre,
                                                   undo_manager, spec.short_name)),
      range (value->get_range()),
      fast_range (ParamRange::from (range))
{
    // The cast holds because the initialiser above has just built this type. From here on a
    // non-null plain_cell marks a tree-backed parameter.
    plain_cell = &static_cast<const ValueTreeParameter&> (*value).get_value_cell();
}

void PluginParam::detach_host_parameter() noexcept
{
    if (auto* host = dynamic_cast<HostParameter*> (value.get()))
        host->detach();
    // A tree-backed parameter passes through unchanged. For a host parameter the caches must be
    // emptied too: with a range of -1..1, a cached pair of 0 and 0.5 would still match the 0 that
    // load_plain now returns.
    if (plain_cell == nullptr)
    {
        host_parameter.store (nullptr, std::memory_order_relaxed);
        plain_cache.store (empty_cache(), std::memory_order_relaxed);
        value01_cache.store (empty_cache(), std::memory_order_relaxed);
    }
}

float PluginParam::store_value01 (float raw) const noexcept
{
    // A detached host value has the empty range: it reads 0 throughout.
    const bool detached = plain_cell == nullptr && host_parameter.load (std::memory_order_relaxed) == nullptr;
    const float normalised = detached ? 0.0f : range.convertTo0to1 (raw);
    value01_cache.store (pack (raw, normalised), std::memory_order_relaxed);
    return normalised;
}

// A raw value outside the range goes through the normalised form, which clamps it: in a range of
// 0..10, 12 becomes 1.0 and then 10.
float PluginParam::store_unmodulated (float raw) const noexcept
{
    // Without an offset the result is the plain value itself: no round trip
    // through the skew, and no pow per read of an unmodulated value.
    const float plain = raw >= fast_range.start && raw <= fast_range.end
                      ? fast_range.snap (raw)
                      : convert (0.0f, cached_value01 (raw));
    plain_cache.store (pack (raw, plain), std::memory_order_relaxed);
    return plain;
}

float PluginParam::convert_mono_now() const noexcept
{
    // The result is not stored, so each read converts again until a refresh stores a value.
    return modulated_plain (modulation.get_mono_offset());
}

float PluginParam::convert_voice_now (const Voice* voice) const noexcept
{
    return modulated_plain (modulation.get_voice_offset (voice));
}

//==============================================================================
void PluginParam::compute_global_offsets_now()
{
    modulation.compute_global_offsets_now();
    // Must follow the offset refresh, or the stored value would belong to the previous offset.
    modulation.set_mono_value (modulated_plain (modulation.get_mono_offset()));
}

void PluginParam::update_global_offsets()
{
    modulation.update_global_offsets();
    modulation.set_mono_value (modulated_plain (modulation.get_mono_offset()));
}

void PluginParam::compute_voice_offset_now (Voice* voice)
{
    modulation.compute_voice_offset_now (voice);
    // The stored value is filed under the voice's index, so without a voice there is nowhere to
    // put it.
    if (voice != nullptr)
        modulation.set_voice_value (voice->get_index(), modulated_plain (modulation.get_voice_offset (voice)));
}

void PluginParam::update_voice_offset (Voice* voice)
{
    modulation.update_voice_offset (voice);
    if (voice != nullptr)
        modulation.set_voice_value (voice->get_index(), modulated_plain (modulation.get_voice_offset (voice)));
}

//==============================================================================
void PluginParam::set_in_gesture (float value01)
{
    // Does not clamp; callers whose input may leave 0..1 limit it first.
    value->begin_gesture();
    value->set_value01 (value01);
    value->end_gesture();
}

void PluginParam::set_value01 (float value01)
{
    set_in_gesture (juce::jlimit (0.0f, 1.0f, value01));
}

void PluginParam::set_value (float plain)
{
    // Snapping comes before normalising: in a linear 0..10 range with step 1, 7.4 becomes 7 and
    // then 0.7.
    set_in_gesture (range.convertTo0to1 (range.snapToLegalValue (plain)));
}

void PluginParam::reset_to_default()
{
    set_in_gesture (spec.default01);
}

void PluginParam::randomize (float amount)
{
    auto& random = juce::Random::getSystemRandom();
    const int n = get_num_choices();
    float next = 0.0f;

    // Choices ignore amount. Four choices give 0, 1/3, 2/3 or 1; a single choice gives 0 without
    // dividing by zero.
    if (n > 0)
    {
        const int index = random.nextInt (n);
        next = n > 1 ? static_cast<float> (index) / static_cast<float> (n - 1) : 0.0f;
    }
    else if (amount >= 0.5f)
    {
        // nextFloat stays below 1, so the slight stretch and the clamp make exactly 1.0 reachable.
        next = juce::jlimit (0.0f, 1.0f, random.nextFloat() * 1.001f);
    }
    else
    {
        const float current = get_value01();
        const float r = random.nextFloat();
        const float sign = random.nextBool() ? 1.0f : -1.0f;
        // From 0.95 with amount 0.2 and r 0.5, the step is 0.1: up gives 1.05, clamped to 1.0, and
        // down gives 0.85.
        next = juce::jlimit (0.0f, 1.0f, current + r * amount * sign);
    }

    set_in_gesture (next);
}

void PluginParam::select_choice (int index)
{
    const int n = get_num_choices();
    // With fewer than two choices no gesture is made, and n - 1 is never a zero divisor below.
    if (n < 2)
        return;
    set_in_gesture (static_cast<float> (juce::jlimit (0, n - 1, index)) / static_cast<float> (n - 1));
}

void PluginParam::select_next_choice()
{
    const int n = get_num_choices();
    if (n < 2)
        return;
    // The second modulo handles a stored value below zero, since % keeps the sign: with n = 4, -3
    // gives -2, then 2. The last choice, 3, gives 0.
    const int next = ((get_int_value() + 1) % n + n) % n;
    set_in_gesture (static_cast<float> (next) / static_cast<float> (n - 1));
}

juce::String PluginParam::get_choice_name() const
{
    // StringArray returns an empty string for an index outside the list, so an out-of-range value
    // needs no check.
    return spec.choices[get_int_value()];
}

//==============================================================================
juce::String get_node_type_id (const juce::ValueTree& node)
{
    if (const auto* v = node.getPropertyPointer (vlmk::type_id))
        return v->toString();
    return {};
}

juce::ValueTree make_dyn_param_node (const juce::String& type)
{
    auto node = make_tree_with_object_id (DYN_PARAM);
    node.setProperty (vlmk::type_id, type, nullptr);
    return node;
}

juce::ValueTree add_dyn_param_node (juce::ValueTree& parent, const juce::String& type)
{
    auto node = make_dyn_param_node (type);
    // type_id is already set, so listeners on the parent see a complete child. ValueTree is a
    // shared handle: changes through the returned node reach the one in the tree.
    parent.appendChild (node, nullptr);
    return node;
}

juce::String find_dyn_param_object_id (const juce::ValueTree& parent, const juce::String& type)
{
    // Looks at direct children only, in order. A child without type_id compares as empty text.
    for (const auto& child : parent)
        if (child.hasType (DYN_PARAM) && get_node_type_id (child) == type)
            return get_object_id (child);
    return {};
}

} // namespace vlmk
