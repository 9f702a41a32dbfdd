/*
 * Applies gain, balance and stereo width to the buffer in place. process sets the three targets
 * first, then tests whether a ramp is running: if none is, the factors are computed once for the
 * whole block, otherwise each sample takes the next step of every ramp. Testing before setting
 * would miss a change that arrives with this block.
 */
#include "blocks/gain_block.h"

#include "dsp/effects/fx_holder.h"

#include <cmath>

namespace vlmk {

juce::Array<ParamDef> GainBlock::make_param_defs()
{
    auto gain_def = ParamDef ("Gain", "GAIN", "Gain").gain_db().with_unit ("dB").with_help ("The amount of gain / attenuation.");
    auto pan_def = ParamDef ("Pan", "PAN", "Pan").bipolar().with_help ("The panning left or right.");
    auto wide_def = ParamDef ("Wide", "WIDE", "Wide");
    // The range keeps 1 + w between 1 and 3, so the division in process cannot hit zero. The
    // default position 0.5 lands on width 1, an unchanged pair.
    wide_def.min = 0.0f;
    wide_def.max = 2.0f;
    wide_def.centre = 1.0f;
    wide_def.is_bipolar = true;
    wide_def.default01 = 0.5f;
    wide_def.help = "The stereo width.";
    return { gain_def, pan_def, wide_def };
}

float GainBlock::gain_factor (float db) noexcept
{
    return gain_from_db (db);
}

void GainBlock::reset()
{
    if (stored_rate > 0.0)
        prepare (stored_rate);
}

void GainBlock::prepare (double sample_rate)
{
    gain_ramp.reset (sample_rate, 0.005f);
}

void GainBlock::start_voice (float)
{
    // Jumps straight to the note's gain, so a new note does not glide from the level of the last
    // one.
    gain_ramp.setCurrentAndTargetValue (gain_factor (get_own_modulated_param_value (gain)));
    arm_param_ramp (pan);
}

void GainBlock::process (StereoBuffer& buffer, int n)
{
    gain_ramp.setTargetValue (gain_factor (get_own_modulated_param_value (gain)));
    update_param_target (pan);
    update_param_target (wide);

    float* left = buffer.left.data;
    float* right = buffer.right.data;
    if (! gain_ramp.isSmoothing() && ! is_param_ramping (pan) && ! is_param_ramping (wide))
    {
        // Constant over the sub-block: the same formula with hoisted factors.
        const float g = gain_ramp.getCurrentValue();
        const float p = current_param_value (pan);
        const float w = current_param_value (wide);
        const float scale = 1.0f / (1.0f + w);
        // Pan only ever lowers one side: at p = 0.5 the left factor is 0.5 and the right is capped
        // at 1.
        const float gl = scale * g * std::fmin (1.0f - p, 1.0f);
        const float gr = scale * g * std::fmin (1.0f + p, 1.0f);
        for (int i = 0; i < n; ++i)
        {
            // Both m and s are taken before left is overwritten, since right needs the original
            // pair. With L = 1, R = 0 and w = 2 the outputs are 1 and -1/3 before gain and pan.
            const float m = left[i] + right[i];
            const float s = (left[i] - right[i]) * w;
            left[i] = (m + s) * gl;
            right[i] = (m - s) * gr;
        }
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const float g = gain_ramp.getNextValue();
        const float p = next_param_value (pan);
        const float w = next_param_value (wide);
        const float m = left[i] + right[i];
        const float s = (left[i] - right[i]) * w;
        const float pan_left = 1.0f - p < 1.0f ? 1.0f - p : 1.0f;
        const float pan_right = 1.0f + p < 1.0f ? 1.0f + p : 1.0f;
        left[i] = (m + s) / (1.0f + w) * g * pan_left;
        right[i] = (m - s) / (1.0f + w) * g * pan_right;
    }
}

} // namespace vlmk
