/*
 * Turns the rows into definitions in two ways: registered in a table, or listed in an array. Both
 * walk the groups and rows in the same order and tell instance rows from single ones by the same
 * test, which keeps the list in line with the registration. The two paths are written out
 * separately and have to be changed together.
 */
#include "params/global_params.h"

namespace vlmk {

namespace {

void register_rows (const juce::Array<GlobalParamRow>& rows, ParamSpecTable& table)
{
    for (const auto& row : rows)
    {
        if (row.instances > 0)
            register_param_instances (row.instances, row.width, row.def, table);
        else
            row.def.register_global (table);
    }
}

void append_defs (const juce::Array<GlobalParamRow>& rows, juce::Array<ParamDef>& defs)
{
    for (const auto& row : rows)
    {
        // Instances of a row stay together: z01_ADSR_01_A, z01_ADSR_02_A, then z01_ADSR_01_D. The
        // seven envelope rows thus give 14 definitions.
        if (row.instances > 0)
            for (int i = 1; i <= row.instances; ++i)
                defs.add (row.def.for_instance (i, row.width));
        else
            defs.add (row.def);
    }
}

} // namespace

void define_voice_params (ParamSpecTable& table)          { register_rows (voice_param_rows(), table); }
void define_osc_and_filter_params (ParamSpecTable& table) { register_rows (osc_and_filter_param_rows(), table); }
void define_fx_params (ParamSpecTable& table)             { register_rows (fx_param_rows(), table); }
void define_output_params (ParamSpecTable& table)         { register_rows (output_param_rows(), table); }
void define_main_adsr_params (ParamSpecTable& table)      { register_rows (main_adsr_param_rows(), table); }
void define_adsr_params (ParamSpecTable& table)           { register_rows (adsr_param_rows(), table); }

void define_global_params (ParamSpecTable& table)
{
    define_voice_params (table);
    define_osc_and_filter_params (table);
    define_fx_params (table);
    define_output_params (table);
    define_main_adsr_params (table);
    define_adsr_params (table);
    // These two groups have no define function of their own, so calling the six above one by one
    // leaves them out.
    register_rows (lfo_param_rows(), table);
    register_rows (poly_param_rows(), table);
}

juce::Array<ParamDef> global_param_defs()
{
    juce::Array<ParamDef> defs;
    // Repeats the group order of define_global_params(); a new group has to be added in both
    // places.
    for (const auto& rows : { voice_param_rows(), osc_and_filter_param_rows(), fx_param_rows(),
                              output_param_rows(), main_adsr_param_rows(), adsr_param_rows(),
                              lfo_param_rows(), poly_param_rows() })
        append_defs (rows, defs);
    return defs;
}

} // namespace vlmk
