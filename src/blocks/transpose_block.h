#pragma once
// TransposeBlock: the pitch parameters of the oscillator section
// (transposition, fine tune, octave, fixed pitch). It leaves the signal
// untouched; each voice's oscillator section reads its parameters. A single
// unnumbered instance with the lowest sort key, so it always stands first.

#include "blocks/voice_block.h"

namespace vlmk {

class TransposeBlock : public VoiceBlock
{
public:
    // The constants of its registration.
    struct Type
    {
        static constexpr const char* id = "TransposeBlock";
        static constexpr const char* display_name = "TRANS";
        static constexpr const char* short_label = "Trans";
        static constexpr const char* description = "Transpose and tune.";
        static constexpr int count = 1;
        static constexpr bool always_number = false;
        static constexpr int sort_key = -10;
        static juce::StringArray switch_names() { return { "is_fixed", "is_trans_q" }; }
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs() { return {}; }

    // Generic parameters, then the two switches.
    enum Param { trans = 0, tune = 1, oct = 2, fixed_pitch = 3 };
    enum Switch { is_fixed = 0, is_trans_q = 1 };

    using VoiceBlock::VoiceBlock;
    ~TransposeBlock() override { disconnect_all(); }

    juce::String get_widget_type() const override { return "TransposeBlockWidget"; }
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }
    void reset() override {}
    void prepare (double) override {}
    void process (StereoBuffer&, int) override {}
    void start_voice (float) override {}
    void set_frequency (float) override {}
    void bind_ui (BlockUi& ui) override;
};

} // namespace vlmk
