#pragma once
// VoiceBlock: the base of every block type.
//
// A block belongs to one chain of one strip (per voice for the oscillator and
// filter strips, once per model for the others). The base gives every block:
// the virtual hooks through which chains, voices and sources drive it; one
// ParamRamp per generic parameter, fed once per sub-block with the
// parameter's modulated value; the power switch, a 20 ms crossfade between
// the dry input and the processed signal with one reset once fully off; the
// overload counter behind the clip indicator; and the forwarding of the
// strip properties that belong to it.
//
//     void process (StereoBuffer& buffer, int n) override   // audio thread
//     {
//         update_param_targets();
//         if (! any_param_ramping()) { const float g = current_param_value (0); ... }
//         else for (int i = 0; i < n; ++i) { const float g = next_param_value (0); ... }
//     }
//
// Audio thread: process_with_power_switch, the ramp operations, the hooks
// from reset to reset_midi. Message thread: construction, set_sample_rate,
// attach_to_chain, init_block, acquire_dsp, release_dsp.

#include "blocks/block_preset.h"
#include "blocks/block_with_params.h"
#include "core/linkable.h"
#include "core/signal.h"
#include "dsp/param_ramp.h"
#include "dsp/stereo_buffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace vlmk {

class BlockRegistry;
class BlockUi;
class IModSrc;

class VoiceBlock : public BlockWithParams,
                   public Receiver,
                   public std::enable_shared_from_this<VoiceBlock>
{
public:
    static constexpr int max_block = 32;
    static constexpr float param_ramp_seconds = 0.02f;
    static constexpr std::int64_t overload_window = 10000;

    VoiceBlock (const juce::String& numbered_id, const juce::String& instance_id, const juce::String& type_id,
                const juce::String& display_name, const juce::String& short_name, int instance,
                int sort_position, const juce::String& description, Voice* voice,
                const juce::String& power_param_id, const juce::StringArray& generic_param_ids,
                const juce::StringArray& switch_param_ids, BlockHost* host);
    // A block without parameters or host (the type id doubles as names).
    VoiceBlock (const juce::String& numbered_id, const juce::String& instance_id,
                const juce::String& type_id, int sort_position);
    ~VoiceBlock() override;

    virtual double get_fx_seconds() const { return 0.0; }
    virtual void reset() {}
    virtual void prepare (double /*sample_rate*/) {}
    // n <= 32 samples in place.
    virtual void process (StereoBuffer& /*buffer*/, int /*n*/) {}
    virtual void start_voice (float /*hz*/) {}
    virtual void set_frequency (float /*hz*/) {}
    virtual float process_mod_value (Voice* /*voice*/, float value) { return value; }
    virtual void set_bipolar (bool /*bipolar*/) {}
    virtual void mod_note_started (Voice* /*voice*/) {}
    virtual void mod_note_stopped (Voice* /*voice*/) {}
    virtual void mod_after_block (Voice* /*voice*/, int /*n*/) {}
    virtual void mod_before_block (Voice* /*voice*/, int /*n*/) {}
    virtual void process_midi (juce::MidiBuffer& /*midi*/, int /*n*/, bool /*chain_on*/) {}
    virtual void reset_midi() {}
    // Any thread: whether the block holds notes that only its own note-offs
    // would end (a MIDI block's live mappings).
    virtual bool holds_notes() const noexcept { return false; }
    // Once, when the block joins its chain (message thread).
    virtual void init_block() {}
    // Before the block enters a sequence / after it has left one (message
    // thread). The audio thread may still run the block once from its old
    // sequence after release_dsp: an engine it drops goes to the release pool.
    virtual void acquire_dsp() {}
    virtual void release_dsp() {}
    // What the audio thread reaches through this block and acquire_dsp made
    // (message thread): every sequence holding the block keeps it alive, so
    // it is freed only once the audio thread has left them all.
    virtual std::shared_ptr<void> get_dsp_lifetime() const { return {}; }
    virtual void mod_src_hook_1() {}
    virtual void mod_src_hook_2() {}
    virtual void attach_mod_src (IModSrc* /*source*/) {}
    virtual void reset_param_choice() {}
    // The editor's hooks (message thread): widgets of the block's own, added
    // before its widget's layout is read; then the block-specific binding of
    // the widget's controls.
    virtual void add_extra_widgets (BlockUi& /*ui*/) {}
    virtual void bind_ui (BlockUi& /*ui*/) {}

    //==============================================================================
    // Parameter ramps (audio thread), i over the generic parameters.
    void update_param_targets() noexcept;
    void update_param_target (int i) noexcept;
    float next_param_value (int i) noexcept { return param_ramps[(size_t) i].getNextValue(); }
    void skip_param_ramp (int i, int n) noexcept { param_ramps[(size_t) i].skip (n); }
    float current_param_value (int i) const noexcept { return param_ramps[(size_t) i].getCurrentValue(); }
    bool any_param_ramping() const noexcept;
    bool is_param_ramping (int i) const noexcept { return param_ramps[(size_t) i].isSmoothing(); }
    void set_param_ramp_time (int i, float seconds) noexcept;
    void arm_param_ramp (int i) noexcept { param_ramps[(size_t) i].arm(); }
    void arm_all_param_ramps() noexcept;

    // The power switch around process(); the chain calls it for every block
    // of its sequence.
    void process_with_power_switch (StereoBuffer& buffer, int n, bool chain_on) noexcept;
    void start_voice_with_jump (float hz);
    // Sizes every ramp for the rate, then prepare (message thread).
    void set_sample_rate (double rate);
    // Entering or leaving a sequence (message thread). Entering marks the
    // block; the audio thread completes the entry (power at 0, so it fades
    // in, and one reset) when it first runs a sequence holding it, so the
    // message thread never touches DSP state the audio thread may be using.
    void set_in_sequence (bool in_sequence);
    void complete_entry() noexcept;
    void arm_power_jump() noexcept { power_ramp.arm(); }

    bool is_active() const { return in_use.load (std::memory_order_relaxed) && is_on(); }
    bool is_fully_on() const noexcept { return power_ramp.get_countdown() <= 0 && power_ramp.getCurrentValue() == 1.0f; }
    bool is_fully_off() const noexcept { return power_ramp.get_countdown() <= 0 && power_ramp.getCurrentValue() == 0.0f; }
    bool recently_overloaded() const noexcept { return samples_since_overload.load (std::memory_order_relaxed) < overload_window; }
    double get_sample_rate() const noexcept { return sample_rate; }
    const ParamRamp& get_power_ramp() const noexcept { return power_ramp; }

    // Remembers both and forwards the strip's properties of this block.
    void attach_to_chain (BlockChain* chain, BlockStripState* strip);
    juce::String make_specific_param_id (const juce::String& generic_id) const;

    // Block settings as a block preset holds them (message thread): plain
    // values by generic id, module properties by name. Applying skips, with
    // a log line, a parameter the block does not have.
    juce::NamedValueSet get_named_params() const;
    juce::NamedValueSet get_module_props() const;
    void apply_named_params (const juce::NamedValueSet& values);
    void apply_module_props (const juce::NamedValueSet& values);
    BlockPreset create_block_preset (const juce::String& name) const;
    // This module's block in every voice (this one included), from the
    // host's registry; only this block without one.
    std::vector<std::weak_ptr<VoiceBlock>> find_instances();
    // Parameters, then module properties, as one undo transaction.
    void apply_block_preset (const BlockPreset& preset);

    // A strip-tree property of this block, by its name without the prefix.
    Signal<juce::String> _on_property_changed;

private:
    // Restarts the overload count on a sample above 1, else adds n to it.
    void count_overload (const StereoBuffer& buffer, int n) noexcept;
    // The audio thread is the count's one writer: a load and a store.
    void add_quiet_samples (int n) noexcept
    {
        samples_since_overload.store (samples_since_overload.load (std::memory_order_relaxed) + n,
                                      std::memory_order_relaxed);
    }

    ParamRamp power_ramp { param_ramp_seconds };
    double sample_rate = -1.0;
    StereoBuffer fade_buffer { max_block };
    std::vector<ParamRamp> param_ramps;
    bool reset_done = false;
    std::atomic<bool> entry_pending { false };
    std::atomic<std::int64_t> samples_since_overload { 100000 };
    std::shared_ptr<BlockRegistry> registry;

    JUCE_DECLARE_NON_COPYABLE (VoiceBlock)
};

} // namespace vlmk
