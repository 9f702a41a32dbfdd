/*
 * Mixes the input with a cosine carrier whose phase the input pushes, then high-passes both
 * channels in place. process first updates the parameter targets, then picks a per-sample loop
 * while a ramp runs or a constant-factor loop at rest. Both loops continue from the same phase
 * member, counted in cycles, so switching between them causes no jump.
 */
#include "blocks/fm_block.h"

#include "blocks/block_ui.h"

#include "dsp/primitives/shapers.h"

#include <cmath>

namespace vlmk {

void FMBlock::prepare (double sample_rate)
{
    inverse_rate = 1.0 / sample_rate;
    const auto coefficients = juce::IIRCoefficients::makeHighPass (sample_rate, highpass_hz, 1.0 / std::sqrt (2.0));
    highpass_l.setCoefficients (coefficients);
    highpass_r.setCoefficients (coefficients);
}

void FMBlock::reset()
{
    arm_all_param_ramps();
    highpass_l.reset();
    highpass_r.reset();
    phase = 0.0f;
}

void FMBlock::start_voice (float hz)
{
    note_hz = hz;
    phase = 0.0f;
    arm_all_param_ramps();
    highpass_l.reset();
    highpass_r.reset();
}

void FMBlock::take_params (float a, float hz, float s) noexcept
{
    amount = a;
    dry = 1.0f - (a < 1.0f ? a : 1.0f);   // max (1 - a, 0)
    // Cycles per sample: 6 Hz at 48 kHz gives 0.000125.
    phase_inc = (float) ((double) hz * inverse_rate);
    spread = s;
}

void FMBlock::process (StereoBuffer& buffer, int n)
{
    update_param_targets();
    float* left = buffer.left.data;
    float* right = buffer.right.data;

    if (any_param_ramping())
    {
        // The ramps and the carrier phase sample by sample into arrays, then
        // the same loop as at rest.
        float a[max_block], w[max_block], phi[max_block], s[max_block];
        float p = phase;
        for (int i = 0; i < n; ++i)
        {
            take_params (next_param_value (amount_param), next_param_value (freq_param), next_param_value (spread_param));
            p += phase_inc;
            a[i] = amount;
            w[i] = dry;
            phi[i] = p;
            s[i] = spread;
        }
        phase = p;
        for (int i = 0; i < n; ++i)
        {
            // At amount 0.4 the dry factor is 0.6 and wet is 0.2; from amount 1 on they stay at 0
            // and 0.5.
            const float wet = 0.5f * (1.0f - w[i]);
            left[i] = w[i] * left[i] + wet * parabolic_cosine (a[i] * left[i] + phi[i]);
            right[i] = w[i] * right[i] + wet * parabolic_cosine (a[i] * right[i] + phi[i] + s[i]);
        }
    }
    else
    {
        take_params (current_param_value (amount_param), current_param_value (freq_param),
                     current_param_value (spread_param));
        const float a = amount, w = dry, wet = 0.5f * (1.0f - dry), inc = phase_inc, s = spread;
        const float phi0 = phase;
        // The phase as phi0 + k inc: no carried sum, so the loop vectorises.
        for (int i = 0; i < n; ++i)
        {
            // The + 1 matches the ramped loop, which advances the phase before using it.
            const float phi = phi0 + (float) (i + 1) * inc;
            left[i] = w * left[i] + wet * parabolic_cosine (a * left[i] + phi);
            right[i] = w * right[i] + wet * parabolic_cosine (a * right[i] + phi + s);
        }
        phase = phi0 + (float) n * inc;
    }
    // Wrapping once per block keeps the float phase small and precise; within a block it may pass
    // 1.
    if (phase > 1.0f)
        phase -= std::floor (phase);

    highpass_l.processSamples (left, n);
    highpass_r.processSamples (right, n);
}

void FMBlock::bind_ui (BlockUi& ui)
{
    ui.bind_sync_rate_text ("p_1");
}

} // namespace vlmk
