// Parameter tables of the delay, looper and grain blocks, in table order.
#include "blocks/time_fx_blocks.h"

namespace vlmk {

// Rows up to Bpm follow the order of Param, and the last three that of Switch and switch_names(),
// so a row added, removed or moved has to be matched in the header. Low and High start at the top
// of their ranges, 1000 and 20000.
juce::Array<ParamDef> FxDelayBlock::make_param_defs()
{
    const juce::StringArray off_on { "OFF", "ON" };
    // default01 is a position within the range, not a plain value. For Bpm the centre of 210 is
    // the midpoint of 20..400, so the scale is straight and 0.263158 gives 20 + 0.263158 * 380 =
    // 120.
    return {
        ParamDef ("Rate", "RATE", "Rate").with_range (0.25f, 48.0f).with_centre (4.0f).with_default01 (0.5f)
            .with_bipolar_flag().with_help ("The rate of the DELAY effect."),
        ParamDef ("Low", "LOWS", "Lows").with_range (20.0f, 1000.0f).with_centre (150.0f).with_default01 (1.0f)
            .with_help ("Determines how much of the low-end range is passed into the feedback path."),
        ParamDef ("High", "HIGHS", "Highs").with_range (500.0f, 20000.0f).with_centre (1500.0f).with_default01 (1.0f)
            .with_help ("Determines how much of the mids and highs are passed into the feedback path."),
        ParamDef ("Feedback", "FB", "FB").with_default01 (0.2f)
            .with_help ("The amount of signal that gets feed from the output into the input."),
        ParamDef ("Wet", "WET", "Wet").with_default01 (0.5f).with_help ("The dry/wet of the DELAY effect."),
        ParamDef ("Bpm", "BPM", "BPM").with_range (20.0f, 400.0f).with_centre (210.0f).with_default01 (0.263158f),
        ParamDef ("PingPong", "PIPO", "PingPong").with_choices (off_on, 0)
            .with_help ("Activate / Deactivate the ping-pong mode."),
        ParamDef ("Sync", "SYNC", "Sync").with_choices (off_on, 0)
            .with_help ("Choose if the tempo should be syned to the DAW tempo."),
        ParamDef ("PiPoSym", "SYM", "Pipo Sym").with_choices (off_on, 0).with_id_prefix ("z09")
            .with_help ("Balances the ping-pong delays in the stereo field."),
    };
}

// The three sliders stand as in Param, with the one switch last. size_for and pause_for take Dense
// as 0..1, so its default of 0.5 gives a size of 0.47 * 900 + 100 = 523 ms and a pause of 7500 -
// 0.47 * 7300 = 4069 ms.
juce::Array<ParamDef> FxLoophole::make_param_defs()
{
    return {
        ParamDef ("Dense", "DENSE", "Dense").with_default01 (0.5f).with_help ("The density of loops playing."),
        ParamDef ("Decay", "DECAY", "Decay").with_centre (0.8f).with_default01 (0.5f)
            .with_help ("The rate of decay for the looper lines. High values lead to eternal sound."),
        ParamDef ("Wet", "WET", "Wet").with_default01 (0.5f).with_help ("The dry/wet of the effect."),
        ParamDef ("Reverse", "REV", "Reverse").with_choices ({ "FWD", "REV" }, 0)
            .with_help ("You can have the micro-loopers play forward or reverse."),
    };
}

// All five rows are generic and in Param order, to match the empty switch_names(). Glitter's
// default position of 0.5 falls on its centre, 0, so it starts leaning neither up nor down.
juce::Array<ParamDef> FxGrainsBlock::make_param_defs()
{
    return {
        ParamDef ("Glitter", "GLITT", "Glitter").with_range (-2.0f, 2.0f).with_centre (0.0f).with_default01 (0.5f)
            .with_bipolar_flag().with_help ("The probability of playing grains one octave higher or lower."),
        ParamDef ("Detune", "TUNE", "Detune").with_default01 (0.1f).with_help ("The maximal amount of detuning the grains."),
        ParamDef ("Jit", "JIT", "Jit").with_default01 (0.5f).with_help ("The irregularity of grain generation."),
        ParamDef ("Calm", "CALM", "Calm").with_default01 (0.5f)
            .with_help ("Low values create restless grains, higher values generate calmer grains."),
        ParamDef ("Wet", "WET", "Wet").with_default01 (0.5f).with_help ("The dry/wet of the GRAIN effect."),
    };
}

} // namespace vlmk
