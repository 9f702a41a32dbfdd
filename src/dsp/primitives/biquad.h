#pragma once
// Biquad: one second-order section in transposed direct form II, designed as
// a Butterworth high-pass, with an optional parabolic clip of its output.
//
//     Biquad hp;  hp.cutoff = 10.0f;          // owner sets cutoff (and clip)
//     hp.set_butterworth_highpass (rate);     // prepare: double design, float coefficients
//     hp.process (samples, n);                // audio thread, in place
//
// The clip acts on what leaves the section only: the recursion stays linear.
// State at or below 1e-8 in magnitude is zeroed once per block, so silence
// in gives exact zeros out.

#include "dsp/primitives/shapers.h"

#include <cmath>

namespace vlmk {

struct Biquad
{
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
    double sample_rate = -1.0;
    float cutoff = 0.0f;
    bool clip = false;

    // Bilinear transform at the stored cutoff; clears the state.
    void set_butterworth_highpass (double rate) noexcept
    {
        const double k = std::tan (3.14159265358979323846 * (double) cutoff / rate);
        const double sqrt2 = 1.4142135623730951;
        const double norm = 1.0 / (1.0 + sqrt2 * k + k * k);
        b0 = (float) norm;
        b1 = (float) (-2.0 * norm);
        b2 = (float) norm;
        a1 = (float) (2.0 * (k * k - 1.0) * norm);
        a2 = (float) ((1.0 - sqrt2 * k + k * k) * norm);
        sample_rate = rate;
        reset();
    }

    void reset() noexcept { s1 = s2 = 0.0f; }

    void process (float* data, int n) noexcept
    {
        // The state lives in locals so the loop keeps it in registers.
        float z1 = s1, z2 = s2;
        if (clip)
        {
            for (int i = 0; i < n; ++i)
            {
                const float x = data[i];
                const float y = b0 * x + z1;
                z1 = b1 * x - a1 * y + z2;
                z2 = b2 * x - a2 * y;
                data[i] = soft_clip_parabolic (y);
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                const float x = data[i];
                const float y = b0 * x + z1;
                z1 = b1 * x - a1 * y + z2;
                z2 = b2 * x - a2 * y;
                data[i] = y;
            }
        }
        s1 = std::abs (z1) <= 1e-8f ? 0.0f : z1;
        s2 = std::abs (z2) <= 1e-8f ? 0.0f : z2;
    }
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
    float l1 = l.s1, l2 = l.s2, r1 = r.s1, r2 = r.s2;
    for (int i = 0; i < n; ++i)
    {
        const float xl = left[i], xr = right[i];
        const float yl = l.b0 * xl + l1;
        const float yr = r.b0 * xr + r1;
        l1 = l.b1 * xl - l.a1 * yl + l2;
        r1 = r.b1 * xr - r.a1 * yr + r2;
        l2 = l.b2 * xl - l.a2 * yl;
        r2 = r.b2 * xr - r.a2 * yr;
        left[i] = yl;
        right[i] = yr;
    }
    l.s1 = std::abs (l1) <= 1e-8f ? 0.0f : l1;
    l.s2 = std::abs (l2) <= 1e-8f ? 0.0f : l2;
    r.s1 = std::abs (r1) <= 1e-8f ? 0.0f : r1;
    r.s2 = std::abs (r2) <= 1e-8f ? 0.0f : r2;
}

// One-pole DC blocker: y = r y1 + x - x1. Owners use r = 0.995 (time
// constant about 200 samples).
struct DcBlocker
{
    float r = 0.995f;
    float x1 = 0.0f;
    float y1 = 0.0f;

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
//     frame.prepare (rate);         // designs both high-passes
//     frame.begin (left, right, n); // DC blockers
//     ...                           // the engine's own work
//     frame.end (left, right, n);   // high-passes
struct StereoDcFrame
{
    explicit StereoDcFrame (float highpass_hz) noexcept { hp_left.cutoff = hp_right.cutoff = highpass_hz; }

    void prepare (double rate) noexcept
    {
        hp_left.set_butterworth_highpass (rate);
        hp_right.set_butterworth_highpass (rate);
    }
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
