#pragma once
// Modulation for block tests and benchmarks: a source whose value swings
// through 0..1 as the caller steps it, routed with one depth to every
// generic parameter of a block.
#include "fixed_depth.h"
#include "blocks/voice_block.h"
#include "params/mod_value_source.h"
#include "params/param_modulation.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"

#include <cmath>
#include <memory>

namespace vlmk::test {

class SwingSource : public ModValueSource
{
public:
    float get_value (Voice*) override { return phase; }
    float get_mono_value() override { return phase; }
    float get_display_value() override { return phase; }
    void step (float amount) { phase = std::fmod (phase + amount, 1.0f); }
    float phase = 0.0f;
};

// Message thread; the voice's refresh (ParamRegistry::tick_voice_modulation)
// then brings the offsets to the block.
inline void route_generic_params (const VoiceBlock& block, const std::shared_ptr<SwingSource>& source, float depth,
                                  ParamRegistry& registry)
{
    for (int i = 0; i < block.get_generic_count(); ++i)
    {
        auto p = block.get_param_ptr (i);
        ModValueOffsetComputer::Sources sources { source };
        ModValueOffsetComputer::Depths depths { std::make_shared<FixedDepth> (depth) };
        p->get_modulation().store (std::make_shared<const ModValueOffsetComputer> (sources, depths));
        registry.add_modulated_param (p);
    }
}

} // namespace vlmk::test
