/*
 * Reads the four modulated parameters once per block, so they stay constant across its n samples,
 * and sets the modulator before it runs on both channels.
 */
#include "blocks/am_block.h"

namespace vlmk {

void AMBlock::process (StereoBuffer& buffer, int n)
{
    const float amount = get_own_modulated_param_value (amount_param);
    const float ratio = get_own_modulated_param_value (ratio_param);
    const float inharm = get_own_modulated_param_value (inharm_param);
    const float flux = get_own_modulated_param_value (flux_param);
    modulator.set (amount, ratio, inharm, note_hz, flux_hz (flux));
    modulator.process (buffer.left.data, buffer.right.data, n);
}

} // namespace vlmk
