#pragma once
// The equaliser engines of the EQ blocks.
//
// IirSection: one biquad in transposed direct form II whose output snaps to 0
// at or below 1e-8 in magnitude, designed with the framework's
// juce::IIRCoefficients (it keeps no lock, unlike juce::IIRFilter).
//
// ChannelEQ: a five-band stereo equaliser (high-pass, low shelf, two peaks,
// high shelf; every shelf and peak with Q 0.2). Frequencies and gains glide
// over 10 ms; coefficients follow them once per chunk of 32 samples.
//
//     ChannelEQ eq;
//     eq.prepare (48000.0);
//     eq.low_shelf_on = 1.0f; eq.low_shelf_hz = 200.0f; eq.low_shelf_db = -6.0f;
//     eq.process (buffer, buffer, n);                    // audio thread
//
// MagicEqState: one channel of the smart equaliser, five fixed corrective
// stages (un-rumble, un-mud, warmth, presence, air), each faded in by its
// own amount (0 passes the stage unchanged) that glides over 20 ms.

#include "dsp/effects/fx_holder.h"
#include "dsp/param_ramp.h"

#include <array>
#include <cmath>

namespace vlmk {

struct IirSection
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    // Normalised coefficients of a framework design (b0, b1, b2, a1, a2).
    void set (const float (&c)[5]) noexcept
    {
        b0 = c[0];
        b1 = c[1];
        b2 = c[2];
        a1 = c[3];
        a2 = c[4];
    }
    void reset() noexcept { s1 = s2 = 0.0f; }

    // The framework's snap: magnitudes at or below 1e-8 (and NaN) become 0.
    static float snap (float y) noexcept { return std::abs (y) > 1.0e-8f ? y : 0.0f; }

    void process (float* data, int n) noexcept
    {
        // Locals, so that the stores to data cannot force reloads.
        const float c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
        float z1 = s1, z2 = s2;
        for (int i = 0; i < n; ++i)
        {
            const float x = data[i];
            const float y = snap (c0 * x + z1);
            z1 = c1 * x - d1 * y + z2;
            z2 = c2 * x - d2 * y;
            data[i] = y;
        }
        s1 = z1;
        s2 = z2;
    }
};

// Two channels' sections in one loop: the two recursions interleave, with the
// results of two process() calls.
void process_stereo (IirSection& l, IirSection& r, float* left, float* right, int n) noexcept;

class ChannelEQ : public IFx
{
public:
    static constexpr int chunk = 32;
    static constexpr double band_q = 0.2;

    void process (StereoBuffer& in, StereoBuffer& out, int n) override;
    void prepare (double sample_rate) override;
    void reset() override;

    // A band is on when its flag is above 0.5.
    float high_pass_on = 0.0f, high_pass_hz = 120.0f;
    float low_shelf_on = 0.0f, low_shelf_hz = 120.0f, low_shelf_db = 0.0f;
    float peak1_on = 0.0f, peak1_hz = 500.0f, peak1_db = 0.0f;
    float peak2_on = 0.0f, peak2_hz = 500.0f, peak2_db = 0.0f;
    float high_shelf_on = 0.0f, high_shelf_db = 0.0f, high_shelf_hz = 5000.0f;

private:
    enum Band { high_pass, low_shelf, peak1, peak2, high_shelf, num_bands };
    enum Ramp { hp_hz, ls_hz, ls_db, p1_hz, p1_db, p2_hz, p2_db, hs_db, num_ramps };

    void update_coefficients() noexcept;
    // Designs one band for both channels unless its inputs are the last ones.
    void design (Band band, float hz, float db) noexcept;

    double sample_rate = -1.0;
    std::array<IirSection, num_bands> left, right;
    std::array<LinearRamp, num_ramps> ramps;
    std::array<float, num_bands> designed_hz {}, designed_db {};
    std::array<bool, num_bands> designed {};
    bool updated_once = false;
};

// One section of the smart equaliser's fixed curves; gains are the linear
// factors given to the designs.
struct MagicEqSection
{
    enum Kind { butterworth_high_pass, peak, high_shelf };
    int stage;
    Kind kind;
    double hz;
    double q;
    float gain;
};
// The seven sections in processing order.
const std::array<MagicEqSection, 7>& magic_eq_sections();

class MagicEqState
{
public:
    enum Stage { unrumble, unmud, warmth, presence, air, num_stages };
    static constexpr int num_sections = 7;
    static constexpr int max_block = 32;

    MagicEqState();

    void prepare (double rate) noexcept;
    // Each amount becomes its ramp's target (or jumps there once armed).
    void set_params (const std::array<float, num_stages>& amounts) noexcept;
    // Arms the jumps and clears every section.
    void reset() noexcept;
    // n <= 32, in place.
    void process (float* data, int n) noexcept;
    // Both channels in one pass: the results of process() on each.
    static void process_stereo (MagicEqState& left, MagicEqState& right, float* l, float* r, int n) noexcept;

private:
    void design (int stage) noexcept;
    void begin_stage (int stage) noexcept;
    void blend (int stage, float* data, const float* wet, int n) noexcept;

    std::array<int, num_stages> stage_first {}, stage_last {};   // sections of each stage

    double sample_rate = 48000.0;
    std::array<IirSection, num_sections> sections;
    std::array<ParamRamp, num_stages> ramps;
    std::array<bool, num_stages> needs_design;
};

} // namespace vlmk
