#pragma once
// Chorus: a bank of 20 modulated delay lines with fixed, randomly spread
// base delays and LFO rates, of which an even number (2..20, from the
// thickness) runs. Voices cross the channels: even voices read the right
// input and feed the left output, odd voices the other way round. Voices
// entering or leaving the active set fade over 10 ms. 100 % wet.
//
//     Chorus chorus;                    // message thread: voices and table
//     chorus.prepare (48000.0);         // message thread: ring buffers
//     chorus.depth = 0.3f;              // per sub-block
//     chorus.process (in, out, n);      // audio thread, n <= 32
//
// The seeded voice spread is the same for every instance and every run.

#include "dsp/param_ramp.h"
#include "dsp/primitives/circular_buffer.h"
#include "dsp/effects/fx_holder.h"
#include "dsp/stereo_buffer.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

namespace vlmk {

using SineTable = juce::dsp::LookupTableTransform<float>;

// One chorus voice: a fractional delay swinging a (1 +- depth) ms around its
// base delay a, with feedback subtracted from the input.
class ChorusDelayLine
{
public:
    ChorusDelayLine (const SineTable* table, float base_ms, float offset_ms) noexcept;

    // Sizes the ring (allocates).
    void prepare (double sample_rate);
    void clear() noexcept { ring.clear(); }

    void set_lfo_rate (float hz) noexcept;
    float process (float x) noexcept
    {
        phase += increment;
        if (phase > 1.0f)
            phase -= 1.0f;
        const float s = (*table) (phase);
        const float d = std::abs ((s * depth_scale * base_ms + total_ms) * samples_per_ms);
        if (d != delay)
            set_delay (d);
        const int w = ring.write_index;
        float* samples = ring.samples.getRawDataPointer();
        const float s1 = samples[(w - delay_whole - 1) & ring.mask];
        const float s2 = samples[(w - delay_whole - 2) & ring.mask];
        const float y = s1 + delay_fraction * (s2 - s1);
        samples[w] = x - feedback * y;
        ring.write_index = (w + 1) & ring.mask;
        return y;
    }

    float get_base_ms() const noexcept { return base_ms; }
    float get_delay_samples() const noexcept { return delay; }
    float get_lfo_rate() const noexcept { return lfo_rate; }
    float get_phase() const noexcept { return phase; }
    int get_ring_size() const noexcept { return ring.size; }
    double get_sample_rate() const noexcept { return sample_rate; }

    float depth_scale = 1.0f;
    float feedback = 0.0f;

private:
    void set_delay (float d) noexcept
    {
        delay = d;
        delay_whole = (int) d;
        delay_fraction = d - (float) delay_whole;
    }

    CircularBuffer ring { 4 };
    float delay = 0.0f;
    int delay_whole = 0;
    float delay_fraction = 0.0f;
    float phase = 0.0f;
    float lfo_rate = 20.0f;
    float increment = 0.0f;
    double sample_rate = -1.0;
    const SineTable* table;
    float base_ms;
    float offset_ms;
    float total_ms;
    float samples_per_ms = 0.0f;
};

class Chorus : public IFx
{
public:
    static constexpr int num_voices = 20;
    static constexpr std::int64_t seed = 271828165756LL;
    static constexpr float ramp_seconds = 0.01f;

    Chorus();

    void process (StereoBuffer& input, StereoBuffer& output, int n) noexcept override;
    void prepare (double sample_rate) override;
    void reset() noexcept override;

    // Voices running for a thickness: even, 2..20.
    static int active_voices (float thickness) noexcept;
    // 1 / (2 ((N - 2) / 20)^0.7 + 1): keeps the level of N voices near one.
    static float output_scale (int voices) noexcept;

    const ChorusDelayLine& voice (int i) const noexcept { return *voices[(size_t) i]; }
    float rate_factor (int i) const noexcept { return rate_factors[(size_t) i]; }
    float voice_gain (int i) const noexcept { return voice_gains[(size_t) i].getCurrentValue(); }

    float depth = 0.5f;
    float rate = 0.5f;
    float feedback = 0.5f;
    float thickness = 0.5f;

private:
    double sample_rate = -1.0;
    SineTable lfo_table;
    std::array<std::unique_ptr<ChorusDelayLine>, num_voices> voices;
    std::array<float, num_voices> pans {};
    std::array<float, num_voices> rate_factors {};
    LinearRamp depth_ramp { 0.5f };
    std::array<LinearRamp, num_voices> voice_gains {};
};

} // namespace vlmk
