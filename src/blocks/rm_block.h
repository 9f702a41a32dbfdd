#pragma once
// RMBlock: ring modulation of the strip's signal by an exact cosine at
// 2^Ratio times the note plus 100 Flux^3 Hz (within 20 .. 20000 Hz), with
// the RING or BELL law of its Mode (RingModulator). Each note start restarts
// the cosine and lets the depth jump to its value.

#include "blocks/note_mod_block.h"
#include "dsp/oscillators/ring_modulator.h"

namespace vlmk {

class RMBlock : public NoteModBlock<RingModulator, RMBlock>
{
public:
    struct Type : NoteModType
    {
        static constexpr const char* id = "RingMod";
        static constexpr const char* display_name = "RM";
        static constexpr const char* short_label = "RM";
        static constexpr const char* description = "Classical and not so classical ring modulation.";
        static juce::StringArray switch_names() { return { "Mode" }; }
    };
    static juce::Array<ParamDef> make_param_defs();

    enum Param { amount_param = 0, ratio_param = 1, flux_param = 2 };
    enum Mode { ring_mode = 0, bell_mode = 1 };

    using NoteModBlock::NoteModBlock;

    juce::String get_widget_type() const override { return "ThreePlusOne"; }
    void process (StereoBuffer& buffer, int n) override;
    // Restarts the cosine: each note starts at its peak.
    void start_voice (float hz) override;
};

} // namespace vlmk
