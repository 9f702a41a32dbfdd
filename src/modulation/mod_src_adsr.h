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
// exchanges; the value reads only load them and the parameters' lock-free
// values, so the editor may call them while the audio thread runs.
//
// MainAdsrSanitizer puts a main envelope into a mod strip that lacks one.

#include "dsp/analog_adsr.h"
#include "modulation/mod_src.h"
#include "modulation/mod_strip_state.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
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
    bool complete() const noexcept;

    std::shared_ptr<PluginParam> attack, decay, sustain, release, ratio_a, ratio_dr, amt;
};

class ModSrcADSR : public IModSrc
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
    void set_sample_rate (double rate) override;

    // Amount × the stored level of the read voice (the phrase voice in mono mode).
    float get_value (Voice* voice) override;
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

    std::vector<AnalogADSR> envelopes;
    PerVoiceValues levels;
    AdsrParams params;
};

class ModSrcMainADSR : public IModSrc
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

    float get_value (Voice* voice) override;
    float get_mono_value() override;
    bool is_bipolar() override { return false; }
    juce::String get_type_name() const override { return "MAIN_ADSR"; }

    float get_stored_value (int voice_index) const noexcept { return values.get (voice_index); }
    const AdsrParams& get_params() const noexcept { return params; }

private:
    float amount_for (const Voice* voice) const;
    void store (const Voice* voice, float v) noexcept;

    PerVoiceValues values;
    AdsrParams params;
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
