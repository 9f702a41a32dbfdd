/*
 * Runs OrbitModulator in its three forms, picked by two flags, and compares the output with
 * independently built expectations. Audio goes through run_stereo, which repeats the same set()
 * call ahead of each sub-block of 32, so the settings stand still during a run. With zero
 * character the expectation is a chain of the float stages themselves; otherwise it is a
 * per-sample model in double, kept in step with the engine by updating its phasor every 32
 * samples. The last test renders no audio and reads the frequencies that set() leaves behind.
 */
#include "osc_test_signals.h"

#include "dsp/oscillators/orbit_modulator.h"

#include <gtest/gtest.h>

#include <tuple>

namespace vlmk {
namespace {

using namespace test;
constexpr double rate = 48000.0;

// Unscoped, so a failure message prints the form as 0, 1 or 2.
enum Form { parabel, circle, ellipse };

// Circle counts only on top of the phasor: ellipse clears both flags, parabel sets use_phasor
// alone.
void set_form (OrbitModulator& orbit, Form form)
{
    orbit.circle = form == circle;
    orbit.use_phasor = form != ellipse;
}

TEST (OrbitModulator, SilenceStaysSilentInEveryForm)
{
    for (const Form form : { parabel, circle, ellipse })
    {
        OrbitModulator orbit;
        orbit.prepare (rate);
        set_form (orbit, form);
        std::vector<float> left (4800, 0.0f), right (4800, 0.0f);
        run_stereo (left, right, [&] (float* l, float* r, int n) { orbit.process (l, r, n); },
                    [&] { orbit.set (0.5f, 0.3f, 440.0f, 0.1f, 3.0f); });
        for (size_t k = 0; k < left.size(); ++k)
        {
            // Exact zero is asked for at character 0.5, where the modulator vector has length 2 ·
            // 0.5 = 1 and can cancel a unit phase vector.
            ASSERT_EQ (left[k], 0.0f) << form << " " << k;
            ASSERT_EQ (right[k], 0.0f) << form << " " << k;
        }
    }
}

TEST (OrbitModulator, NoCharacterGivesTheAllpassShiftedInput)
{
    // With C = 0 each output is the Hilbert pair's second output of the
    // DC-blocked input, at its own magnitude, high-passed at 10 Hz (the last
    // float rounding of the rebuild is all that differs; the high-pass carries
    // it, see osc_test_signals.h).
    for (const Form form : { parabel, circle, ellipse })
    {
        auto left = sine (700.0, rate, 4800, 0.6);
        auto right = sine (3100.0, rate, 4800, 0.2);
        std::vector<float> expect_left = left, expect_right = right;
        {
            DcBlocker dc_l, dc_r;
            dc_l.set_sample_rate (rate);
            dc_r.set_sample_rate (rate);
            HilbertTransformer h_l, h_r;
            Biquad hp_l, hp_r;
            // The design call is given just the rate, so the cutoff has to be assigned first.
            hp_l.cutoff = hp_r.cutoff = 10.0f;
            hp_l.set_butterworth_highpass (rate);
            hp_r.set_butterworth_highpass (rate);
            run_stereo (expect_left, expect_right, [&] (float* l, float* r, int n) {
                dc_l.process (l, n);
                dc_r.process (r, n);
                for (int i = 0; i < n; ++i)
                {
                    l[i] = h_l.process (l[i]).second;
                    r[i] = h_r.process (r[i]).second;
                }
                hp_l.process (l, n);
                hp_r.process (r, n);
            });
        }
        OrbitModulator orbit;
        orbit.prepare (rate);
        set_form (orbit, form);
        // Ratio, base, fine and added are all nonzero on purpose: at zero character none of them
        // may reach the output.
        run_stereo (left, right, [&] (float* l, float* r, int n) { orbit.process (l, r, n); },
                    [&] { orbit.set (0.0f, -1.5f, 220.0f, 0.2f, -40.0f); });
        for (size_t k = 0; k < left.size(); ++k)
        {
            ASSERT_NEAR (left[k], expect_left[k], 1.5e-3) << form << " " << k;
            ASSERT_NEAR (right[k], expect_right[k], 1.5e-3) << form << " " << k;
        }
    }
}

// The Hilbert transformer in double: four sections (c - z^-2) / (1 - c z^-2)
// per path, path A one sample late.
struct HilbertRef
{
    struct Section { double c, u1 = 0, u2 = 0, v1 = 0, v2 = 0; };
    Section a[4], b[4];
    double delayed = 0.0;
    HilbertRef()
    {
        for (int i = 0; i < 4; ++i)
        {
            // The coefficients come from the class under test, so this model checks the filtering,
            // not the coefficient values.
            a[i].c = HilbertTransformer::path_a_coefficients[i];
            b[i].c = HilbertTransformer::path_b_coefficients[i];
        }
    }
    static double run (Section* path, double x)
    {
        for (int i = 0; i < 4; ++i)
        {
            auto& q = path[i];
            // u holds past inputs and v past outputs, two samples back. From rest an impulse of 1
            // gives c, then 0, then c · c - 1.
            const double v = q.c * (x + q.v2) - q.u2;
            // The older value must be moved before the newer one overwrites it.
            q.u2 = q.u1; q.u1 = x; q.v2 = q.v1; q.v1 = v;
            x = v;
        }
        return x;
    }
    std::pair<double, double> operator() (double x)
    {
        const double first = delayed;
        delayed = run (a, x);
        return { first, run (b, x) };
    }
};

// The orbit in double: analytic signal, unit phase vector plus 2 C times the
// modulator vector, rebuilt at the input's magnitude, high-passed. The
// phasor forms take their phasor value from a twin OctavePhasor; ELLIPSE
// turns an exact cosine and sine.
std::vector<double> reference (const std::vector<float>& x, Form form, double character, float ratio, float base)
{
    DcBlockerRef dc (rate);
    HilbertRef analyser, partner;
    HighpassRef hp (10.0, rate);
    OctavePhasor phasor (0.02f);
    phasor.prepare (rate);
    // No limits are applied here, so callers need a frequency inside the engine's 20 to 20000 Hz;
    // ratio 0.5 on 330 Hz gives about 466.7 Hz.
    const double hz = std::exp2 ((double) ratio) * base;
    std::vector<double> y (x.size());
    for (size_t k = 0; k < x.size(); ++k)
    {
        if (k % 32 == 0 && form != ellipse)
            phasor.set (ratio, 0.0f, base, 0.0f);
        auto [re, im] = analyser (dc (x[k]));
        const double m = std::hypot (re, im);
        // Silence has no direction: re and im then stay 0 instead of becoming 0/0.
        if (m > 0.0)
        {
            re /= m;
            im /= m;
        }
        double p0, p1;
        if (form == ellipse)
        {
            // k + 1, because the rotation has already turned one step when the first sample uses
            // it.
            p0 = std::cos (2 * pi * hz * (double) (k + 1) / rate);
            p1 = std::sin (2 * pi * hz * (double) (k + 1) / rate);
        }
        else if (form == circle)
            std::tie (p0, p1) = partner (phasor.next());
        else
        {
            p0 = phasor.next();
            // The root is never negative, so this form sweeps only a half circle: p0 = 0.6 gives
            // p1 = 0.8. The fmax keeps a p0 rounded past 1 from giving NaN.
            p1 = std::sqrt (std::fmax (0.0, 1.0 - p0 * p0));
        }
        const double big_x = re + 2 * character * p0, big_y = im + 2 * character * p1;
        const double h = std::hypot (big_x, big_y);
        // Only the direction of the sum is kept. With re = 1, im = 0, character 0.3 and p = (0, 1)
        // the sum is (1, 0.6), h is about 1.166 and the output about 0.514 m. A sum of zero length
        // skips the division.
        y[k] = hp (h > 0.0 ? big_y * m / h : big_y * m);
    }
    return y;
}

// Character 0.3 adds a vector of length 0.6 to one of length 1, leaving at least 0.4; character 1
// adds length 2, leaving at least 1.
TEST (OrbitModulator, EveryFormAgainstADoublePrecisionReference)
{
    // Characters away from 0.5, where the sum vector keeps clear of the origin.
    for (const Form form : { parabel, circle, ellipse })
        for (const float character : { 0.3f, 1.0f })
        {
            auto left = sine (500.0, rate, 9600, 0.5);
            auto right = sine (2300.0, rate, 9600, 0.25);
            const auto ref_left = reference (left, form, character, 0.5f, 330.0f);
            const auto ref_right = reference (right, form, character, 0.5f, 330.0f);
            OrbitModulator orbit;
            orbit.prepare (rate);
            set_form (orbit, form);
            run_stereo (left, right, [&] (float* l, float* r, int n) { orbit.process (l, r, n); },
                        [&] { orbit.set (character, 0.5f, 330.0f, 0.0f, 0.0f); });
            double worst = 0.0;
            for (size_t k = 0; k < left.size(); ++k)
            {
                worst = std::fmax (worst, std::fmax (std::abs (left[k] - ref_left[k]), std::abs (right[k] - ref_right[k])));
            }
            EXPECT_LT (worst, 1.5e-3) << form << " " << character;
        }
}

// Hertz here are 2^ratio · base + fine + added, then limited: 16 · 5000 = 80000 becomes 20000, and
// 100 - 200 = -100 becomes 20.
TEST (OrbitModulator, EllipseFrequencyAndItsLimits)
{
    struct Case { float ratio, base, fine, added; float hz; };
    const Case cases[] = {
        { 0.0f, 440.0f, 0.0f, 0.0f, 440.0f },
        { 1.0f, 440.0f, 0.3f, 10.0f, 890.3f },   // fine counts in hertz here
        { 0.0f, 5.0f, 0.0f, 0.0f, 20.0f },
        { 4.0f, 5000.0f, 0.0f, 0.0f, 20000.0f },
        { 0.0f, 100.0f, 0.0f, -200.0f, 20.0f },
    };
    for (const auto& c : cases)
    {
        OrbitModulator orbit;
        orbit.prepare (rate);
        set_form (orbit, ellipse);
        orbit.set (0.5f, c.ratio, c.base, c.fine, c.added);
        EXPECT_NEAR (orbit.get_rotation().f, c.hz, 1e-3) << c.base;
    }

    // The phasor forms take fine in octaves and leave the rotation alone.
    OrbitModulator orbit;
    // No set_form here: the default form is a phasor one.
    orbit.prepare (rate);
    orbit.set (0.5f, 1.0f, 100.0f, 1.0f, 0.0f);
    // 100 Hz · 2^(1 + 1) = 400 Hz; fine taken as hertz would give 201.
    EXPECT_NEAR (orbit.get_phasor().get_increment(), 400.0 / rate, 1e-9);
    EXPECT_EQ (orbit.get_rotation().f, 0.0f);
}

} // namespace
} // namespace vlmk
