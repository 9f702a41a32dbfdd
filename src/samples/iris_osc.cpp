#include "samples/iris_osc.h"

#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "samples/nmf_set.h"

#include <cstring>

namespace vlmk {

Wt4Sample::Wt4Sample (std::shared_ptr<const NMFSet> set)
{
    if (set == nullptr || ! set->is_valid())
        set = std::make_shared<const NMFSet> (true);
    sample_rate = set->sample_rate;
    base_pitch = set->base_pitch > 0.0 ? set->base_pitch : 220.0;
    duration = set->duration;
    name = set->name;
    if (set->grains != nullptr && set->grains->is_valid())
    {
        has_grain_source = true;
        grain_duration = set->grains->duration;
    }
}

//==============================================================================
IrisOsc::IrisOsc (const juce::String& prefix, Voice* voice_, ParamRegistry* registry) : voice (voice_)
{
    static const char* const suffixes[] = { "p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7",
                                            "p8", "pos", "pA", "pB", "wtf", "smooth", "brass" };
    if (registry == nullptr)
        return;
    for (size_t i = 0; i < params.size(); ++i)
        params[i] = registry->get_param (prefix + suffixes[i]);
    mode = registry->get_param ("z08_iris" + prefix.substring (3, 4) + "_i2_mode");
}

IrisOsc::~IrisOsc() = default;

void IrisOsc::start_note (const std::shared_ptr<const Wt4Sample>& sample, float) noexcept
{
    // Copying the pointer only counts a reference; the previous sample
    // stays alive in the synthesiser's slot or the release pool.
    playing = sample;
}

void IrisOsc::render (float* left, float* right, int m, float) noexcept
{
    if (m <= 0)
        return;
    std::memset (left, 0, sizeof (float) * (size_t) m);
    std::memset (right, 0, sizeof (float) * (size_t) m);
}

float IrisOsc::get_position() const noexcept
{
    return get_modulated_param (*this, params[(size_t) pos]);
}

float get_modulated_param (const IrisOsc& osc, const std::shared_ptr<PluginParam>& param) noexcept
{
    return param != nullptr ? param->get_modulated_value_for (osc.get_voice()) : 0.0f;
}

} // namespace vlmk
