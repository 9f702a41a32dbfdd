// The drawn images as the build embeds them: the freeze icon's six arms.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/framework/binary_resources.h"

namespace vlmk {
namespace {

TEST (Art, FreezeIconHasSixArms)
{
    const auto image = load_binary_image ("freeze_png");
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getWidth(), 128);
    const float centre = 64.0f, radius = 40.0f;
    // Arms every 60 degrees from the vertical, empty space half-way between.
    for (int k = 0; k < 12; ++k)
    {
        const double angle = k * juce::MathConstants<double>::pi / 6.0;
        const int x = static_cast<int> (std::floor (centre + radius * std::sin (angle)));
        const int y = static_cast<int> (std::floor (centre - radius * std::cos (angle)));
        const auto pixel = image.getPixelAt (x, y);
        if (k % 2 == 0)
            EXPECT_EQ (pixel.getARGB(), 0xFF8FD3FFu) << "arm at " << k * 30 << " degrees";
        else
            EXPECT_EQ (pixel.getAlpha(), 0) << "between arms at " << k * 30 << " degrees";
    }
}

} // namespace
} // namespace vlmk
