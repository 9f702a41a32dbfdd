#include "dsp/primitives/octave_phasor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vlmk {
namespace {

constexpr double pi = 3.141592653589793;
constexpr double rate = 48000.0;

// Amplitude of the component at f over a whole number of its periods.
double amplitude_at (const std::vector<float>& x, double f)
{
    double s = 0.0, c = 0.0;
    for (size_t k = 0; k < x.size(); ++k)
    {
        s += x[k] * std::sin (2 * pi * f * (double) k / rate);
        c += x[k] * std::cos (2 * pi * f * (double) k / rate);
    }
    return 2.0 * std::hypot (s, c) / (double) x.size();
}

// Sub-blocks of 32 at a fixed setting, the first set() jumping.
std::vector<float> render (float pitch, float fine, float base, float added, int samples)
{
    OctavePhasor phasor (0.02f);
    phasor.prepare (rate);
    std::vector<float> out;
    while ((int) out.size() < samples)
    {
        phasor.set (pitch, fine, base, added);
        for (int i = 0; i < 32; ++i)
            out.push_back (phasor.next());
    }
    out.resize ((size_t) samples);
    return out;
}

TEST (OctavePhasor, PitchesAgainstPureSines)
{
    // Amplitudes of the parabolic sine's fundamental (0.9975 peak, within
    // 0.0026 of a sine) at the frequencies the octave law gives.
    struct Case { float pitch, fine, base, added; double f_low, a_low, f_high, a_high; };
    const Case cases[] = {
        { 0.0f, 0.0f, 100.0f, 0.0f, 100.0, 1.0, 200.0, 0.0 },
        { 0.5f, 0.0f, 100.0f, 0.0f, 100.0, 0.5, 200.0, 0.5 },
        { 0.25f, 0.0f, 100.0f, 0.0f, 100.0, 0.75, 200.0, 0.25 },
        { -1.0f, 0.0f, 100.0f, 0.0f, 50.0, 1.0, 100.0, 0.0 },
        { -0.5f, 0.0f, 100.0f, 0.0f, 50.0, 0.5, 100.0, 0.5 },
        { 2.0f, 0.0f, 100.0f, 0.0f, 400.0, 1.0, 800.0, 0.0 },
        { 0.0f, 1.0f, 100.0f, 0.0f, 200.0, 1.0, 400.0, 0.0 },
        { 0.0f, 0.0f, 0.0f, 5.0f, 5.0, 1.0, 10.0, 0.0 },
        { 1.0f, 0.0f, 100.0f, 50.0f, 250.0, 1.0, 500.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto out = render (c.pitch, c.fine, c.base, c.added, 48000);
        EXPECT_NEAR (amplitude_at (out, c.f_low), c.a_low, 0.004) << c.pitch << " " << c.base;
        EXPECT_NEAR (amplitude_at (out, c.f_high), c.a_high, 0.004) << c.pitch << " " << c.base;
    }

    // The slow phase alone is a sine of the base frequency sample by sample.
    const auto out = render (0.0f, 0.0f, 100.0f, 0.0f, 960);
    for (size_t k = 0; k < out.size(); ++k)
        ASSERT_NEAR (out[k], std::sin (2 * pi * 100.0 * (double) (k + 1) / rate), 0.0026) << k;
}

TEST (OctavePhasor, GlidesThroughOctavesWithoutAJump)
{
    // Ramps 0 -> 1 -> 2 -> 1 -> -1 of 959 samples each; the largest step between
    // samples is what the fastest sine allows (2 pi f_max / R) plus the
    // crossfade's share, nowhere near the jump a phase reset would give.
    OctavePhasor phasor (0.02f);
    phasor.prepare (rate);
    const float base = 1000.0f;
    float previous = 0.0f, worst = 0.0f;
    int samples = 0;
    for (const float pitch : { 0.0f, 1.0f, 2.0f, 1.0f, -1.0f })
    {
        for (int b = 0; b < 40; ++b)
        {
            phasor.set (pitch, 0.0f, base, 0.0f);
            for (int i = 0; i < 32; ++i, ++samples)
            {
                const float y = phasor.next();
                if (samples > 0)
                    worst = std::fmax (worst, std::abs (y - previous));
                previous = y;
            }
        }
    }
    const double fastest = 2.0 * pi * (4.0 * base) / rate;   // the faster sine just below pitch 2
    EXPECT_LT (worst, fastest * 1.01 + 2.0 / 959.0);
    EXPECT_GT (worst, fastest * 0.9);
}

TEST (OctavePhasor, StaysPreciseOverLongNotes)
{
    // Two minutes at 10 kHz: the phases hold their precision (a float of an
    // unbounded phase would be off by whole fractions of a cycle by now).
    OctavePhasor phasor (0.02f);
    phasor.prepare (rate);
    const double f = 10000.0;
    const long total = 48000L * 120;
    float y = 0.0f;
    double worst = 0.0;
    for (long k = 0; k < total; k += 32)
    {
        phasor.set (0.0f, 0.0f, (float) f, 0.0f);
        for (int i = 0; i < 32; ++i)
        {
            y = phasor.next();
            if (k >= total - 4800)
            {
                const long n = k + i + 1;
                const double phase = std::fmod ((double) n * f, rate) / rate;
                worst = std::fmax (worst, std::abs (y - std::sin (2 * pi * phase)));
            }
        }
    }
    EXPECT_LT (worst, 0.004);
}

TEST (OctavePhasor, RampJumpsAfterResetAndInputsThatAreNotNumbers)
{
    OctavePhasor phasor (0.02f);
    phasor.prepare (rate);
    EXPECT_EQ (phasor.get_pitch_ramp().get_steps_to_target(), 959);
    phasor.set (1.5f, 0.0f, 100.0f, 0.0f);
    EXPECT_EQ (phasor.get_pitch_ramp().getCurrentValue(), 1.5f);   // armed at construction
    phasor.set (0.5f, 0.0f, 100.0f, 0.0f);
    EXPECT_EQ (phasor.get_pitch_ramp().getCurrentValue(), 1.5f);   // now it ramps
    EXPECT_TRUE (phasor.get_pitch_ramp().isSmoothing());
    phasor.reset();
    phasor.set (-2.0f, 0.0f, 100.0f, 0.0f);
    EXPECT_EQ (phasor.get_pitch_ramp().getCurrentValue(), -2.0f);
    EXPECT_NEAR (phasor.get_increment(), 25.0 / rate, 1e-12);

    const float nan = std::nanf ("");
    phasor.set (nan, nan, nan, nan);
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE (std::isfinite (phasor.next())) << i;
}

TEST (OctavePhasor, RenderAtRestGivesTheCrossfadeOfItsPhases)
{
    // A pitch at rest on and off the octave: each block's values are
    // c fast + (1 - c) slow of the phases start + k increment, to the bit.
    struct Case { float pitch, fine, base, added; };
    const Case cases[] = {
        { 0.0f, 0.0f, 100.0f, 0.0f }, { 1.0f, 0.0f, 100.0f, 50.0f }, { -1.0f, 0.3f, 250.0f, 0.0f },
        { 0.25f, 0.0f, 100.0f, 0.0f }, { 2.5f, 0.0f, 80.0f, 0.0f },   { -0.0f, 0.0f, 0.0f, 5.0f },
    };
    for (const auto& c : cases)
    {
        OctavePhasor phasor (0.02f);
        phasor.prepare (rate);
        phasor.reset();
        phasor.set (c.pitch, c.fine, c.base, c.added);
        const double slow_inc = phasor.get_increment(), fast_inc = 2.0 * slow_inc;
        const float mix = c.pitch - std::floor (c.pitch);
        double fast0 = 0.0, slow0 = 0.0;
        for (const int n : { 64, 1, 7, 128, 33 })
        {
            std::vector<float> out ((size_t) n);
            phasor.render (out.data(), n);
            for (int i = 0; i < n; ++i)
            {
                const double k = (double) (i + 1);
                const float fast = parabolic_sine ((float) (fast0 + k * fast_inc));
                const float slow = parabolic_sine ((float) (slow0 + k * slow_inc));
                ASSERT_EQ (out[(size_t) i], mix * fast + (1.0f - mix) * slow) << c.pitch << " " << n << " " << i;
            }
            fast0 += (double) n * fast_inc;
            slow0 += (double) n * slow_inc;
        }
    }
}

} // namespace
} // namespace vlmk
