#pragma once
// FxShimmerBlock ("ShimmerFx"): the shimmer reverb of the effects strip, a
// Shimmer2 run by an FxHolder with Wet as its mix and the power switch as
// its on value. Size, Shift and Drunk reach the engine through the holder's
// connections; Dark is read here every sub-block (modulation included) and
// becomes the loop cutoff 20000 - Dark.
//
// The engine goes in 18 dB lower and everything comes out 18 dB higher, so
// the engine's clamps have headroom while the dry signal is unchanged.
//
// Engine and holder exist only while the block is in its chain's sequence:
// acquire_dsp (message thread) builds them (the engine decodes its impulse
// response there), release_dsp parks them in the release pool. The audio
// thread reaches both through one atomic plain pointer; the sequences that
// hold the block keep them alive (get_dsp_lifetime), so they are never
// freed on, or while in use by, the audio thread. A block that was never
// inserted holds no engine and passes audio unchanged.

#include "blocks/effect_blocks.h"
#include "blocks/voice_block.h"
#include "dsp/effects/fx_holder.h"
#include "dsp/effects/shimmer.h"

#include <atomic>
#include <memory>

namespace vlmk {

class FxShimmerBlock : public VoiceBlock
{
public:
    static constexpr double tail_seconds = 2.0;
    static constexpr float gate_threshold = 1e-7f;
    static constexpr float input_gain = 0.125f;
    static constexpr float output_gain = 8.0f;

    struct Type : EffectBlockType
    {
        static constexpr const char* id = "ShimmerFx";
        static constexpr const char* display_name = "SHIMMER";
        static constexpr const char* short_label = "Shimmer";
        static constexpr const char* description = "A galactic shimmer effect.";
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs() { return {}; }
    enum Param { size_param = 0, shift_param = 1, dark_param = 2, drunk_param = 3, wet_param = 4 };

    using VoiceBlock::VoiceBlock;
    ~FxShimmerBlock() override;

    juce::String get_widget_type() const override { return "GenericFxBlockWidget"; }
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }
    double get_fx_seconds() const override { return 120.0; }

    void acquire_dsp() override;
    void release_dsp() override;
    std::shared_ptr<void> get_dsp_lifetime() const override { return dsp; }
    void reset() override;
    void prepare (double sample_rate) override;
    void process (StereoBuffer& buffer, int n) override;
    void start_voice (float) override {}
    void set_frequency (float) override {}
    void init_block() override {}
    void bind_ui (BlockUi& ui) override;

    FxHolder* get_holder() const noexcept { return dsp != nullptr ? dsp->holder.get() : nullptr; }
    Shimmer2* get_engine() const noexcept { return dsp != nullptr ? dsp->engine : nullptr; }

private:
    // The holder owns the engine.
    struct Dsp
    {
        std::shared_ptr<FxHolder> holder;
        Shimmer2* engine;
    };

    std::shared_ptr<Dsp> dsp;
    std::atomic<Dsp*> audio_dsp { nullptr };
};

} // namespace vlmk
