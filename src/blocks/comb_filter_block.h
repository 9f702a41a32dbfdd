#pragma once
// CombFilterBlock: a feedback comb per channel tuned to the note times
// 2^(Pitch / 12) (kept within 25 .. 10000 Hz), with the loop allpass at Harm
// and the loop low-pass at 22020 - Damp Hz; Amt mixes it with the dry input
// over 20 ms. PHYSIS runs the loop through the Hilbert pair (FB rotates the
// phase, Amt also sets the loop gain), scales the input by 0.25 and the
// output by 4 behind a soft knee at +-1 that limits it to +-1.4. In the
// effects strip the comb is tuned as if the note were 100 Hz. The combs'
// rings take resident memory only while the block is in a strip (or was).

#include "blocks/voice_block.h"
#include "dsp/filters/comb_filter.h"

#include <memory>

namespace vlmk {

class CombFilterBlock : public VoiceBlock
{
public:
    struct Type
    {
        static constexpr const char* id = "CombFil";
        static constexpr const char* display_name = "COMB";
        static constexpr const char* short_label = "COMB";
        static constexpr const char* description = "Comb filter.";
        static constexpr int count = 2;
        static constexpr bool always_number = false;
        static constexpr int sort_key = 0;
        static juce::StringArray switch_names() { return { "Mode" }; }
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs() { return {}; }

    enum Param { amt_param = 0, pitch_param = 1, fb_param = 2, harm_param = 3, damp_param = 4 };
    enum Mode { classic = 0, physis = 1 };

    using VoiceBlock::VoiceBlock;
    ~CombFilterBlock() override { disconnect_all(); }

    juce::String get_widget_type() const override { return "CombBlock"; }
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }

    void init_block() override;
    void reset() override;
    void prepare (double sample_rate) override;
    void acquire_dsp() override;
    void process (StereoBuffer& buffer, int n) override;
    void start_voice (float hz) override;
    void set_frequency (float hz) override;
    void bind_ui (BlockUi& ui) override;

    // clamp (2^(pitch / 12) hz, 25, 10000).
    static float tuned_frequency (float hz, float pitch) noexcept;
    // The PHYSIS output stage: 4 x behind a soft knee limiting to +-1.4.
    static float physis_knee (float x) noexcept;

    const CombFilter& get_comb (int channel) const noexcept { return channel == 0 ? comb_l : comb_r; }

private:
    CombFilter comb_l, comb_r;
    std::shared_ptr<StereoBuffer> dry_buffer;
    ParamRamp amount_ramp { 0.02f };
    bool in_fx_strip = false;
    float note_hz = -1.0f;
};

} // namespace vlmk
