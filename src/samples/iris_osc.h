#pragma once
// IrisOsc: the sample-based re-synthesis oscillator of one voice.
//
// It plays the synth's current Wt4Sample with the wavetable player (or, when
// the sample has a grain source, with the grain player in the mode the mode
// parameter chooses), then re-synthesises
// the mono result: two Syntify5 stages extract instantaneous phase and
// amplitude, shift, bend and phase-modulate it (the modulator is itself a
// re-synthesised sine), saturate the cosine and sine parts and spread them
// into stereo.
//
//     IrisOsc iris ("osc1_", voice, registry.get());   // message thread
//     iris.set_sample_rate (96000.0);                  // the oversampled rate
//     iris.start_note (sample, 440.0f);                // audio thread
//     iris.render (left, right, m, 440.0f);            // m samples
//
// Audio thread: start_note, render, get_position. Nothing allocates there;
// parameters are read once per render call.
//
// Several oscillators of one length can render side by side: the modulator
// recursion, which waits on itself sample by sample, then runs up to eight
// oscillators in the lanes of two vectors (the same values as render):
//
//     for (auto* o : oscs) waiting[k++] = o->begin_render (l, r, m, hz);
//     IrisOsc::run_modulators (oscs, count);   // those that wait
//     for (auto* o : oscs) o->finish_render(); // output in l and r

#include "core/simd.h"
#include "dsp/param_ramp.h"
#include "dsp/primitives/octave_phasor.h"
#include "samples/grain4_src.h"
#include "samples/grain_psola_player.h"
#include "samples/iris_osc_readings.h"
#include "samples/syntify5.h"
#include "samples/wt4_player.h"
#include "samples/wt4_sample.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace vlmk {

class ParamRegistry;
class PluginParam;
class Voice;

class IrisOsc
{
public:
    // The parameter slots, in lookup order (prefix + suffix).
    enum Slot { p0, p1, p2, p3, p4, p5, p6, p7, p8, pos, pA, pB, wtf, smooth, brass, num_slots };

    // The mode parameter is "z08_iris" + the prefix's oscillator digit +
    // "_i2_mode". The voice may be null (parameters read without one).
    IrisOsc (const juce::String& prefix, Voice* voice, ParamRegistry* registry);
    ~IrisOsc();

    void set_sample_rate (double rate) noexcept;
    // Message thread: later rate switches up to this one allocate nothing;
    // they fault pages in unless make_rate_resident made the rate's resident.
    void reserve_rate (double highest_rate) { grain_player->reserve_rate (highest_rate); }
    void make_rate_resident (double rate) noexcept { grain_player->make_rate_resident (rate); }
    double get_sample_rate() const noexcept { return sample_rate; }
    void start_note (const std::shared_ptr<const Wt4Sample>& sample, float hz) noexcept;
    // m samples at hz into both channels.
    void render (float* left, float* right, int m, float hz) noexcept
    {
        waiting = false;
        // The usual block of a silent note, without the player's setup.
        if (silent_note && m > 0 && sample_rate > 0.0 && std::isfinite (hz))
            silent_block (left, right, m, hz);
        else
            render_sounding (left, right, m, hz);
    }
    // The first part of render: true when the render waits for
    // run_modulators and finish_render (m <= Syntify5::max_block and the
    // modulator does not disperse); false leaves the oscillator untouched.
    bool begin_render (float* left, float* right, int m, float hz) noexcept;
    // The modulator recursions of the waiting oscillators among oscs (and,
    // for those it runs side by side, the rest of the render).
    static void run_modulators (IrisOsc* const* oscs, int count) noexcept;
    // The rest of a waiting render into its left and right.
    void finish_render() noexcept;
    bool is_render_waiting() const noexcept { return waiting; }
    // Forgets a waiting render (its output is not needed).
    void drop_waiting_render() noexcept { waiting = modulated = finished = false; }
    // The modulated value of the position parameter.
    float get_position() const noexcept;

    const std::shared_ptr<PluginParam>& get_param (Slot slot) const noexcept { return params[(size_t) slot]; }
    const std::shared_ptr<PluginParam>& get_mode_param() const noexcept { return mode; }
    Voice* get_voice() const noexcept { return voice; }
    // Message thread, before rendering: the parameters are read through
    // shared while it holds them (see SharedReadings), which outlives this.
    void share_readings (SharedReadings& shared);
    bool is_grain_mode() const noexcept { return grain_mode; }
    // The current note's sample reads as zeros: render gives zeros.
    bool is_silent_note() const noexcept { return silent_note; }
    const Wt4Player& get_wavetable_player() const noexcept { return *wavetable_player; }
    const Grain4PsolaPlayer& get_grain_player() const noexcept { return *grain_player; }
    const Syntify5& get_carrier_stage() const noexcept { return *carrier_stage; }
    const Syntify5& get_modulator_stage() const noexcept { return *modulator_stage; }
    // The phase-modulation depth target of the last block.
    float get_depth_target() const noexcept { return depth.getTargetValue(); }
    float get_smooth_value() const noexcept { return smooth_ramp.getCurrentValue(); }

private:
    float value_of (Slot slot) const noexcept;
    void arm_ramps() noexcept;
    bool begin_block (float* left, float* right, int n, float f) noexcept;
    void prepare_stretch (const float* in, int len) noexcept;
    void run_stretch (int len) noexcept;
    void finish_stretch (float* left, float* right, int len) noexcept;
    // count <= 8 oscillators of one waiting length.
    static void run_modulator_lanes (IrisOsc* const* group, int count) noexcept;
    struct ModulatorLanes;
    void render_sounding (float* left, float* right, int m, float hz) noexcept;
    // The silent block that is not at rest on its inputs (p0, p4, p7, p8).
    void render_silent (int n, float f, const std::array<float, 4>& inputs) noexcept;
    // Zeros out, and the note's silent block (inline: the usual block of
    // every voice without a sample).
    void silent_block (float* left, float* right, int n, float f) noexcept
    {
        // Everything at rest on the same values: this block would change
        // nothing. While the readings' generation is the last block's, so are
        // the values.
        const auto generation = shared != nullptr ? shared->generation (SharedReadings::silent_group) : 0;
        if (! (generation != 0 && generation == silent_generation && silent_idle && silent_settled))
        {
            const std::array<float, 4> inputs { value_of (p0), value_of (p4), value_of (p7), value_of (p8) };
            if (! (silent_idle && silent_settled && inputs == silent_inputs))
                render_silent (n, f, inputs);
            silent_generation = generation;
        }
        zero_floats (left, n);
        zero_floats (right, n);
    }

    Voice* voice;
    double sample_rate = -1.0;
    float feedback = 0.0f;
    std::unique_ptr<Wt4Player> wavetable_player;
    std::unique_ptr<Grain4PsolaPlayer> grain_player;
    bool grain_mode = false;
    // The note's sample reads as zeros throughout (an empty envelope and no
    // grains): the stages' output is exactly 0, so they only keep time.
    bool silent_note = false;
    // The dispersion of a silent note's last block, and whether the carrier
    // stage already follows it at rest.
    float silent_dispersion = 0.0f;
    bool silent_settled = false;
    // The last silent block's inputs (p0, p4, p7, p8), and whether it left
    // every ramp of the stages and the shape at rest: with silent_settled and
    // the same inputs, the next such block is nothing.
    std::array<float, 4> silent_inputs {};
    bool silent_idle = false;
    // The shared readings' silent-group generation of the last silent block
    // (0: none).
    std::uint32_t silent_generation = 0;
    // Every render reads these beside the fields above; the rest of a
    // render's state follows.
    bool waiting = false;
    // run_modulators ran the waiting render's recursion, and also wrote its
    // output.
    bool modulated = false;
    bool finished = false;
    const SharedReadings* shared = nullptr;
    std::array<int, num_slots> shared_slots {};
    // The sample of the current note (the grain player does not hold its source).
    std::shared_ptr<const Wt4Sample> playing;
    std::array<std::shared_ptr<PluginParam>, num_slots> params;
    std::shared_ptr<PluginParam> mode;
    std::unique_ptr<Syntify5> carrier_stage, modulator_stage;

    // One stretch of a render between its steps.
    static constexpr int stretch = Syntify5::max_block;
    struct Work
    {
        float m_re[stretch], m_im[stretch], c_re[stretch], c_im[stretch];
        float w[stretch], brass_now[stretch], t[stretch], o[stretch], m[stretch], spread[stretch];
        float mod_phase[stretch], mod_amp[stretch], amplitude[stretch], shaped[stretch], shaped_c[stretch];
        float wm[stretch];
        float drive_p3 = 0.0f, half_p3 = 0.0f;
        bool modulator_disperses = false;
        // w, brass_now, t, o, m and spread hold the stretch's ramp values;
        // while no ramp moves they are written only for a step that reads
        // them (fill_rows), the lanes taking the values below instead.
        bool rows = true;
        float depth_value = 0.0f, brass_value = 0.0f, drive_value = 0.0f, level_value = 0.0f, mix_value = 0.0f,
              spread_value = 0.0f;
    } work;
    void fill_rows (int len) noexcept;
    // The carrier's dispersion while side-by-side lanes step it after their
    // recursion (its mix moving).
    Syntify5::Dispersion moving_dispersion;
    float* waiting_left = nullptr;
    float* waiting_right = nullptr;
    int waiting_length = 0;

    ParamRamp depth, p6_ramp, pB_ramp, drive, level, mix, carrier_hz, shape, smooth_ramp, brass_ramp;
    OctavePhasor modulating_osc { 0.02f };
    IirSection out_hp_left, out_hp_right, mod_lp, mod_hp;

    JUCE_DECLARE_NON_COPYABLE (IrisOsc)
};

// The parameter's plain value for the oscillator's voice (without a voice,
// the global modulated value); 0 for a missing parameter.
float get_modulated_param (const IrisOsc& osc, const std::shared_ptr<PluginParam>& param) noexcept;

inline float IrisOsc::value_of (Slot slot) const noexcept
{
    if (shared != nullptr)
        return shared->modulated_for (shared_slots[(size_t) slot], params[(size_t) slot], voice);
    return get_modulated_param (*this, params[(size_t) slot]);
}

} // namespace vlmk
