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

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <cstdint>

namespace vlmk {

// sin (2 pi x) over x in 0..1 at 100 points, read with linear
// interpolation (a guard point repeats the last value).
struct SineTable
{
    static constexpr int points = 100;

    SineTable() noexcept
    {
        for (int i = 0; i < points; ++i)
            values[(size_t) i] = std::sin (juce::MathConstants<float>::twoPi * ((float) i / (float) (points - 1)));
        values[points] = values[points - 1];
    }
    // x in 0..1.
    float operator() (float x) const noexcept
    {
        const float index = x * (float) (points - 1);
        const int i = (int) index;
        const float f = index - (float) i;
        return values[(size_t) i] + f * (values[(size_t) i + 1] - values[(size_t) i]);
    }

    std::array<float, points + 1> values {};
};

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

    // n delayed samples of x into y. The state lives in locals for the loop:
    // the buffers could otherwise alias it and force a reload per sample.
    void process (const float* x, float* y, int n) noexcept
    {
        float ph = phase;
        float d = delay, frac = delay_fraction;
        int whole = delay_whole;
        int w = ring.write_index;
        const int mask = ring.mask;
        const float inc = increment, scale = depth_scale, base = base_ms, centre = total_ms, per_ms = samples_per_ms, fb = feedback;
        float* samples = ring.samples.getRawDataPointer();
        const SineTable& lfo = *table;
        for (int k = 0; k < n; ++k)
        {
            ph += inc;
            if (ph > 1.0f)
                ph -= 1.0f;
            const float s = lfo (ph);
            // Whole and fraction follow from the delay alone, so working them
            // out every sample equals doing so only when the delay changes.
            d = std::abs ((s * scale * base + centre) * per_ms);
            whole = (int) d;
            frac = d - (float) whole;
            const float s1 = samples[(w - whole - 1) & mask];
            const float s2 = samples[(w - whole - 2) & mask];
            const float out = s1 + frac * (s2 - s1);
            samples[w] = x[k] - fb * out;
            w = (w + 1) & mask;
            y[k] = out;
        }
        phase = ph;
        delay = d;
        delay_whole = whole;
        delay_fraction = frac;
        ring.write_index = w;
    }
    float process (float x) noexcept
    {
        float y;
        process (&x, &y, 1);
        return y;
    }

    // process() of four lines at once, one per vector lane, each with its own
    // input and output; the same values to the bit. A line may appear more
    // than once (its copies compute the same and its result is written once).
    static void process_four (ChorusDelayLine* const* lines, const float* const* x, float* const* y, int n) noexcept;
    // The same for groups of four lines (lines, x and y hold 4 * groups
    // entries), the groups' recursions interleaved.
    static constexpr int max_groups = 5;
    static void process_groups (ChorusDelayLine* const* lines, const float* const* x, float* const* y, int groups,
                                int n) noexcept;

    float get_base_ms() const noexcept { return base_ms; }
    float get_delay_samples() const noexcept { return delay; }
    float get_lfo_rate() const noexcept { return lfo_rate; }
    float get_phase() const noexcept { return phase; }
    int get_ring_size() const noexcept { return ring.size; }
    double get_sample_rate() const noexcept { return sample_rate; }

    float depth_scale = 1.0f;
    float feedback = 0.0f;

private:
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
