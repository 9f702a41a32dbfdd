/*
 * Compares the high-pass biquad and the DC blocker with their closed-form responses, and pins how
 * the biquad's state behaves under silence and clipping. The response test sets a cutoff, derives
 * the coefficients for a rate, and checks them three ways: by the measured amplitude of a sine, by
 * the response computed from the coefficients, and by the coefficients themselves. The cutoff has
 * to be set before the coefficients are derived from it. Audio runs in place in blocks of 32, with
 * filter state carried from block to block.
 */
#include "../oscillators/osc_test_signals.h"

#include "dsp/primitives/biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace vlmk {
namespace {

using test::pi;
using test::biquad_response;

// Steady-state amplitude of a processor fed a unit sine at f, by least
// squares over the last `measure` samples.
template <typename Process>
double amplitude (Process&& process, double f, double rate, int settle, int measure)
{
    std::vector<float> block (32);
    double ss = 0.0, sc = 0.0;
    const int total = settle + measure;
    for (int start = 0; start < total; start += 32)
    {
        // The phase comes from the absolute sample index, so the sine runs on without a jump at
        // block borders.
        for (int i = 0; i < 32; ++i)
            block[(size_t) i] = (float) std::sin (2 * pi * f * (start + i) / rate);
        process (block.data(), 32);
        for (int i = 0; i < 32; ++i)
        {
            const int k = start + i;
            // The last block may run past the total; the processor still gets all 32 samples, but
            // only those inside the measured window are summed.
            if (k < settle || k >= total)
                continue;
            ss += block[(size_t) i] * std::sin (2 * pi * f * k / rate);
            sc += block[(size_t) i] * std::cos (2 * pi * f * k / rate);
        }
    }
    // Over whole cycles a sine of amplitude A at any phase gives sqrt (ss^2 + sc^2) = A * measure
    // / 2, hence the factor 2 / measure.
    return 2.0 * std::sqrt (ss * ss + sc * sc) / measure;
}

TEST (Biquad, ButterworthHighpassResponse)
{
    // The bilinear Butterworth magnitude: 1 / sqrt (1 + (k / K)^4) with
    // k = tan (pi fc / R) and K = tan (pi f / R), in double coefficients
    // even for a corner far below the rate (10 Hz at 192 kHz).
    struct Case { double rate; float cutoff; double f; };
    const Case cases[] = {
        { 48000.0, 10.0f, 10.0 }, { 48000.0, 10.0f, 40.0 }, { 48000.0, 10.0f, 1000.0 },
        { 48000.0, 1000.0f, 500.0 }, { 48000.0, 1000.0f, 2000.0 }, { 192000.0, 10.0f, 5.0 },
    };
    for (const auto& c : cases)
    {
        Biquad hp;
        hp.cutoff = c.cutoff;
        hp.set_butterworth_highpass (c.rate);
        EXPECT_EQ (hp.sample_rate, c.rate);
        const double k = std::tan (pi * c.cutoff / c.rate), big_k = std::tan (pi * c.f / c.rate);
        // At f equal to the cutoff the ratio is 1 and the result 0.7071. For 500 Hz under a 1 kHz
        // corner at 48 kHz, k / K is about 2.002, which gives about 0.242.
        const double expected = 1.0 / std::sqrt (1.0 + std::pow (k / big_k, 4.0));
        // Twenty periods of the cutoff let the transient die out: 96000 samples for 10 Hz at 48
        // kHz. The window is then eight whole periods of f, as the rate divides evenly by f in
        // each case.
        const int settle = (int) (20.0 * c.rate / c.cutoff);
        const double measured = amplitude ([&] (float* d, int n) { hp.process (d, n); }, c.f, c.rate, settle,
                                           (int) (c.rate / c.f) * 8);
        EXPECT_NEAR (measured, expected, 1e-3 + 0.015 * expected) << c.cutoff << " Hz at " << c.f;
        EXPECT_NEAR (biquad_response (hp, c.f, c.rate), expected, 1e-6 + 1e-6 * expected) << c.cutoff << " Hz at " << c.f;
        const double norm = 1.0 / (1.0 + std::sqrt (2.0) * k + k * k);
        EXPECT_NEAR (hp.b0, norm, 1e-15);
        EXPECT_NEAR (hp.a1, 2.0 * (k * k - 1.0) * norm, 1e-15);
        EXPECT_NEAR (hp.a2, (1.0 - std::sqrt (2.0) * k + k * k) * norm, 1e-15);
    }
}

TEST (Biquad, SilenceAfterDecayIsExactlyZero)
{
    Biquad hp;
    hp.cutoff = 10.0f;
    hp.set_butterworth_highpass (48000.0);
    std::vector<float> block (32, 0.5f);
    hp.process (block.data(), 32);
    bool zero = false;
    // 20000 blocks are about 13.3 s. Decay alone would shrink the state only to around 1e-257 in
    // that time, still a nonzero double, so the filter has to set tiny states to zero for this
    // loop to succeed.
    for (int b = 0; b < 20000 && ! zero; ++b)
    {
        std::fill (block.begin(), block.end(), 0.0f);
        hp.process (block.data(), 32);
        zero = hp.s1 == 0.0 && hp.s2 == 0.0;
    }
    ASSERT_TRUE (zero);
    std::fill (block.begin(), block.end(), 0.0f);
    hp.process (block.data(), 32);
    for (float v : block)
        EXPECT_EQ (v, 0.0f);
}

TEST (Biquad, ClipActsOnTheOutputOnly)
{
    Biquad clipped, linear;
    clipped.cutoff = linear.cutoff = 200.0f;
    clipped.set_butterworth_highpass (48000.0);
    linear.set_butterworth_highpass (48000.0);
    clipped.clip = true;

    std::vector<float> a (32), b (32);
    for (int block = 0; block < 8; ++block)
    {
        // An amplitude of 8, well above the 200 Hz corner, drives the output far past 2/3, the
        // level from which the clipper returns exactly 1 in magnitude.
        for (int i = 0; i < 32; ++i)
            a[(size_t) i] = b[(size_t) i] = (float) (8.0 * std::sin (2 * pi * 3000.0 * (block * 32 + i) / 48000.0));
        clipped.process (a.data(), 32);
        linear.process (b.data(), 32);
        for (int i = 0; i < 32; ++i)
        {
            EXPECT_EQ (a[(size_t) i], soft_clip_parabolic (b[(size_t) i]));
            if (std::abs (b[(size_t) i]) >= 0.6666667f)
            {
                EXPECT_EQ (std::abs (a[(size_t) i]), 1.0f);
            }
        }
        // Equal states show that the clipped value is not fed back into the recursion.
        EXPECT_EQ (clipped.s1, linear.s1);
        EXPECT_EQ (clipped.s2, linear.s2);
    }
    // Clearing the flag continues from the same linear state.
    clipped.clip = false;
    std::fill (a.begin(), a.end(), 0.25f);
    std::fill (b.begin(), b.end(), 0.25f);
    clipped.process (a.data(), 32);
    linear.process (b.data(), 32);
    EXPECT_EQ (a, b);
}

TEST (DcBlocker, StepDecaysWithItsTimeConstant)
{
    DcBlocker dc;
    std::vector<float> block (32, 1.0f);
    std::vector<float> out;
    for (int b = 0; b < 32; ++b)
    {
        std::fill (block.begin(), block.end(), 1.0f);
        dc.process (block.data(), 32);
        out.insert (out.end(), block.begin(), block.end());
    }
    // A unit step gives r^n.
    for (int k : { 0, 1, 100, 200, 1000 })
        EXPECT_NEAR (out[(size_t) k], std::pow (0.995, k), 1e-4) << k;
    EXPECT_NEAR (out[200], std::exp (-1.0), 0.01);   // time constant about 200 samples

    // Reset clears the history but keeps the coefficient.
    dc.reset();
    EXPECT_EQ (dc.x1, 0.0f);
    EXPECT_EQ (dc.y1, 0.0f);
    EXPECT_EQ (dc.r, 0.995f);
}

} // namespace
} // namespace vlmk
