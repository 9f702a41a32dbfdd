/*
 * Runs a block's audio behind a click-free power switch and links the block to its registry, strip
 * and presets. On the audio side, complete_entry readies a block that has just joined a sequence,
 * the ramps take new targets, and process_with_power_switch then bypasses, runs or crossfades the
 * derived class's process(). Atomics carry the sequence state and the count of samples since the
 * last overload between threads. On the preset side, values are stored under generic ids and
 * turned into ids of this instance on the way in and out, which needs attach_to_chain to have run
 * first.
 */
#include "blocks/voice_block.h"

#include "blocks/block_host.h"
#include "blocks/block_registry.h"
#include "blocks/block_strip_state.h"
#include "core/logging.h"
#include "core/simd.h"
#include "params/plugin_param.h"

#include <cmath>

namespace vlmk {

// Makes one ramp per generic parameter, so ramp and parameter share an index. Without a host there
// is no registry.
VoiceBlock::VoiceBlock (const juce::String& numbered_id_, const juce::String& instance_id_, const juce::String& type_id_,
                        const juce::String& display_name_, const juce::String& short_name_, int instance_,
                        int sort_position_, const juce::String& description_, Voice* voice_,
                        const juce::String& power_param_id, const juce::StringArray& generic_param_ids,
                        const juce::StringArray& switch_param_ids, BlockHost* host_)
    : BlockWithParams (numbered_id_, instance_id_, type_id_, display_name_, short_name_, instance_, sort_position_,
                       description_, voice_, power_param_id, generic_param_ids, switch_param_ids, host_),
      param_ramps ((size_t) generic_param_ids.size(), ParamRamp (param_ramp_seconds)),
      registry (host_ != nullptr ? host_->get_block_registry() : nullptr)
{
    // The derived part is not built yet at this point, so add() must not rely on its virtual
    // methods.
    if (registry != nullptr)
        registry->add (this);
}

// A block without host, voice or parameters: the type id serves as both names, the instance is 1,
// and it is never registered.
VoiceBlock::VoiceBlock (const juce::String& numbered_id_, const juce::String& instance_id_,
                        const juce::String& type_id_, int sort_position_)
    : VoiceBlock (numbered_id_, instance_id_, type_id_, type_id_, type_id_, 1, sort_position_, {}, nullptr, {}, {}, {},
                  nullptr)
{
}

VoiceBlock::~VoiceBlock()
{
    if (registry != nullptr)
        registry->remove (this);
    disconnect_all();
}

void VoiceBlock::update_param_targets() noexcept
{
    for (int i = 0; i < generic_count; ++i)
        update_param_target (i);
}

// Reads the value as modulated for this block's own voice. With a null parameter the ramp keeps
// its former target.
void VoiceBlock::update_param_target (int i) noexcept
{
    if (const auto* p = params.getReference (i).get())
        param_ramps[(size_t) i].assign (p->get_modulated_value_for (voice));
}

bool VoiceBlock::any_param_ramping() const noexcept
{
    for (const auto& ramp : param_ramps)
        if (ramp.isSmoothing())
            return true;
    return false;
}

void VoiceBlock::set_param_ramp_time (int i, float seconds) noexcept
{
    auto& ramp = param_ramps[(size_t) i];
    // Before a rate is known only the time is kept; set_sample_rate sizes the ramps later.
    if (sample_rate > 0.0)
        ramp.reset_for (sample_rate, seconds);
    else
        ramp.set_seconds (seconds);
    ramp.arm();
}

void VoiceBlock::arm_all_param_ramps() noexcept
{
    for (auto& ramp : param_ramps)
        ramp.arm();
}

namespace {

// Any magnitude above 1 in the first n samples of either channel (a NaN
// counts as none); a count known to the compiler when given as the template
// argument.
template <int fixed = 0>
bool any_loud (const float* __restrict left, const float* __restrict right, int n = fixed) noexcept
{
    if constexpr (fixed > 0)
        n = fixed;
    int loud = 0;
    int i = 0;
#if VLMK_SIMD_SSE
    // The largest magnitude so far, in two running values: maxps gives its
    // second operand when either is a NaN, so a NaN never enters them.
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 largest_a = _mm_setzero_ps();
    __m128 largest_b = _mm_setzero_ps();
    // Eight samples per pass, then one step of four, then single samples: n = 15 goes 8 + 4 + 3.
    // Without SSE the last loop does all the work.
    for (; i + 8 <= n; i += 8)
    {
        const __m128 l0 = _mm_and_ps (_mm_loadu_ps (left + i), magnitude);
        const __m128 r0 = _mm_and_ps (_mm_loadu_ps (right + i), magnitude);
        const __m128 l1 = _mm_and_ps (_mm_loadu_ps (left + i + 4), magnitude);
        const __m128 r1 = _mm_and_ps (_mm_loadu_ps (right + i + 4), magnitude);
        largest_a = _mm_max_ps (l0, _mm_max_ps (r0, largest_a));
        largest_b = _mm_max_ps (l1, _mm_max_ps (r1, largest_b));
    }
    if (i + 4 <= n)
    {
        const __m128 l0 = _mm_and_ps (_mm_loadu_ps (left + i), magnitude);
        const __m128 r0 = _mm_and_ps (_mm_loadu_ps (right + i), magnitude);
        largest_a = _mm_max_ps (l0, _mm_max_ps (r0, largest_a));
        i += 4;
    }
    // The comparison is strict, here and in the loop below, so a sample of exactly 1.0 is not
    // loud.
    loud = _mm_movemask_ps (_mm_cmpgt_ps (_mm_max_ps (largest_a, largest_b), _mm_set1_ps (1.0f)));
#endif
    for (; i < n; ++i)
        loud |= (int) (std::abs (left[i]) > 1.0f) | (int) (std::abs (right[i]) > 1.0f);
    return loud != 0;
}

} // namespace

// Inline: process_with_power_switch is its one caller.
[[gnu::always_inline]] inline void VoiceBlock::count_overload (const StereoBuffer& buffer, int n) noexcept
{
    const bool loud = n == max_block ? any_loud<max_block> (buffer.left.data, buffer.right.data)
                                     : any_loud (buffer.left.data, buffer.right.data, n);
    // The count works in whole blocks: one loud sample sets it to 0, and quiet samples after it in
    // the same block are not added.
    if (loud)
        samples_since_overload.store (0, std::memory_order_relaxed);
    else
        add_quiet_samples (n);
}

void VoiceBlock::process_with_power_switch (StereoBuffer& buffer, int n, bool chain_on) noexcept
{
    // A block without a power parameter counts as on; a value of exactly 0.5 is off.
    const bool on = chain_on && (on_param == nullptr || on_param->get_value01() > 0.5f);
    power_ramp.assign (on ? 1.0f : 0.0f);

    const bool moving = power_ramp.isSmoothing();
    const float gain = power_ramp.getCurrentValue();
    // Fully off: the buffer passes through untouched and process() is not called. The reset waits
    // for this point so that the fade-out still has its tail, and reset_done limits it to the
    // first such block.
    if (! moving && gain == 0.0f)
    {
        add_quiet_samples (n);
        if (! reset_done)
        {
            reset();
            reset_done = true;
        }
        return;
    }
    reset_done = false;

    if (! moving && gain == 1.0f)
    {
        process (buffer, n);
        count_overload (buffer, n);
        return;
    }
    // Catches a resting gain that is negative or NaN, which would spoil the mix below; the dry
    // signal stays.
    if (! moving && ! (gain > 0.0f))
    {
        add_quiet_samples (n);
        return;
    }

    // process() overwrites the buffer in place, so the dry signal has to be saved first.
    copy_channel (fade_buffer.left, buffer.left, n);
    copy_channel (fade_buffer.right, buffer.right, n);
    process (buffer, n);
    float* left = buffer.left.data;
    float* right = buffer.right.data;
    const float* dry_left = fade_buffer.left.data;
    const float* dry_right = fade_buffer.right.data;
    for (int i = 0; i < n; ++i)
    {
        // One ramp step serves both channels, keeping them at the same gain. At g = 0.25 the
        // output is 0.75 dry + 0.25 processed.
        const float g = power_ramp.getNextValue();
        left[i] = (1.0f - g) * dry_left[i] + g * left[i];
        right[i] = (1.0f - g) * dry_right[i] + g * right[i];
    }
    count_overload (buffer, n);
}

void VoiceBlock::start_voice_with_jump (float hz)
{
    power_ramp.arm();
    start_voice (hz);
}

// prepare() comes last, so an override finds the new rate stored and the ramps sized.
void VoiceBlock::set_sample_rate (double rate)
{
    sample_rate = rate;
    for (auto& ramp : param_ramps)
        ramp.size_for (rate);
    power_ramp.size_for (rate);
    prepare (rate);
}

void VoiceBlock::set_in_sequence (bool in_sequence)
{
    // Set before in_use, so a thread that sees the block in use also finds the entry pending.
    // Leaving does not withdraw a pending entry.
    if (in_sequence)
        entry_pending.store (true, std::memory_order_release);
    in_use.store (in_sequence);
}

void VoiceBlock::complete_entry() noexcept
{
    // The exchange clears the flag as it reads it, so several entries before one call lead to a
    // single reset.
    if (! entry_pending.exchange (false, std::memory_order_acquire))
        return;
    // Starting from 0 makes a switched-on block fade in instead of cutting in at full level.
    power_ramp.put_at (0.0f);
    reset_done = false;
    reset();
}

void VoiceBlock::attach_to_chain (BlockChain* chain_, BlockStripState* strip_)
{
    chain = chain_;
    strip = strip_;
    if (strip == nullptr)
        return;
    strip->_on_property_changed.connect (this, [this] (juce::String name)
    {
        // The underscore keeps similar ids apart: with numbered_id X1, X1_size is passed on as
        // size, while X10_size is ignored.
        const auto key_prefix = numbered_id + "_";
        if (name.startsWith (key_prefix))
            _on_property_changed.emit (name.substring (key_prefix.length()));
    });
}

// Unattached, it logs and returns the generic id unchanged, so a caller must not take the result
// as proof of a valid id.
juce::String VoiceBlock::make_specific_param_id (const juce::String& generic_id) const
{
    if (chain == nullptr || strip == nullptr)
    {
        log_static_error ("Cant make specific param id as block is not part of block chain " + generic_id + " "
                          + instance_id);
        return generic_id;
    }
    return join_id_parts (prefix, strip->get_strip_type(), instance_id, generic_id);
}

// Keys are generic ids and values are plain, not 0..1, so a preset can be applied to another
// instance. A parameter that isn't found is logged and left out.
juce::NamedValueSet VoiceBlock::get_named_params() const
{
    juce::NamedValueSet values;
    for (const auto& def : get_param_defs())
    {
        const auto specific = make_specific_param_id (def.id);
        if (const auto p = find_param (specific))
            values.set (juce::Identifier (def.id), (double) p->get_value());
        else
            log_static_error ("Cant find specifc param generic_param_id=" + def.id + " specific_param_id=" + specific);
    }
    return values;
}

juce::NamedValueSet VoiceBlock::get_module_props() const
{
    juce::NamedValueSet values;
    for (const auto& property : get_module_prop_defs())
        values.set (property.name, get_property (property.name));
    return values;
}

// Walks the preset's entries, so a parameter the preset lacks keeps its value.
void VoiceBlock::apply_named_params (const juce::NamedValueSet& values)
{
    for (const auto& entry : values)
    {
        const auto generic = entry.name.toString();
        const auto specific = make_specific_param_id (generic);
        if (const auto p = find_param (specific))
            p->set_value ((float) (double) entry.value);
        else
            log_static ("ignore non existing param generic_param_id=" + generic + " specific_param_id=" + specific);
    }
}

// Walks the block's own properties instead, so unknown names in the preset are dropped silently
// and missing ones stay as they are.
void VoiceBlock::apply_module_props (const juce::NamedValueSet& values)
{
    for (const auto& property : get_module_props())
        if (const auto* value = values.getVarPointer (property.name))
            set_property (property.name, *value);
}

BlockPreset VoiceBlock::create_block_preset (const juce::String& name) const
{
    return BlockPreset (name, get_named_params(), get_module_props());
}

// Without a registry the result is the block alone, or empty if no shared_ptr owns it.
std::vector<std::weak_ptr<VoiceBlock>> VoiceBlock::find_instances()
{
    if (registry != nullptr)
        return registry->find (numbered_id);
    std::vector<std::weak_ptr<VoiceBlock>> self;
    if (auto weak = weak_from_this(); ! weak.expired())
        self.push_back (std::move (weak));
    return self;
}

void VoiceBlock::apply_block_preset (const BlockPreset& preset)
{
    // One transaction spans parameters and properties, so that both belong to a single undo step.
    if (undo_manager != nullptr)
        undo_manager->begin_transaction ("Set module-props for Module " + numbered_id);
    apply_named_params (preset.parameters);
    apply_module_props (preset.properties);
    if (undo_manager != nullptr)
        undo_manager->end_transaction();
}

} // namespace vlmk
