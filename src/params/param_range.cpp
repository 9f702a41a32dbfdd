#include "params/param_range.h"

namespace vlmk {

ParamRange ParamRange::from (const juce::NormalisableRange<float>& range) noexcept
{
    ParamRange r;
    r.start = range.start;
    r.end = range.end;
    r.interval = range.interval;
    r.skew = range.skew;
    r.linear = range.skew == 1.0f;

    // Remap functions are invisible from outside: probe the conversions and
    // keep the original where the plain numbers disagree with it.
    bool same = ! range.symmetricSkew;
    for (const float p : { 0.0f, 0.1f, 0.25f, 0.5f, 0.77f, 1.0f })
    {
        if (! same)
            break;
        const float expected = range.snapToLegalValue (range.convertFrom0to1 (p));
        const float got = r.snap (r.from01 (p));
        same = expected == got || (std::isnan (expected) && std::isnan (got));
    }
    if (! same)
        r.fallback = &range;
    return r;
}

} // namespace vlmk
