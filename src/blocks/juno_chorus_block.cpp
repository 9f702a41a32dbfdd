#include "blocks/juno_chorus_block.h"

namespace vlmk {

void Juno60ChorusBlock::process (StereoBuffer& buffer, int n)
{
    chorus.set_mode (get_specific_param (mode));
    chorus.set_mix (get_own_modulated_param_value (wet));
    chorus.process (buffer.left.data, buffer.right.data, n);
}

} // namespace vlmk
