#pragma once
// DiffusorBlock: sweetens a signal with a StereoDiffuser (two slowly
// modulated allpass stages per channel, rate 0.25 Hz, feedback -0.25) whose
// modulation depth is Sugar; the wet signal (x 0.7) is blended with the dry
// input by Wet. After every reset (every note start) the block passes the
// dry signal for 50 ms, while the chains run underneath, and then fades the
// wet signal in over 0.2 s, which hides the chains' start-up. The chains'
// rings take resident memory only while the block is in a strip (or was).

#include "blocks/paired_block_type.h"
#include "blocks/voice_block.h"
#include "dsp/effects/allpass_chain.h"

#include <memory>

namespace vlmk {

class DiffusorBlock : public VoiceBlock
{
public:
    struct Type : PairedBlockType
    {
        static constexpr const char* id = "Diffuser";
        static constexpr const char* display_name = "SWEET";
        static constexpr const char* short_label = "Sweet";
        static constexpr const char* description = "This adds some sweetness. Too much can cause stomach ache.";
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs() { return {}; }

    enum Param { wet = 0, sugar = 1 };
    static constexpr int seed = 27893172;
    static constexpr int stages = 2;
    static constexpr float rate_hz = 0.25f;
    static constexpr float feedback = -0.25f;
    static constexpr float wet_gain = 0.7f;

    using VoiceBlock::VoiceBlock;
    ~DiffusorBlock() override { disconnect_all(); }

    juce::String get_widget_type() const override { return "GenericBlockWidget_2"; }
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }
    void init_block() override;
    void acquire_dsp() override;
    void reset() override;
    void prepare (double sample_rate) override;
    void process (StereoBuffer& buffer, int n) override;
    void start_voice (float) override { reset(); }
    void set_frequency (float) override {}

    int get_preroll_samples() const noexcept { return preroll_length; }
    const StereoDiffuser* get_diffuser() const noexcept { return diffuser.get(); }

private:
    float largest_delay_ms = 50.0f;
    std::unique_ptr<StereoDiffuser> diffuser;
    std::unique_ptr<StereoBuffer> dry;
    LinearRamp fade;
    int preroll_length = 0;
    int preroll_countdown = 0;
};

} // namespace vlmk
