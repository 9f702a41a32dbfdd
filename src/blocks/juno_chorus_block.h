#pragma once
// Juno60ChorusBlock: the Juno-60 chorus (Juno60Chorus) on the strip's
// signal, in the oscillator, filter and effects strips. It has no effect
// holder: the engine is embedded, mixes dry and wet itself (Wet, with the
// voice's modulation) and starts every note with empty delay lines. Mode
// picks MODE I, MODE II or MODE I+II; an unchanged mode restarts nothing.
//
// The engine's lines are sized only by prepare, which the chain runs on the
// message thread when its rate is set; reset and note start (audio thread)
// only clear them. A non-finite output sample zeroes the sub-block and
// resets the engine.

#include "blocks/voice_block.h"
#include "dsp/effects/juno_chorus.h"

namespace vlmk {

class Juno60ChorusBlock : public VoiceBlock
{
public:
    struct Type
    {
        static constexpr const char* id = "J60Chorus";
        static constexpr const char* display_name = "J-60 CHORUS";
        static constexpr const char* short_label = "J-60";
        static constexpr const char* description = "Emulation of an iconic ensemble effect.";
        static constexpr int count = 2;
        static constexpr bool always_number = false;
        static constexpr int sort_key = 0;
        static juce::StringArray switch_names() { return { "Mode" }; }
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs() { return {}; }

    enum Param { wet = 0 };
    enum Switch { mode = 0 };

    using VoiceBlock::VoiceBlock;
    ~Juno60ChorusBlock() override { disconnect_all(); }

    juce::String get_widget_type() const override { return "Juno60ChorusWidget"; }
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }

    void prepare (double sample_rate) override { chorus.prepare (sample_rate); }
    void reset() override { chorus.reset(); }
    void start_voice (float) override { reset(); }
    void process (StereoBuffer& buffer, int n) override;
    // Three mode buttons with a lamp each; the mode choice itself is hidden.
    void bind_ui (BlockUi& ui) override;

    const Juno60Chorus& get_engine() const noexcept { return chorus; }

private:
    Juno60Chorus chorus;
};

} // namespace vlmk
