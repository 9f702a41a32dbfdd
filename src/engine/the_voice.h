#pragma once
// TheVoice: the product's voice. It plays one note of the synthesiser: the
// note's bookkeeping (sounding state, channel, mono role), the modulation
// sources' note events and per-voice ticks, and the sound: the oscillator
// section with its strip, the filter strip with its wet/dry and gain, and
// the amplitude envelope, added into the synthesiser's dry and effects buses.
//
//     auto* voice = new TheVoice (synth);      // message thread
//     synth.add_voice (voice);                  // the framework owns it
//     voice->set_osc_chain (osc_chain);
//     voice->set_fil_chain (fil_chain);
//
// The framework calls the note callbacks and renderNextBlock on the audio
// thread under its voices lock. kill() and the CPU mode may be set from
// another thread: they are flags that the audio thread takes up at the
// voice's next render or note start.

#include "dsp/param_ramp.h"
#include "dsp/stereo_buffer.h"
#include "params/voice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace vlmk {

class BlockChain;
class MonoState;
class PluginParam;
class TheOsc;
class TheSynth;

class TheVoice : public Voice
{
public:
    static constexpr int pre_roll_samples = 128;
    static constexpr float voice_gain = 0.25f;

    explicit TheVoice (TheSynth& synth);
    ~TheVoice() override;

    //==============================================================================
    // Framework callbacks (audio thread).
    void noteStarted() override;
    void noteStopped (bool allow_tail_off) override;
    void notePressureChanged() override;
    void notePitchbendChanged() override;
    void noteTimbreChanged() override;
    void noteKeyStateChanged() override;
    void renderNextBlock (juce::AudioBuffer<float>& output, int start_sample, int n) override;

    //==============================================================================
    void prepare (double rate) override;
    // Silenced and cleared at the next render; any thread (a flag).
    void kill() override;
    // Clears the note: the voice is free for the framework again.
    void clear_note();

    // Message thread, while the voice does not render.
    void set_osc_chain (std::shared_ptr<BlockChain> chain);
    void set_fil_chain (std::shared_ptr<BlockChain> chain);
    std::shared_ptr<BlockChain> get_osc_chain() const;
    std::shared_ptr<BlockChain> get_fil_chain() const { return fil_chain; }
    // Message thread: applied to the oscillator section at the next note
    // start (which finds the memory of the mode's rate resident).
    void set_cpu_mode (int mode) noexcept;
    void update_master_tune() noexcept;

    // Pitch of the note now (note, bends, mono glide); also set on the
    // oscillator section.
    float update_pitch (bool at_note_start) noexcept;
    float frequency_of (float pitch) const noexcept;
    // -1 while free, else the oscillator's play position in 0..1.
    float get_play_position() const noexcept;
    // The parameter's value for this voice; 0 for a missing one.
    // The voice's modulated value, through the synth's shared readings' slot.
    float voice_param_value (const std::shared_ptr<PluginParam>& param, int slot) const noexcept;

    TheOsc& get_osc() noexcept { return *osc; }
    // Audio thread, in the synthesiser's pass before the voices render: the
    // pitch and the oscillator's part of the next render (n), when the voice
    // is polyphonic and not being killed; end_pass forgets what no render
    // used. Not for a silent oscillator (one without a sample): it has
    // nothing to run side by side, and its voice renders as it would alone.
    void begin_render (int n) noexcept;
    void end_pass() noexcept;
    float get_base_note() const noexcept { return base_note; }
    bool is_kill_requested() const noexcept { return kill_requested.load (std::memory_order_relaxed); }

private:
    void on_note_start() noexcept;
    // Inline, as the parts below: their callers are in one file, once per
    // voice and sub-block.
    // in_pass: the synthesiser's pass prepared the voice for this render.
    [[gnu::always_inline]] inline void render (int n, bool in_pass) noexcept;
    // The pitch for this sub-block, formed again unless nothing it is formed
    // from has changed since the last (known only in a pass).
    [[gnu::always_inline]] inline void refresh_pitch (bool in_pass) noexcept;
    // update_pitch from these readings of the synthesiser.
    float form_pitch (bool at_note_start, float channel_bend, float glide_range, float master_bend,
                      float bend_range) noexcept;
    // The oscillator section, its strip and the filter strip, for n samples;
    // the result is in the section's buffer.
    [[gnu::always_inline]] inline StereoBuffer& render_chain (int n) noexcept;
    // The effects send of this sub-block (0 with the effects off).
    [[gnu::always_inline]] inline float fx_send() const noexcept;
    [[gnu::always_inline]] inline void update_bus_gains (float send) noexcept;
    // The bus ramps and the envelope amount's for this sub-block's send and
    // amount (see Resting).
    [[gnu::always_inline]] inline void update_gains (float send, float amount) noexcept;
    // Drops what Resting knows: the ramps were armed or resized.
    void forget_resting() noexcept { resting = {}; }
    // strip_frequency for pitch p and the master tuning now (or tune).
    void follow_strip_pitch (float p) noexcept;
    void follow_strip_pitch (float p, float tune) noexcept;
    // bus += gain x envelope x signal over n samples, per channel (inline:
    // render is its one caller).
    // unit: both gains settled at 1.
    [[gnu::always_inline]] inline void add_voice_signal (StereoBuffer& bus, const StereoBuffer& signal,
                                                         ParamRamp& gain_l, ParamRamp& gain_r, bool unit,
                                                         int n) noexcept;
    void add_channel (float* bus, const float* signal, ParamRamp& gain, int n) noexcept;
    bool is_mono_current() const noexcept;

    TheSynth& the_synth;
    MonoState& mono_state;
    std::shared_ptr<TheOsc> osc;
    struct Slots
    {
        int fx1_wet = -1, fil_on = -1, fil_chain_mix = -1, fil_gain = -1;
    } slots;
    std::atomic<bool> kill_requested { false };
    float base_note = -1.0f;
    // The frequency of the note's pitch now, for the filter strip's blocks.
    float strip_frequency = 440.0f;
    // The pitch and tuning strip_frequency was last formed from.
    float strip_pitch = -1.0e9f, strip_tune = -1.0f;
    // A ramp at rest and disarmed that was assigned v stays as it is when
    // assigned v again. So after a sub-block that left every ramp of a group
    // so, the same inputs need no assignment: the group's inputs of that
    // sub-block, and what its resting gains route. Cleared wherever a ramp
    // is armed or resized.
    struct Resting
    {
        // The filter strip switched off, its two ramps at rest.
        bool filter_off = false;
        // The four bus ramps and the amount's at rest on the send and amount.
        bool gains = false;
        float send = 0.0f, amount = 0.0f;
        // Both dry (or both effects) gains at 0; both at 1.
        bool dry_silent = false, dry_unit = false, fx_silent = false, fx_unit = false;
    } resting;
    // begin_render formed the pitch for this n.
    int begun_length = 0;
    // The pass pitch generation and channel bend the pitch was last formed
    // from in a pass (0: not formed from a pass's key).
    std::uint32_t pitch_generation = 0;
    float pitch_bend = 0.0f;
    // The filter strip's switch, and the switch-group generation it was
    // read in (0: none).
    bool filter_on_now = false;
    std::uint32_t switches_generation = 0;
    // A held sustain: the sub-block's one envelope value, in place of the block.
    bool envelope_held = false;
    float held_envelope = 0.0f;

    // The ramps, the amount's first (every sub-block reads it), then what
    // only moving gains and the filter strip read.
    ParamRamp env_amount_ramp { 0.02f };
    ParamRamp dry_gain_l { 0.01f }, dry_gain_r { 0.01f }, fx_gain_l { 0.01f }, fx_gain_r { 0.01f };
    ParamRamp fil_on_ramp { 0.02f }, fil_mix_ramp { 0.02f }, fil_gain_ramp { 0.01f };
    std::atomic<int> cpu_mode { 0 };
    std::shared_ptr<BlockChain> fil_chain;
    std::shared_ptr<PluginParam> fx1_wet, fil_on, fil_chain_mix, fil_gain;
    StereoBuffer filter_buffer { 32 };
    // The envelope and gain of one sub-block, one value per sample.
    alignas (16) float envelope_block[32] {};

    JUCE_DECLARE_NON_COPYABLE (TheVoice)
};

} // namespace vlmk
