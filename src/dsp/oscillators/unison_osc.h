#pragma once
// UnisonOsc and UnisonOscBank: the sound source of the wave generator.
//
// A UnisonOsc plays one wave (saw, pulse, sine, triangle or sample-and-hold
// noise) from the shared band-limited tables and adds it into a buffer. The
// bank holds ten of them, voice k on oscillators 2k (left) and 2k+1 (right),
// and lays out one centred pair or up to five detuned unison voices spread
// across the stereo field, optionally stacked in octaves:
//
//     UnisonOscBank bank;
//     bank.set_sample_rate (48000.0);             // message thread: shares the tables
//     bank.set_mode (UnisonOsc::saw, true);
//     bank.restart_phases (false);                // note start
//     bank.set_frequency (220.0f); bank.set_voice_count (3); bank.set_detune (0.5f);
//     bank.render (left, right, n);               // audio thread, adds n <= 32 samples
//
// The shape (the block's PM) sets the pulse width, bends the phase of sine
// and triangle and sets the noise's hold time.
//
// Each oscillator sets up once per call and then runs one loop without a
// branch on its mode. The two oscillators of a voice always share frequency,
// phase, ramps and noise seed (they differ only in gain), so the bank renders
// a voice's pair in one loop and keeps the right one in step. While no ramp
// moves and no phase is bent, it renders all voices in one pass over the
// buffers, adding them in voice order: the values of the pairs' own loops.
//
// A frequency of 0 or below wraps the phase backwards; a frequency that is
// not finite, or an oscillator without tables (no valid rate yet), adds
// nothing. Rendering allocates nothing and takes no lock.

#include "dsp/oscillators/wave_tables.h"
#include "dsp/param_ramp.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>

namespace vlmk {

class UnisonOsc
{
public:
    enum Mode : int { saw = 0, pulse = 1, sine = 2, triangle = 3, noise = 4 };

    UnisonOsc() = default;

    // Shares the tables of the rate (message thread); sizes the ramps at rest.
    void set_sample_rate (double rate);
    // Phase in [0, 1); arms both ramps; reseeds the noise from the phase
    // (the generator takes the seed at its next draw: only the noise draws).
    void reset_phase (float phase) noexcept;
    // Adds n samples to out.
    void render (float* out, int n) noexcept;
    // Adds the same wave to two buffers with a gain each (not for the noise).
    void render_pair (float* left, float* right, float gain_left, float gain_right, int n) noexcept;
    // As render_pair, but writes the buffers instead of adding (not for the
    // noise); false, with the buffers untouched, when it has nothing to give.
    bool write_pair (float* left, float* right, float gain_left, float gain_right, int n) noexcept;
    // The noise of this oscillator into left and of its partner, which was
    // seeded alike and so draws the same values, into right, each with its
    // own gain; the partner is kept in step.
    void render_noise_pair (float* left, float* right, UnisonOsc& partner, int n) noexcept;
    // Takes the phase, frequency, ramps and noise count of the oscillator it
    // pairs with, which was kept in step before: of the ramps, only the one
    // its mode moves is copied.
    void follow (const UnisonOsc& leader) noexcept;

    void set_mode (int m) noexcept { mode = juce::jlimit (0, 4, m); }
    void set_frequency (float hz) noexcept { frequency = hz; }
    void set_shape (float s) noexcept { shape = s; }
    void set_gain (float g) noexcept { gain = g; }

    int get_mode() const noexcept { return mode; }
    float get_phase() const noexcept { return phase; }
    float get_frequency() const noexcept { return frequency; }
    double get_sample_rate() const noexcept { return sample_rate; }
    const BandlimitedWaveLookupTables* get_tables() const noexcept { return tables.get(); }

private:
    friend class UnisonOscBank;   // renders its voices' waves in one pass
    struct Setup;
    template <typename Sink> bool run (Sink& sink, int n) noexcept;   // false: it gave nothing
    template <bool pair> void run_noise (float* left, float* right, UnisonOsc* partner, int n) noexcept;
    bool prepare_call (Setup& setup) noexcept;
    // Hands sink n <= 32 samples from the phase on, at offset onwards.
    template <typename Sink> void generate (Sink& sink, int offset, int n, const Setup& setup) noexcept;

    int mode = sine;
    float phase = 0.0f;
    float frequency = -1.0f;
    float shape = 0.5f;
    double sample_rate = -1.0;
    float gain = 1.0f;
    float noise_counter = 0.0f;
    float band_frequency = std::numeric_limits<float>::quiet_NaN();   // increment and band are for this frequency
    float increment = 0.0f;   // phase step per sample
    int band = 0;
    float band_low = 1.0f, band_high = 0.0f;   // |frequency| strictly between them reads band too
    ParamRamp shape_exponent { 0.02f };
    ParamRamp pulse_width { 0.02f };
    WaveTablesRef tables;
    // Out of line: the generator's state (some 5 kB) would otherwise lie
    // between the ten oscillators' small hot fields.
    std::unique_ptr<std::mt19937> noise_engine = std::make_unique<std::mt19937>();
    std::uint32_t noise_seed = std::mt19937::default_seed;
    bool noise_seed_pending = false;   // noise_engine is seeded with noise_seed before its next draw
    std::normal_distribution<float> noise_distribution { 0.0f, 0.1f };
    float held_noise = 0.0f;
};

class UnisonOscBank
{
public:
    static constexpr int num_oscillators = 10;
    static constexpr int max_voices = 5;

    UnisonOscBank();

    void set_sample_rate (double rate);
    // Gives every oscillator the mode unless it is already the current one
    // (force: always).
    void set_mode (int mode, bool force);

    void set_frequency (float hz) noexcept { base_frequency = hz; }
    void set_shape (float s) noexcept;
    void set_detune (float d) noexcept { detune = d; }
    void set_spread (float s) noexcept { spread = juce::jlimit (0.0f, 1.0f, s); }
    void set_octave_unison (bool on) noexcept { octave_unison = on; }
    void set_voice_count (int n) noexcept { voice_count = juce::jlimit (0, max_voices, n); }

    // Adds n samples into both buffers (the caller clears them first).
    void render (float* left, float* right, int n) noexcept;
    // The same values written over what the buffers held.
    void render_over (float* left, float* right, int n) noexcept;
    // Start phases of the five voices: 0, or random (from the bank's own
    // generator) in [0, 0.9999999].
    void restart_phases (bool random) noexcept;

    int get_current_mode() const noexcept { return current_mode; }
    int get_voice_count() const noexcept { return voice_count; }
    const UnisonOsc& get_oscillator (int i) const noexcept { return oscillators[(size_t) i]; }

    // Where the bank puts unison voice k (0..n-1) of n at the current
    // settings: frequency and the gains of its two oscillators.
    struct VoiceLayout { float hz, gain_left, gain_right; };
    VoiceLayout layout (int k) const noexcept { return layout (spacing(), k); }

private:
    // What the layouts of one call's voices share: the lowest unison
    // frequency and the step between voices; the gains of a voice on its own
    // side (outer), on the other (inner) and of the centred last voice.
    struct Spacing { float low, step, outer, inner, centre; };
    Spacing spacing() const noexcept;
    VoiceLayout layout (const Spacing& spaced, int k) const noexcept;
    // Sets voice k's two oscillators to its layout and returns it.
    VoiceLayout place_voice (const Spacing& spaced, int k) noexcept;
    template <bool over> void render_voices (float* left, float* right, int n) noexcept;
    // Every voice in one pass over the buffers, for n <= 32 samples of a wave
    // without a moving ramp or a bend; false, with nothing rendered, otherwise.
    template <bool over> bool render_lanes (float* left, float* right, int n) noexcept;

    std::array<UnisonOsc, num_oscillators> oscillators;
    int voice_count = max_voices;
    float detune = 0.0f;
    float spread = 0.0f;
    float base_frequency = -1.0f;
    bool octave_unison = false;
    float held_shape = 0.5f;   // what every oscillator's shape holds (only set_shape writes it)
    std::array<float, max_voices> octave_factors { 2.0f, 0.5f, 0.25f, 4.0f, 1.0f };
    int current_mode = -1;
    juce::Random random;   // owned: the audio thread draws start phases from it
};

} // namespace vlmk
