#include <gtest/gtest.h>

#include "dsp/array_helpers.h"

#include <cmath>

namespace vlmk {
namespace {

using Floats = juce::Array<float>;
using Ints = juce::Array<int>;

TEST (ArrayHelpers, WindowsArePeriodicAndEmptyBelowOne)
{
    const auto hann = make_hann_window (4);
    ASSERT_EQ (hann.size(), 4);
    const float expected[] = { 0.0f, 0.5f, 1.0f, 0.5f };
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (hann[i], expected[i], 1e-6f);

    // A periodic window: sin of pi i / n, against a double-precision reference.
    const auto sine = make_sine_window (64, 2.0f);
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR (sine[i], 2.0 * std::sin (3.14159265358979 * i / 64.0), 1e-5);

    EXPECT_TRUE (make_hann_window (0).isEmpty());
    EXPECT_TRUE (make_sine_window (-3, 1.0f).isEmpty());
}

TEST (ArrayHelpers, PeakSearch)
{
    struct Case
    {
        Floats values;
        Ints peaks;
    };
    const Case cases[] = {
        { { 0, 1, 1, 1, 0 }, { 2 } },        // a plateau counts once, at its middle
        { { 0, 1, 1, 2, 0 }, { 3 } },        // a plateau that rises is no peak
        { { 2, 1, 2 }, {} },                 // the ends are never peaks
        { { 0, 3, 0, 3, 0 }, { 1, 3 } },
        { { 0, 1, 1, 0 }, { 1 } },           // an even plateau rounds down
        { { 0, 1, 1, 1 }, {} },              // a plateau running into the end
        { {}, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (find_peak_indices (c.values), c.peaks);
}

TEST (ArrayHelpers, OrderingAndPadding)
{
    EXPECT_EQ (argsort_ascending ({ 0.5f, 0.1f, 0.5f }), (Ints { 1, 0, 2 }));
    const auto down = argsort_descending ({ 0.2f, 0.9f, 0.5f });
    EXPECT_EQ (down, (Ints { 1, 2, 0 }));

    EXPECT_EQ (pad_floats ({ 1, 2 }, 2), (Floats { 0, 0, 1, 2, 0, 0 }));
    EXPECT_EQ (pad_floats ({ 1, 2 }, -1), (Floats { 1, 2 }));
    EXPECT_EQ (pad_ints_at_end ({ 4 }, 2), (Ints { 4, 0, 0 }));
    EXPECT_EQ (pad_ints_at_end ({ 4 }, -2), (Ints { 4 }));
    EXPECT_EQ (add_floats ({ 1, 2, 3 }, { 10, 20 }), (Floats { 11, 22 }));
}

TEST (ArrayHelpers, SumsDistancesAndNormalising)
{
    Floats ramp;
    for (int i = 1; i <= 11; ++i)   // not a multiple of four: the tail is summed too
        ramp.add ((float) i);
    EXPECT_FLOAT_EQ (sum_floats (ramp), 66.0f);

    EXPECT_FLOAT_EQ (float_distance ({ 3, 4 }, { 0, 0 }), 5.0f);
    EXPECT_FLOAT_EQ (float_distance ({ 3, 4 }, { 3 }), 4.0f);   // missing b counts as 0
    EXPECT_FLOAT_EQ (float_distance ({ 3 }, { 0, 100 }), 3.0f); // only the length of a

    Floats v { -4, 2 };
    normalise_peak (v);
    EXPECT_EQ (v, (Floats { -1, 0.5f }));
    Floats zeros { 0, 0 };
    normalise_peak (zeros);
    EXPECT_EQ (zeros, (Floats { 0, 0 }));
}

} // namespace
} // namespace vlmk
