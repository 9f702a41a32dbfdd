#pragma once
// The parameters of the instrument as a whole: voice mode and glide, the IRIS
// oscillator and its tuning, filter and FX mix, output stage, the main and the
// further envelopes, the three LFOs and the polyphony limit.
//
// Ids are the keys under which hosts, state and presets store the values: they
// never change. Every processor runs define_global_params() in its
// constructor; since the table keeps the first registration of an id, later
// runs change nothing, and concurrent runs are safe.

#include "params/param_spec.h"

namespace vlmk {

/** One transcribed row. With instances > 0 the row is registered for the
    instances 1 .. instances, "$" written with at least `width` digits;
    with instances 0 it is registered once as it is. */
struct GlobalParamRow
{
    ParamDef def;
    int instances = 0;
    int width = 0;
};

// The rows of each group, in registration order.
juce::Array<GlobalParamRow> voice_param_rows();
juce::Array<GlobalParamRow> osc_and_filter_param_rows();
juce::Array<GlobalParamRow> fx_param_rows();
juce::Array<GlobalParamRow> output_param_rows();
juce::Array<GlobalParamRow> main_adsr_param_rows();
juce::Array<GlobalParamRow> adsr_param_rows();
juce::Array<GlobalParamRow> lfo_param_rows();
juce::Array<GlobalParamRow> poly_param_rows();

void define_voice_params (ParamSpecTable& table = param_spec_table());
void define_osc_and_filter_params (ParamSpecTable& table = param_spec_table());
void define_fx_params (ParamSpecTable& table = param_spec_table());
void define_output_params (ParamSpecTable& table = param_spec_table());
void define_main_adsr_params (ParamSpecTable& table = param_spec_table());
void define_adsr_params (ParamSpecTable& table = param_spec_table());

/** Registers every group in order, then the LFO rows and the polyphony row. */
void define_global_params (ParamSpecTable& table = param_spec_table());

/** Every definition that define_global_params() registers, instances expanded,
    in registration order. */
juce::Array<ParamDef> global_param_defs();

} // namespace vlmk
