// Parameter table of the cloud reverb block, in table order.
#include "blocks/clouds_block.h"

namespace vlmk {

// The row order must match the Param enum, since acquire_dsp fetches parameters by those indices.
// Swapping Early and Lush here would still compile but cross their engine connections.
juce::Array<ParamDef> FxCloudsBlock::make_param_defs()
{
    // Defaults are normalised: Size starts at 0.7, Space at 0.3, the others at 0.5.
    return {
        ParamDef ("Size", "SIZE", "Size").with_default01 (0.7f)
            .with_help ("The size of the CLOUDS effect. High values lead to long tails."),
        ParamDef ("Space", "SPACE", "Space").with_default01 (0.3f).with_help ("The spaciness of the CLOUDS."),
        ParamDef ("Early", "EARLY", "Early").with_default01 (0.5f)
            .with_help ("The amount of early reflections of the CLOUDS effect."),
        ParamDef ("Lush", "LUSH", "Lush").with_default01 (0.5f).with_help ("The lushness of the CLOUDS effect."),
        ParamDef ("Wet", "WET", "Wet").with_default01 (0.5f).with_help ("The dry/wet of the CLOUDS effect."),
    };
}

} // namespace vlmk
