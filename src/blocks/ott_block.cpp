/*
 * Compresses the buffer in place and blends the result with a copy of the dry input. The band
 * amounts are set once per call, while Wet can move with each sample. A new voice starts through
 * reset(), which clears the compressor and arms the dial ramps.
 */
#include "blocks/ott_block.h"

#include "blocks/block_ui.h"
#include "dsp/effects/fx_holder.h"

#include <algorithm>

namespace vlmk {

void MultiBandCompressorBlock::bind_ui (BlockUi& ui)
{
    ui.bind_greyed_out_to_param (get_specific_param_ptr (use_low), "low_lo");
    ui.bind_greyed_out_to_param (get_specific_param_ptr (use_high), "high_lo");
}

void MultiBandCompressorBlock::reset()
{
    compressor.reset();
    // Relies on low, mid, high and wet being consecutive in Param.
    for (int i = low; i <= wet; ++i)
        arm_param_ramp (i);
}

void MultiBandCompressorBlock::prepare (double sample_rate)
{
    compressor.prepare (sample_rate);
    for (int i = low; i <= high; ++i)
        set_param_ramp_time (i, band_ramp_seconds);
}

void MultiBandCompressorBlock::process (StereoBuffer& buffer, int n)
{
    // The dry copies hold max_block samples; samples beyond that are left untouched.
    n = std::min (n, (int) max_block);
    float* left = buffer.left.data;
    float* right = buffer.right.data;
    std::copy (left, left + n, dry_left.begin());
    std::copy (right, right + n, dry_right.begin());

    for (int i = low; i <= high; ++i)
        update_param_target (i);
    compressor.low_amount = next_param_value (low);
    compressor.mid_amount = next_param_value (mid);
    compressor.high_amount = next_param_value (high);
    compressor.use_low = get_specific_param (use_low) == 1;
    compressor.use_high = get_specific_param (use_high) == 1;
    compressor.process (left, right, n);

    update_param_target (wet);
    // A settled Wet needs only one read: at 0.25 the output is a quarter compressed and three
    // quarters dry.
    if (! is_param_ramping (wet))
    {
        const float w = current_param_value (wet);
        for (int i = 0; i < n; ++i)
        {
            left[i] = w * left[i] + (1.0f - w) * dry_left[(size_t) i];
            right[i] = w * right[i] + (1.0f - w) * dry_right[(size_t) i];
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            const float w = next_param_value (wet);
            left[i] = w * left[i] + (1.0f - w) * dry_left[(size_t) i];
            right[i] = w * right[i] + (1.0f - w) * dry_right[(size_t) i];
        }
    }

    for (int i = low; i <= high; ++i)
        skip_param_ramp (i, n);

    // A non-finite sample would stay in the band filters and envelopes.
    if (! all_finite (left, n) || ! all_finite (right, n))
    {
        // Only the compressor is reset, not the whole block, so the dial ramps carry on.
        buffer.clear (n);
        compressor.reset();
    }
}

} // namespace vlmk
