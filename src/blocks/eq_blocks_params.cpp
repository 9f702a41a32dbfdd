// Parameter tables of the two EQ blocks, in table order.
#include "blocks/eq_blocks.h"

namespace vlmk {

// The rows answer to EQBlock::Param by position, so reordering them without the enum would swap
// the bands. Being bipolar, a dial at its middle gives 0 dB in process.
juce::Array<ParamDef> EQBlock::make_param_defs()
{
    return {
        ParamDef ("band1", "LOW", "Low").bipolar().with_help ("The gain / attenuation of low frequencies."),
        ParamDef ("band2", "MID", "Mid").bipolar().with_help ("The gain / attenuation of mid frequencies."),
        ParamDef ("band3", "HIGH", "High").bipolar().with_help ("The gain / attenuation of high frequencies."),
    };
}

// process copies row i into stage i, so the row order decides which curve an amount fades in, and
// the table needs a row for each of the num_stages stages.
juce::Array<ParamDef> MagicEqBlock::make_param_defs()
{
    return {
        ParamDef ("unrumble", "UN-RUMBLE", "Un-Rumble").with_default01 (0.5f).with_help ("Removes low frequency rumble."),
        ParamDef ("unmud", "UN-MUD", "Un-mud").with_default01 (0.4f).with_help ("Reduces muddyness."),
        ParamDef ("warmth", "WARMTH", "Warmth").with_default01 (0.7f).with_help ("Adds warmth."),
        ParamDef ("presence", "PRESENCE", "Presence").with_default01 (0.2f).with_help ("Increases presence."),
        ParamDef ("air", "AIR", "Air").with_default01 (0.6f).with_help ("Increases airyness."),
    };
}

} // namespace vlmk
