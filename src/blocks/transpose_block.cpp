/*
 * Builds the parameter table of the pitch controls and binds the texts of three of its sliders; no
 * audio passes through this code.
 */
#include "blocks/transpose_block.h"

#include "blocks/block_ui.h"

namespace vlmk {

namespace {

// Puts 0 at the half position, which fits only ranges with lo = -hi, as the callers here pass: for
// -24..24 the default of 0.5 is 0.
ParamDef linear (const char* id, const char* short_name, const char* name, float lo, float hi, int decimals,
                 const char* help)
{
    auto def = ParamDef (id, short_name, name);
    def.min = lo;
    def.max = hi;
    def.centre = 0.0f;
    def.default01 = 0.5f;
    def.decimals = decimals;
    def.is_bipolar = true;
    def.help = help;
    return def;
}

} // namespace

juce::Array<ParamDef> TransposeBlock::make_param_defs()
{
    auto fixed = ParamDef ("is_fixed", "IS FIXED", "Fixed on").with_choices ({ "OFF", "ON" }, 0)
                     .with_help ("If active the sounding pitch is fixed across the entire note range.");
    auto quantised = ParamDef ("is_trans_q", "QUANT", "Quantized").with_choices ({ "OFF", "ON" }, 0)
                         .with_help ("If active the transposition in semitones uses only integer values.");
    // Replaces the choice 0 given above: position 1 of OFF/ON is ON, so quantising starts active.
    quantised.default01 = 1.0f;
    // The switches stand among the sliders, yet Param counts without them: fixed_pitch is the
    // sixth row but index 3.
    return {
        linear ("Trans", "TRANS", "Trans", -24.0f, 24.0f, 0, "The transposition in semi-tones."),
        linear ("Tune", "TUNE", "Tune", -100.0f, 100.0f, 1, "The detune in cents."),
        linear ("Oct", "OCT", "Oct", -3.0f, 3.0f, 0, "The transposition in octaves."),
        fixed,
        quantised,
        linear ("fixed_pitch", "FIX", "Fixed Pitch", -59.0f, 59.0f, -1, "The pitch in case of fixed note. Click to change."),
    };
}

void TransposeBlock::bind_ui (BlockUi& ui)
{
    // The p_ numbers are Param values; fixed_pitch gets no text here.
    ui.bind_slider_text ("p_0", "TRANS", "");
    ui.bind_sync_rate_text ("p_1");
    ui.bind_slider_text ("p_2", "OCT", "");
}

} // namespace vlmk
