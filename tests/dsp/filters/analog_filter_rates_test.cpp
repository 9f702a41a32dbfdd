#include "filter_test_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace vlmk {
namespace {

constexpr double pi = 3.141592653589793;

// What a listener hears of one setting: whether a short burst still rings
// 2 s later and, where it does not, the small-signal response.
struct Character
{
    bool rings = false;
    double gain_50_db = 0.0;
    double corner_hz = 0.0;   // where the response falls 3 dB below its level at 50 Hz
};

// The settled amplitude of a quiet sine at f through the model, over input.
template <typename Model>
double gain_at (Model& m, double rate, float cutoff, float reso, double f)
{
    constexpr double amplitude = 1.0e-3;
    const int settle = (int) (0.05 * rate);
    const int periods = (int) std::ceil (0.02 * f);
    const int measure = (int) std::round (periods * rate / f);
    std::vector<float> x ((size_t) (settle + measure));
    std::vector<std::complex<double>> phasor (x.size());
    const auto step = std::polar (1.0, 2.0 * pi * f / rate);
    std::complex<double> p = 1.0;
    for (size_t k = 0; k < x.size(); ++k, p *= step)
    {
        phasor[k] = p;
        x[k] = (float) (amplitude * p.imag());
    }
    m.reset();
    for (size_t start = 0; start < x.size(); start += 32)
    {
        const int n = (int) std::min<size_t> (32, x.size() - start);
        m.set_params (cutoff, reso);
        m.process (x.data() + start, n);
    }
    std::complex<double> sum;
    for (int k = settle; k < settle + measure; ++k)
        sum += (double) x[(size_t) k] * std::conj (phasor[(size_t) k]);
    return 2.0 * std::abs (sum) / measure / amplitude;
}

template <typename Model>
bool rings_after_two_seconds (Model& m, double rate, float cutoff, float reso);

// Resonance 0 never rings; only resonance 1 is played the 2 s.
template <typename Model>
Character character_of (double rate, float cutoff, float reso)
{
    Model m;
    m.prepare (rate);
    Character out;
    if (reso > 0.0f)
        out.rings = rings_after_two_seconds (m, rate, cutoff, reso);
    if (out.rings)
        return out;

    const double g50 = gain_at (m, rate, cutoff, reso, 50.0);
    out.gain_50_db = test::to_db (g50);
    // The corner lies on the falling side: halve the bracket in log frequency.
    double lo = 0.3 * cutoff, hi = std::min (3.0 * cutoff, 0.45 * 44100.0);
    for (int i = 0; i < 7; ++i)
    {
        const double mid = std::sqrt (lo * hi);
        (gain_at (m, rate, cutoff, reso, mid) >= g50 / std::sqrt (2.0) ? lo : hi) = mid;
    }
    out.corner_hz = std::sqrt (lo * hi);
    return out;
}

// 5 ms of noise, then 2 s of silence and a look at the next 50 ms.
template <typename Model>
bool rings_after_two_seconds (Model& m, double rate, float cutoff, float reso)
{
    std::mt19937 gen (11);
    std::uniform_real_distribution<float> d (-0.2f, 0.2f);
    const int burst = (int) (0.005 * rate), quiet = (int) (2.0 * rate), look = (int) (0.05 * rate);
    std::vector<float> x ((size_t) (burst + quiet + look), 0.0f);
    for (int k = 0; k < burst; ++k)
        x[(size_t) k] = d (gen);
    m.reset();
    for (size_t start = 0; start < x.size(); start += 32)
    {
        const int n = (int) std::min<size_t> (32, x.size() - start);
        m.set_params (cutoff, reso);
        m.process (x.data() + start, n);
    }
    double power = 0.0;
    for (int k = burst + quiet; k < (int) x.size(); ++k)
        power += (double) x[(size_t) k] * x[(size_t) k];
    return std::sqrt (power / look) > 1.0e-5;
}

// Every rate gives the resonance, level and corner that 48 kHz gives.
template <typename Model>
void expect_rate_independent (const char* name, float reso)
{
    for (const float cutoff : { 100.0f, 1000.0f, 10000.0f })
    {
        const auto reference = character_of<Model> (48000.0, cutoff, reso);
        for (const double rate : { 44100.0, 96000.0, 192000.0 })
        {
            const auto got = character_of<Model> (rate, cutoff, reso);
            const auto where = testing::Message() << name << " fc " << cutoff << " reso " << reso << " at " << rate;
            ASSERT_EQ (got.rings, reference.rings) << where;
            if (reference.rings)
                continue;
            EXPECT_NEAR (got.gain_50_db, reference.gain_50_db, 0.5) << where;
            // Within a semitone.
            EXPECT_NEAR (std::log2 (got.corner_hz / reference.corner_hz), 0.0, 1.0 / 12.0)
                << where << ": " << got.corner_hz << " Hz against " << reference.corner_hz;
        }
    }
}

TEST (AnalogFilterRates, LadderWithoutResonanceAsAt48kHz) { expect_rate_independent<ValimakiLadder> ("LADDER", 0.0f); }
TEST (AnalogFilterRates, LadderAtFullResonanceAsAt48kHz) { expect_rate_independent<ValimakiLadder> ("LADDER", 1.0f); }
TEST (AnalogFilterRates, CreamWithoutResonanceAsAt48kHz) { expect_rate_independent<Korg1Filter> ("CREAM", 0.0f); }
TEST (AnalogFilterRates, CreamAtFullResonanceAsAt48kHz) { expect_rate_independent<Korg1Filter> ("CREAM", 1.0f); }

// The ladder's onset of oscillation against a direct search of the
// small-signal loop's phase crossing.
TEST (AnalogFilterRates, LadderCriticalFeedbackMatchesTheLoopPhaseCrossing)
{
    for (const double x : { 0.001, 0.0164, 0.05, 0.1636, 0.3 })
    {
        const double a = x * (1.0 - x) / (1.0 + x);
        auto loop = [a] (double w) {
            const auto z1 = std::polar (1.0, -w);
            const auto stage = a * (1.0 + z1) / (1.0 - z1 + a * z1 + a * z1 * z1);
            return z1 * stage * stage * stage * stage;
        };
        // The loop's phase passes -pi on the way up from 0, then -2 pi
        // beyond 3 a.
        double lo = 1.0e-9, hi = 3.0 * a;
        for (int i = 0; i < 200; ++i)
        {
            const double mid = 0.5 * (lo + hi);
            const auto l = loop (mid);
            (l.imag() < 0.0 || l.real() > 0.0 ? lo : hi) = mid;
        }
        EXPECT_NEAR (ValimakiLadder::critical_feedback (x), 1.0 / std::abs (loop (lo)), 1.0e-9) << x;
    }
}

} // namespace
} // namespace vlmk
