#pragma once
// One row of a block's parameter table: a continuous parameter with its
// range, centre, normalised default, bipolar flag and help text.
#include "params/param_def.h"

namespace vlmk::param_rows {

inline ParamDef continuous (const char* id, const char* short_name, const char* name, float lo, float hi, float centre,
                            float default01, bool bipolar, const char* help)
{
    auto def = ParamDef (id, short_name, name).with_range (lo, hi).with_centre (centre).with_default01 (default01)
                   .with_help (help);
    def.is_bipolar = bipolar;
    return def;
}

} // namespace vlmk::param_rows
