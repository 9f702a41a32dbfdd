#include "samples/grain4_src.h"

#include "samples/nmf_set.h"

namespace vlmk {

std::shared_ptr<const Grain4Src> make_grain_source (const NMFSet& set)
{
    if (set.grains == nullptr || ! set.grains->is_valid())
        return {};
    // Built from a copy made through the stored form, as a reload would see it.
    const Grain4Set grains (set.grains->to_var());
    auto source = std::make_shared<Grain4Src>();
    source->sample_rate = grains.sample_rate;
    source->base_pitch = grains.base_pitch;
    source->duration = grains.duration;
    source->name = grains.name;
    return source;
}

} // namespace vlmk
