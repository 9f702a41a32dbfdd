/*
 * Checks the SIMD layer from three sides: the self test and the lines it logs, the report strings,
 * and vector results compared lane by lane with scalar math. The self test remembers its outcome
 * for the whole process, so the log tests use a fixture that resets it, along with the logger,
 * before and after each test. The other tests compare returned values directly and need no log.
 */
#include "core/simd_self_test.h"

#include "core/logging.h"
#include "core/simd.h"
#include "temp_data_roots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace vlmk {

namespace {

class SimdSelfTestLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PluginLogger::reset_for_tests();
        reset_simd_self_test();
        // The temporary roots must exist before the logger is created on the next line. TearDown
        // goes the other way and resets the logger before it releases them.
        roots = std::make_unique<test::TempDataRoots>();
        PluginLogger::instance();
    }

    void TearDown() override
    {
        PluginLogger::reset_for_tests();
        reset_simd_self_test();
        roots.reset();
    }

    // Reads the log back from disk, so a message counts only once it has reached the file. It
    // counts lines, not occurrences: a line that holds the text twice adds one.
    int count_lines_containing (const juce::String& text) const
    {
        juce::StringArray lines;
        lines.addLines (PluginLogger::instance().get_log_file().loadFileAsString());
        int n = 0;
        for (const auto& line : lines)
            n += line.contains (text) ? 1 : 0;
        return n;
    }

    std::unique_ptr<test::TempDataRoots> roots;
};

} // namespace

TEST (SimdSelfTest, TheChecksInOrderAllPass)
{
    // These 23 names are the count that the closing log line reports, so a new check changes both
    // places. Order matters, and so does the trailing space in "limits 1 test ".
    const juce::StringArray expected_names {
        "sqrt test 0", "sqrt test 1", "sqrt test 2", "sqrt test 3", "div test 1",
        "int init check 0", "int init check 1", "int init check 2", "int init check 3",
        "float to int conversion", "iff EQ test", "iff NEQ test", "iff GT test", "iff LT test",
        "iff GTEQ test", "iff LTEQ test", "max test", "min test", "abs test", "minus test",
        "trunc test", "limits 1 test ", "fast_hann_pm1",
    };

    juce::StringArray names;
    run_simd_checks ([&] (bool ok, const juce::String& name) {
        // EXPECT does not stop the run, so each failing check is reported by name and the list is
        // still collected.
        EXPECT_TRUE (ok) << name;
        names.add (name);
        return ok;
    });
    EXPECT_EQ (names, expected_names);
}

TEST_F (SimdSelfTestLog, RunsOncePerProcessAndReportsTheCount)
{
    EXPECT_FALSE (simd_self_test_failed());
    EXPECT_FALSE (simd_self_test_failed());
    EXPECT_FALSE (simd_self_test_failed());

    EXPECT_EQ (count_lines_containing (" [ STATIC ] (-) Performed 23 SIMD checks w/o any issue."), 1);
    // The shorter text would also match a closing line with another count, so this rules out a
    // second one of any kind.
    EXPECT_EQ (count_lines_containing ("Performed "), 1);
    EXPECT_EQ (count_lines_containing ("error when running SIMD check: "), 0);
}

TEST_F (SimdSelfTestLog, AFailedCheckLogsItsNameAndSuppressesTheClosingLine)
{
    EXPECT_FALSE (simd_check (false, "trunc test"));
    EXPECT_TRUE (simd_check (true, "sqrt test 0"));
    // The failure recorded by hand sticks: neither the passing check after it nor this call clears
    // it, and the closing line stays out of the log.
    EXPECT_TRUE (simd_self_test_failed());

    EXPECT_EQ (count_lines_containing (" [ STATIC ] (-) ERROR: error when running SIMD check: trunc test #####"), 1);
    EXPECT_EQ (count_lines_containing ("error when running SIMD check: "), 1);
    EXPECT_EQ (count_lines_containing ("Performed "), 0);
}

TEST (SimdSelfTest, Reports)
{
    // Compiled here and in the library: both must see the same variant.
   #if VLMK_SIMD_SSE
    EXPECT_EQ (simd_variant_report(), "Plugin variant expects CPU with SSE using 4 floats per instruction. ");
   #else
    EXPECT_EQ (simd_variant_report(), "Plugin variant expects CPU with scalar using 4 floats per instruction. ");
   #endif
    // The level depends on the machine that runs the test, so only membership in this list is
    // checked, and the expected report is built from the name returned.
    const juce::StringArray levels { "NEON", "AVX2", "AVX", "SSE42", "SSE41", "SSSE3", "SSE3", "SSE2", "unknown" };
    EXPECT_TRUE (levels.contains (cpu_simd_level_name())) << cpu_simd_level_name();
    EXPECT_EQ (cpu_simd_report(), "CPU supports SIMD with " + cpu_simd_level_name() + " standard.");
    EXPECT_EQ (cpu_compatibility_report(), cpu_is_compatible() ? "CPU is compatible with the plugin variant."
                                                               : "ERROR - CPU does not support the SIMD standard of the plugin variant.");
}

TEST (SimdSelfTest, FastHannFollowsItsFormulaAndCosineSquared)
{
    using simd::Float4;

    const Float4 ends = fast_hann_pm1 (Float4 (0.0f, -1.0f, 1.0f, 0.5f));
    // At 0 the formula gives 1 / 1 exactly. At -1 and 1 the numerator is (1 - 2) * 1 + 1 = 0.
    EXPECT_EQ (ends.get (0), 1.0f);
    EXPECT_NEAR (ends.get (1), 0.0f, 1e-7);
    EXPECT_NEAR (ends.get (2), 0.0f, 1e-7);

    double largest_error = 0.0;
    for (int i = 0; i < 200; ++i)
    {
        const double x = i * 0.01 - 1.0;
        const double xx = x * x;
        // The numerator equals (1 - x * x) squared. For x = 0.5 it is 0.5625, divided by about
        // 1.1047 this gives 0.5092, where the squared cosine is 0.5.
        const double formula = ((xx - 2.0) * xx + 1.0) / (0.41894633 * xx + 1.0);
        const float lane = fast_hann_pm1 (Float4 (static_cast<float> (x))).get (0);
        EXPECT_NEAR (lane, formula, 1e-6) << x;

        const double c = std::cos (x * juce::MathConstants<double>::pi * 0.5);
        largest_error = std::max (largest_error, std::abs (formula - c * c));
    }
    // The error is bounded from both sides, so a formula that came much closer to the cosine would
    // fail too. It is measured on the double formula; the 1e-6 check above ties the vector code to
    // it.
    EXPECT_GT (largest_error, 0.0095);
    EXPECT_LT (largest_error, 0.0115);

    // Every lane is computed on its own.
    const Float4 mixed = fast_hann_pm1 (Float4 (-0.25f, 0.75f, 0.1f, -0.9f));
    const float inputs[] = { -0.25f, 0.75f, 0.1f, -0.9f };
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ (mixed.get (lane), fast_hann_pm1 (Float4 (inputs[lane])).get (0));
}

TEST (SimdLayer, LaneOperationsMatchScalarMath)
{
    using simd::Float4;

    // The halves test ties, which nearbyint rounds to even in the default mode: 1.5 and 2.5 both
    // give 2. The sum 1000000.5 is still exact in float and rounds to 1000000.
    const std::vector<float> values { -7.5f, -2.5f, -1.5f, -0.5f, -0.3f, 0.0f, 0.5f, 1.5f, 2.5f, 2.7f, 1e6f + 0.5f, 3.0f };
    // Slides a window of four along the list one step at a time, so 12 values give 9 windows and
    // the middle values pass through every lane.
    for (size_t i = 0; i + 3 < values.size(); ++i)
    {
        const Float4 v (values[i], values[i + 1], values[i + 2], values[i + 3]);
        // The same window reversed, so sums and products pair different values: lane 0 combines
        // the first with the last.
        const Float4 w (values[i + 3], values[i + 2], values[i + 1], values[i]);
        const auto rounded = simd::round_to_int (v);
        const auto truncated = simd::trunc (v);
        const auto absolute = simd::abs (v);
        const auto clamped = simd::clamp (v, Float4 (-2.0f), Float4 (2.0f));
        const auto sum = v + w;
        const auto product = v * w;
        for (int lane = 0; lane < 4; ++lane)
        {
            const float a = v.get (lane);
            const float b = w.get (lane);
            EXPECT_EQ (rounded.get (lane), static_cast<int32_t> (std::nearbyint (a))) << a;
            EXPECT_EQ (truncated.get (lane), std::trunc (a)) << a;
            EXPECT_EQ (absolute.get (lane), std::fabs (a)) << a;
            EXPECT_EQ (clamped.get (lane), std::min (std::max (a, -2.0f), 2.0f)) << a;
            EXPECT_EQ (sum.get (lane), a + b);
            EXPECT_EQ (product.get (lane), a * b);
        }
    }
}

TEST (SimdLayer, NaNLanesFollowTheSseRulesInEveryVariant)
{
    using simd::Float4;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Lane by lane, the two operands cover NaN on the left only, on the right only, on both sides
    // and on neither.
    const Float4 a (nan, 1.0f, nan, 2.0f);
    const Float4 b (1.0f, nan, nan, 2.0f);
    const Float4 one (1.0f);

    // max and min give the second operand when either is NaN; ordered
    // comparisons are false with a NaN, "not equal" is true.
    struct Case
    {
        const char* what;
        Float4 got;
        float expected[4];
    };
    // iff keeps the second argument where the comparison holds and gives 0 elsewhere. For max,
    // lane 0 has NaN first and yields 1, while lane 1 has NaN second and yields NaN.
    const Case cases[] = {
        { "max", simd::max (a, b), { 1.0f, nan, nan, 2.0f } },
        { "min", simd::min (a, b), { 1.0f, nan, nan, 2.0f } },
        { "==", simd::iff (a == b, one), { 0, 0, 0, 1 } },
        { "!=", simd::iff (a != b, one), { 1, 1, 1, 0 } },
        { "<", simd::iff (a < b, one), { 0, 0, 0, 0 } },
        { ">", simd::iff (a > b, one), { 0, 0, 0, 0 } },
        { "<=", simd::iff (a <= b, one), { 0, 0, 0, 1 } },
        { ">=", simd::iff (a >= b, one), { 0, 0, 0, 1 } },
    };
    for (const auto& c : cases)
        for (int lane = 0; lane < 4; ++lane)
        {
            // NaN never equals itself, so EXPECT_EQ would fail even on the right answer.
            if (std::isnan (c.expected[lane]))
                EXPECT_TRUE (std::isnan (c.got.get (lane))) << c.what << " lane " << lane;
            else
                EXPECT_EQ (c.got.get (lane), c.expected[lane]) << c.what << " lane " << lane;
        }
    // Lanes 0 and 2 hold NaN and compare unequal to themselves, which is enough to make all_of
    // false.
    EXPECT_FALSE (simd::all_of (a == a));
}

} // namespace vlmk
