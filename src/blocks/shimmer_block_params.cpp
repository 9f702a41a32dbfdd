// Parameter table of the shimmer block, in table order.
#include "blocks/shimmer_block.h"

namespace vlmk {

// The order must match the Param enum, because the connections and process look the values up by
// index.
juce::Array<ParamDef> FxShimmerBlock::make_param_defs()
{
    // Dark is subtracted from a 20000 Hz cutoff: the default 0 leaves the loop open, and the
    // centre of 19000 puts 1000 Hz at mid travel, so the upper half covers the low cutoffs finely.
    return {
        ParamDef ("Size", "SIZE", "Size").with_default01 (0.5f).with_help ("The size of the SHIMMER effect."),
        ParamDef ("Shift", "SHIFT", "Shift").with_range (-12.0f, 12.0f).with_centre (0.0f).with_default01 (0.5f)
            .with_decimals (1).with_bipolar_flag()
            .with_help ("The amount of pitch-shifting applied in the feedback loop."),
        ParamDef ("Dark", "DARK", "Dark").with_range (0.0f, 19900.0f).with_centre (19000.0f).with_default01 (0.0f)
            .with_help ("Darkens the SHIMMER effect by muting higher frequencies in the internal feedback loop."),
        ParamDef ("Drunk", "DRUNK", "Drunk").with_range (0.02f, 0.99f).with_centre (0.1f).with_default01 (0.25f)
            .with_help ("Higher values lead to detuned sound."),
        ParamDef ("Wet", "WET", "Wet").with_default01 (0.5f).with_help ("The dry/wet of the SHIMMER effect."),
    };
}

} // namespace vlmk
