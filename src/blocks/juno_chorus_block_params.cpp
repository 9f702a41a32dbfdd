// Parameter table of the Juno-60 chorus block.
#include "blocks/juno_chorus_block.h"

namespace vlmk {

juce::Array<ParamDef> Juno60ChorusBlock::make_param_defs()
{
    return {
        ParamDef ("Wet", "WET", "Wet").with_centre (0.44f).with_default01 (0.5f)
            .with_help ("Set the amount of the effect. The center position corresponds to the original Juno-60 chorus."),
        ParamDef ("Mode", "MODE", "Mode").with_choices ({ "MODE I", "MODE II", "MODE I+II" }, 0),
    };
}

} // namespace vlmk
