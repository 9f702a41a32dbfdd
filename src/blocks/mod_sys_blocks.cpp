/*
 * Implements the blocks that reshape a modulation value on its way from the source to its targets.
 * A note start resets or redraws the state of one slot, the call before a block moves time on by
 * its samples, and the value call reads that state to compute the output. Slots are allocated in
 * init_block; the hooks that need them check for that first, and slot_of then gives a valid index
 * for any voice.
 */
#include "blocks/mod_sys_blocks.h"

#include "blocks/block_ui.h"
#include "modulation/mod_src.h"
#include "modulation/synth.h"
#include "params/voice.h"

#include <cmath>

namespace vlmk {

int ModSysBlockBase::slot_of (const Voice* voice) noexcept
{
    if (voice == nullptr)
        return voiceless_slot;
    const int index = voice->get_index();
    return index >= 0 && index < voiceless_slot ? index : voiceless_slot;
}

float ModSysBlockBase::clamp_to_range (float y) const noexcept
{
    return is_bipolar() ? juce::jlimit (-0.5f, 0.5f, y) : juce::jlimit (0.0f, 1.0f, y);
}

//==============================================================================
float ModSysAmtBlock::process_mod_value (Voice* voice, float x)
{
    return clamp_to_range (get_modulated_param_value (0, voice) * x);
}

float ModSysCurveBlock::process_mod_value (Voice* voice, float x)
{
    const float exponent = std::exp2 (-get_modulated_param_value (0, voice));
    const bool b = is_bipolar();
    // Doubling stretches -0.5..0.5 to -1..1, whose ends any power leaves in place. With Curve 1
    // the exponent is 0.5, so -0.125 becomes -0.25, then -0.5, and is returned as -0.25.
    if (b)
        x *= 2.0f;
    // A negative base with a fractional exponent would give NaN, so the sign is put back
    // afterwards.
    float y = std::pow (std::abs (x), exponent);
    if (x < 0.0f)
        y = -y;
    return b ? y * 0.5f : y;
}

void ModSysCurveBlock::add_extra_widgets (BlockUi& ui)
{
    ui.add_curve_display ("curve_display", get_param_ptr (0));
}

//==============================================================================
float ModSysSoftBlock::SoftSlot::step (float v) noexcept
{
    const float x = std::abs (v);
    const float c = x > state ? attack : release;
    // The coefficient is the share of the distance that remains: from state 1 towards 2 with 0.75
    // the result is 1.25, and with 0 the state jumps straight to the input.
    state = x + c * (state - x);
    return state;
}

void ModSysSoftBlock::SoftSlot::run (float v, int n) noexcept
{
    if (n <= 0)
        return;
    const float x = std::abs (v);
    const float c = x > state ? attack : release;
    // Each step multiplies the distance by c, so n steps multiply it by c^n: from 1 towards 2 with
    // c = 0.5, three steps give 1.875.
    state = x + (float) std::pow ((double) c, (double) n) * (state - x);
}

void ModSysSoftBlock::init_block()
{
    slots.assign ((size_t) num_slots, SoftSlot {});
    // A provisional rate, so the slots hold valid coefficients until prepare is called with the
    // real one.
    prepare (44100.0);
}

void ModSysSoftBlock::prepare (double sample_rate)
{
    exp_factor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / sample_rate;
    for (auto& slot : slots)
    {
        // Recomputed from the remembered times, because apply_times reacts only to a changed time
        // and would miss a changed sample rate. The initial time of -1 gives coefficient 0.
        slot.attack = coefficient (slot.last_rise);
        slot.release = coefficient (slot.last_fall);
        slot.state = 0.0f;
        slot.reset_pending = true;
    }
}

float ModSysSoftBlock::coefficient (float ms) const noexcept
{
    // At 44100 Hz, 1 ms gives exp (-0.1425), about 0.867. The lower limit also keeps zero and
    // negative times out of the division.
    return ms < 0.001f ? 0.0f : (float) std::exp (exp_factor / (double) ms);
}

void ModSysSoftBlock::apply_times (SoftSlot& slot, const Voice* voice) noexcept
{
    const float rise_ms = get_modulated_param_value (rise, voice);
    const float fall_ms = get_modulated_param_value (fall, voice);
    // Modulation may change the times at any call; the comparison spares the exponential while
    // they stay the same.
    if (rise_ms != slot.last_rise)
    {
        slot.last_rise = rise_ms;
        slot.attack = coefficient (rise_ms);
    }
    if (fall_ms != slot.last_fall)
    {
        slot.last_fall = fall_ms;
        slot.release = coefficient (fall_ms);
    }
}

float ModSysSoftBlock::process_mod_value (Voice* voice, float x)
{
    if (slots.empty())
        return x;
    auto& slot = slots[(size_t) slot_of (voice)];
    if (slot.reset_pending)
    {
        // The shifted rest value: the output starts from 0.
        slot.state = 1.0f;
        slot.reset_pending = false;
    }
    apply_times (slot, voice);
    // Shifted by 1 the whole modulation range (-0.5..1) stays positive, so
    // the peak detector's absolute value leaves it as it is.
    slot.last_input = x + 1.0f;
    // Each call advances the slew by one sample before the shift is taken off. After a reset,
    // input 1 with attack 0.75 moves the state from 1 to 1.25, so the output is 0.25.
    return slot.step (slot.last_input) - 1.0f;
}

void ModSysSoftBlock::mod_before_block (Voice* voice, int n)
{
    if (slots.empty())
        return;
    auto& slot = slots[(size_t) slot_of (voice)];
    // Nothing was asked of the slot yet (or since its note start): no input
    // to run on.
    if (slot.reset_pending || slot.last_input < 0.0f)
        return;
    // Covers the block's time on the last input seen, so the slew advances even when values are
    // asked for rarely.
    slot.run (slot.last_input, n);
}

void ModSysSoftBlock::mod_note_started (Voice* voice)
{
    // Only marks the slot; the state itself is reset at the next value call, and until then
    // mod_before_block leaves the slot alone.
    if (! slots.empty())
        slots[(size_t) slot_of (voice)].reset_pending = true;
}

juce::String ModSysSoftBlock::format_ms (float value)
{
    if (value < 1.0f)
        return juce::String (value, 2) + "ms";
    if (value < 10.0f)
        return juce::String (value, 1) + "ms";
    return juce::String ((int) (value + 0.5f)) + "ms";
}

void ModSysSoftBlock::bind_ui (BlockUi& ui)
{
    ui.bind_slider_value_callback ("p_0", format_ms);
    ui.bind_slider_value_callback ("p_1", format_ms);
}

void ModSysJitBlock::bind_ui (BlockUi& ui)
{
    ui.bind_sync_rate_text ("p_1");
}

//==============================================================================
int ModSysJitBlock::period_for (double sample_rate, float hz) noexcept
{
    // The negated comparisons also reject NaN.
    if (! (hz > 0.0f) || ! (sample_rate > 0.0) || ! std::isfinite (hz))
        return -1;
    const double period = std::floor (sample_rate / (double) hz);
    // Compared as a double before the cast, since converting a value beyond the range of int is
    // undefined.
    if (! (period < (double) max_period))
        return max_period;
    // A rate above the sample rate floors to 0, which mod_before_block would take as no renewal at
    // all; 1 renews at every sample. At 44100 Hz, 8 Hz gives 5512.
    return juce::jmax (1, (int) period);
}

void ModSysJitBlock::init_block()
{
    // Clearing first makes resize build every slot anew instead of keeping old ones.
    slots.clear();
    slots.resize ((size_t) num_slots);
}

void ModSysJitBlock::prepare (double sample_rate)
{
    for (auto& slot : slots)
    {
        slot.sample_rate = sample_rate;
        slot.period = period_for (sample_rate, slot.rate_hz);
    }
}

void ModSysJitBlock::update_rate (JitterSlot& slot, const Voice* voice) noexcept
{
    const float hz = get_modulated_param_value (rate, voice);
    if (hz == slot.rate_hz)
        return;
    slot.rate_hz = hz;
    slot.period = period_for (slot.sample_rate, hz);
}

void ModSysJitBlock::mod_before_block (Voice* voice, int n)
{
    if (slots.empty())
        return;
    auto& slot = slots[(size_t) slot_of (voice)];
    update_rate (slot, voice);
    if (slot.period <= 0)
        return;
    slot.elapsed += juce::jmax (0, n);
    // The remainder carries over so that block sizes do not shift the rate: 90 elapsed plus 256
    // samples at period 100 draws three times and leaves 46. Only the last draw is kept.
    while (slot.elapsed >= slot.period)
    {
        slot.elapsed -= slot.period;
        slot.value = random.next_float();
    }
}

void ModSysJitBlock::mod_note_started (Voice* voice)
{
    if (slots.empty())
        return;
    auto& slot = slots[(size_t) slot_of (voice)];
    // The count restarts with the note, so its first value is held for a full period.
    slot.elapsed = 0;
    slot.value = random.next_float();
    update_rate (slot, voice);
}

float ModSysJitBlock::process_mod_value (Voice* voice, float x)
{
    const float held = slots.empty() ? 0.5f : slots[(size_t) slot_of (voice)].value;
    // The held value is centred before scaling: 0.75 with Amt 0.4 adds 0.2, and 0.5 adds nothing.
    return clamp_to_range ((held - 0.5f) * 2.0f * get_modulated_param_value (amt, voice) + x);
}

//==============================================================================
void ModSysRndTrigBlock::init_block()
{
    // One number is drawn for all slots, so they start equal and part as notes start.
    values.assign ((size_t) num_slots, random.next_float());
    led_countdown.store (0, std::memory_order_relaxed);
}

void ModSysRndTrigBlock::mod_note_started (Voice* voice)
{
    if (values.empty())
        return;
    last_value = random.next_float();
    values[(size_t) slot_of (voice)] = last_value;
    led_countdown.store (1, std::memory_order_relaxed);
}

float ModSysRndTrigBlock::process_mod_value (Voice* voice, float x)
{
    // A call without a voice follows the most recent note start of any voice, not slot 24.
    const float a = voice == nullptr || values.empty() ? last_value : values[(size_t) slot_of (voice)];
    return clamp_to_range ((a - 0.5f) * 2.0f * get_modulated_param_value (0, voice) + x);
}

void ModSysRndTrigBlock::bind_ui (BlockUi& ui)
{
    ui.set_greyed_out ("led", true);
    ui.set_on_tick (hold_weakly (*this, [&ui] (ModSysRndTrigBlock& self)
    {
        if (self.get_led_countdown() > 0)
            ui.set_greyed_out ("led", ! self.advance_led());
    }));
}

bool ModSysRndTrigBlock::advance_led() noexcept
{
    int count = led_countdown.load (std::memory_order_relaxed);
    if (count <= 0)
        return false;
    // A note start sets 1; the next step makes it 2 and lights the LED, the one after reaches 3,
    // clears the count and darkens it. A new note sets it back to 1.
    ++count;
    if (count >= 3)
    {
        led_countdown.store (0, std::memory_order_relaxed);
        return false;
    }
    led_countdown.store (count, std::memory_order_relaxed);
    return true;
}

//==============================================================================
void ModSysVisBlock::add_extra_widgets (BlockUi& ui)
{
    ui.add_modulation_display ("Visu", std::static_pointer_cast<ModSysVisBlock> (weak_from_this().lock()));
}

void ModSysVisBlock::init_block()
{
    // An array rather than a vector, because atomics can be neither copied nor moved.
    values = std::make_unique<std::atomic<float>[]> ((size_t) num_slots);
    for (int i = 0; i < num_slots; ++i)
        values[(size_t) i].store (0.0f, std::memory_order_relaxed);
}

float ModSysVisBlock::process_mod_value (Voice* voice, float x)
{
    // Relaxed order is enough: the display reads each value by itself and nothing else depends on
    // it.
    if (values != nullptr)
        values[(size_t) slot_of (voice)].store (x, std::memory_order_relaxed);
    return x;
}

void ModSysVisBlock::attach_mod_src (IModSrc* source)
{
    synth.store (source != nullptr ? source->get_synth() : nullptr, std::memory_order_relaxed);
}

float ModSysVisBlock::get_value (int slot) const noexcept
{
    if (values == nullptr || slot < 0 || slot >= num_slots)
        return 0.0f;
    return values[(size_t) slot].load (std::memory_order_relaxed);
}

bool ModSysVisBlock::is_slot_shown (int slot) const noexcept
{
    if (slot == voiceless_slot)
        return true;
    const auto* s = synth.load (std::memory_order_relaxed);
    if (s == nullptr || slot < 0 || slot >= voiceless_slot)
        return false;
    const auto* voice = s->get_voice (slot);
    if (voice == nullptr || voice->active.load (std::memory_order_relaxed) == Voice::free)
        return false;
    // In mono play other voices may still be active, for instance while fading out, and are hidden
    // here.
    return ! s->mono.load (std::memory_order_relaxed) || s->mono_voice.load (std::memory_order_relaxed) == slot;
}

} // namespace vlmk
