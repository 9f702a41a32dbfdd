#pragma once
// ModalBank: a bank of two-pole band-pass modes, all fed the same input and
// summed with a gain per mode, tuned by frequency ratios to a pitch set per
// chunk. It is also the stored form of a resonator fingerprint: a name with
// its ratio and gain lists, converted to and from a juce::var array.
//
//     auto bank = ModalBank::from_var (stored);     // message thread; never null
//     bank->prepare (48000.0);                      // audio thread from here on
//     bank->set_params (220.0f, 1.0f, 0.0f, 1.0f);  // pitch, damping, spread, mode share
//     bank->process (samples, n);                   // in place
//
// Var form: [2678132, n, name, ratio 0, gain 0, ..., ratio n-1, gain n-1].
// A stored set is outside input: from_var accepts 2..max_modes modes with
// finite ratios in (0, max_ratio] and gains in [0, 1], and gives the default
// bank "OVERTONES" (16 harmonics) for anything else.
//
// The mode list keeps its order (a trained bank strongest first): the mode
// count cuts from its end, and at full count the last mode stays silent.

#include "dsp/param_ramp.h"
#include "dsp/primitives/biquad.h"
#include "core/simd.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace vlmk {

class ModalBank
{
public:
    static constexpr int format_tag = 2678132;
    static constexpr int max_modes = 32;          // the trainer's most
    static constexpr int min_stored_modes = 2;    // the modes processing always addresses
    static constexpr float max_ratio = 65537.0f;   // a trained ratio: half the rate over one bin

    // The default set "OVERTONES": ratios 1..16, gains 0.97^(k-1).
    ModalBank();
    // Takes over both arrays (left empty) and the name.
    ModalBank (juce::Array<float>& ratios, juce::Array<float>& gains, const juce::String& name);
    ModalBank (const ModalBank&) = default;
    ModalBank& operator= (const ModalBank&) = default;

    // Audio thread (the one thread that runs the bank).
    void prepare (double sample_rate);
    void set_params (float pitch_hz, float damping, float spread_hz, float mode_fraction);
    void process (float* samples, int n) noexcept;
    // Both channels in one loop: the same results as l.process and r.process.
    static void process_pair (ModalBank& l, ModalBank& r, float* left, float* right, int n) noexcept;
    void reset() noexcept;
    void update_modes() noexcept;

    // Message thread.
    juce::var to_var() const;
    static std::unique_ptr<ModalBank> from_var (const juce::var& value);
    static juce::String name_of_var (const juce::var& value);
    // Whether from_var would take the value rather than give the default.
    static bool is_valid_var (const juce::var& value);

    const juce::String& get_name() const noexcept { return name; }
    const juce::Array<float>& get_ratios() const noexcept { return ratios; }
    const juce::Array<float>& get_gains() const noexcept { return gains; }
    int get_num_modes() const noexcept { return ratios.size(); }
    float get_gain_sum() const noexcept { return gain_sum; }
    double get_sample_rate() const noexcept { return sample_rate; }
    float get_frequency_limit() const noexcept { return frequency_limit; }
    float get_output_gain_target() const noexcept { return output_gain.getTargetValue(); }
    const Biquad& get_highpass() const noexcept { return highpass; }

    // Coefficients of mode k (b1 = 0 and b2 = -b0 implicitly).
    struct Coefficients { float b0, a1, a2; };
    Coefficients get_coefficients (int k) const noexcept;
    // The frequency mode k is tuned to by the last update_modes (Hz).
    float get_mode_frequency (int k) const noexcept;
    // Counts update_modes calls (tests follow the chunking with it).
    int get_update_count() const noexcept { return update_count; }

private:
    void allocate_modes();
    void refresh_weights (int whole, float frac) noexcept;
    template <int V>
    struct Runner;
    template <int V>
    void process_modes (float* samples, int n) noexcept;
    template <int V>
    static void process_modes_pair (ModalBank& l, ModalBank& r, float* left, float* right, int n) noexcept;

    double sample_rate = -1.0;
    float frequency_limit = -1.0f;
    float damping = 0.0f;
    float spread = 0.0f;
    float mode_fraction = 1.0f;
    float pitch = 440.0f;
    float gain_sum = 0.0f;
    juce::Array<float> ratios;
    juce::Array<float> gains;
    Biquad highpass;
    juce::String name { "OVERTONES" };
    ParamRamp output_gain { 0.02f };
    ParamRamp mode_count { 0.02f };

    // Modes four to a vector (lane k % 4 of vector k / 4); lanes past the
    // last mode stay zero, so they neither ring nor sound.
    std::vector<simd::Float4> b0, a1, a2, s1, s2, weight;
    std::vector<float> tuned;
    int weight_whole = -1;
    float weight_frac = -1.0f;
    int update_count = 0;
};

} // namespace vlmk
