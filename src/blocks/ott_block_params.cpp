// Parameter table of the multiband compressor block, in table order (the
// switches use_low and use_high are moved behind Wet by the registration).
#include "blocks/ott_block.h"

namespace vlmk {

juce::Array<ParamDef> MultiBandCompressorBlock::make_param_defs()
{
    return {
        ParamDef ("band1", "LOW", "Low").bipolar()
            .with_help ("Turn left for upwards- and right for downwards-compression of the low range. Neutral in center position."),
        ParamDef ("band2", "MAIN/MID", "Main/Mid").bipolar()
            .with_help ("Turn left for upwards- and right for downwards-compression of the mid range. Neutral in center position."),
        ParamDef ("band3", "HIGH", "High").bipolar()
            .with_help ("Turn left for upwards- and right for downwards-compression of the high range. Neutral in center position."),
        ParamDef ("use_low", "USE LOW", "Use low").with_choices ({ "OFF", "ON" }, 0)
            .with_help ("If active there is an extra dial for the low range."),
        ParamDef ("use_high", "USE HIGH", "Use high").with_choices ({ "OFF", "ON" }, 0)
            .with_help ("If active there is an extra dial for the high range."),
        ParamDef ("Wet", "WET", "Wet").with_default01 (1.0f).with_help ("The amount of the applied effect."),
    };
}

} // namespace vlmk
