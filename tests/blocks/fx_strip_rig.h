#pragma once
// The strip runner with the effects tests' input: on the left a tone with a
// weaker one far above it, on the right a third.
#include "strip_runner.h"

namespace vlmk::test {

struct FxStripRig : StripRunner
{
    explicit FxStripRig (const juce::String& strip_id, double sample_rate_ = rate) : StripRunner (strip_id, sample_rate_)
    {
        input_left = [this] (int k) {
            return (float) (0.4 * std::sin (2 * 3.14159265358979 * 220.0 * k / sample_rate)
                            + 0.1 * std::sin (2 * 3.14159265358979 * 1870.0 * k / sample_rate));
        };
        input_right = [this] (int k) { return (float) (0.3 * std::sin (2 * 3.14159265358979 * 330.0 * k / sample_rate)); };
    }
};

} // namespace vlmk::test
