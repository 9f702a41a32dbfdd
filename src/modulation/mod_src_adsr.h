#pragma once
// The envelope modulation sources.
//
// ModSrcMainADSR ("MAIN_ADSR") drives the amplitude envelope every voice owns
// from the "z00_main_adsr_" parameters and publishes its level times the
// amount. It does not advance the envelope; the voice does while it renders.
//
// ModSrcADSR ("ADSR") owns one envelope per voice, advances it itself and
// reads the parameters of its number, "z01_ADSR_01_A" ... for the first.
//
// Both are unipolar (0 .. amount). Values are stored per voice with atomic
// stores; the value reads only load them and the parameters' lock-free
// values, so the editor may call them while the audio thread runs.
//
// Within a block (before_block to after_block) a parameter without routes
// is read once for the block and a routed one once per voice; the envelope's
// amount for a voice and its mono value are computed once and shared by the
// block's reads. Like every read of a modulated parameter by a source, these
// are the values of the previous sub-block. Outside a block every read is
// live.
//
// MainAdsrSanitizer puts a main envelope into a mod strip that lacks one.

#include "dsp/analog_adsr.h"
#include "modulation/mod_src.h"
#include "modulation/mod_strip_state.h"
#include "params/plugin_param.h"
#include "params/voice.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace vlmk {

class PluginParam;
class ModSrcRegistry;

// The seven parameters of an envelope, in the order attack, decay, sustain,
// release, attack ratio, decay/release ratio, amount.
struct AdsrParams
{
    static constexpr int count = 7;
    // The DYN_PARAM type ids of a source tree: "A" ... "adsr_amt".
    static const std::array<const char*, count>& keys();

    // Looks the parameter ids up in the synth's parameter registry; missing
    // ones stay empty.
    void look_up (const Synth& synth, const std::array<juce::String, count>& ids);
    // Whether look_up found all seven; asked per voice, so kept as a flag.
    bool complete() const noexcept { return all_found; }
    // The k-th parameter in the order above; null when missing (and for k
    // outside 0..6).
    PluginParam* at (int k) const noexcept { return juce::isPositiveAndBelow (k, count) ? in_order[(size_t) k] : nullptr; }

    std::shared_ptr<PluginParam> attack, decay, sustain, release, ratio_a, ratio_dr, amt;

private:
    // The seven as plain pointers in the order above, set by look_up.
    std::array<PluginParam*, count> in_order {};
    bool all_found = false;
};

// The seven parameters as a block reads them: one without routes once for
// the block (it reads the same for every voice), a routed one for each
// voice. Outside a block every read is live. Audio thread.
class AdsrBlockReads
{
public:
    void begin_block (const AdsrParams& params) noexcept;
    void end_block() noexcept
    {
        shared_mask.store (0, std::memory_order_relaxed);
        in_block.store (false, std::memory_order_relaxed);
    }
    bool is_in_block() const noexcept { return in_block.load (std::memory_order_relaxed); }
    // Within a block: whether parameter k was read once for every voice.
    bool is_shared (int k) const noexcept
    {
        return (shared_mask.load (std::memory_order_relaxed) & (1u << k)) != 0;
    }
    // Parameter k (AdsrParams order) for the voice; 0 when it is missing.
    float read (const AdsrParams& params, int k, const Voice* voice) const noexcept
    {
        if (is_shared (k))
            return values[(size_t) k].load (std::memory_order_relaxed);
        const auto* param = params.at (k);
        return param != nullptr ? param->get_modulated_value_for (voice) : 0.0f;
    }
    // attack .. ratio_dr into the envelope, with the amount given.
    void apply (AnalogADSR& env, const AdsrParams& params, const Voice* voice, int n, float amount) const noexcept;
    // Within a block: whether attack .. ratio_dr, or those and the amount,
    // read the same for every voice.
    bool envelope_shared() const noexcept
    {
        return (shared_mask.load (std::memory_order_relaxed) & envelope_bits) == envelope_bits;
    }
    bool all_shared() const noexcept
    {
        return (shared_mask.load (std::memory_order_relaxed) & all_bits) == all_bits;
    }
    // Within a block where all seven read the same for every voice: those
    // values, in AdsrParams order; false (and v untouched) otherwise.
    bool read_all_shared (float (&v)[AdsrParams::count]) const noexcept
    {
        if (! all_shared())
            return false;
        for (int k = 0; k < AdsrParams::count; ++k)
            v[k] = values[(size_t) k].load (std::memory_order_relaxed);
        return true;
    }

private:
    static constexpr unsigned envelope_bits = (1u << (AdsrParams::count - 1)) - 1;   // attack .. ratio_dr
    static constexpr unsigned all_bits = (1u << AdsrParams::count) - 1;

    // Atomics: the editor's value reads come here too. Bit k of the mask is
    // set while parameter k's block value serves every voice; 0 outside a
    // block.
    std::array<std::atomic<float>, AdsrParams::count> values {};
    std::atomic<unsigned> shared_mask { 0 };
    std::atomic<bool> in_block { false };
};

class ModSrcADSR final : public IModSrc
{
public:
    ModSrcADSR (juce::ValueTree tree, const juce::String& name, const Synth& synth);

    // A tree of type "ADSR" with the seven DYN_PARAM nodes.
    static juce::ValueTree make_default_tree();

    void note_started (Voice* voice) override;
    void note_retriggered (Voice* voice) override;
    void note_stopped (Voice* voice) override;
    void voice_ended (Voice* voice) override;
    void before_voice_block (Voice* voice, int num_samples) override;
    void after_voice_block (Voice* voice, int num_samples) override;
    void before_voices_block (Voice* const* voices, int count, int num_samples) override;
    void before_block (int num_samples) override;
    void after_block (int num_samples) override;
    void set_sample_rate (double rate) override;

    // Amount × the stored level of the read voice (the phrase voice in mono mode).
    float get_value (Voice* voice) override;
    // Within a block and outside mono mode an unrouted amount is read once
    // for the voices.
    void get_values (Voice* const* voices, int count, float* out) override;
    float get_mono_value() override;
    bool is_bipolar() override { return false; }
    juce::String get_type_name() const override { return "ADSR"; }
    // The seven parameters back to their defaults, one gesture each.
    void refresh_params() override;

    // The modulated amount for the voice (the voice-less one for null).
    float amount_for (const Voice* voice) const;
    // The level stored last for a voice index (0 outside).
    float get_stored_level (int voice_index) const noexcept { return levels.get (voice_index); }
    const AdsrParams& get_params() const noexcept { return params; }

private:
    AnalogADSR* envelope_of (const Voice* voice) noexcept;
    void store_level (const Voice* voice, const AnalogADSR& env) noexcept;
    // The amount as amount_for reads it; within a block once per voice.
    float block_amount (const Voice* voice);

    std::vector<AnalogADSR> envelopes;
    PerVoiceValues levels;
    AdsrParams params;
    AdsrBlockReads reads;
    // Within a block: slot i the amount of voice i, the last slot the mono
    // value. Levels move at voice blocks and note events, which clear the
    // mono value.
    GenerationCache cached;
    int mono_slot = 0;
    std::atomic<bool> in_block { false };
};

class ModSrcMainADSR final : public IModSrc
{
public:
    ModSrcMainADSR (juce::ValueTree tree, const juce::String& name, const Synth& synth);

    // A tree of type "MAIN_ADSR" with the seven DYN_PARAM nodes.
    static juce::ValueTree make_default_tree();

    void note_started (Voice* voice) override;
    void note_stopped (Voice* voice) override;
    void voice_ended (Voice* voice) override;
    void before_voice_block (Voice* voice, int num_samples) override;
    void after_voice_block (Voice* voice, int num_samples) override;
    void before_voices_block (Voice* const* voices, int count, int num_samples) override;
    void before_block (int num_samples) override;
    void after_block (int num_samples) override;

    float get_value (Voice* voice) override;
    void get_values (Voice* const* voices, int count, float* out) override;
    float get_mono_value() override;
    bool is_bipolar() override { return false; }
    juce::String get_type_name() const override { return "MAIN_ADSR"; }

    float get_stored_value (int voice_index) const noexcept { return values.get (voice_index); }
    const AdsrParams& get_params() const noexcept { return params; }

private:
    void store (const Voice* voice, float v) noexcept;

    PerVoiceValues values;
    AdsrParams params;
    AdsrBlockReads reads;
};

// Inserts a fresh main envelope at the front of a strip that has none.
class MainAdsrSanitizer : public ModStripState::ISanitizer
{
public:
    void sanitize (ModStripState& strip, juce::ValueTree tree) override;
    // The same with the registry given directly.
    static void sanitize_tree (const ModSrcRegistry& registry, juce::ValueTree tree);
};

} // namespace vlmk
