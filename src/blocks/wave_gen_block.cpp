/*
 * Renders the voice's oscillators into a scratch buffer and blends that into the strip's buffer in
 * place, one sub-block at a time. Pitch arrives through start_voice and set_frequency, which only
 * store it; process hands it to the oscillator bank with the current parameter values before each
 * render, so a change is heard from the next sub-block on. The parameter list, the index enums and
 * process share one ordering, generic parameters first and choices after them. The editor side
 * greys out the controls that process ignores at the current choices.
 */
#include "blocks/wave_gen_block.h"

#include "blocks/block_ui.h"
#include "core/simd.h"
#include "params/plugin_param.h"

#include <array>

namespace vlmk {

namespace {

// The base's get_specific_param, is_specific_param_on and
// get_modulated_param_value, inline for the reads of every sub-block.
inline int choice_of (const PluginParam* p) noexcept
{
    // A missing parameter reads as choice 0, which for Unison means a single voice.
    return p != nullptr ? p->get_choice_index() : 0;
}

inline bool switch_of (const PluginParam* p) noexcept
{
    return p != nullptr && p->is_on();
}

inline float modulated_of (const PluginParam* p, const Voice* voice) noexcept
{
    return p != nullptr ? p->get_modulated_value_for (voice) : 0.0f;
}

} // namespace

juce::Array<ParamDef> WaveGenBlock::make_param_defs()
{
    const auto detune_def = ParamDef ("Detune", "DETUNE", "Detune").with_centre (0.2f)
                                .with_help ("The amount of de-tuning of the unison voices.");
    // The order is a contract: process and bind_ui find parameters by the Param and Switch
    // indexes, so an entry inserted or moved here needs the same change in the enums. The choice
    // order matters too, since process computes with the index: Unison 0 to 4 gives 1 to 5 voices,
    // and Oct's default 2 selects ratio 1.
    return {
        ParamDef ("Mix", "MIX", "Mix").with_default01 (0.5f).with_help ("The mix between the input and the generated signal."),
        detune_def,
        ParamDef ("Spread", "SPREAD", "Spread").with_help ("The stereo-spread of the unison voices."),
        ParamDef ("PM", "PM", "PM").with_help ("The  amount of (generalized) pulse-width modulation."),
        ParamDef ("WaveForm", "WAVE", "Waveform").with_choices ({ "SAW", "SQUARE", "SINE", "TRI", "NOISE" }, 0)
            .with_help ("The waveform."),
        ParamDef ("Unison", "UNISON", "Unison").with_choices ({ "UNI-OFF", "UNI-2", "UNI-3", "UNI-4", "UNI-5" }, 0)
            .with_help ("The amount of unison voices."),
        ParamDef ("UniOct", "UNI-OCT", "UniOct").with_choices ({ "OFF", "ON" }, 0)
            .with_help ("Disables or enables the unison voices playing in octaves."),
        ParamDef ("Oct", "OCT", "Oct").with_choices ({ "OCT -2 ", "OCT -1", "OCT 0", "OCT +1", "OCT +2" }, 2)
            .with_help ("Octave transposition of the oscillator."),
        ParamDef ("Rand", "RAND", "Rand").with_choices ({ "OFF", "ON" }, 0)
            .with_help ("If active the phase gets randomized at note-onset."),
    };
}

juce::StringArray WaveGenBlock::greyed_out_controls (int unison_index, int wave_form_index)
{
    juce::StringArray ids;
    if (unison_index == 0)
        ids.addArray ({ "p_1", "p_2", "s_2" });
    // Index 0 is the saw; an index outside the five choices is treated like it.
    if (wave_form_index < 1 || wave_form_index > 4)
        ids.add ("p_3");
    return ids;
}

void WaveGenBlock::bind_ui (BlockUi& ui)
{
    const auto follow = hold_weakly (*this, [&ui] (WaveGenBlock& self)
    {
        // Every id is visited, not just the greyed ones, so a control becomes usable again when
        // its choice changes back.
        const auto greyed = greyed_out_controls (self.get_specific_param (unison), self.get_specific_param (wave_form));
        for (const char* id : { "p_1", "p_2", "s_2", "p_3" })
            ui.set_greyed_out (id, greyed.contains (id));
    });
    ui.on_param_changed (get_specific_param_ptr (unison), follow);
    ui.on_param_changed (get_specific_param_ptr (wave_form), follow);
    // Sets the initial state; the two registrations act only on later changes.
    follow();
}

void WaveGenBlock::reset()
{
    arm_param_ramp (mix);
}

void WaveGenBlock::prepare (double sample_rate)
{
    // The base has sized the mix ramp for the rate.
    oscillators.set_sample_rate (sample_rate);
    // Makes the next process call set the mode again, even if the wave choice still equals the
    // bank's current mode.
    waveform_set = false;
}

void WaveGenBlock::start_voice (float hz)
{
    note_hz = hz;
    oscillators.restart_phases (is_specific_param_on (rand));
    arm_param_ramp (mix);
}

void WaveGenBlock::process (StereoBuffer& buffer, int n)
{
    static constexpr std::array<float, 5> octave_ratios { 0.25f, 0.5f, 1.0f, 2.0f, 4.0f };

    update_param_target (mix);

    // Choices sit behind the generic parameters, so a Switch index needs this offset: with 4
    // generic ones, Oct (3) is parameter 7.
    const int switches = get_generic_count();
    const int voices = choice_of (get_param (switches + unison)) + 1;
    const int wave = choice_of (get_param (switches + wave_form));
    // Clamped because it indexes octave_ratios. Choice 3 gives ratio 2, so a 220 Hz note plays at
    // 440 Hz.
    const int octave = juce::jlimit (0, 4, choice_of (get_param (switches + oct)));

    if (wave != oscillators.get_current_mode() || ! waveform_set)
    {
        oscillators.set_mode (wave, true);
        waveform_set = true;
    }
    oscillators.set_frequency (octave_ratios[(size_t) octave] * note_hz);
    // Only what this sub-block plays reads its parameter: the saw has no
    // shape, and one pair has no detune, spread or octaves.
    if (wave != UnisonOsc::saw)
        oscillators.set_shape (modulated_of (get_param (pm), voice));
    if (voices > 1)
    {
        oscillators.set_detune (modulated_of (get_param (detune), voice));
        oscillators.set_spread (modulated_of (get_param (spread), voice));
        oscillators.set_octave_unison (switch_of (get_param (switches + uni_oct)));
    }
    oscillators.set_voice_count (voices);

    // The scratch buffers hold max_block samples, so n must not exceed 32.
    oscillators.render_over (generated.left.data, generated.right.data, n);

    float* __restrict left = buffer.left.data;
    float* __restrict right = buffer.right.data;
    const float* __restrict gen_left = generated.left.data;
    const float* __restrict gen_right = generated.right.data;
    // With the mix at rest one pair of gains serves the whole sub-block, which is what allows the
    // vector loop.
    if (! is_param_ramping (mix))
    {
        const float m = current_param_value (mix);
        const float keep = 1.0f - m;
        int i = 0;
#if VLMK_SIMD_SSE
        // The scalar loop's operations, four lanes at a time.
        const __m128 keep4 = _mm_set1_ps (keep), m4 = _mm_set1_ps (m);
        for (; i + 4 <= n; i += 4)
        {
            _mm_storeu_ps (left + i, _mm_add_ps (_mm_mul_ps (_mm_loadu_ps (left + i), keep4),
                                                 _mm_mul_ps (_mm_loadu_ps (gen_left + i), m4)));
            _mm_storeu_ps (right + i, _mm_add_ps (_mm_mul_ps (_mm_loadu_ps (right + i), keep4),
                                                  _mm_mul_ps (_mm_loadu_ps (gen_right + i), m4)));
        }
#endif
        // Finishes what the vector loop left, or does everything without SSE: for n = 30, samples
        // 28 and 29.
        for (; i < n; ++i)
        {
            left[i] = left[i] * keep + gen_left[i] * m;
            right[i] = right[i] * keep + gen_right[i] * m;
        }
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        // Drawn once per sample and used for both channels; a second draw would advance the ramp
        // twice as fast and give left and right different gains.
        const float m = next_param_value (mix);
        left[i] = m * gen_left[i] + (1.0f - m) * left[i];
        right[i] = m * gen_right[i] + (1.0f - m) * right[i];
    }
}

} // namespace vlmk
