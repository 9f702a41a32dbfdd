#pragma once
// RMBlock: ring modulation of the strip's signal by an exact cosine at
// 2^Ratio times the note plus 100 Flux^3 Hz (within 20 .. 20000 Hz), with
// the RING or BELL law of its Mode (RingModulator). Each note start restarts
// the cosine and lets the depth jump to its value.

#include "blocks/note_mod_block.h"
#include "dsp/oscillators/ring_modulator.h"

namespace vlmk {

class RMBlock : public NoteModBlock<RingModulator>
{
public:
    struct Type
    {
        static constexpr const char* id = "RingMod";
        static constexpr const char* display_name = "RM";
        static constexpr const char* short_label = "RM";
        static constexpr const char* description = "Classical and not so classical ring modulation.";
        static constexpr int count = 0;
        static constexpr bool always_number = false;
        static constexpr int sort_key = 0;
        static juce::StringArray switch_names() { return { "Mode" }; }
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs() { return {}; }

    enum Param { amount_param = 0, ratio_param = 1, flux_param = 2 };
    enum Mode { ring_mode = 0, bell_mode = 1 };

    using NoteModBlock::NoteModBlock;
    ~RMBlock() override { disconnect_all(); }

    juce::String get_widget_type() const override { return "ThreePlusOne"; }
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }
    void process (StereoBuffer& buffer, int n) override;
    // Restarts the cosine: each note starts at its peak.
    void start_voice (float hz) override;
};

} // namespace vlmk
