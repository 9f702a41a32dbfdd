#pragma once
// GrainFx: records the stereo input into a ring buffer of some seconds and
// plays up to `capacity` overlapping grains out of it. Each grain starts a
// random time behind the write position, plays the recording backwards at a
// pitch ratio of a random detune plus optional octave jumps, is shaped by a
// smooth window and panned at random. 100 % wet; the holder mixes.
//
//     auto grains = std::make_shared<GrainFx> (20, 10.0f);  // message thread
//     grains->prepare (48000.0);                            // allocates the rings
//     grains->get_impl().settings.grain_rate = 6.0f;        // audio thread, per sub-block
//     grains->process (in, out, n);
//
// Every engine owns its random generator, seeded on the message thread, so
// the audio thread never shares one.

#include "dsp/effects/fx_holder.h"
#include "dsp/primitives/lcg48.h"

#include <memory>
#include <vector>

namespace vlmk {

class GrainFxImpl
{
public:
    struct Settings
    {
        float window_skew = 0.0f;   // 0: symmetric window
        float overlap = 1.0f;       // grain rate x grain duration
        float base_transpose = 0.0f; // semitones, +-24
        float grain_rate = 1.0f;    // grains per second
        float jitter = 0.0f;        // seconds of random start offset
        float pan_spread = 0.0f;    // 0..1
        float detune = 0.0f;        // semitones of random detune
        float glitter = 0.0f;       // -1..1: octave jumps on every second grain
    };

    struct Grain
    {
        float first_increment = 1.0f;
        float second_increment = 1.0f;
        float phase = -1.0f;
        float last_window = 0.0f;
        float left_gain = 0.0f;
        float right_gain = 0.0f;
        float offset_increment = 0.0f;
        float offset = 0.0f;
    };

    static constexpr float normalise_seconds = 0.002f;
    // Grains start at least this many samples behind the write position.
    static constexpr int guard_samples = 10;

    GrainFxImpl (int capacity, float buffer_seconds, std::int64_t seed);

    void prepare (double sample_rate);
    void reset() noexcept;
    void clear() noexcept;
    // reset() in two parts: the recording's spans, and the rest.
    void collect_lines (std::vector<ClearSpan>& spans) const;
    void reset_except_lines() noexcept;
    void process (const float* in_left, const float* in_right, float* out_left, float* out_right, int n) noexcept;
    void start_grain() noexcept;

    Settings settings;

    int get_active_count() const noexcept { return active; }
    int get_capacity() const noexcept { return capacity; }
    int get_buffer_length() const noexcept { return length; }
    int get_samples_to_next_grain() const noexcept { return samples_to_next; }
    const Grain& get_grain (int i) const noexcept { return grains[(size_t) i]; }

private:
    double sample_rate = -1.0;
    int samples_to_next = 0;
    bool parity = false;
    float buffer_seconds;
    std::vector<float> left, right;
    int length = 0;
    int mask = 0;
    int write_index = 0;
    int capacity;
    int active = 0;
    std::vector<Grain> grains;
    LinearRamp normalise;
    Lcg48 random;
};

class GrainFx : public IFx
{
public:
    GrainFx (int capacity = 20, float buffer_seconds = 10.0f, std::int64_t seed = Lcg48::fresh_seed());

    void process (StereoBuffer& in, StereoBuffer& out, int n) override;
    void prepare (double sample_rate) override { impl->prepare (sample_rate); }
    void reset() override { impl->reset(); }
    void collect_lines (std::vector<ClearSpan>& spans) const override { impl->collect_lines (spans); }
    void reset_except_lines() override { impl->reset_except_lines(); }

    GrainFxImpl& get_impl() const noexcept { return *impl; }

private:
    std::shared_ptr<GrainFxImpl> impl;
};

} // namespace vlmk
