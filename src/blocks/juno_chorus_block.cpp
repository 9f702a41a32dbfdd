#include "blocks/juno_chorus_block.h"

#include "dsp/effects/fx_holder.h"

namespace vlmk {

void Juno60ChorusBlock::process (StereoBuffer& buffer, int n)
{
    chorus.set_mode (get_specific_param (mode));
    chorus.set_mix (get_own_modulated_param_value (wet));
    chorus.process (buffer.left.data, buffer.right.data, n);
    // One non-finite sample would stay in the lines and filters for good.
    if (! all_finite (buffer.left.data, n) || ! all_finite (buffer.right.data, n))
    {
        buffer.clear (n);
        chorus.reset();
    }
}

} // namespace vlmk
