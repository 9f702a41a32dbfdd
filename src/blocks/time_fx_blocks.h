#pragma once
// The time effects of the effects strip:
// - FxDelayBlock ("DelayFx"): a StereoDelay2 in an FxHolder, its delay time
//   the period of a tempo-synced Rate (host tempo with Sync, else Bpm).
// - FxLoophole ("Loophole"): a MicroLooper driven directly, with its own
//   dry/wet mix and no holder.
// - FxGrainsBlock ("GrainFx"): a GrainFx in an FxHolder; Glitter, Detune,
//   Jit and Calm become the grain settings before every sub-block.
//
// The engines hold seconds of audio, so they exist only while the block is
// in a sequence (acquire_dsp / release_dsp), sized for the rate. The audio
// thread reaches them through one atomic plain pointer each; the sequences
// that hold the block keep them alive (get_dsp_lifetime) and an engine the
// block lets go is parked in the release pool, so it is never freed on, or
// while still in use by, the audio thread. The delay's tempo sync lives as
// long as its block.
//
// The looper's reset clears its lines a share per sub-block, as the effect
// holder does, with the dry signal out meanwhile and the looper faded in
// over 10 ms afterwards; a non-finite output sample zeroes the sub-block
// and resets the looper.

#include "blocks/voice_block.h"
#include "dsp/bpm_sync.h"
#include "dsp/effects/fx_holder.h"
#include "dsp/effects/grain_fx.h"
#include "dsp/effects/micro_looper.h"
#include "dsp/effects/stereo_delay.h"

#include <atomic>
#include <memory>
#include <vector>

namespace vlmk {

struct TimeFxBlockType
{
    static constexpr int count = 2;
    static constexpr bool always_number = false;
    static constexpr int sort_key = 0;
};

class FxDelayBlock : public VoiceBlock
{
public:
    struct Type : TimeFxBlockType
    {
        static constexpr const char* id = "DelayFx";
        static constexpr const char* display_name = "DELAY";
        static constexpr const char* short_label = "DELAY";
        static constexpr const char* description = "This is a stereo DELAY effect.";
        static juce::StringArray switch_names() { return { "PingPong", "Sync", "PiPoSym" }; }
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs() { return {}; }

    enum Param { rate = 0, low = 1, high = 2, feedback = 3, wet = 4, bpm = 5 };
    enum Switch { ping_pong = 0, sync = 1, symmetric = 2 };
    static constexpr float max_delay_ms = 5000.0f;
    static constexpr float min_delay_ms = 5.0f;
    static constexpr double tail_seconds = 6.0;
    static constexpr float gate_threshold = 1e-7f;

    using VoiceBlock::VoiceBlock;
    ~FxDelayBlock() override;

    juce::String get_widget_type() const override { return "DelayFxBlockWidget"; }
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }
    double get_fx_seconds() const override { return 120.0; }
    void reset() override;
    void prepare (double sample_rate) override;
    void process (StereoBuffer& buffer, int n) override;
    void start_voice (float) override {}
    void set_frequency (float) override {}
    void init_block() override;
    void reset_param_choice() override;
    void bind_ui (BlockUi& ui) override;
    void acquire_dsp() override;
    void release_dsp() override;
    std::shared_ptr<void> get_dsp_lifetime() const override { return dsp; }

    // The delay time in ms the tempo and Rate give, held within 5..5000.
    double get_delay_ms() const;
    juce::String get_rate_text() const { return bpm_sync != nullptr ? bpm_sync->get_rate_text() : juce::String(); }

    // Message thread; null while the block is in no sequence.
    StereoDelay2* get_engine() const noexcept { return dsp != nullptr ? dsp->delay.get() : nullptr; }
    FxHolder* get_holder() const noexcept { return dsp != nullptr ? dsp->holder.get() : nullptr; }

    float shown_bpm = -1.0f;
    float shown_rate = -1.0f;
    double shown_rate_hz = -1.0;

private:
    void refresh_ui (BlockUi& ui);

    struct Dsp
    {
        std::shared_ptr<StereoDelay2> delay;
        std::shared_ptr<FxHolder> holder;
    };

    std::shared_ptr<BpmSync> bpm_sync;
    std::shared_ptr<Dsp> dsp;
    std::atomic<Dsp*> audio_dsp { nullptr };
};

class FxLoophole : public VoiceBlock
{
public:
    struct Type : TimeFxBlockType
    {
        static constexpr const char* id = "Loophole";
        static constexpr const char* display_name = "LOOPHOLE";
        static constexpr const char* short_label = "LOOPHOLE";
        static constexpr const char* description = "Erratic grid of Micro-loopers.";
        static juce::StringArray switch_names() { return { "Reverse" }; }
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs() { return {}; }

    enum Param { dense = 0, decay = 1, wet = 2 };
    static constexpr int slots = 6;
    static constexpr float length_spread_ms = 1000.0f;
    static constexpr float base_size_ms = 1000.0f;

    // Size and pause in ms from the Dense value (0..1).
    static float size_for (float dense) noexcept { return dense * 0.94f * 900.0f + 100.0f; }
    static float pause_for (float dense) noexcept { return 7500.0f - dense * 0.94f * 7300.0f; }

    using VoiceBlock::VoiceBlock;
    ~FxLoophole() override;

    juce::String get_widget_type() const override { return "LoopholeWidget"; }
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }
    double get_fx_seconds() const override { return 120.0; }
    void reset() override;
    void prepare (double sample_rate) override;
    void process (StereoBuffer& buffer, int n) override;
    void start_voice (float) override {}
    void set_frequency (float) override {}
    void acquire_dsp() override;
    void release_dsp() override;
    std::shared_ptr<void> get_dsp_lifetime() const override { return dsp; }
    void add_extra_widgets (BlockUi& ui) override;

    // Message thread: the matrix view's cycle positions, empty without engine.
    std::vector<int> get_positions (int scale) const;
    std::shared_ptr<MicroLooper> get_engine() const { return dsp != nullptr ? dsp->looper : nullptr; }
    // Whether the looper's lines are being cleared.
    bool is_clearing() const noexcept;

private:
    struct Dsp
    {
        std::shared_ptr<MicroLooper> looper;
        LineEraser eraser;
        LinearRamp resume;    // 0 while clearing, then up to 1 in 10 ms
        StereoBuffer dry { MicroLooper::max_block };
        bool dirty = false;   // processed since the last clear
    };

    void start_clear (Dsp& d) noexcept;

    std::shared_ptr<Dsp> dsp;
    std::atomic<Dsp*> audio_dsp { nullptr };
};

class FxGrainsBlock : public VoiceBlock
{
public:
    struct Type : TimeFxBlockType
    {
        static constexpr const char* id = "GrainFx";
        static constexpr const char* display_name = "GRAINS";
        static constexpr const char* short_label = "GRAINS";
        static constexpr const char* description = "This is a granular effect.";
        static juce::StringArray switch_names() { return {}; }
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs() { return {}; }

    enum Param { glitter = 0, detune = 1, jit = 2, calm = 3, wet = 4 };
    static constexpr int capacity = 20;
    static constexpr float buffer_seconds = 10.0f;
    static constexpr double tail_seconds = 2.0;
    static constexpr float gate_threshold = 1e-7f;

    // The block's four plain values as engine settings.
    static GrainFxImpl::Settings settings_for (float glitter, float detune, float jit, float calm) noexcept;

    using VoiceBlock::VoiceBlock;
    ~FxGrainsBlock() override;

    juce::String get_widget_type() const override { return "GenericFxBlockWidget"; }
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }
    double get_fx_seconds() const override { return 120.0; }
    void reset() override;
    void prepare (double sample_rate) override;
    void process (StereoBuffer& buffer, int n) override;
    void start_voice (float) override {}
    void set_frequency (float) override {}
    void acquire_dsp() override;
    void release_dsp() override;
    std::shared_ptr<void> get_dsp_lifetime() const override { return dsp; }

    std::shared_ptr<GrainFx> get_engine() const { return dsp != nullptr ? dsp->engine : nullptr; }
    FxHolder* get_holder() const noexcept { return dsp != nullptr ? dsp->holder.get() : nullptr; }

private:
    struct Dsp
    {
        std::shared_ptr<FxHolder> holder;
        std::shared_ptr<GrainFx> engine;
        GrainFxImpl* grains;
    };

    std::shared_ptr<Dsp> dsp;
    std::atomic<Dsp*> audio_dsp { nullptr };
};

} // namespace vlmk
