#pragma once
// WaveGenBlock: the generator of the oscillator strip. It adds a classic wave
// at the voice's pitch (saw, square, sine, triangle or noise, up to five
// detuned unison voices with stereo spread and octave stacking, an octave
// switch) and crossfades it with what reaches it in the strip:
//
//     out = (1 - Mix) * in + Mix * generated          Mix ramped over 20 ms
//
// Parameters are read once per sub-block (the generic ones with the voice's
// modulation, the choices without); the oscillators run in a UnisonOscBank
// whose tables are shared with every generator at the same rate. The
// generated signal lives in two 32-sample buffers made at construction.

#include "blocks/voice_block.h"
#include "dsp/oscillators/unison_osc.h"

namespace vlmk {

class WaveGenBlock : public VoiceBlock
{
public:
    // The constants of its registration.
    struct Type
    {
        static constexpr const char* id = "WaveGenBlock";
        static constexpr const char* display_name = "WAVE";
        static constexpr const char* short_label = "Wave";
        static constexpr const char* description = "Generates classical synth waves.";
        static constexpr int count = 3;
        static constexpr bool always_number = false;
        static constexpr int sort_key = 0;
        static juce::StringArray switch_names() { return { "WaveForm", "Unison", "UniOct", "Oct", "Rand" }; }
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs() { return {}; }

    // Generic parameters, then the switches.
    enum Param { mix = 0, detune = 1, spread = 2, pm = 3 };
    enum Switch { wave_form = 0, unison = 1, uni_oct = 2, oct = 3, rand = 4 };

    using VoiceBlock::VoiceBlock;
    ~WaveGenBlock() override { disconnect_all(); }

    juce::String get_widget_type() const override { return "WaveGenBlock"; }
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }
    double get_fx_seconds() const override { return 0.0; }
    void reset() override;
    void prepare (double sample_rate) override;
    void process (StereoBuffer& buffer, int n) override;
    void start_voice (float hz) override;
    void set_frequency (float hz) override { note_hz = hz; }

    // The editor controls greyed out at these choice indexes: Detune, Spread
    // and UniOct ("p_1", "p_2", "s_2") without unison, PM ("p_3") for the saw.
    static juce::StringArray greyed_out_controls (int unison_index, int wave_form_index);
    // Greys those controls out, following Unison and WaveForm.
    void bind_ui (BlockUi& ui) override;

    const UnisonOscBank& get_oscillators() const noexcept { return oscillators; }
    float get_note_hz() const noexcept { return note_hz; }

private:
    float note_hz = -1.0f;
    bool waveform_set = false;
    UnisonOscBank oscillators;
    StereoBuffer generated { max_block };
};

} // namespace vlmk
