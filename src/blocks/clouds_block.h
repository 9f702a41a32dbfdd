#pragma once
// FxCloudsBlock ("CloudsFx"): the vintage epic reverb of the effects strip,
// a CloudsReverb run by an FxHolder with Wet as its mix and the power switch
// as its on value.
//
// The engine is large (tens of MB), so it exists only while the block is in
// its chain's sequence: acquire_dsp (message thread) builds engine and
// holder, release_dsp parks the holder in the release pool. The audio
// thread reaches the holder through an atomic plain pointer; the sequences
// that hold the block keep the holder alive (get_dsp_lifetime), so it is
// never freed on, or while in use by, the audio thread. A block that was
// never inserted holds no engine and passes audio unchanged.

#include "blocks/effect_blocks.h"
#include "blocks/voice_block.h"
#include "dsp/effects/clouds_reverb.h"
#include "dsp/effects/fx_holder.h"

#include <atomic>
#include <memory>

namespace vlmk {

class FxCloudsBlock : public VoiceBlock
{
public:
    static constexpr double tail_seconds = 2.0;
    static constexpr float gate_threshold = 1e-7f;

    struct Type : EffectBlockType
    {
        static constexpr const char* id = "CloudsFx";
        static constexpr const char* display_name = "CLOUDS";
        static constexpr const char* short_label = "CLOUDS";
        static constexpr const char* description = "This is a vintage, epic reverb.";
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs() { return {}; }
    enum Param { size_param = 0, space_param = 1, early_param = 2, lush_param = 3, wet_param = 4 };

    using VoiceBlock::VoiceBlock;
    ~FxCloudsBlock() override;

    juce::String get_widget_type() const override { return "GenericFxBlockWidget"; }
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }
    double get_fx_seconds() const override { return 120.0; }

    void acquire_dsp() override;
    void release_dsp() override;
    std::shared_ptr<void> get_dsp_lifetime() const override { return fx_holder; }
    void reset() override;
    void prepare (double sample_rate) override;
    void process (StereoBuffer& buffer, int n) override;
    void start_voice (float) override {}
    void set_frequency (float) override {}

    FxHolder* get_holder() const noexcept { return fx_holder.get(); }
    CloudsReverb* get_engine() const noexcept;

private:
    std::shared_ptr<FxHolder> fx_holder;
    std::atomic<FxHolder*> audio_holder { nullptr };
};

} // namespace vlmk
