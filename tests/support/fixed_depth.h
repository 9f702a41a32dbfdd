#pragma once
// A modulation depth with a plain value set directly (-1..1), for tests and
// benchmarks that build offset computers by hand.
#include "params/float_value.h"

namespace vlmk::test {

class FixedDepth : public FloatValue
{
public:
    explicit FixedDepth (float plain_depth = 1.0f) : depth (plain_depth) {}

    float depth;
    juce::NormalisableRange<float> range { -1.0f, 1.0f };

    float get_value() const override { return depth; }
    float get_default_value01() const override { return 0.5f; }
    void set_value01_async (float x) override { set_value01 (x); }
    void begin_gesture() override {}
    void end_gesture() override {}
    void set_value01 (float x) override { depth = 2.0f * x - 1.0f; }
    const juce::NormalisableRange<float>& get_range() const override { return range; }
};

} // namespace vlmk::test
