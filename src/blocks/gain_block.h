#pragma once
// GainBlock: gain in dB, balance-style pan and mid/side width, per voice.
//
//     left  = (M + S) / (1 + w) * g * min (1 - p, 1)
//     right = (M - S) / (1 + w) * g * min (1 + p, 1)
//
// with M = L + R, S = (L - R) * w, g = 10^(dB / 20) (0 at or below -100 dB,
// ramped over 5 ms), p the pan and w the width (1 leaves the pair as it is,
// 0 gives the sum on both sides). Pan and width ramp over 20 ms.

#include "blocks/voice_block.h"

namespace vlmk {

class GainBlock : public VoiceBlock
{
public:
    // The constants of its registration.
    struct Type
    {
        static constexpr const char* id = "GainBlock";
        static constexpr const char* display_name = "GAIN";
        static constexpr const char* short_label = "Gain";
        static constexpr const char* description = "A utility to change gain and pan of the signal.";
        static constexpr int count = 2;
        static constexpr bool always_number = false;
        static constexpr int sort_key = 0;
        static juce::StringArray switch_names() { return {}; }
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs() { return {}; }

    enum Param { gain = 0, pan = 1, wide = 2 };

    using VoiceBlock::VoiceBlock;
    ~GainBlock() override { disconnect_all(); }

    // 10^(dB / 20) above -100 dB, else 0.
    static float gain_factor (float db) noexcept;

    juce::String get_widget_type() const override { return "GenericBlockWidget_3"; }
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }
    void reset() override;
    void prepare (double sample_rate) override;
    void process (StereoBuffer& buffer, int n) override;
    void start_voice (float hz) override;
    void set_frequency (float) override {}

private:
    LinearRamp gain_ramp;
    double stored_rate = -1.0;   // prepare leaves it, so reset changes nothing
};

} // namespace vlmk
