// Parameter tables of the chorus, phaser and reverb blocks, in table order.
#include "blocks/effect_blocks.h"

namespace vlmk {

// The position of each entry must equal its value in Param, because the connections look
// parameters up by index: Thick is 3 and Wet is 4. Inserting an entry in the middle would feed the
// wrong engine fields.
juce::Array<ParamDef> FxChorusBlock::make_param_defs()
{
    return {
        ParamDef ("Rate", "RATE", "Rate").with_default01 (0.3f).with_help ("The speed of the CHORUS effect."),
        ParamDef ("Depth", "DEPTH", "Depth").with_default01 (0.3f).with_help ("The depth of the CHORUS effect."),
        ParamDef ("Feedback", "FB", "Feedback").with_default01 (0.5f).with_help ("The feedback for the chorus."),
        ParamDef ("Thick", "THICK", "Thick").with_default01 (0.4f)
            .with_help ("The amount of CHORUS lines determines the thickness of the effect."),
        ParamDef ("Wet", "WET", "Wet").with_default01 (0.5f).with_help ("The dry/wet of the CHORUS effect."),
    };
}

juce::Array<ParamDef> FxPhaserBlock::make_param_defs()
{
    // with_default01 takes a position from 0 to 1, not a value in the parameter's own units: 0.5
    // would lie outside Freq's range of 20 to 20000. Feedback stops at +-0.99, short of the full
    // gain at which a feedback loop no longer dies away, and Rate stays above zero.
    return {
        ParamDef ("Rate", "RATE", "Rate").with_range (0.0001f, 99.0f).with_centre (0.1f).with_default01 (0.5f)
            .with_help ("The speed of the PHASER effect."),
        ParamDef ("Depth", "DEPTH", "Depth").with_default01 (0.5f).with_help ("The depth of the PHASER effect."),
        ParamDef ("Feedback", "FB", "Feedback").with_range (-0.99f, 0.99f).with_centre (0.0f).with_bipolar_flag()
            .with_default01 (0.5f).with_help ("The feedback can be negative or positive."),
        ParamDef ("Freq", "FREQ", "Freq").with_range (20.0f, 20000.0f).with_centre (500.0f).with_default01 (0.5f)
            .with_help ("The center frequency of the PHASER effect."),
        ParamDef ("Wet", "WET", "Wet").with_default01 (0.5f).with_help ("The dry/wet of the PHASER effect."),
    };
}

juce::Array<ParamDef> FxReverbBlock::make_param_defs()
{
    // Size comes third here although connect_engine() connects it first; only the index matters
    // there. Wet sits at 3 in this table, not at 4 as in the other two.
    return {
        ParamDef ("Width", "WIDTH", "Width").with_default01 (0.5f).with_help ("The width of the REVERB effect."),
        ParamDef ("Damp", "DAMP", "Damp").with_default01 (0.5f).with_help ("How much the reverb tail gets damped."),
        ParamDef ("Size", "SIZE", "Size").with_default01 (0.5f)
            .with_help ("The size of the REVERB effect. High values lead to long tails."),
        ParamDef ("Wet", "WET", "Wet").with_default01 (0.5f).with_help ("The dry/wet of the REVERB effect."),
    };
}

} // namespace vlmk
