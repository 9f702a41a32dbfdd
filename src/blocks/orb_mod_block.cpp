/*
 * Reads the dials and the mode once per call, sets up the modulator from them and the current note
 * frequency, and lets it work on both channels in place.
 */
#include "blocks/orb_mod_block.h"

namespace vlmk {

void OrbModBlock::process (StereoBuffer& buffer, int n)
{
    const float character = get_own_modulated_param_value (character_param);
    const float ratio = get_own_modulated_param_value (ratio_param);
    const float flux = get_own_modulated_param_value (flux_param);
    const float inharm = get_own_modulated_param_value (inharm_param);
    const int mode = get_specific_param (0);
    // PARABEL sets only use_phasor, CIRCLE both flags, ELLIPSE neither.
    modulator.circle = mode == circle_mode;
    modulator.use_phasor = mode != ellipse_mode;
    modulator.set (character, ratio, note_hz, inharm, flux_hz (flux));
    modulator.process (buffer.left.data, buffer.right.data, n);
}

} // namespace vlmk
