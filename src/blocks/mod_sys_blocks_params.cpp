// Parameter tables of the modulation-processing blocks, in table order.
#include "blocks/mod_sys_blocks.h"

namespace vlmk {

namespace {

// The default is a position from 0 to 1 on the dial, while lo, hi and centre are values in the
// parameter's own unit.
ParamDef skewed (const char* id, const char* short_name, const char* name, float lo, float hi, float centre,
                 float default01, const char* help)
{
    return ParamDef (id, short_name, name).with_range (lo, hi).with_centre (centre).with_default01 (default01).with_help (help);
}

} // namespace

juce::Array<ParamDef> ModSysAmtBlock::make_param_defs()
{
    return { skewed ("Amt", "AMT", "Amt", 0.0f, 2.0f, 1.0f, 0.5f, "The amount of the modulation signal.") };
}

juce::Array<ParamDef> ModSysCurveBlock::make_param_defs()
{
    // The centre 0 is also the plain middle of -2..2, so the default position 0.5 means a curve
    // value of 0.
    return { skewed ("Curve", "CURVE", "Curve", -2.0f, 2.0f, 0.0f, 0.5f,
                     "Higher values shift the curve up, lower values shift the curve down.")
                 .with_bipolar_flag() };
}

juce::Array<ParamDef> ModSysSoftBlock::make_param_defs()
{
    // A centre of 100 ms, far below the plain middle of 2500 ms, gives half of the dial's travel
    // to short times, where small differences matter.
    return {
        skewed ("Fall", "FALL", "Fall", 0.0f, 5000.0f, 100.0f, 0.0f, "Higher values lead to slow decay.")
            .with_unit ("ms").with_decimals (2),
        skewed ("Rise", "RISE", "Rise", 0.0f, 5000.0f, 100.0f, 0.0f, "Higher values lead to slow attack.")
            .with_unit ("ms").with_decimals (2),
    };
}

juce::Array<ParamDef> ModSysJitBlock::make_param_defs()
{
    // Only Rate is really skewed: 5 Hz sits at its centre instead of 25 Hz, while 0.25 is already
    // the middle of Amt's range.
    return {
        skewed ("Amt", "AMT", "Amt", 0.0f, 0.5f, 0.25f, 0.5f, "The amount of randomness applied."),
        skewed ("Rate", "RATE", "Rate", 0.0f, 50.0f, 5.0f, 0.0f, "The speed of random jitter applied.")
            .with_unit ("Hz").with_decimals (1),
    };
}

juce::Array<ParamDef> ModSysRndTrigBlock::make_param_defs()
{
    return { skewed ("Amt", "AMT", "Amt", 0.0f, 1.0f, 0.5f, 0.0f, "The amount of randomness applied.") };
}

} // namespace vlmk
