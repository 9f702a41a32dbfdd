// The fixed curves of the smart equaliser.
#include "dsp/effects/eq.h"

#include <cmath>

namespace vlmk {

const std::array<MagicEqSection, 7>& magic_eq_sections()
{
    using S = MagicEqState;
    using K = MagicEqSection;
    // std::pow runs once, on the first call, and the reference stays valid from then on. A state
    // can own several rows: unrumble and unmud have two each. The last column is a factor, not dB:
    // 10^0.4 is about 2.51.
    static const std::array<MagicEqSection, 7> sections { {
        { S::unrumble, K::butterworth_high_pass, 40.0, 0.0, 1.0f },
        { S::unrumble, K::butterworth_high_pass, 40.0, 0.0, 1.0f },
        { S::unmud, K::peak, 250.0, 1.65, (float) std::pow (10.0, -0.3) },
        { S::unmud, K::peak, 80.0, 0.89, (float) std::pow (10.0, 0.2) },
        { S::warmth, K::peak, 150.0, 0.52, (float) std::pow (10.0, 0.3) },
        { S::presence, K::peak, 4000.0, 2.11, (float) std::pow (10.0, 0.3) },
        { S::air, K::high_shelf, 12000.0, 0.71, (float) std::pow (10.0, 0.4) },
    } };
    return sections;
}

} // namespace vlmk
