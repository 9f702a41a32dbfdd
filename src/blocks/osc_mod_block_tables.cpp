// The parameter tables of the note-tied modulation blocks (FM, AM, ring and
// orbit modulation) and the Ratio control's value menu.
#include "blocks/am_block.h"
#include "blocks/fm_block.h"
#include "blocks/orb_mod_block.h"
#include "blocks/param_rows.h"
#include "blocks/rm_block.h"

namespace vlmk {

using param_rows::continuous;

juce::Array<ParamDef> FMBlock::make_param_defs()
{
    // Amt starts at position 0, which is 0, so the block adds no modulation until the dial is
    // raised. Amt and Lfo are strongly skewed towards small values (centres 1 of 10 and 4 of 1000
    // Hz); Spread is not.
    return {
        continuous ("Amt", "AMT", "Amt", 0.0f, 10.0f, 1.0f, 0.0f, false, "The amount of frequency modulation."),
        continuous ("Freq", "LFO", "Lfo", 0.0f, 1000.0f, 4.0f, 0.0f, false, "The frequency of the modulated sine wave.")
            .with_unit ("Hz").with_decimals (2),
        continuous ("Spread", "SPREAD", "Spread", 0.0f, 0.5f, 0.25f, 0.0f, false,
                    "The spread between the right and the left channel. Can create pretty wild stereo image."),
    };
}

juce::Array<ParamDef> AMBlock::make_param_defs()
{
    // Ratio has to stay the second row here and in the orbit and ring tables, because
    // NoteModBlock::bind_ui attaches the value menu to "p_1". Inharm comes before Flux, the
    // reverse of the orbit table, so row positions can't be carried over between the two.
    return {
        continuous ("Amt", "AMT", "Amt", 0.0f, 1.0f, 0.5f, 0.5f, false, "The amount of the amplitude modulation."),
        continuous ("Ratio", "RATIO", "Ratio", -4.0f, 4.0f, 0.0f, 0.5f, false,
                    "The frequency ratio for the amplitude modulation."),
        continuous ("Inharm", "HARM", "Harm", -0.3f, 0.3f, 0.0f, 0.5f, true,
                    "Adds inharmonics to the amplitude modulation."),
        continuous ("Flux", "FLUX", "Flux", -1.0f, 1.0f, 0.0f, 0.5f, true,
                    "Adds an (absolute) low frequency to the modulator."),
    };
}

juce::Array<ParamDef> OrbModBlock::make_param_defs()
{
    // The dial rows follow the order of OrbModBlock::Param and the choices that of
    // OrbModBlock::Mode, since process() reads both by index. Ratio counts in octaves: -4..4 spans
    // 1/16 to 16 times the note. Flux 0.5 adds 12.5 Hz, and -0.5 subtracts as much.
    return {
        continuous ("Amt", "CHAR", "Char", 0.0f, 1.0f, 0.5f, 0.5f, false,
                    "The character of orbit modulation. Most pronounced in center position."),
        continuous ("Ratio", "RATIO", "Ratio", -4.0f, 4.0f, 0.0f, 0.5f, false,
                    "The ratio of the orbit modulation frequency."),
        continuous ("Flux", "FLUX", "Flux", -1.0f, 1.0f, 0.0f, 0.5f, true, "The flux parameter adds inharmonics."),
        continuous ("Inharm", "INHRM", "Inharm", -0.3f, 0.3f, 0.0f, 0.5f, true, ""),
        ParamDef ("Mode", "MODE", "Mode").with_choices ({ "PARABEL", "CIRCLE", "ELLIPSE" }, 0)
            .with_help ("The form of the orbit."),
    };
}

juce::Array<ParamDef> RMBlock::make_param_defs()
{
    // There is no Inharm row, so Mode directly follows Flux.
    return {
        continuous ("Amt", "AMT", "Amt", 0.0f, 1.0f, 0.5f, 0.5f, false, "The amount of the ring modulation."),
        continuous ("Ratio", "RATIO", "Ratio", -4.0f, 4.0f, 0.0f, 0.5f, false,
                    "The frequency ratio of the ring modulation applied."),
        continuous ("Flux", "FLUX", "Flux", -1.0f, 1.0f, 0.0f, 0.5f, true, "The FLUX can add (more) inharmonics."),
        ParamDef ("Mode", "MODE", "Mode").with_choices ({ "RING", "BELL" }, 0).with_help ("The mode of the ring-modulator."),
    };
}

const std::vector<std::pair<juce::String, float>>& ratio_value_menu()
{
    // The numbers are Ratio values, not frequency factors: in the orbit block "1" doubles the note
    // frequency and "-1" halves it. They must lie within the -4..4 range of the Ratio rows. Being
    // static, the list is built on the first call and the returned reference stays valid.
    static const std::vector<std::pair<juce::String, float>> entries {
        { "1/3", 0.33333334f },   { "1/2", 0.5f },   { "2/3", 0.6666667f },   { "1", 1.0f },
        { "2", 2.0f },            { "2.5", 2.5f },   { "3", 3.0f },           { "4", 4.0f },
        { "-1/3", -0.33333334f }, { "-1/2", -0.5f }, { "-2/3", -0.6666667f }, { "-1", -1.0f },
        { "-2", -2.0f },          { "-2.5", -2.5f }, { "-3", -3.0f },         { "-4", -4.0f },
    };
    return entries;
}

} // namespace vlmk
