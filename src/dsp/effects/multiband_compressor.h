#pragma once
// MultiBandCompressor: up to three bands split by fourth-order Linkwitz-Riley
// crossovers (400 Hz, 4 kHz), each compressed by its own BandCompressor
// downwards (amount >= 0) or upwards (amount < 0), summed again and passed
// through the sine soft clip.
//
//     MultiBandCompressor ott;               // embedded in its block
//     ott.prepare (48000.0);                 // message thread
//     ott.mid_amount = 0.5f;                 // audio thread, per sub-block
//     ott.process (left, right, n);          // n <= 32
//
// BandCompressor, downward: stereo-linked peak level v in dB, soft knee of
// width W around T = threshold * amount, slope 1/R - 1 above it, make-up
// max(0, -T/R - 2) dB. Upward: the level mirrored at -120 dB, boosted with
// slope 0.95 above e = 120 * amount; after more than 500 samples at the
// detector floor the boost restarts from 0 when sound returns.

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace vlmk {

// 1 from 2/3 on, -1 from -2/3 down, sin (x * 3 pi / 4) between.
float soft_clip_sine (float x) noexcept;

struct BandCompressor
{
    static constexpr float level_floor = 1e-6f;

    // Gain change in dB (before make-up) that the static curve gives for a
    // level of v dB with the current amount.
    float static_gain_db (float v) const noexcept;
    float makeup_db() const noexcept;

    void process (float* left, float* right, int n) noexcept;
    void reset() noexcept
    {
        envelope = 0.0f;
        silent_samples = 0;
    }

    float amount = 0.0f;
    // Downward mode: the time constant while the reduction eases (the gain
    // rises back) and while it deepens.
    float recovery_ms = 20.0f;
    float reduction_ms = 60.0f;
    float threshold_db = -60.0f;
    float knee_db = 10.0f;
    float ratio = 2.0f;
    bool soft_clip = false;
    double sample_rate = -1.0;
    float envelope = 0.0f;
    int silent_samples = 0;
};

class MultiBandCompressor
{
public:
    static constexpr int max_block = 32;
    // No split lies above this share of the rate.
    static constexpr double split_limit = 0.45;

    MultiBandCompressor();

    // Designs both splits for the rate, each limited to split_limit * rate.
    void prepare (double rate);
    void reset() noexcept;
    // n <= 32, in place.
    void process (float* left, float* right, int n) noexcept;

    float low_amount = 0.0f;
    float mid_amount = 0.0f;
    float high_amount = 0.0f;
    bool use_low = false;
    bool use_high = false;
    bool soft_clip_output = true;
    float low_split_hz = 400.0f;
    float high_split_hz = 4000.0f;
    BandCompressor low_band, mid_band, high_band;

    // A fourth-order Linkwitz-Riley split (two state-variable sections, the
    // framework's form and operations) for both channels at once.
    struct StereoSplit
    {
        float g = 0.0f, r2 = 0.0f, h = 0.0f;
        float state[4][2] {};   // s1..s4, left and right

        void design (double cutoff_hz, double rate) noexcept;
        void reset() noexcept { *this = StereoSplit { g, r2, h }; }
        // The low part into low_*, the high part into high_* (which may be
        // the inputs).
        void process (const float* left, const float* right, float* low_left, float* low_right, float* high_left,
                      float* high_right, int n) noexcept;
    };

private:
    StereoSplit low_split, high_split;
    std::array<float, max_block> low_left {}, low_right {}, high_left {}, high_right {};
};

} // namespace vlmk
