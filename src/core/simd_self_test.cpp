/*
 * Runs a fixed set of arithmetic checks against the four-lane vector layer and builds the text
 * lines that describe the processor and the build. simd_self_test_failed() is the guarded entry:
 * under a mutex it starts the battery once, each result passes through simd_check(), and the
 * shared state keeps the count and the failure flag. The report functions use none of that state,
 * so they can be called before or after the battery.
 */
#include "core/simd_self_test.h"

#include "core/logging.h"
#include "core/simd.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace vlmk {

namespace {

// The count and the failure flag are atomic because simd_check() changes them without taking
// run_mutex, and the flag is also read outside it. The plain bool ran is touched only while
// run_mutex is held.
struct BatteryState
{
    std::atomic<int> check_count { 0 };
    std::atomic<bool> failed { false };
    bool ran = false;
    std::mutex run_mutex;
};

// The local static is constructed on first use, and the language makes that safe when several
// threads arrive together.
BatteryState& battery()
{
    static BatteryState state;
    return state;
}

} // namespace

bool simd_check (bool ok, const juce::String& name)
{
    auto& state = battery();
    ++state.check_count;
    if (! ok)
    {
        log_static_error ("error when running SIMD check: " + name);
        state.failed = true;
    }
    return ok;
}

// Results returned by check are ignored, so one failure doesn't stop the later checks.
void run_simd_checks (const std::function<bool (bool, const juce::String&)>& check)
{
    using simd::Float4;
    using simd::Int4;

    const Float4 roots = simd::sqrt (Float4 (4.0f, 9.0f, 16.0f, 25.0f));
    for (int lane = 0; lane < 4; ++lane)
        check (roots.get (lane) == static_cast<float> (lane + 2), "sqrt test " + juce::String (lane));

    // 1/3 has no exact float value, so the quotients are compared within a tolerance rather than
    // for equality.
    const Float4 quotients = Float4 (1.0f, 2.0f, 3.0f, 4.0f) / Float4 (3.0f, 4.0f, 5.0f, 8.0f);
    const Float4 expected_quotients (0.3333333f, 0.5f, 0.6f, 0.5f);
    check (simd::all_of (simd::abs (quotients - expected_quotients) <= Float4 (0.1f)), "div test 1");

    Int4 counted;
    for (int lane = 0; lane < 4; ++lane)
        counted.set (lane, 100 + lane);
    for (int lane = 0; lane < 4; ++lane)
        check (counted.get (lane) == 100 + lane, "int init check " + juce::String (lane));

    // Truncation would give 2, 2, 1, 11 here, so lanes 1 and 2 tell rounding from truncating.
    Int4 expected_rounded;
    expected_rounded.set (0, 2);
    expected_rounded.set (1, 3);
    expected_rounded.set (2, 2);
    expected_rounded.set (3, 11);
    check (simd::all_equal (simd::round_to_int (Float4 (2.0f, 2.7f, 1.9f, 11.2f)), expected_rounded),
           "float to int conversion");

    // Lane 0 is less, lane 1 equal, lanes 2 and 3 greater, so each of the six comparisons yields a
    // different mask and a mix-up shows.
    const Float4 x (1.0f, 2.0f, 2.5f, 3.0f);
    const Float4 y (3.0f, 2.0f, 2.4f, 1.0f);
    const Float4 ones (1.0f);
    check (simd::all_equal (simd::iff (x == y, ones), Float4 (0.0f, 1.0f, 0.0f, 0.0f)), "iff EQ test");
    check (simd::all_equal (simd::iff (x != y, ones), Float4 (1.0f, 0.0f, 1.0f, 1.0f)), "iff NEQ test");
    check (simd::all_equal (simd::iff (x > y, ones), Float4 (0.0f, 0.0f, 1.0f, 1.0f)), "iff GT test");
    check (simd::all_equal (simd::iff (x < y, ones), Float4 (1.0f, 0.0f, 0.0f, 0.0f)), "iff LT test");
    check (simd::all_equal (simd::iff (x >= y, ones), Float4 (0.0f, 1.0f, 1.0f, 1.0f)), "iff GTEQ test");
    check (simd::all_equal (simd::iff (x <= y, ones), Float4 (1.0f, 1.0f, 0.0f, 0.0f)), "iff LTEQ test");

    check (simd::all_equal (simd::max (x, y), Float4 (3.0f, 2.0f, 2.5f, 3.0f)), "max test");
    check (simd::all_equal (simd::min (x, y), Float4 (1.0f, 2.0f, 2.4f, 1.0f)), "min test");

    const Float4 v (-1.0f, 0.0f, 1.0f, 2.0f);
    check (simd::all_equal (simd::abs (v), Float4 (1.0f, 0.0f, 1.0f, 2.0f)), "abs test");
    check (simd::all_equal (-v, Float4 (1.0f, 0.0f, -1.0f, -2.0f)), "minus test");

    // The negative lanes tell truncation from flooring, which would give -1 and -3.
    check (simd::all_equal (simd::trunc (Float4 (1.7f, 1.3f, -0.3f, -2.3f)), Float4 (1.0f, 1.0f, 0.0f, -2.0f)),
           "trunc test");

    check (simd::all_equal (simd::clamp (Float4 (-7.0f, -2.0f, 3.0f, 4.0f), Float4 (-3.0f), Float4 (3.0f)),
                            Float4 (-3.0f, -2.0f, 3.0f, 3.0f)),
           "limits 1 test ");

    // Samples -1.00 to 0.99 in steps of 0.01; all four lanes hold the same x, so reading lane 0 is
    // enough.
    double largest_error = 0.0;
    for (int i = 0; i < 200; ++i)
    {
        const float xi = static_cast<float> (i) * 0.01f - 1.0f;
        const float approx = fast_hann_pm1 (Float4 (xi)).get (0);
        const float c = std::cos (xi * juce::MathConstants<float>::pi * 0.5f);
        const float reference = c * c;
        largest_error = std::max (largest_error, std::abs (static_cast<double> (approx) - static_cast<double> (reference)));
    }
    check (largest_error <= 0.012, "fast_hann_pm1");
}

// Neither takes the mutex nor sets ran: after a direct call, simd_self_test_failed() still runs
// the battery, and the logged count goes on from 23 to 46.
void run_simd_self_test()
{
    run_simd_checks ([] (bool ok, const juce::String& name) { return simd_check (ok, name); });

    auto& state = battery();
    if (! state.failed)
        log_static ("Performed " + juce::String (state.check_count.load()) + " SIMD checks w/o any issue.");
}

bool simd_self_test_failed()
{
    auto& state = battery();
    {
        // Hosts may create instances on several threads; the battery runs once.
        std::lock_guard<std::mutex> lock (state.run_mutex);
        if (! state.ran)
        {
            // Runs with the lock held, so other callers wait for the finished result. The mutex
            // isn't recursive: nothing called from here may enter simd_self_test_failed() or the
            // reset.
            run_simd_self_test();
            state.ran = true;
        }
    }
    return state.failed;
}

bool cpu_is_compatible()
{
   #if VLMK_SIMD_SSE
    return juce::SystemStats::hasSSE();
   #else
    return true;
   #endif
}

juce::String cpu_simd_level_name()
{
    using S = juce::SystemStats;
    // Newest x86 level first, since a processor with AVX2 also reports the older ones; the first
    // match wins.
    if (S::hasNeon())   return "NEON";
    if (S::hasAVX2())   return "AVX2";
    if (S::hasAVX())    return "AVX";
    if (S::hasSSE42())  return "SSE42";
    if (S::hasSSE41())  return "SSE41";
    if (S::hasSSSE3())  return "SSSE3";
    if (S::hasSSE3())   return "SSE3";
    if (S::hasSSE2())   return "SSE2";
    return "unknown";
}

juce::String cpu_simd_report()
{
    return "CPU supports SIMD with " + cpu_simd_level_name() + " standard.";
}

juce::String simd_variant_report()
{
    return "Plugin variant expects CPU with " + juce::String (simd_variant_name) + " using "
         + juce::String (simd_float_lanes) + " floats per instruction. ";
}

juce::String cpu_compatibility_report()
{
    return cpu_is_compatible() ? "CPU is compatible with the plugin variant."
                               : "ERROR - CPU does not support the SIMD standard of the plugin variant.";
}

void reset_simd_self_test()
{
    auto& state = battery();
    // Keeps the reset from landing in the middle of a battery started by simd_self_test_failed().
    std::lock_guard<std::mutex> lock (state.run_mutex);
    state.check_count = 0;
    state.failed = false;
    state.ran = false;
}

} // namespace vlmk
