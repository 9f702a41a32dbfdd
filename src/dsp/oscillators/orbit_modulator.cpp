/*
 * Phase modulation by vector addition: each piece of up to 32 samples is analysed into two
 * components per channel, a modulator pair is generated in one of three ways, and both channels
 * are rebuilt with that same pair. The flags choose the generator at run time, while the template
 * keeps that choice out of the sample loops. Filter and oscillator states carry over from piece to
 * piece.
 */
#include "dsp/oscillators/orbit_modulator.h"

#include <cmath>

namespace vlmk {

namespace {

enum Form { parabel, circle_form, ellipse };

} // namespace

void OrbitModulator::set (float c, float ratio, float base_hz, float fine, float added_hz) noexcept
{
    character = c;
    // Only the oscillator in use gets the new frequency, so use_phasor has to be set before this
    // call. Without the phasor, ratio 1, base 220, fine 3 and nothing added give 2 * 220 + 3 = 443
    // Hz.
    if (use_phasor)
        phasor.set (ratio, fine, base_hz, added_hz);
    else
        rotation.set (clamp_frequency (std::exp2 (ratio) * base_hz + added_hz + fine, min_hz, max_hz));
}

template <int form>
void OrbitModulator::orbit (float* left, float* right, int n) noexcept
{
    // The recursions first (analysers, modulator), each over the sub-block;
    // then the geometry, sample by sample without a carried value.
    float al[max_block], bl[max_block], ar[max_block], br[max_block], p0[max_block], p1[max_block];
    analyser_left.process_block (left, al, bl, n);
    analyser_right.process_block (right, ar, br, n);
    if constexpr (form == ellipse)
    {
        for (int i = 0; i < n; ++i)
        {
            rotation.rotate();
            p0[i] = (float) rotation.c;
            p1[i] = (float) rotation.s;
        }
    }
    else if constexpr (form == circle_form)
    {
        phasor.render (p0, n);
        // p0 is input and first output at once: the phasor's values are replaced by the first half
        // of the pair.
        partner.process_block (p0, p0, p1, n);
    }
    else
    {
        phasor.render (p0, n);
        for (int i = 0; i < n; ++i)
        {
            // q = 0.6 gives 0.8; the clamp below keeps a q slightly beyond 1 from turning into a
            // NaN.
            const float rest = 1.0f - p0[i] * p0[i];
            p1[i] = std::sqrt (rest > 0.0f ? rest : 0.0f);
        }
    }

    const float length = 2.0f * character;
    for (int i = 0; i < n; ++i)
    {
        // The unit phase vectors (a zero pair stays zero), the modulator
        // added, and the channel rebuilt at its magnitude: Y m / |(X, Y)|,
        // or Y m at the origin.
        const float ml = std::sqrt (al[i] * al[i] + bl[i] * bl[i]);
        const float mr = std::sqrt (ar[i] * ar[i] + br[i] * br[i]);
        const float dl = ml > 0.0f ? ml : 1.0f;
        const float dr = mr > 0.0f ? mr : 1.0f;
        const float u0 = length * p0[i];
        const float u1 = length * p1[i];
        const float xl = al[i] / dl + u0, yl = bl[i] / dl + u1;
        const float xr = ar[i] / dr + u0, yr = br[i] / dr + u1;
        const float hl = std::sqrt (xl * xl + yl * yl);
        const float hr = std::sqrt (xr * xr + yr * yr);
        // For the pair (3, 4) the magnitude is 5 and the unit vector (0.6, 0.8). With no modulator
        // this returns 4, the second component itself; adding (0, 1) gives (0.6, 1.8), of length
        // about 1.897, and so about 4.74.
        left[i] = yl * ml / (hl > 0.0f ? hl : 1.0f);
        right[i] = yr * mr / (hr > 0.0f ? hr : 1.0f);
    }
}

void OrbitModulator::process (float* left, float* right, int n) noexcept
{
    for (; n > max_block; n -= max_block, left += max_block, right += max_block)
        process (left, right, max_block);
    if (n <= 0)
        return;
    frame.begin (left, right, n);
    // circle has no effect while use_phasor is off.
    if (! use_phasor)
        orbit<ellipse> (left, right, n);
    else if (circle)
        orbit<circle_form> (left, right, n);
    else
        orbit<parabel> (left, right, n);
    frame.end (left, right, n);
}

void OrbitModulator::prepare (double rate) noexcept
{
    frame.prepare (rate);
    rotation.set_sample_rate (rate);
    phasor.prepare (rate);
}

void OrbitModulator::reset() noexcept
{
    partner.reset();
    analyser_left.reset();
    analyser_right.reset();
    phasor.reset();
    frame.reset();
    rotation.reset();
}

} // namespace vlmk
