#include "dsp/oscillators/orbit_modulator.h"

#include <cmath>

namespace vlmk {

namespace {

enum Form { parabel, circle_form, ellipse };

// The magnitude of (a, b); the pair becomes its unit vector when not zero.
inline float normalise (float& a, float& b) noexcept
{
    const float m = std::sqrt (a * a + b * b);
    if (m > 0.0f)
    {
        a /= m;
        b /= m;
    }
    return m;
}

// Y m / |(X, Y)|, or Y m at the origin.
inline float rebuild (float x, float y, float m) noexcept
{
    const float h = std::sqrt (x * x + y * y);
    return h > 0.0f ? y * m / h : y * m;
}

} // namespace

OrbitModulator::OrbitModulator() noexcept
{
    hp_left.cutoff = hp_right.cutoff = 10.0f;
}

void OrbitModulator::set (float c, float ratio, float base_hz, float fine, float added_hz) noexcept
{
    character = c;
    if (use_phasor)
        phasor.set (ratio, fine, base_hz, added_hz);
    else
        rotation.set (clamp_frequency (std::exp2 (ratio) * base_hz + added_hz + fine, min_hz, max_hz));
}

template <int form>
void OrbitModulator::orbit (float* left, float* right, int n) noexcept
{
    const float length = 2.0f * character;
    for (int i = 0; i < n; ++i)
    {
        auto [al, bl] = analyser_left.process (left[i]);
        auto [ar, br] = analyser_right.process (right[i]);
        const float ml = normalise (al, bl);
        const float mr = normalise (ar, br);

        float p0, p1;
        if constexpr (form == ellipse)
        {
            rotation.rotate();
            p0 = (float) rotation.c;
            p1 = (float) rotation.s;
        }
        else if constexpr (form == circle_form)
        {
            const auto pair = partner.process (phasor.next());
            p0 = pair.first;
            p1 = pair.second;
        }
        else
        {
            const float q = phasor.next();
            const float rest = 1.0f - q * q;
            p0 = q;
            p1 = std::sqrt (rest > 0.0f ? rest : 0.0f);
        }
        const float u0 = length * p0;
        const float u1 = length * p1;
        left[i] = rebuild (al + u0, bl + u1, ml);
        right[i] = rebuild (ar + u0, br + u1, mr);
    }
}

void OrbitModulator::process (float* left, float* right, int n) noexcept
{
    process_stereo (dc_left, dc_right, left, right, n);
    if (! use_phasor)
        orbit<ellipse> (left, right, n);
    else if (circle)
        orbit<circle_form> (left, right, n);
    else
        orbit<parabel> (left, right, n);
    process_stereo (hp_left, hp_right, left, right, n);
}

void OrbitModulator::prepare (double rate) noexcept
{
    hp_left.set_butterworth_highpass (rate);
    hp_right.set_butterworth_highpass (rate);
    rotation.set_sample_rate (rate);
    phasor.prepare (rate);
}

void OrbitModulator::reset() noexcept
{
    phasor.reset();
    dc_left.reset();
    dc_right.reset();
    hp_left.reset();
    hp_right.reset();
    rotation.reset();
}

} // namespace vlmk
