#pragma once
// TheSynth: the product's synthesiser. It completes the MPE synthesiser base
// with the parameters it follows (mono, glide, effects strip), a stealing
// rule that keeps at most 8 voices sounding besides those fading out after
// a steal, the dry and effects buses that the voices add into, the effects
// strip and the crossfade into the output, the mono record, the two
// oscillator-sample slots, and the read-outs of the editor.
//
// The model root builds it from its services, adds the voices and their
// chains, prepares it and renders each sub-block:
//
//     SynthServices services;                     // registry, provider, strips, ...
//     auto synth = std::make_unique<TheSynth> (services);
//     synth->create_voices();                     // message thread
//     hub->voices = &synth->voices;               // then the sources, made with *synth
//     synth->set_pitchbend_range (2.0f);          // and glide range, master tune, CPU mode
//     synth->prepare (48000.0);                   // message thread
//
//     synth->channel_tables.scan (midi);          // audio thread, per sub-block: the
//     midi_chain->process_midi (midi, n);         // model's expression scan, its MIDI
//     synth->render_block (left, right, midi, n); // strip, then n <= 32 samples
//
// Construction, create_voices, the chain rebuilds and prepare run on the
// message thread while audio does not run (prepare takes the framework's
// locks). Message-thread requests (reset of the voices, panic) only raise flags;
// the audio thread carries them out at its next sub-block, so nothing but
// the audio thread writes voices, the mono record or the framework's notes
// while audio runs. The voices lock is taken only as the framework takes it
// while rendering.

#include "core/linkable.h"
#include "core/release_pool.h"
#include "dsp/param_ramp.h"
#include "dsp/stereo_buffer.h"
#include "engine/mono_state.h"
#include "modulation/synth.h"
#include "samples/iris_osc.h"
#include "samples/iris_osc_readings.h"
#include "samples/wt4_sample_builder.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

namespace vlmk {

class BlockChain;
class BlockHost;
class BlockStripState;
class ModSourceHost;
class ModSrcProvider;
class ParamRegistry;
class PluginParam;
class SynthChainDefs;
class TheVoice;
class VoiceBlock;
struct NMFSet;

// What the model root hands to its synthesiser. Pointers are not owned and
// must outlive it; a null chain or strip leaves that part out.
struct SynthServices
{
    int voice_count = 24;
    int block_size = 32;
    std::shared_ptr<ParamRegistry> param_registry;
    std::shared_ptr<ModSrcProvider> provider;
    ModSourceHost* mod_host = nullptr;
    const SynthChainDefs* chain_defs = nullptr;
    BlockHost* block_host = nullptr;
    BlockStripState* osc_strip = nullptr;
    BlockStripState* fil_strip = nullptr;
    // The model's own chains: the MIDI strip and the effects strip.
    std::shared_ptr<BlockChain> midi_chain;
    std::shared_ptr<BlockChain> fx_chain;
};

class TheSynth : public Synth,
                 public Receiver
{
public:
    static constexpr int max_sounding = 8;
    static constexpr float fx_mix_ramp_seconds = 0.02f;

    explicit TheSynth (const SynthServices& services);
    ~TheSynth() override;

    //==============================================================================
    // Message thread.

    // voice_count TheVoices, added in order, each with its two chains.
    void create_voices();
    // A new chain per voice from the strip definitions.
    void rebuild_osc_chains();
    void rebuild_fil_chains();
    void set_cpu_mode (int mode);
    int get_cpu_mode() const noexcept { return cpu_mode.load (std::memory_order_relaxed); }
    void set_pitchbend_range (float semitones) noexcept { pitchbend_range.store (semitones); }
    void set_glide_range (float semitones) noexcept { glide_range.store (semitones); }
    float get_pitchbend_range() const noexcept { return pitchbend_range.load (std::memory_order_relaxed); }
    float get_glide_range() const noexcept { return glide_range.load (std::memory_order_relaxed); }
    // Builds the playable sample and publishes it to the voices' next notes.
    void set_osc_sample (std::shared_ptr<const NMFSet> set);
    bool is_building_osc_sample() const noexcept { return osc_sample_builder.is_building(); }
    // The length value of the slot's sample (1 or 2); 1.0 and an error line
    // for an empty slot.
    double get_sample_length (int slot) const;

    // Any thread: requests that the audio thread kills every voice, clears
    // the mono record and resets the first voice's two chains at its next
    // sub-block.
    void reset_voices() override;
    bool has_pending_reset() const noexcept { return reset_requested.load (std::memory_order_relaxed); }

    // Read-outs for the editor.
    juce::Array<float> get_voice_play_positions() const;
    bool is_voice_active (int i) const noexcept;
    bool is_voice_audible (int i) const noexcept;
    TheVoice* get_the_voice (int i) const noexcept;
    std::shared_ptr<BlockChain> first_voice_osc_chain() const;
    std::shared_ptr<BlockChain> first_voice_fil_chain() const;
    int get_sounding_count() const noexcept { return playing_voices.load (std::memory_order_relaxed); }

    //==============================================================================
    // Audio thread (through render_block), and what the voices use.
    void begin_block (StereoBuffer& output, juce::MidiBuffer& midi, int n) override;
    void clear_buses (int n) override;
    void mix_fx (StereoBuffer& output, int n) override;
    void update_master_tune() override;
    bool arp_active() override;
    bool needs_steal() override;
    // The voice to fade out next (oldest first, the lowest and highest held
    // notes last). In mono mode the current voice is never taken, and a held
    // voice that does not render is freed at once: then null is returned,
    // as there is nothing left to fade.
    Voice* pick_voice_to_steal (Voice* excluded) override;

    MonoState& get_mono_state() noexcept { return mono_state; }
    StereoBuffer& get_dry_bus() noexcept { return *dry_bus; }
    StereoBuffer& get_fx_bus() noexcept { return *fx_bus; }
    // The effects switch as the sub-block began (read once for all voices).
    bool is_fx_on() const noexcept { return fx_on.load (std::memory_order_relaxed); }
    // The sample the next note starts with (audio thread).
    std::shared_ptr<const Wt4Sample> take_osc_sample() noexcept { return osc_sample_1.load_realtime(); }
    const SynthServices& get_services() const noexcept { return services; }
    // What the voices read alike, taken once for each pass of voices.
    SharedReadings& get_shared_readings() noexcept { return shared_readings; }
    // What every voice's pitch is formed from alike.
    struct PitchKey
    {
        float master_bend = 0.0f, bend_range = 0.0f, glide_range = 0.0f, tune = 0.0f;
        // The generation of the shared readings' pitch group.
        std::uint32_t readings = 0;

        // By bits.
        bool operator== (const PitchKey& o) const noexcept
        {
            using Bits = std::array<std::uint32_t, 5>;
            return std::bit_cast<Bits> (*this) == std::bit_cast<Bits> (o);
        }
    };
    // The key of the current pass of voices, read once before they render;
    // null outside a pass, and in one where pitches may differ by more than
    // note and channel (mono, a routed reading). Its generation changes
    // whenever the key does (never 0).
    const PitchKey* get_pass_pitch() const noexcept { return pass_pitch_valid ? &pitch_key : nullptr; }
    std::uint32_t get_pitch_generation() const noexcept { return pitch_generation; }
    const std::shared_ptr<BlockChain>& get_fx_chain() const noexcept { return services.fx_chain; }

protected:
    void prepare_hook (double rate) override;
    // The voices' oscillators begin their renders, and their modulator
    // recursions run side by side.
    void voices_prepared (Voice* const* voices, int count, int n) override;
    void voices_rendered (Voice* const* voices, int count) override;

private:
    void carry_out_requests() noexcept;
    // The pass's pitch key and generation.
    void take_pitch_key() noexcept;
    float fx_mix_target() const noexcept;

    SynthServices services;
    MonoState mono_state;
    std::shared_ptr<PluginParam> mono_mode, porta_mode, legato_time, fx1_on, fx1_mix;
    std::atomic<float> pitchbend_range { -1.0f };
    std::atomic<float> glide_range { -1.0f };
    mutable LockedSharedRef<const Wt4Sample> osc_sample_1, osc_sample_2;
    // Sets with grain data take long to build: off the message thread.
    Wt4SampleBuilder osc_sample_builder;
    ParamRamp fx_mix_ramp { fx_mix_ramp_seconds };
    std::shared_ptr<StereoBuffer> dry_bus, fx_bus;
    std::shared_ptr<VoiceBlock> arp_block;
    std::atomic<int> cpu_mode { 0 };
    std::atomic<bool> reset_requested { false };
    std::atomic<bool> fx_on { false };
    juce::Array<TheVoice*> the_voices;
    // Room for every voice, reserved as voices are added: a steal search
    // never allocates.
    std::vector<Voice*> steal_candidates;
    // The pass's oscillators and the voices that began them, sized with the
    // voices.
    std::vector<IrisOsc*> pass_oscs;
    std::vector<TheVoice*> begun_voices;
    int begun_count = 0;
    SharedReadings shared_readings;
    // The last valid pass's key (none: readings 0), and whether the current
    // pass has a valid key.
    PitchKey pitch_key;
    std::uint32_t pitch_generation = 0;
    bool pass_pitch_valid = false;

    JUCE_DECLARE_NON_COPYABLE (TheSynth)
};

} // namespace vlmk
