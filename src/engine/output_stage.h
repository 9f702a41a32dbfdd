#pragma once
// TheOut: the last processing step of an instance, run on the model's stereo
// output after the synthesiser and before the recorder and the host.
//
// Per sub-block of at most 32 samples, in order: an optional 6 dB reduction
// (before the master gain while the limiter is off), the master gain ramped
// over 20 ms, a cubic soft ceiling at 5/3, an optional look-ahead limiter
// with 5 ms of delay, the 6 dB reduction after it while the limiter is on,
// removal of invalid samples, and two peak meters. Switching an option
// crossfades over 50 ms.
//
//     TheOut out { registry };          // message thread: looks up the parameters
//     out.prepare (48000.0);            // message thread, audio stopped
//     out.process (output, n);          // audio thread, n <= 32
//     out.get_indicator_state();        // editor: 0 nothing, 1 limiting, 2 clipped
//
// What the editor reads (meter levels and clip flags, the two counters) are
// atomics written by the audio thread only. Everything is sized in prepare;
// process allocates, locks and logs nothing. The output carries no NaN,
// infinity, subnormal or magnitude above 1024.
//
// The parts are usable on their own: `PeakMeter`, `Gainer` (fixed gain 0.5),
// `CrossfadeStage` (a step switched with a crossfade) and `SimpleLimiter`,
// a `SimpleCompressor` (gain computer, look-ahead ramp, signal delay) set to
// 1000:1 with a 12 dB knee.

#include "dsp/param_ramp.h"
#include "dsp/stereo_buffer.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace vlmk {

class ParamRegistry;
class PluginParam;

//==============================================================================
// A peak follower with a clip flag, shared with the level display.
class PeakMeter
{
public:
    // response 0..1: higher values fall faster and hold the clip flag for
    // less time; exactly 2 is a fast meter (decay 0.9, hold 0.1 s).
    explicit PeakMeter (float response);

    void set_sample_rate (double rate);

    // Audio thread.
    void process (const float* samples, int n) noexcept;

    // Any thread.
    float get_level() const noexcept { return level.load (std::memory_order_relaxed); }
    bool is_clipped() const noexcept { return clip.load (std::memory_order_relaxed); }
    // -range_db for a level at or below 1e-6, else 20 log10 (level) + 3.0103.
    float get_level_db() const noexcept;
    // Where the level sits on a scale from -range_db to +12 dB, 0..1.
    float get_display_level() const noexcept;
    // Where 0 dB sits on that scale: range / (range + 12).
    float get_zero_db_position() const noexcept { return range_db / (range_db + 12.0f); }

    float get_decay() const noexcept { return decay; }
    int get_clip_hold() const noexcept { return clip_hold; }
    // The largest magnitude seen since construction (audio thread only).
    float get_peak_max() const noexcept { return peak_max; }

private:
    static constexpr int chunk = 32;

    // The follower over n <= chunk samples from a; block_max takes their
    // largest magnitude.
    float follow_chunk (const float* samples, int n, float a, float& block_max) const noexcept;

    std::atomic<float> level { 0.0f };
    std::atomic<bool> clip { false };
    float decay;
    float response;
    int clip_countdown = -1;
    int clip_hold = 0;
    double sample_rate = 44100.0;
    float range_db = 60.0f;
    float peak_max = 0.0f;
};

//==============================================================================
// Multiplies both channels by a fixed gain.
class Gainer
{
public:
    explicit Gainer (float gain_ = 0.5f) noexcept : gain (gain_) {}

    void process (float* left, float* right, int n) const noexcept;

    float gain;
};

//==============================================================================
// A stereo step in place, switched on and off with a 50 ms crossfade between
// the dry and the processed signal. Fully off, the step is not run at all.
class CrossfadeStage
{
public:
    using Step = std::function<void (float* left, float* right, int n)>;

    static constexpr int max_block = 32;

    explicit CrossfadeStage (Step step);

    void set_on (bool on) noexcept { mix_ramp.setTargetValue (on ? 1.0f : 0.0f); }
    // The ramp length becomes floor(0.05 x rate); the mix settles on its target.
    void set_sample_rate (double rate) noexcept;
    // Audio thread; any n (worked in chunks of max_block).
    void process (float* left, float* right, int n) noexcept;

    float get_mix() const noexcept { return mix_ramp.getCurrentValue(); }
    float get_mix_target() const noexcept { return mix_ramp.getTargetValue(); }
    int get_ramp_steps() const noexcept { return mix_ramp.get_steps_to_target(); }

private:
    void process_chunk (float* left, float* right, int n) noexcept;

    LinearRamp mix_ramp { 0.0f };
    Step step_fn;
    FloatBuffer dry_left { max_block };
    FloatBuffer dry_right { max_block };
    double sample_rate = -1.0;
};

//==============================================================================
// A feed-forward compressor with look-ahead: the gain reduction is computed
// from the undelayed side chain, every dip is ramped in over the look-ahead
// time, and the audio is delayed by the same time so the ramp lands on it.
class SimpleCompressor : public juce::dsp::ProcessorBase
{
public:
    // Level in dB -> smoothed gain reduction in dB (0 or negative).
    class GainComputer
    {
    public:
        void prepare (double rate) noexcept;
        void set_attack (float seconds) noexcept;
        void set_release (float seconds) noexcept;
        void set_threshold (float db) noexcept { threshold = db; }
        void set_knee (float db) noexcept { knee = db; knee_half = db * 0.5f; }
        void set_ratio (float ratio) noexcept { slope = 1.0f / ratio - 1.0f; }
        void set_makeup (float db) noexcept { makeup = db; }

        // Side chain magnitudes in, smoothed reductions in dB out (in place
        // is allowed).
        void process (const float* magnitudes, float* reductions, int n) noexcept;
        // The static curve: the reduction for a level in dB, unsmoothed.
        float reduction_for (float level_db) const noexcept;

        float get_makeup() const noexcept { return makeup; }
        float get_state() const noexcept { return state.load (std::memory_order_relaxed); }
        float get_max_input_level() const noexcept { return max_input_level.load (std::memory_order_relaxed); }
        float get_max_gain_reduction() const noexcept { return max_gain_reduction.load (std::memory_order_relaxed); }
        void reset_state() noexcept { state.store (0.0f, std::memory_order_relaxed); }

    private:
        static float coefficient (double rate, float seconds) noexcept;

        double sample_rate = 0.0;
        float knee = 0.0f;
        float knee_half = 0.0f;
        float threshold = -10.0f;
        float attack = 0.01f;
        float release = 0.15f;
        float slope = -0.5f;
        float makeup = 0.0f;
        std::atomic<float> max_input_level { -std::numeric_limits<float>::infinity() };
        std::atomic<float> max_gain_reduction { 0.0f };
        std::atomic<float> state { 0.0f };
        float attack_coeff = 1.0f;
        float release_coeff = 1.0f;
    };

    // Makes every dip of the gain reduction start `delay` earlier, linearly,
    // and hands the values out that much later.
    class LookAheadRamp
    {
    public:
        void prepare (double rate, int block_size) noexcept;
        void set_delay (float seconds) noexcept;
        void push (const float* reductions, int n) noexcept;
        void process() noexcept;
        void read (float* reductions, int n) const noexcept;
        void clear() noexcept;
        int get_delay_samples() const noexcept { return delay_samples; }

    private:
        double sample_rate = 0.0;
        int block_size = -1;
        float delay = 0.005f;
        int delay_samples = 0;
        int write_pos = 0;
        int last_pushed = 0;
        std::vector<float> buffer;
    };

    // A multichannel delay line of a fixed time.
    class Delay : public juce::dsp::ProcessorBase
    {
    public:
        void prepare (const juce::dsp::ProcessSpec& spec) override;
        void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
        void reset() override;
        void set_delay_time (float seconds);
        int get_delay_samples() const noexcept { return delay_samples; }

    private:
        juce::dsp::ProcessSpec spec { -1.0, 0, 0 };
        float delay = 0.005f;
        int delay_samples = 0;
        bool bypassed = false;
        int write_pos = 0;
        juce::AudioBuffer<float> buffer;
    };

    SimpleCompressor();

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    // Any block length: worked in chunks of the prepared maximum.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    // The smoothed reduction to 0, the delay lines to silence.
    void reset() override;

    GainComputer& get_gain_computer() noexcept { return gain_computer; }
    const GainComputer& get_gain_computer() const noexcept { return gain_computer; }
    void set_look_ahead (float seconds);
    // The delay of the audio (and of the ramp) in samples.
    int get_delay_samples() const noexcept { return delay_line.get_delay_samples(); }

private:
    void process_chunk (juce::dsp::AudioBlock<float> block) noexcept;

    GainComputer gain_computer;
    LookAheadRamp look_ahead;
    juce::AudioBuffer<float> side_chain;
    Delay delay_line;
    double sample_rate = -1.0;
    int max_block = 0;
};

// The output limiter: attack 0, release 10 ms, knee 12 dB, threshold 0 dB,
// ratio 1000:1, make-up -0.2 dB, 5 ms look-ahead and delay.
class SimpleLimiter : public SimpleCompressor
{
public:
    SimpleLimiter();
};

//==============================================================================
class TheOut
{
public:
    // The parameters by id ("master_gain", "minus_6db", "limiter_on"); a
    // missing one reads as 0 dB or off.
    explicit TheOut (const ParamRegistry& registry);
    TheOut (std::shared_ptr<PluginParam> master_gain, std::shared_ptr<PluginParam> minus_6db,
            std::shared_ptr<PluginParam> limiter_on);

    // Message thread, audio stopped.
    void prepare (double rate);
    // Audio thread; n <= 32 (the sub-block size).
    void process (StereoBuffer& buffer, int n) noexcept;

    // 2 when a sample clipped within the last 10000 samples, else 1 when the
    // limiter reduced the gain by more than 0.01 dB within them, else 0.
    int get_indicator_state() const noexcept;

    const std::shared_ptr<PeakMeter>& get_left_meter() const noexcept { return left_meter; }
    const std::shared_ptr<PeakMeter>& get_right_meter() const noexcept { return right_meter; }
    // The signal delay the limiter adds while it is on, in samples.
    int get_limiter_delay_samples() const noexcept { return limiter->get_delay_samples(); }
    const SimpleLimiter& get_limiter() const noexcept { return *limiter; }
    // Audio thread: the limiter's reduction and delay line back to silence.
    void reset_limiter() noexcept { limiter->reset(); }
    double get_sample_rate() const noexcept { return sample_rate; }

    static constexpr std::int64_t indicator_window = 10000;

private:
    // The ceiling's breakpoints are data rather than literals: the compiler
    // folds literal bounds into branches, which keeps the loop from
    // vectorising.
    struct Ceiling
    {
        float knee_start = 1.0f;
        float knee_width = 1.0f;
        float knee_end = 2.0f;
        float cubic = 1.0f / 3.0f;

        float apply (float x) const noexcept;
        // apply gives x itself for every x within +-1.
        bool is_identity_within_one() const noexcept
        {
            return knee_start >= 1.0f && knee_width >= 0.0f && knee_end >= 1.0f && std::isfinite (cubic);
        }
    };

    void apply_gain_and_ceiling (StereoBuffer& buffer, int n) noexcept;

    double sample_rate = -1.0;
    std::shared_ptr<PeakMeter> left_meter;
    std::shared_ptr<PeakMeter> right_meter;
    std::shared_ptr<PluginParam> master_gain;
    std::shared_ptr<PluginParam> minus_6db;
    std::shared_ptr<PluginParam> limiter_on;
    Ceiling ceiling;
    LinearRamp gain_ramp { 0.0f };
    float gain_db = 0.0f;       // the master gain the target was made from
    float gain_target = 1.0f;
    std::shared_ptr<Gainer> pre_gainer;
    std::shared_ptr<Gainer> post_gainer;
    std::shared_ptr<SimpleLimiter> limiter;
    CrossfadeStage pre_stage;
    CrossfadeStage post_stage;
    CrossfadeStage limiter_stage;
    std::atomic<std::int64_t> clip_counter { 100000 };
    std::atomic<std::int64_t> limit_counter { 100000 };
};

} // namespace vlmk
