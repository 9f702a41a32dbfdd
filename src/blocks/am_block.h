#pragma once
// AMBlock: multiplies the strip's signal by a sine that follows the voice's
// pitch (AmplitudeModulator, four times oversampled). Amt blends from the
// input inverted (0) through amplitude modulation to ring modulation (1);
// Ratio in octaves with the octave crossfade, Inharm a further octave
// offset, Flux adds 100 Flux^3 Hz. The modulator runs on across notes.
//
// Also the home of what the three note-tied modulators share: the Flux law
// and the Ratio control's value menu.

#include "blocks/voice_block.h"
#include "dsp/oscillators/amplitude_modulator.h"

#include <utility>
#include <vector>

namespace vlmk {

// 100 Flux^3 Hz, the modulators' absolute frequency offset.
inline float flux_hz (float flux) noexcept { return flux * flux * 100.0f * flux; }

// The names and Ratio values of the Ratio control's right-click menu.
const std::vector<std::pair<juce::String, float>>& ratio_value_menu();

class AMBlock : public VoiceBlock
{
public:
    struct Type
    {
        static constexpr const char* id = "AmpMod";
        static constexpr const char* display_name = "AM";
        static constexpr const char* short_label = "AM";
        static constexpr const char* description = "Amplitude modulation.";
        static constexpr int count = 0;   // as the catalogue asks
        static constexpr bool always_number = false;
        static constexpr int sort_key = 0;
        static juce::StringArray switch_names() { return {}; }
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs() { return {}; }

    enum Param { amount_param = 0, ratio_param = 1, inharm_param = 2, flux_param = 3 };

    using VoiceBlock::VoiceBlock;
    ~AMBlock() override { disconnect_all(); }

    juce::String get_widget_type() const override { return "GenericBlockWidget_3"; }
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }
    void reset() override { modulator.reset(); }
    void prepare (double sample_rate) override { modulator.prepare (sample_rate); }
    void process (StereoBuffer& buffer, int n) override;
    void start_voice (float hz) override { note_hz = hz; }
    void set_frequency (float hz) override { note_hz = hz; }

    float get_note_hz() const noexcept { return note_hz; }
    const AmplitudeModulator& get_modulator() const noexcept { return modulator; }

private:
    AmplitudeModulator modulator;
    float note_hz = 0.0f;   // until the first note: a modulator without a note
};

} // namespace vlmk
