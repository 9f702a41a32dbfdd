#pragma once
// FMBlock: the input drives the phase of a slow cosine carrier.
//
//     out = W x + 0.5 (1 - W) cos (2 pi (phi + A x [+ S on the right]))   W = max (1 - A, 0)
//
// (the cosine through the parabolic polynomial), then a 20 Hz high-pass.
// From A = 1 on only the modulated carrier is heard, at half amplitude;
// Spread S shifts the right carrier's phase in cycles. The carrier phase
// restarts at each note start and reset. Parameters are ramped over 20 ms.

#include "blocks/voice_block.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vlmk {

class FMBlock : public VoiceBlock
{
public:
    struct Type
    {
        static constexpr const char* id = "CarrierMod";
        static constexpr const char* display_name = "FM";
        static constexpr const char* short_label = "FM";
        static constexpr const char* description = "Frequency modulation - this uses the input to modulate a low frequent sine wave.";
        static constexpr int count = 2;   // whatever the catalogue asks for
        static constexpr bool always_number = false;
        static constexpr int sort_key = 0;
        static juce::StringArray switch_names() { return {}; }
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs() { return {}; }

    enum Param { amount_param = 0, freq_param = 1, spread_param = 2 };
    static constexpr double highpass_hz = 20.0;

    using VoiceBlock::VoiceBlock;
    ~FMBlock() override { disconnect_all(); }

    juce::String get_widget_type() const override { return "GenericBlockWidget_3"; }
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }
    void reset() override;
    void prepare (double sample_rate) override;
    void process (StereoBuffer& buffer, int n) override;
    void start_voice (float hz) override;
    void set_frequency (float hz) override { note_hz = hz; }
    // The rate control shows its value while dragged.
    void bind_ui (BlockUi& ui) override;

    float get_note_hz() const noexcept { return note_hz; }
    float get_phase() const noexcept { return phase; }

private:
    void take_params (float a, float hz, float s) noexcept;

    float phase_inc = 0.0f;
    float phase = 0.0f;
    float note_hz = 0.0f;
    float spread = 0.0f;
    float amount = 0.0f;
    float dry = 1.0f;
    double inverse_rate = 1.0 / 48000.0;
    juce::SingleThreadedIIRFilter highpass_l, highpass_r;
};

} // namespace vlmk
