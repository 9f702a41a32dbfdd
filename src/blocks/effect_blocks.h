#pragma once
// The effect blocks of the effects strip whose engine sits in an FxHolder:
// FxChorusBlock ("ChorusFx", the classic chorus), FxPhaserBlock ("PhaserFx")
// and FxReverbBlock ("ReverbFx", the 80s reverb). They differ only in their
// engine and in which parameters feed it; the holder reads every parameter
// once per sub-block through its connections, fades the effect with the
// power switch, mixes Wet and skips the engine once input and tail are
// silent. The blocks themselves hold no per-sample code.
//
// The holder is made once, when the block joins its chain (init_block), and
// lives as long as the block. A holder the block lets go (a second
// init_block, the block's destruction) goes to the release pool, so the
// engine is never freed while the audio thread may still be inside it.

#include "blocks/voice_block.h"
#include "core/release_pool.h"
#include "dsp/effects/chorus.h"
#include "dsp/effects/fx_holder.h"
#include "dsp/effects/phaser.h"
#include "dsp/effects/simple_reverb.h"

#include <memory>

namespace vlmk {

struct EffectBlockType
{
    static constexpr int count = 2;
    static constexpr bool always_number = false;
    static constexpr int sort_key = 0;
    static juce::StringArray switch_names() { return {}; }
};

// Derived gives its Type, make_param_defs, the index of its Wet parameter
// and connect_engine (the engine's own connections, in order).
template <typename Engine, typename Derived>
class HolderEffectBlock : public VoiceBlock
{
public:
    static constexpr double tail_seconds = 2.0;
    static constexpr float gate_threshold = 1e-7f;

    using VoiceBlock::VoiceBlock;
    ~HolderEffectBlock() override
    {
        disconnect_all();
        release_holder();
    }

    static juce::NamedValueSet make_module_prop_defs() { return {}; }
    juce::Array<ParamDef> get_param_defs() const override { return Derived::make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }
    juce::String get_widget_type() const override { return "GenericFxBlockWidget"; }

    void init_block() override
    {
        release_holder();
        engine = std::make_shared<Engine>();
        auto next = std::make_shared<FxHolder> (engine);
        auto& connections = next->get_connections();
        connections.add_connection (&next->get_params().mix, get_param_ptr (Derived::wet_param));
        connections.add_connection (&next->get_params().on, on_param);
        static_cast<Derived*> (this)->connect_engine (*engine, connections);
        next->set_tail_seconds (tail_seconds);
        next->set_silence_gate (gate_threshold);
        if (get_sample_rate() > 0.0)
            next->prepare (get_sample_rate());
        holder = std::move (next);
    }
    void reset() override
    {
        if (holder != nullptr)
            holder->request_reset();
    }
    void prepare (double sample_rate) override
    {
        if (holder != nullptr)
            holder->prepare (sample_rate);
    }
    void process (StereoBuffer& buffer, int n) override
    {
        if (holder != nullptr)
            holder->process_in_place (buffer, n);
    }
    void start_voice (float) override {}
    void set_frequency (float) override {}

    FxHolder* get_holder() const noexcept { return holder.get(); }
    Engine* get_engine() const noexcept { return engine.get(); }

protected:
    void connect (ConnectionGroup& connections, float& field, int param_index)
    {
        connections.add_connection (&field, get_param_ptr (param_index));
    }

private:
    void release_holder()
    {
        // The holder owns the engine too, so parking it parks both.
        ReleasePool::add (holder);
        holder.reset();
        engine.reset();
    }

    std::shared_ptr<Engine> engine;
    std::shared_ptr<FxHolder> holder;
};

class FxChorusBlock : public HolderEffectBlock<Chorus, FxChorusBlock>
{
public:
    struct Type : EffectBlockType
    {
        static constexpr const char* id = "ChorusFx";
        static constexpr const char* display_name = "CHORUS";
        static constexpr const char* short_label = "CHORUS";
        static constexpr const char* description = "This is a classical chorus effect.";
    };
    static juce::Array<ParamDef> make_param_defs();
    enum Param { rate_param = 0, depth_param = 1, feedback_param = 2, thick_param = 3, wet_param = 4 };

    using HolderEffectBlock::HolderEffectBlock;
    void connect_engine (Chorus& chorus, ConnectionGroup& connections);
};

class FxPhaserBlock : public HolderEffectBlock<Phaser, FxPhaserBlock>
{
public:
    struct Type : EffectBlockType
    {
        static constexpr const char* id = "PhaserFx";
        static constexpr const char* display_name = "PHASER";
        static constexpr const char* short_label = "PHASER";
        static constexpr const char* description = "This is a phaser effect.";
    };
    static juce::Array<ParamDef> make_param_defs();
    enum Param { rate_param = 0, depth_param = 1, feedback_param = 2, freq_param = 3, wet_param = 4 };

    using HolderEffectBlock::HolderEffectBlock;
    void connect_engine (Phaser& phaser, ConnectionGroup& connections);
};

class FxReverbBlock : public HolderEffectBlock<SimpleReverb, FxReverbBlock>
{
public:
    static constexpr float output_gain = 0.7f;

    struct Type : EffectBlockType
    {
        static constexpr const char* id = "ReverbFx";
        static constexpr const char* display_name = "REVERB";
        static constexpr const char* short_label = "Rvrb";
        static constexpr const char* description = "This is an 80s reverb.";
    };
    static juce::Array<ParamDef> make_param_defs();
    enum Param { width_param = 0, damp_param = 1, size_param = 2, wet_param = 3 };

    using HolderEffectBlock::HolderEffectBlock;
    juce::String get_widget_type() const override { return "GenericFxBlockWidget3"; }
    double get_fx_seconds() const override { return 120.0; }
    void connect_engine (SimpleReverb& reverb, ConnectionGroup& connections);
};

} // namespace vlmk
