#pragma once
// OrbModBlock: lets the phase of the strip's signal orbit around a modulator
// vector tied to the note (OrbitModulator). Char sets the modulator's length
// (2 Char; most pronounced at 0.5), Mode its form: PARABEL and CIRCLE run the
// octave phasor at 2^Ratio times the note (Inharm a further octave offset),
// ELLIPSE an exact rotation at 2^Ratio times the note plus Inharm in hertz,
// within 20 .. 20000 Hz. Flux adds 100 Flux^3 Hz. The modulator runs on
// across notes; a form not in use keeps its phase.

#include "blocks/note_mod_block.h"
#include "dsp/oscillators/orbit_modulator.h"

namespace vlmk {

class OrbModBlock : public NoteModBlock<OrbitModulator, OrbModBlock>
{
public:
    struct Type : NoteModType
    {
        static constexpr const char* id = "OrbMod";
        static constexpr const char* display_name = "ORBIT";
        static constexpr const char* short_label = "ORBIT";
        static constexpr const char* description = "Orbit Modulation - this is a new, non-linear modulation synthesis technique.";
        static juce::StringArray switch_names() { return { "Mode" }; }
    };
    static juce::Array<ParamDef> make_param_defs();

    enum Param { character_param = 0, ratio_param = 1, flux_param = 2, inharm_param = 3 };
    enum Mode { parabel_mode = 0, circle_mode = 1, ellipse_mode = 2 };

    using NoteModBlock::NoteModBlock;

    juce::String get_widget_type() const override { return "ThreePlusOne"; }
    void init_block() override {}
    void process (StereoBuffer& buffer, int n) override;
};

} // namespace vlmk
