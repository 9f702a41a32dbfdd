#pragma once
// Syntify5: a per-voice phase re-synthesis stage. It takes a signal's
// instantaneous phase (in turns), adds the phase of its own oscillator,
// warps and bends it, optionally disperses it through three all-pass
// sections, and returns the new phase in turns (not wrapped); the caller
// takes a cosine of it and scales it by the signal's amplitude. Each stage
// carries the Hilbert transformer that gives the caller the analytic signal
// of its input.
//
//     Syntify5 stage;
//     stage.set_sample_rate (rate);
//     stage.reset();                                       // note start
//     stage.update_block (dispersion, note_hz, n);         // once per block
//     stage.oscillator.set_frequency (hz, n);
//     stage.set_shape (amount);  stage.set_warp (amount);
//     auto [re, im] = stage.hilbert.process (x);           // per sample
//     float turns = stage.tick (fast_atan2_turns (re, im), 0.0f);
//
// Audio thread only; nothing allocates.

#include "dsp/param_ramp.h"
#include "dsp/primitives/hilbert_transformer.h"

#include <array>
#include <cmath>
#include <limits>

namespace vlmk {

// One second-order IIR section (transposed direct form II, two states) with
// the framework's bilinear designs. Outputs at or below 1e-8 in magnitude
// become 0.
struct IirSection
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    void set_all_pass (double rate, double hz, double q) noexcept;
    void set_low_pass (double rate, double hz, double q) noexcept;
    void set_high_pass (double rate, double hz, double q) noexcept;
    void reset() noexcept { s1 = s2 = 0.0f; }

    float process (float x) noexcept
    {
        float y = b0 * x + s1;
        if (! (std::abs (y) > 1.0e-8f))
            y = 0.0f;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

private:
    void set (double nb0, double nb1, double nb2, double na0, double na1, double na2) noexcept;
};

// An oscillator phase in turns, its increment set once per block.
struct PhaseAccumulator
{
    float frequency = 0.0f;
    float increment = 0.0f;
    float phase = 0.0f;
    double rate = -1.0;
    double period = -1.0;

    void set_rate (double new_rate) noexcept;
    // With f = 0 a remaining phase falls by a block's worth of periods (to
    // no less than 0); the phase is wrapped into 0 .. 1 here only.
    void set_frequency (float hz, int block_length) noexcept;
};

// Maps [0, knee] onto [0, 0.5] and [knee, 1] onto [0.5, 1], the slopes
// smoothed. Amount 0 is the identity.
struct PhaseShaper
{
    ParamRamp slope_low { 0.02f };
    ParamRamp slope_high { 0.02f };
    float knee = 0.5f;
    float shape = 0.0f;

    PhaseShaper() noexcept;
    float process (float x) noexcept
    {
        const float low = slope_low.getNextValue();
        const float high = slope_high.getNextValue();
        return x <= knee ? low * x : high * x + 1.0f - high;
    }
};

class Syntify5
{
public:
    void set_sample_rate (double rate) noexcept;
    void reset() noexcept;
    void set_shape (float amount) noexcept;
    void set_warp (float amount) noexcept;
    void update_block (float dispersion_value, float frequency, int block_length) noexcept;
    float tick (float phase_in, float add) noexcept;
    // The phase and smoothers as n ticks leave them, without the output.
    void skip_ticks (int n) noexcept;
    // n ticks at once (n <= max_block): the same values as tick().
    static constexpr int max_block = 64;
    void tick_block (const float* phase_in, const float* add, float* out, int n) noexcept;
    // The part of n ticks before the add: while the stage does not disperse,
    // tick (p, add) is shape_block's value + add.
    void shape_block (const float* phase_in, float* out, int n) noexcept;
    // tick_block's dispersion one sample at a time, on local copies of the
    // sections and the mix (so that a caller's loop keeps them in registers):
    //     auto d = stage.begin_dispersion();
    //     out = d.next (shaped + add);          // per sample
    //     stage.end_dispersion (d);
    struct Dispersion
    {
        std::array<IirSection, 3> sections;
        LinearRamp mix;
        float pitch_factor = 1.0f;
        bool dispersion_on = false;
        bool active = false;

        float next (float b) noexcept
        {
            // Once the mix stops, it is no longer stepped: the rest passes.
            if (! active)
                return b;
            if (! (dispersion_on || mix.getCurrentValue() > 0.0f))
            {
                active = false;
                return b;
            }
            float y = b * 0.125f;
            for (auto& section : sections)
                y = section.process (y);
            const float h = mix.getNextValue() * pitch_factor;
            return (1.0f - h) * b + 8.0f * y * h;
        }
    };
    Dispersion begin_dispersion() const noexcept;
    void end_dispersion (const Dispersion& d) noexcept;
    // The dispersion's sections, and their states as steps at a resting mix
    // leave them (the sections of a Dispersion whose mix did not move).
    const std::array<IirSection, 3>& get_dispersion_sections() const noexcept { return allpass; }
    void set_dispersion_state (int section, float s1, float s2) noexcept
    {
        allpass[(size_t) section].s1 = s1;
        allpass[(size_t) section].s2 = s2;
    }

    bool is_dispersing() const noexcept
    {
        return dispersion.getCurrentValue() > 0.0f || dispersion_mix.getCurrentValue() > 0.0f;
    }

    float get_pitch_factor() const noexcept { return pitch_factor; }
    const PhaseShaper& get_shaper() const noexcept { return shaper; }
    const ParamRamp& get_warp() const noexcept { return warp; }
    const ParamRamp& get_dispersion() const noexcept { return dispersion; }
    const ParamRamp& get_dispersion_mix() const noexcept { return dispersion_mix; }

    HilbertTransformer hilbert;
    PhaseAccumulator oscillator;

private:
    void disperse_block (float* b, int n) noexcept;

    PhaseShaper shaper;
    double rate = -1.0;
    bool rate_changed = false;
    ParamRamp warp { 0.02f };
    float warp_amount = 0.0f;
    float pitch_factor = 1.0f;
    // The frequency pitch_factor was formed from (NaN: none yet).
    float pitch_frequency = std::numeric_limits<float>::quiet_NaN();
    float last_dispersion = 0.0f;
    std::array<IirSection, 3> allpass;
    ParamRamp dispersion { 0.02f };
    ParamRamp dispersion_mix { 0.02f };
};

} // namespace vlmk
