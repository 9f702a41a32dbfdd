#pragma once
// The straightforward reference of the modulation path, for tests: the
// summed offsets of a parameter as one pass over its routes, and the
// modulated value a parameter gives for an offset, both written out here in
// float so that they can be compared with the real path to the last bit.
//
//     ReferenceRoutes routes;                       // mirrors the route registry
//     routes.refresh (registry, "cutoff", index_of_source);
//     float o = reference_offset (routes.of ("cutoff"), values);   // values[s]: source s
//     float v = reference_modulated_value (o, param);
//
// The sums take each route's depth as it is now, limited to -1..1 (not a
// finite number: 0), and add source value times depth in route order. Route
// order is an input, not part of what is checked: float sums depend on it,
// and it is the order in which the registry listed the parameter's routes
// when one of them last came or went (get_modulations(), map order).

#include "modulation/modulation_registry.h"
#include "params/float_value.h"
#include "params/plugin_param.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vlmk::test {

// One route as the reference sums it: which source (an index into the
// test's list of source values) and the route's live depth.
struct ReferenceRoute
{
    int source = -1;
    std::shared_ptr<ModulationDepthParam> depth;
};

using ReferenceRouteList = std::vector<ReferenceRoute>;

inline float reference_limit_depth (float depth)
{
    if (! std::isfinite (depth))
        return 0.0f;
    return depth < -1.0f ? -1.0f : (depth > 1.0f ? 1.0f : depth);
}

// Sum over the routes of values[source] * limited depth, in route order.
inline float reference_offset (const ReferenceRouteList& routes, const float* values)
{
    float sum = 0.0f;
    for (const auto& r : routes)
        sum += values[r.source] * reference_limit_depth (r.depth->get_value());
    return sum;
}

// x = offset * scale + value01, clamped to 0..1 (NaN: 0).
inline float reference_modulated01 (float offset, float scale, float value01)
{
    const float x = offset * scale + value01;
    if (! (x >= 0.0f))
        return 0.0f;
    return x < 1.0f ? x : 1.0f;
}

// The range's mapping of a proportion, written out for the ranges the
// parameter layer makes (a power skew, no custom functions).
inline float reference_from01 (const juce::NormalisableRange<float>& range, float x)
{
    x = std::clamp (x, 0.0f, 1.0f);
    if (range.skew != 1.0f && x > 0.0f)
        x = std::exp (std::log (x) / range.skew);
    return range.start + (range.end - range.start) * x;
}

inline float reference_snap (const juce::NormalisableRange<float>& range, float v)
{
    if (range.interval > 0.0f)
        v = range.start + range.interval * std::floor ((v - range.start) / range.interval + 0.5f);
    return (v <= range.start || range.end <= range.start) ? range.start : (v >= range.end ? range.end : v);
}

// The plain modulated value. Without an offset the plain value itself is
// returned when it lies in the range (no round trip through the skew).
inline float reference_modulated_value (float offset, const PluginParam& param)
{
    const auto& range = param.get_float_value().get_range();
    const float plain = param.get_value();
    if (offset == 0.0f && plain >= range.start && plain <= range.end)
        return reference_snap (range, plain);
    const float x = reference_modulated01 (offset, param.get_spec().modulation_scale, param.get_value01());
    return reference_snap (range, reference_from01 (range, x));
}

inline float reference_modulated_value01 (float offset, const PluginParam& param)
{
    return reference_modulated01 (offset, param.get_spec().modulation_scale, param.get_value01());
}

inline bool same_bits (float a, float b)
{
    return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
}

// The routes of every destination, in the order their sums use.
class ReferenceRoutes
{
public:
    // Re-reads the destination's routes from the registry; call it whenever
    // a route to the destination came or went (the real path rebuilds the
    // destination's sums then, and only then).
    void refresh (const ModulationRegistry& registry, const juce::String& destination,
                  const std::function<int (const juce::String&)>& index_of_source)
    {
        auto& list = routes[destination];
        list.clear();
        for (const auto& info : registry.get_modulations())
        {
            if (info.destination_id != destination)
                continue;
            const auto route = registry.get_modulation (info.source_id, destination);
            const int source = index_of_source (info.source_id);
            if (route != nullptr && route->depth != nullptr && source >= 0)
                list.push_back ({ source, route->depth });
        }
    }

    const ReferenceRouteList& of (const juce::String& destination) const
    {
        static const ReferenceRouteList none;
        const auto it = routes.find (destination);
        return it != routes.end() ? it->second : none;
    }

private:
    std::map<juce::String, ReferenceRouteList> routes;
};

} // namespace vlmk::test
