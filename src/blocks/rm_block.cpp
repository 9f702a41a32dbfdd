/*
 * Feeds the strip's stereo signal through a ring modulator, reading the parameters once per call
 * and using the note remembered at the last voice start.
 */
#include "blocks/rm_block.h"

namespace vlmk {

void RMBlock::start_voice (float hz)
{
    note_hz = hz;
    modulator.reset();
}

void RMBlock::process (StereoBuffer& buffer, int n)
{
    const float amount = get_own_modulated_param_value (amount_param);
    const float ratio = get_own_modulated_param_value (ratio_param);
    const float flux = get_own_modulated_param_value (flux_param);
    modulator.bell = get_specific_param (0) == bell_mode;
    modulator.set (amount, ratio, note_hz, flux_hz (flux));
    modulator.process (buffer.left.data, buffer.right.data, n);
}

} // namespace vlmk
