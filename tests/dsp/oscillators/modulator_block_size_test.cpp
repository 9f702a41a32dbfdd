#include "osc_test_signals.h"

#include "dsp/oscillators/amplitude_modulator.h"
#include "dsp/oscillators/orbit_modulator.h"
#include "dsp/oscillators/ring_modulator.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

using namespace test;
constexpr double rate = 48000.0;

// The same signal through two engines, once in blocks of irregular sizes
// (above 32 too: the engines cut them) and once in blocks of 32.
template <typename Engine, typename Set>
double largest_difference (Set&& set)
{
    Engine a, b;
    a.prepare (rate);
    b.prepare (rate);
    auto la = sine (900.0, rate, 2000, 0.5), ra = sine (200.0, rate, 2000, 0.3);
    auto lb = la, rb = ra;
    size_t start = 0;
    for (const int n : { 1, 7, 100, 32, 0, 33, 64, 200 })
    {
        set (a);
        a.process (la.data() + start, ra.data() + start, n);
        start += (size_t) n;
    }
    for (size_t k = 0; k < start; k += 32)
    {
        set (b);
        b.process (lb.data() + k, rb.data() + k, (int) std::min<size_t> (32, start - k));
    }
    double worst = 0.0;
    for (size_t k = 0; k < start; ++k)
        worst = std::fmax (worst, std::fmax (std::abs (la[k] - lb[k]), std::abs (ra[k] - rb[k])));
    return worst;
}

TEST (Modulators, BlockSizeDoesNotChangeTheOutput)
{
    // Settings stand still, so where the set() calls fall does not matter;
    // the phasor forms its phases per block (float rounding, carried by the
    // high-passes).
    EXPECT_EQ (largest_difference<RingModulator> ([] (RingModulator& m) { m.set (0.7f, 0.5f, 300.0f, 5.0f); }), 0.0);
    EXPECT_LT (largest_difference<OrbitModulator> ([] (OrbitModulator& m) { m.set (0.4f, 0.3f, 300.0f, 0.0f, 5.0f); }), 1e-4);
    EXPECT_LT (largest_difference<AmplitudeModulator> ([] (AmplitudeModulator& m) { m.set (0.7f, 0.3f, 0.0f, 300.0f, 5.0f); }), 1e-4);
}

} // namespace
} // namespace vlmk
