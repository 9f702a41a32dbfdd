#pragma once
// IrisOsc: the sample-based re-synthesis oscillator of one voice, and
// Wt4Sample, the playable sample that every voice's oscillator shares.
//
// Only the face that the voice's oscillator section drives is here: the
// parameters are found, the rate and note are taken, and rendering writes
// silence. The players and the re-synthesis stages complete it later without
// changing these calls.
//
//     IrisOsc iris ("osc1_", voice, registry.get());   // message thread
//     iris.set_sample_rate (96000.0);                  // the oversampled rate
//     iris.start_note (sample, 440.0f);                // audio thread
//     iris.render (left, right, m, 440.0f);            // m samples
//
// Audio thread: start_note, render, get_position. Nothing allocates there.

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

namespace vlmk {

class ParamRegistry;
class PluginParam;
class Voice;
struct NMFSet;

// The playable form of one decomposed sample; immutable once built, shared
// by every voice.
class Wt4Sample
{
public:
    // From the set, or from the default set when it is null or not valid.
    explicit Wt4Sample (std::shared_ptr<const NMFSet> set);

    // The length value the editor shows: that of the grain source when the
    // sample has one, else its own duration in seconds.
    double get_length() const noexcept { return has_grain_source ? grain_duration : duration; }

    double sample_rate = -1.0;
    double base_pitch = 220.0;
    double duration = 0.0;
    juce::String name;
    bool has_grain_source = false;
    double grain_duration = 0.0;
};

class IrisOsc
{
public:
    // The parameter slots, in lookup order (prefix + suffix).
    enum Slot { p0, p1, p2, p3, p4, p5, p6, p7, p8, pos, pA, pB, wtf, smooth, brass, num_slots };

    // The mode parameter is "z08_iris" + the prefix's oscillator digit +
    // "_i2_mode". The voice may be null (parameters read without one).
    IrisOsc (const juce::String& prefix, Voice* voice, ParamRegistry* registry);
    ~IrisOsc();

    void set_sample_rate (double rate) noexcept { sample_rate = rate; }
    double get_sample_rate() const noexcept { return sample_rate; }
    void start_note (const std::shared_ptr<const Wt4Sample>& sample, float hz) noexcept;
    // m samples at hz into both channels.
    void render (float* left, float* right, int m, float hz) noexcept;
    // The modulated value of the position parameter.
    float get_position() const noexcept;

    const std::shared_ptr<PluginParam>& get_param (Slot slot) const noexcept { return params[(size_t) slot]; }
    const std::shared_ptr<PluginParam>& get_mode_param() const noexcept { return mode; }
    Voice* get_voice() const noexcept { return voice; }

private:
    Voice* voice;
    double sample_rate = -1.0;
    std::array<std::shared_ptr<PluginParam>, num_slots> params;
    std::shared_ptr<PluginParam> mode;
    // The sample of the current note; held until the next start.
    std::shared_ptr<const Wt4Sample> playing;

    JUCE_DECLARE_NON_COPYABLE (IrisOsc)
};

// The parameter's plain value for the oscillator's voice (without a voice,
// the global modulated value); 0 for a missing parameter.
float get_modulated_param (const IrisOsc& osc, const std::shared_ptr<PluginParam>& param) noexcept;

} // namespace vlmk
