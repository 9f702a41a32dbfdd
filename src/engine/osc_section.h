#pragma once
// TheOsc: the sound source of one voice, and OversamplerBank, the five
// oversamplers of one of its channels.
//
// The section plays the voice's note on the re-synthesis oscillator, at 1 to
// 16 times the rate (the CPU mode), decimates, applies its gain and pan and
// runs the voice's oscillator strip on the result. It also works out the
// playing pitch from the note and the transposition settings (the section's
// octave, the strip's transpose block, the oscillator's own tuning) and tells
// the strip's blocks the note frequency.
//
//     TheOsc osc ("osc1_", voice, registry);   // message thread
//     osc.set_osc_chain (chain);
//     osc.prepare (48000.0);
//     osc.set_pitch (69.0f);                   // audio thread, per sub-block
//     osc.start_note (sample);                 // at note start
//     osc.render (n);                          // result in get_output()
//
// Every parameter is read for the section's voice (normalised value plus the
// voice's offset, clamped, mapped). The oversamplers are built once, so a
// change of CPU mode on the audio thread only selects another one.

#include "dsp/oversampler.h"
#include "dsp/param_ramp.h"
#include "dsp/stereo_buffer.h"
#include "samples/iris_osc.h"
#include "samples/iris_osc_readings.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace vlmk {

class BlockChain;
class ParamRegistry;
class PluginParam;
class VoiceBlock;
class Voice;

class OversamplerBank
{
public:
    static constexpr int num_members = Oversampler::max_exponent + 1;

    // Member i oversamples by 2^i (built here: message thread).
    OversamplerBank();

    void set_sample_rate (double rate) noexcept;
    void select (int exponent) noexcept { selected = juce::jlimit (0, num_members - 1, exponent); }
    int get_selected() const noexcept { return selected; }
    FloatBuffer up (float* samples, int n) noexcept { return members[(size_t) selected].up (samples, n); }
    void down (float* samples, int n) noexcept { members[(size_t) selected].down (samples, n); }
    void reset() noexcept { members[(size_t) selected].reset(); }
    double oversampled_rate() const noexcept { return members[(size_t) selected].get_oversampled_rate(); }

private:
    std::array<Oversampler, num_members> members;
    int selected = 0;
};

class TheOsc
{
public:
    static constexpr float gain_ramp_seconds = 0.005f;
    static constexpr float pan_ramp_seconds = 0.02f;
    // Frequencies are folded by octaves below this share of the rate.
    static constexpr double fold_limit = 0.4;
    static constexpr float min_frequency = 2.0f;
    // Gains at or below this many dB are silence.
    static constexpr float silent_db = -100.0f;
    // The oscillator's level before gain and pan.
    static constexpr float oscillator_gain = 0.25f;

    TheOsc (const juce::String& prefix, Voice* voice, ParamRegistry* registry);
    ~TheOsc();

    // Message thread: rates of banks, oscillator, strip and ramps.
    void prepare (double rate);
    // Clamped to 0..4. When it differs and the section has a rate, the other
    // oversampler is selected; nothing is allocated (audio thread, note start).
    void set_cpu_mode (int exponent) noexcept;
    // Message thread, before set_cpu_mode (exponent) can run: the memory
    // the oscillator uses at that mode becomes resident (at this rate and
    // any later one), so that the switch faults no pages in.
    void reserve_cpu_mode (int exponent) noexcept;
    // Message thread, while the voice does not render.
    void set_osc_chain (std::shared_ptr<BlockChain> chain);
    void set_master_tune (float hz) noexcept { master_tune.store (hz, std::memory_order_relaxed); }
    // Message thread, before rendering: the parameters every voice reads
    // alike come through shared while it holds them; shared outlives this.
    void share_readings (SharedReadings& shared);

    // Audio thread.
    inline void set_pitch (float note) noexcept;
    // Whether set_pitch with the note and shared readings (the octave and
    // the sample's tuning, watched in the pitch group) of the current pitch
    // would change nothing: it was formed at this rate and tuning, without
    // transposing, and the strip has its frequency.
    bool pitch_holds() const noexcept
    {
        return pitch_inputs.note == pitch_inputs.note && pitch_inputs.transposing == 0.0f
               && (transpose_in_use == nullptr || ! transpose_in_use->load (std::memory_order_relaxed))
               && PitchInputs::same (master_tune.load (std::memory_order_relaxed), pitch_inputs.tune_hz)
               && (osc_chain == nullptr || cached_hz == strip_hz);
    }
    void start_note (const std::shared_ptr<const Wt4Sample>& sample) noexcept;
    void render (int n) noexcept;
    // The oscillator's part of render (n) ahead of it, so that several
    // voices' oscillators finish their recursions side by side
    // (IrisOsc::run_modulators on get_iris()); render (n) then completes it.
    // Without a waiting oscillator render does all of it.
    void begin_render (int n) noexcept;
    // Forgets a begun render that did not follow.
    void end_pass() noexcept
    {
        begun_length = 0;
        iris.drop_waiting_render();
    }

    // Message thread (editor).
    float get_play_position() const noexcept { return iris.get_position(); }

    bool is_active() const noexcept;
    bool is_chain_on() const noexcept;
    // Either switch on in the last render: its output is the section's.
    bool rendered_signal() const noexcept { return active_now || chain_on_now; }

    StereoBuffer& get_output() noexcept { return out; }
    const std::shared_ptr<BlockChain>& get_osc_chain() const noexcept { return osc_chain; }
    float get_pitch() const noexcept { return pitch; }
    float get_frequency() const noexcept { return frequency; }
    float get_speed_ratio() const noexcept { return speed_ratio; }
    int get_os_exponent() const noexcept { return os_exponent; }
    int get_resident_exponent() const noexcept { return resident_exponent; }
    double get_sample_rate() const noexcept { return sample_rate; }
    IrisOsc& get_iris() noexcept { return iris; }

    // Halves f while it is above 0.4 x rate (a bounded loop; a rate not yet
    // known folds nothing), then at least 2 Hz; a frequency that is not
    // finite gives 2 Hz.
    static float fold_frequency (float f, double rate) noexcept;

private:
    // What a pitch is formed from, as read (the switches as 0 or 1).
    struct PitchInputs
    {
        float note = 0.0f, tune_hz = 0.0f, oct = 0.0f, iris_oct = 0.0f, iris_fine = 0.0f, iris_coarse = 0.0f;
        float transposing = 0.0f, trans = 0.0f, trans_oct = 0.0f, cents = 0.0f, quantise = 0.0f, fixed = 0.0f,
              fixed_pitch = 0.0f;

        // By bits: the same bits give the same results. Readings without
        // transposing leave the transpose fields at 0, so two of them differ
        // in the first seven. Field by field: the fields were just stored one
        // by one, and wider loads of them would wait on those stores.
        bool operator== (const PitchInputs& o) const noexcept
        {
            if (! (same (note, o.note) && same (tune_hz, o.tune_hz) && same (oct, o.oct)
                   && same (iris_oct, o.iris_oct) && same (iris_fine, o.iris_fine)
                   && same (iris_coarse, o.iris_coarse) && same (transposing, o.transposing)))
                return false;
            return transposing == 0.0f
                   || (same (trans, o.trans) && same (trans_oct, o.trans_oct) && same (cents, o.cents)
                       && same (quantise, o.quantise) && same (fixed, o.fixed) && same (fixed_pitch, o.fixed_pitch));
        }
        static bool same (float a, float b) noexcept
        {
            return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
        }
    };

    float value_of (const std::shared_ptr<PluginParam>& param) const noexcept;
    // The same through the shared readings' slot (audio thread).
    float value_of (const std::shared_ptr<PluginParam>& param, int slot) const noexcept
    {
        return shared != nullptr ? shared->modulated_for (slot, param, voice) : value_of (param);
    }
    bool switch_on (const std::shared_ptr<PluginParam>& param, int slot) const noexcept
    {
        if (shared != nullptr)
            return shared->value01 (slot, param) > 0.5f;
        return param != nullptr && param->get_value01() > 0.5f;
    }
    // active_now, chain_on_now and chain_mix_now for this sub-block: read
    // again unless their generation is the one they were read in.
    void read_switches() noexcept
    {
        const auto generation = shared != nullptr ? shared->generation (SharedReadings::switch_group) : 0;
        if (generation != 0 && generation == switches_generation)
            return;
        active_now = switch_on (active, slots.active);
        chain_on_now = switch_on (chain_on, slots.chain_on);
        chain_mix_now = value_of (chain_mix, slots.chain_mix);
        switches_generation = generation;
    }
    // pitch, frequency and speed_ratio from the readings.
    void form_pitch (const PitchInputs& in) noexcept;
    bool transpose_active() const noexcept;
    // set_pitch's rarer parts: the transposing readings (while the strip's
    // transpose block is active) and a new frequency for the strip.
    void read_transpose (PitchInputs& in) const noexcept;
    void give_strip_frequency() noexcept;
    float gain_factor() noexcept;
    void select_oversampler() noexcept;
    void apply_gain_and_pan (int n) noexcept;

    Voice* voice;
    const SharedReadings* shared = nullptr;
    struct Slots
    {
        int oct = -1, active = -1, chain_on = -1, chain_mix = -1, gain = -1, pan = -1;
        int iris_coarse = -1, iris_fine = -1, iris_oct = -1;
    } slots;
    ParamRamp gain_ramp { gain_ramp_seconds };
    ParamRamp pan_ramp { pan_ramp_seconds };
    float pitch = -1.0f;
    float frequency = -1.0f;
    float speed_ratio = 1.0f;
    std::atomic<float> master_tune { -1.0f };
    double sample_rate = -1.0;
    // What every sub-block reads sits together, before the large members.
    std::shared_ptr<BlockChain> osc_chain;
    std::shared_ptr<VoiceBlock> transpose_block;
    // The transpose block's "in the strip" flag (null without the block):
    // out of the strip it transposes nothing, so nothing else is read.
    const std::atomic<bool>* transpose_in_use = nullptr;
    int os_exponent = 0;
    // The highest CPU mode whose memory is resident (message thread).
    int resident_exponent = 0;
    float* os_buffer_l = nullptr;
    float* os_buffer_r = nullptr;
    // What the last sub-block computed, reused while its inputs stay.
    float cached_pitch = -1.0e30f, cached_tune = -1.0f, cached_hz = min_frequency;
    float cached_octaves = 0.0f;
    // The readings the current pitch was formed from (NaN: none yet).
    PitchInputs pitch_inputs { .note = std::numeric_limits<float>::quiet_NaN() };
    float cached_db = 1.0e30f, cached_gain = 0.0f;
    float strip_hz = -1.0f;
    bool active_now = false, chain_on_now = false;
    float chain_mix_now = 0.0f;
    // The switch-group generation the three were read in (0: none).
    std::uint32_t switches_generation = 0;
    // begin_render read the switches for this n.
    int begun_length = 0;
    StereoBuffer out { Oversampler::max_block };
    IrisOsc iris;
    // Read through the shared readings, which look at a parameter only when
    // they read its slot: after the state every sub-block touches.
    std::shared_ptr<PluginParam> oct, active, chain_on, chain_mix, trans, tune, trans_oct, fixed_pitch, is_trans_q,
        is_fixed, gain, pan;
    std::shared_ptr<PluginParam> iris_coarse, iris_fine, iris_oct;
    OversamplerBank oversamplers_l, oversamplers_r;
    const juce::String prefix;

    JUCE_DECLARE_NON_COPYABLE (TheOsc)
};

inline void TheOsc::set_pitch (float x) noexcept
{
    // The raw readings; while they stay, the last results hold.
    PitchInputs in {};
    in.note = x;
    in.tune_hz = master_tune.load (std::memory_order_relaxed);
    in.oct = value_of (oct, slots.oct);
    in.iris_oct = value_of (iris_oct, slots.iris_oct);
    in.iris_fine = value_of (iris_fine, slots.iris_fine);
    in.iris_coarse = value_of (iris_coarse, slots.iris_coarse);
    if (transpose_in_use != nullptr && transpose_in_use->load (std::memory_order_relaxed))
        read_transpose (in);
    if (! (in == pitch_inputs))
    {
        pitch_inputs = in;
        form_pitch (in);
    }
    // The strip's blocks keep the last frequency they were given.
    if (osc_chain != nullptr && cached_hz != strip_hz)
        give_strip_frequency();
}

} // namespace vlmk
