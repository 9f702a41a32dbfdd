// The parameter tables of the filter and distortion blocks (analog and
// multimode filter, comb filter, asymmetric drive, crusher, saturator).
#include "blocks/analog_filter_block.h"
#include "blocks/comb_filter_block.h"
#include "blocks/distortion_blocks.h"
#include "blocks/mm_filter_block.h"
#include "blocks/param_rows.h"

namespace vlmk {

using param_rows::continuous;

// In the continuous rows the two numbers after the range are the value at mid-travel, in the row's
// own unit, and the starting position from 0 to 1. Cutoff therefore reads 1000 Hz at the middle
// but starts at 1.0, fully open at 20 kHz, while Track starts at 0.5, its neutral 0.
juce::Array<ParamDef> AnalogFilterBlock::make_param_defs()
{
    return {
        continuous ("Cutoff", "CUTOFF", "Cutoff", 20.0f, 20000.0f, 1000.0f, 1.0f, false,
                    "The CUTOFF frequency of the lowpass in Hz.").with_decimals (0),
        continuous ("Reso", "RESO", "Reso", 0.0f, 1.0f, 0.8f, 0.0f, false, "The resonance."),
        continuous ("Track", "TRACK", "Track", -1.0f, 1.0f, 0.0f, 0.5f, true,
                    "The CUTOFF frequency can change with the note played. In center position there is no tracking. "
                    "Clockwise for normal tracking."),
        ParamDef ("Type", "TYPE", "Type").with_choices ({ "SIMPLE", "LADDER", "DIRTY", "DIRTY B", "ACID", "CREAM" }, 0)
            .with_help ("The filter circuit type."),
    };
}

// Track works differently from the one in AnalogFilterBlock: it has no negative side, and no
// tracking sits at full left instead of the centre. Offset starts at its middle, 0, so the two
// cutoffs begin equal. A choice is read as its position in the list, so a name inserted in the
// middle shifts the meaning of those after it.
juce::Array<ParamDef> MmFilterBlock::make_param_defs()
{
    return {
        continuous ("Cutoff", "CUTOFF", "Cutoff", 25.0f, 20500.0f, 1000.0f, 1.0f, false,
                    "The cutoff frequency of the multi-mode filter.").with_decimals (0),
        continuous ("Reso", "RESO", "Reso", 0.0f, 0.96f, 0.5f, 0.0f, false,
                    "The amount of resonance of the multi-mode filter."),
        ParamDef ("Track", "TRACK", "Track")
            .with_help ("The amount of tracking of the multi-mode filter. Full left is no tracking, when turned full "
                        "right the cutoff follows the note played."),
        continuous ("Offset", "OFFSET", "Offset", -24.0f, 24.0f, 0.0f, 0.5f, true,
                    "The offset between cutoff frequencies of the two filters."),
        ParamDef ("Mode", "MODE", "Mode")
            .with_choices ({ "LP 12", "LP 24", "HP 12", "HP 24", "BP 12", "BP 24", "NOTCH12", "NOTCH24" }, 0)
            .with_help ("The mode of the filter."),
        ParamDef ("Routing", "ROUTING", "Routing").with_choices ({ "SINGLE", "PARALLEL", "SERIAL" }, 0)
            .with_help ("The routing of the two filters."),
    };
}

// Pitch and FB start at mid-travel, which is 0 for both, so the comb begins untransposed and
// without feedback. Harm is also marked bipolar although its range is all positive; its reference
// point is 1000 at the middle. Damp has its middle at 21000, so the left half of the dial covers
// 20 to 21000 and the right half just the last 1000.
juce::Array<ParamDef> CombFilterBlock::make_param_defs()
{
    return {
        continuous ("Amt", "AMT", "AMT", 0.0f, 1.0f, 0.5f, 0.5f, false, "The amount of comb-filtered signal."),
        continuous ("Pitch", "PITCH", "Reso", -24.0f, 24.0f, 0.0f, 0.5f, true,
                    "You can transpose the comb filter higher or lower than the played note.").with_decimals (1),
        continuous ("FB", "FB", "Feedback", -1.0f, 1.0f, 0.0f, 0.5f, true,
                    "The bi-polar feedback of the comb-filter. Center position is neutral."),
        continuous ("Harm", "HARM", "Harm", 20.0f, 20000.0f, 1000.0f, 0.5f, true,
                    "Adds inharmonicity to the comb filter."),
        ParamDef ("Mode", "MODE", "Mode").with_choices ({ "CLASSIC", "PHYSIS" }, 0),
        continuous ("Damp", "DAMP", "Damp", 20.0f, 22000.0f, 21000.0f, 0.0f, false,
                    "This damps the resonances in the feedbackloop."),
    };
}

// Drive's mid-travel value 5.05 is the plain average of 0.1 and 10, which keeps the dial even; it
// starts at the lowest drive, 0.1. Asym starts centred at 0, the symmetric setting.
juce::Array<ParamDef> AsymDriveBlock::make_param_defs()
{
    return {
        continuous ("Drive", "DRIVE", "Drive", 0.1f, 10.0f, 5.05f, 0.0f, false,
                    "Higher values lead to higher saturation / distortion."),
        continuous ("Asym", "ASYM", "Asym", -0.5f, 0.5f, 0.0f, 0.5f, true,
                    "Neutral in the center position. Away from center the distortion is applied asymmetrically to "
                    "the signal."),
    };
}

// Amplitude and Phase reach 0.97 at mid-travel, so the right half of each dial spreads out the
// last 0.03 of the range for fine control. Both start at 0, while Wet starts at an even mix.
juce::Array<ParamDef> CrushBlock::make_param_defs()
{
    return {
        continuous ("Wet", "WET", "Wet", 0.0f, 1.0f, 0.5f, 0.5f, false, "The dry/wet of the CRUSH effect."),
        continuous ("Amplitude", "AMP", "Amplitude", 0.0f, 1.0f, 0.97f, 0.0f, false,
                    "Normal bit-crushing (of the amplitude) - bitcrushing as you know it."),
        continuous ("Phase", "PHASE", "Phase", 0.0f, 1.0f, 0.97f, 0.0f, false, "Bit-crushing the phase of the signal."),
    };
}

// Drive has 10 at mid-travel, the geometric middle of 0.1 and 100, and starts left of it at 0.3.
// Wet starts at 1.0, so a fresh block passes the saturated signal alone.
juce::Array<ParamDef> SaturationBlock::make_param_defs()
{
    return {
        continuous ("Drive", "DRIVE", "Drive", 0.1f, 100.0f, 10.0f, 0.3f, false, "Higher values lead to higher saturation."),
        continuous ("Wet", "WET", "Wet", 0.0f, 1.0f, 0.5f, 1.0f, false,
                    "Mixes the dry signal with the saturated signal. Set to full to use the module as a soft-clipper."),
        ParamDef ("Type", "TYPE", "Type").with_choices ({ "SUBTLE", "WARM", "SOFT", "STRONG", "DIGITAL" }, 0)
            .with_help ("The type of saturation."),
        continuous ("Atten", "ATT", "Attenuate", 0.0f, 36.0f, 18.0f, 0.0f, false, "Attenuation of the saturated signal.")
            .with_id_prefix ("z06_02"),
    };
}

} // namespace vlmk
