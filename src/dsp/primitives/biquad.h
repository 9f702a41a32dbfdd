#pragma once
// Biquad: one second-order section in transposed direct form II, designed as
// a Butterworth high-pass, with an optional parabolic clip of its output.
//
//     Biquad hp;  hp.cutoff = 10.0f;          // owner sets cutoff (and clip)
//     hp.set_butterworth_highpass (rate);     // prepare
//     hp.process (samples, n);                // audio thread, in place
//
// Coefficients and state are double: a corner far below the rate (10 Hz
// designed at 4 x 192 kHz) puts both poles within 1e-4 of z = 1, where float
// rounding of a1 and a2 lands a pole on the unit circle and DC never decays.
// The clip acts on what leaves the section only: the recursion stays linear.
// State at or below 1e-8 in magnitude is zeroed once per block, so silence
// in gives exact zeros out.

#include "dsp/primitives/shapers.h"

#include <cmath>

namespace vlmk {

struct Biquad
{
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;
    double sample_rate = -1.0;
    float cutoff = 0.0f;
    bool clip = false;

    // Bilinear transform at the stored cutoff; clears the state.
    void set_butterworth_highpass (double rate) noexcept
    {
        const double k = std::tan (3.14159265358979323846 * (double) cutoff / rate);
        const double sqrt2 = 1.4142135623730951;
        const double norm = 1.0 / (1.0 + sqrt2 * k + k * k);
        b0 = norm;
        b1 = -2.0 * norm;
        b2 = norm;
        a1 = 2.0 * (k * k - 1.0) * norm;
        a2 = (1.0 - sqrt2 * k + k * k) * norm;
        sample_rate = rate;
        reset();
    }

    void reset() noexcept { s1 = s2 = 0.0; }

    // One sample through the section (state in z1, z2).
    double tick (double x, double& z1, double& z2) const noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void process (float* data, int n) noexcept
    {
        // The state lives in locals so the loop keeps it in registers.
        double z1 = s1, z2 = s2;
        if (clip)
        {
            for (int i = 0; i < n; ++i)
                data[i] = soft_clip_parabolic ((float) tick ((double) data[i], z1, z2));
        }
        else
        {
            for (int i = 0; i < n; ++i)
                data[i] = (float) tick ((double) data[i], z1, z2);
        }
        s1 = flush (z1);
        s2 = flush (z2);
    }

    static double flush (double z) noexcept { return std::abs (z) <= 1e-8 ? 0.0 : z; }
};

// Both channels of a stereo pair in one loop: the same results as two
// process() calls, with the two recursions interleaved (each is bound by
// its own latency).
inline void process_stereo (Biquad& l, Biquad& r, float* left, float* right, int n) noexcept
{
    if (l.clip || r.clip)
    {
        l.process (left, n);
        r.process (right, n);
        return;
    }
    double l1 = l.s1, l2 = l.s2, r1 = r.s1, r2 = r.s2;
    for (int i = 0; i < n; ++i)
    {
        const double yl = l.tick ((double) left[i], l1, l2);
        const double yr = r.tick ((double) right[i], r1, r2);
        left[i] = (float) yl;
        right[i] = (float) yr;
    }
    l.s1 = Biquad::flush (l1);
    l.s2 = Biquad::flush (l2);
    r.s1 = Biquad::flush (r1);
    r.s2 = Biquad::flush (r2);
}

// One-pole DC blocker: y = r y1 + x - x1, voiced at 44.1 kHz with r = 0.995
// (time constant about 200 samples, corner near 35 Hz); set_sample_rate
// keeps that corner at any rate.
struct DcBlocker
{
    float r = 0.995f;
    float x1 = 0.0f;
    float y1 = 0.0f;

    // r = 1 - 0.005 x 44100 / rate: the same time in seconds at every rate.
    static float coefficient_for (double rate) noexcept { return (float) (1.0 - 0.005 * 44100.0 / rate); }
    void set_sample_rate (double rate) noexcept { r = coefficient_for (rate); }
    void reset() noexcept { x1 = y1 = 0.0f; }

    void process (float* data, int n) noexcept
    {
        float px = x1, py = y1;
        for (int i = 0; i < n; ++i)
        {
            const float x = data[i];
            py = r * py + x - px;
            px = x;
            data[i] = py;
        }
        x1 = px;
        y1 = py;
    }
};

inline void process_stereo (DcBlocker& l, DcBlocker& r, float* left, float* right, int n) noexcept
{
    float lx = l.x1, ly = l.y1, rx = r.x1, ry = r.y1;
    for (int i = 0; i < n; ++i)
    {
        const float xl = left[i], xr = right[i];
        ly = l.r * ly + xl - lx;
        ry = r.r * ry + xr - rx;
        lx = xl;
        rx = xr;
        left[i] = ly;
        right[i] = ry;
    }
    l.x1 = lx;
    l.y1 = ly;
    r.x1 = rx;
    r.y1 = ry;
}

// The frame of the note-tied modulators: a DC blocker per channel in front
// of the engine and a Butterworth high-pass per channel behind it.
//
//     frame.prepare (rate, design_rate); // both run at rate; the high-passes
//                                        // are designed for design_rate
//     frame.begin (left, right, n);      // DC blockers
//     ...                                // the engine's own work
//     frame.end (left, right, n);        // high-passes
struct StereoDcFrame
{
    explicit StereoDcFrame (float highpass_hz) noexcept { hp_left.cutoff = hp_right.cutoff = highpass_hz; }

    void prepare (double rate, double highpass_design_rate) noexcept
    {
        dc_left.set_sample_rate (rate);
        dc_right.set_sample_rate (rate);
        hp_left.set_butterworth_highpass (highpass_design_rate);
        hp_right.set_butterworth_highpass (highpass_design_rate);
    }
    void prepare (double rate) noexcept { prepare (rate, rate); }
    void reset() noexcept
    {
        dc_left.reset();
        dc_right.reset();
        hp_left.reset();
        hp_right.reset();
    }
    void begin (float* left, float* right, int n) noexcept { process_stereo (dc_left, dc_right, left, right, n); }
    void end (float* left, float* right, int n) noexcept { process_stereo (hp_left, hp_right, left, right, n); }

    DcBlocker dc_left, dc_right;
    Biquad hp_left, hp_right;
};

} // namespace vlmk
