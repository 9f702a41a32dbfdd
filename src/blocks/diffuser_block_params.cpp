// Parameter table of the diffuser block, in table order.
#include "blocks/diffuser_block.h"

namespace vlmk {

juce::Array<ParamDef> DiffusorBlock::make_param_defs()
{
    return {
        ParamDef ("Wet", "WET", "Wet").with_default01 (0.5f)
            .with_help ("Set the dry/wet of the original and the sweetened signal."),
        ParamDef ("Sugar", "SUGAR", "Sugar").with_range (0.0f, 0.99f).with_centre (0.1f).with_default01 (0.5f)
            .with_help ("Defines the intensity of the sugar. Use high values for aleatoric cluster effect."),
    };
}

} // namespace vlmk
