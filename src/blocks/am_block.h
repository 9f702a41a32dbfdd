#pragma once
// AMBlock: multiplies the strip's signal by a sine that follows the voice's
// pitch (AmplitudeModulator, four times oversampled). Amt blends from the
// input inverted (0) through amplitude modulation to ring modulation (1);
// Ratio in octaves with the octave crossfade, Inharm a further octave
// offset, Flux adds 100 Flux^3 Hz. The modulator runs on across notes.

#include "blocks/note_mod_block.h"
#include "dsp/oscillators/amplitude_modulator.h"

namespace vlmk {

class AMBlock : public NoteModBlock<AmplitudeModulator, AMBlock>
{
public:
    struct Type : NoteModType
    {
        static constexpr const char* id = "AmpMod";
        static constexpr const char* display_name = "AM";
        static constexpr const char* short_label = "AM";
        static constexpr const char* description = "Amplitude modulation.";
        static juce::StringArray switch_names() { return {}; }
    };
    static juce::Array<ParamDef> make_param_defs();

    enum Param { amount_param = 0, ratio_param = 1, inharm_param = 2, flux_param = 3 };

    using NoteModBlock::NoteModBlock;

    juce::String get_widget_type() const override { return "GenericBlockWidget_3"; }
    void process (StereoBuffer& buffer, int n) override;
};

} // namespace vlmk
