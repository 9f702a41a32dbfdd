#include "strip_runner.h"

#include "blocks/distortion_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vlmk {
namespace {

// A Drive change while a steady input plays moves the shaped level smoothly
// from the old curve to the new one: no step where the ramp starts or ends.
TEST (Saturator, DriveRampMovesEveryTypeWithoutAStep)
{
    struct Case { int type; float from, to; };
    const Case cases[] = {
        { SaturationBlock::strong, 2.0f, 4.0f },
        { SaturationBlock::strong, 4.0f, 2.0f },
        { SaturationBlock::warm, 2.0f, 4.0f },
        { SaturationBlock::digital, 1.0f, 2.0f },
    };
    constexpr float level = 0.05f;
    for (const auto& c : cases)
    {
        test::StripRunner s ("fil");
        s.input_left = [] (int) { return level; };
        s.input_right = [] (int) { return -level; };
        s.insert ("Saturate_1");
        s.param ("Saturate_1", "Type")->set_value ((float) c.type);
        s.set ("Saturate_1", "Drive", c.from);
        s.start (200.0f);
        std::vector<float> left, right;
        s.run (20, left, right);
        s.set ("Saturate_1", "Drive", c.to);
        s.run (60, left, right);   // the 20 ms ramp and rest after it

        const auto shape = SaturationBlock::shape_of (c.type);
        auto at_rest = [&] (float drive) {
            const float k = shape.factor * drive;
            return saturation_curve (shape.curve, k * level) / saturation_curve (shape.curve, k);
        };
        const float before = at_rest (c.from), after = at_rest (c.to);
        EXPECT_NEAR (left[19 * 32], before, 1e-6f) << c.type;
        EXPECT_NEAR (left.back(), after, 1e-6f) << c.type;
        EXPECT_NEAR (right.back(), -after, 1e-6f) << c.type;
        // Each step of the ramp is a small share of the whole move.
        const float largest_step = std::abs (after - before) / 100.0f;
        for (size_t k = 19 * 32 + 1; k < left.size(); ++k)
        {
            ASSERT_LE (std::abs (left[k] - left[k - 1]), largest_step) << c.type << " at " << k;
            ASSERT_GE (left[k], std::min (before, after) - 1e-6f) << c.type << " at " << k;
            ASSERT_LE (left[k], std::max (before, after) + 1e-6f) << c.type << " at " << k;
        }
    }
}

} // namespace
} // namespace vlmk
