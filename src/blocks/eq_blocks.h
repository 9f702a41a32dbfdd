#pragma once
// EQBlock: a three-band tone control on a ChannelEQ (low shelf at 200 Hz,
// +-24 dB; peak at 500 Hz, +-12 dB; high shelf at 2 kHz, +-12 dB; Q 0.2),
// followed by a gain of 0.9. The engine's 10 ms ramps smooth the dials.
//
// MagicEqBlock: five fixed corrective curves (un-rumble, un-mud, warmth,
// presence, air), each faded in by its own 0..1 amount over 20 ms; one
// MagicEqState per channel.

#include "blocks/paired_block_type.h"
#include "blocks/voice_block.h"
#include "dsp/effects/eq.h"

namespace vlmk {

class EQBlock : public VoiceBlock
{
public:
    struct Type : PairedBlockType
    {
        static constexpr const char* id = "EQBlock";
        static constexpr const char* display_name = "EQ";
        static constexpr const char* short_label = "Eq";
        static constexpr const char* description = "A simple 3-band EQ.";
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs() { return {}; }

    enum Param { low = 0, mid = 1, high = 2 };
    static constexpr float output_gain = 0.9f;

    using VoiceBlock::VoiceBlock;
    ~EQBlock() override { disconnect_all(); }

    juce::String get_widget_type() const override { return "EQWidget"; }
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }
    void reset() override { eq.reset(); }
    void prepare (double sample_rate) override;
    void process (StereoBuffer& buffer, int n) override;
    void start_voice (float) override { eq.reset(); }
    void set_frequency (float) override {}

private:
    ChannelEQ eq;
};

class MagicEqBlock : public VoiceBlock
{
public:
    struct Type : PairedBlockType
    {
        static constexpr const char* id = "MagicEq";
        static constexpr const char* display_name = "SMART EQ";
        static constexpr const char* short_label = "Smart EQ";
        static constexpr const char* description = "A smart EQ for the everday tasks.";
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs() { return {}; }

    using VoiceBlock::VoiceBlock;
    ~MagicEqBlock() override { disconnect_all(); }

    juce::String get_widget_type() const override { return "SmartEQWidget"; }
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }
    void reset() override;
    void prepare (double sample_rate) override;
    void process (StereoBuffer& buffer, int n) override;
    void start_voice (float) override { reset(); }
    void set_frequency (float) override {}

private:
    MagicEqState eq_left;
    MagicEqState eq_right;
};

} // namespace vlmk
