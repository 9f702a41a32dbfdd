#pragma once
// AnalogADSR: attack-decay-sustain-release envelope with one-pole exponential
// segments that aim past their end points (after the EarLevel ADSR). Each
// segment reaches its end in the set time; its curvature is set by a target
// ratio (small ratios give strongly curved segments).
//
//     AnalogADSR env;
//     env.sample_rate = 48000.0;
//     env.set_parameters (32, 0.01f, 0.2f, 0.7f, 0.5f, 0.3f, 0.0001f, 1.0f);
//     env.note_on();
//     float level = env.next_sample();   // once per sample, audio thread
//     env.note_off();
//
// The envelope knows nothing of notes or parameters: its owner drives the
// stages and gives it times, levels and ratios. It has no lock and never
// allocates (except render_curve, which is for the editor).

#include <juce_core/juce_core.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vlmk {

// The shape of an envelope as the ADSR editor draws it.
struct EnvelopeCurve
{
    double rate = 0.0;
    juce::Array<float> points;
    // Indices into points where each stage begins; a stage that never
    // occurs leaves the caller's value.
    int decay_start = -1;
    int sustain_start = -1;
    int release_start = -1;
    int end = -1;
};

struct AnalogADSR
{
    enum Stage : int { stage_idle = 0, stage_attack = 1, stage_decay = 2, stage_sustain = 3, stage_release = 4 };

    AnalogADSR();

    // Times in seconds (converted with sample_rate), levels 0..1. Only values
    // that changed are applied; the block length is not used. A call with the
    // inputs, rate and release mode of the last one returns at once (it would
    // change nothing).
    void set_parameters (int /*block_length*/, float attack_s, float decay_s, float sustain_level,
                         float release_s, float ratio_attack, float ratio_decay_release,
                         float amount_value) noexcept
    {
        set_parameters (Inputs { attack_s, decay_s, sustain_level, release_s, ratio_attack, ratio_decay_release },
                        amount_value);
    }

    // The six inputs of set_parameters in its order, for one set that many
    // envelopes take in turn.
    struct Inputs
    {
        float attack_s, decay_s, sustain_level, release_s, ratio_attack, ratio_decay_release;
    };
    // set_parameters with those inputs (compared as one run).
    void set_parameters (const Inputs& in, float amount_value) noexcept
    {
        amount = amount_value;
        if (! same_as_applied (in))
            apply_parameters (in.attack_s, in.decay_s, in.sustain_level, in.release_s, in.ratio_attack,
                              in.ratio_decay_release);
    }

    void set_attack (double samples);
    void set_decay (double samples);
    void set_release (double samples);
    void set_sustain (double level);
    void set_ratio_a (double value);
    void set_ratio_dr (double value);

    void note_on();
    // Restarts the attack from the present level.
    void retrigger();
    void note_off();
    // Release with the 5 ms fast-release time (a stolen voice).
    void force_release();
    void reset();

    // One step; returns the level.
    float next_sample();
    // n steps. Inline for a held sustain (the level is the sustain at every
    // step) and an idle envelope (nothing moves).
    void advance (int n)
    {
        if (stage == stage_sustain)
        {
            if (n > 0)
                output = sustain;
            return;
        }
        if (stage != stage_idle)
            advance_moving (n);
    }

    // Fills the curve with the envelope's levels from note on to idle, with
    // sustain_steps points (at least one) at the sustain level. Message thread.
    static void render_curve (EnvelopeCurve& curve, double rate, float attack_s, float decay_s,
                              float sustain_level, int sustain_steps, float release_s,
                              float ratio_attack, float ratio_decay_release);

    // Per-sample factor of a segment of the given length, 0 for no length.
    static double segment_coef (double samples, double ratio);

    static constexpr double min_ratio = 1.0e-9;
    static constexpr double fast_release_seconds = 0.005;

    double attack_samples = 0.0;
    double attack_base = 0.0;
    double attack_coef = 0.0;
    double ratio_a = 0.3;
    double decay_samples = 0.0;
    double decay_base = 0.0;
    double decay_coef = 0.0;
    double release_samples = 0.0;
    double release_base = 0.0;
    double release_coef = 0.0;
    double ratio_dr = 0.0001;
    int voice_index = -1;
    // What a held sustain reads every sub-block, together and beside the
    // last parameters applied.
    int stage = stage_idle;
    bool fast_release = false;
    bool attack_locked = false;
    float amount = 1.0f;
    double output = 0.0;
    double sustain = 0.0;
    double sample_rate = -1.0;

private:
    // What the last set_parameters was given; the setters forget it.
    struct Applied
    {
        bool valid = false;
        // One run of floats, compared as such.
        float attack_s = 0.0f, decay_s = 0.0f, sustain = 0.0f, release_s = 0.0f, ratio_a = 0.0f, ratio_dr = 0.0f;
        double sample_rate = 0.0;
        bool fast_release = false, attack_locked = false;
    };
    static_assert (offsetof (Applied, ratio_dr) - offsetof (Applied, attack_s) == 5 * sizeof (float));
    bool same_as_applied (const Inputs& in) const noexcept
    {
        // Bits, so that a repeated NaN counts as the same input.
        static_assert (sizeof (Inputs) == 6 * sizeof (float));
        return applied.valid && std::memcmp (&in, &applied.attack_s, sizeof (in)) == 0
               && std::bit_cast<std::uint64_t> (sample_rate) == std::bit_cast<std::uint64_t> (applied.sample_rate)
               && fast_release == applied.fast_release && attack_locked == applied.attack_locked;
    }
    void apply_parameters (float attack_s, float decay_s, float sustain_level, float release_s, float ratio_attack,
                           float ratio_decay_release) noexcept;
    Applied applied;

    void step() noexcept;
    void advance_moving (int n);
    void update_attack() noexcept;
    void update_decay() noexcept;
    void update_release() noexcept;
    // Seconds to samples; an unknown rate or a non-finite time gives 0.
    double to_samples (double seconds) const noexcept;
};

} // namespace vlmk
