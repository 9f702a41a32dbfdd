// The three-band compressor against a plain per-sample loop of the same
// model: the framework's Linkwitz-Riley splits, the stereo peak in dB, the
// soft-knee curves, the two-speed envelope, 10^(dB/20), the sine clip.

#include "dsp/effects/multiband_compressor.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace vlmk {
namespace {

// Depends on the sample index, channel and rate alone, so every run gets the same signal. The
// right channel is one percent sharper and its bursts start earlier by one radian, so the louder
// channel changes over time. Both bursts are zero together for nearly half a second per cycle,
// long enough to pass the 500-sample silence count.
float rich_input (int i, int channel, double rate)
{
    const double t = (double) i / rate;
    // Bursts and pauses exercise both speeds of the envelope and the upward floor.
    const double burst = std::max (0.0, std::sin (2.0 * M_PI * 0.7 * t + channel));
    double y = 0.0;
    for (int h = 1; h <= 30; ++h)
        y += std::sin (2.0 * M_PI * 90.0 * (1.0 + 0.01 * channel) * h * t) / h;
    // The fractional part of a large scaled sine serves as noise without any stored state. It adds
    // content above the 4000 Hz split, which the harmonics, ending near 2700 Hz, do not reach.
    const double noise = std::sin (i * 12.9898 + channel * 78.233) * 43758.5453;
    return (float) (burst * burst * (0.25 * y + 0.05 * (noise - std::floor (noise) - 0.5)));
}

// The framework's split and the library's log10, exp and sin: the plain
// float form of the model.
struct ReferenceSplit
{
    // One mono filter per channel, which is why process addresses channel 0 of each.
    juce::dsp::LinkwitzRileyFilter<float> filters[2];

    ReferenceSplit (float hz, double rate)
    {
        for (auto& f : filters)
        {
            // The cutoff coefficients depend on the sample rate, so prepare has to come before
            // setCutoffFrequency.
            f.prepare ({ rate, 32, 1 });
            f.setCutoffFrequency (hz);
        }
    }

    void process (int c, float x, float& low, float& high) { filters[c].processSample (0, x, low, high); }
};

// One band of the model. The sign of amount picks the direction: zero or above compresses
// downward, below zero boosts upward. Envelope and silence count carry over from one sub-block to
// the next.
struct ReferenceBand
{
    float amount;
    double rate;
    float env = 0.0f;
    int silent = 0;

    // d is the distance past the threshold in dB. The parabola is 0 at -w/2 and meets the straight
    // line at w/2: with w = 10 and slope -0.5, d = 0 gives -0.625 and d = 5 gives -2.5.
    static float knee (float d, float w, float slope)
    {
        const float b = w * 0.5f;
        if (d < -b)
            return 0.0f;
        if (d <= b)
            return slope * (d + b) * (d + b) / (2.0f * w);
        return slope * d;
    }

    // Gains for one sub-block of the two channels, in place.
    void process (float* l, float* r, int n)
    {
        const bool down = amount >= 0.0f;
        const auto coefficient = [this] (float ms) { return (float) std::exp (-1.0 / (rate * (double) ms * 0.001)); };
        // c1 serves a rising envelope and c2 a falling one. Downward gains are negative, so rising
        // there means recovery.
        const float c1 = down ? coefficient (20.0f) : coefficient (400.0f);
        const float c2 = down ? coefficient (60.0f) : coefficient (450.0f);
        // Amount 0.6 gives 36 / 2 - 2 = 16 dB; amounts up to 1/15 give none.
        const float makeup = down ? std::max (0.0f, -(-60.0f * amount) / 2.0f - 2.0f) : 0.0f;
        for (int i = 0; i < n; ++i)
        {
            // The louder channel sets one gain for both, and the floor of -120 dB keeps the
            // logarithm finite.
            const float level = std::max (std::max (std::abs (l[i]), std::abs (r[i])), 1e-6f);
            const float v = 20.0f * std::log10 (level);
            if (! down)
            {
                if (level == 1e-6f)
                    ++silent;
                else
                {
                    // During silence the upward curve asks for a large boost, 57 dB at amount
                    // -0.5. Dropping the envelope here keeps returning sound from being hit by it.
                    if (silent > 500)
                        env = 0.0f;
                    silent = 0;
                }
            }
            // Downward at amount 0.6, a level of -20 dB is 16 over the threshold of -36 and gives
            // -8 dB. Upward at amount -0.5, -70 dB gives d = 10 and a boost of 9.5 dB.
            const float g = down ? knee (v - -60.0f * amount, 10.0f, 1.0f / 2.0f - 1.0f)
                                 : knee ((-120.0f - v) - 120.0f * amount, 10.0f, 0.95f);
            const float c = g > env ? c1 : c2;
            env = (1.0f - c) * g + c * env;
            const float gain = std::exp ((env + makeup) * 0.115129255f);
            l[i] *= gain;
            r[i] *= gain;
        }
    }
};

// At two thirds the sine's argument reaches a quarter turn, so the curve joins the limit smoothly;
// beyond it the sine would fold back down.
float sine_clip (float x) { return x >= 2.0f / 3.0f ? 1.0f : (x <= -2.0f / 3.0f ? -1.0f : std::sin (x * 2.3561945f)); }

TEST (MultiBandCompressorReference, ThreeBandsFollowThePlainLoopWithin1e5)
{
    struct Case
    {
        double rate;
        float low, mid, high;
    };
    // Across the cases each band runs both downward and upward.
    const Case cases[] = { { 48000.0, -0.5f, 0.6f, 0.4f }, { 48000.0, 1.0f, -1.0f, 0.8f }, { 192000.0, -0.5f, 0.6f, 0.4f },
                           { 192000.0, 0.3f, 1.0f, -0.7f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, dials " << c.low << " " << c.mid << " " << c.high);
        MultiBandCompressor ott;
        ott.prepare (c.rate);
        ott.reset();
        ott.use_low = ott.use_high = true;
        ott.low_amount = c.low;
        ott.mid_amount = c.mid;
        ott.high_amount = c.high;
        ReferenceSplit low_split (400.0f, c.rate), high_split (4000.0f, c.rate);
        ReferenceBand low { c.low, c.rate }, mid { c.mid, c.rate }, high { c.high, c.rate };

        double worst = 0.0, peak = 0.0;
        const int total = (int) (3.0 * c.rate);
        for (int base = 0; base < total; base += 32)
        {
            float left[32], right[32];
            float bands[3][2][32];
            for (int i = 0; i < 32; ++i)
            {
                left[i] = rich_input (base + i, 0, c.rate);
                right[i] = rich_input (base + i, 1, c.rate);
                for (int ch = 0; ch < 2; ++ch)
                {
                    float rest;
                    low_split.process (ch, ch == 0 ? left[i] : right[i], bands[0][ch][i], rest);
                    high_split.process (ch, rest, bands[1][ch][i], bands[2][ch][i]);
                }
            }
            // This overwrites left and right, so the reference bands must already have been split
            // from them.
            ott.process (left, right, 32);
            low.process (bands[0][0], bands[0][1], 32);
            mid.process (bands[1][0], bands[1][1], 32);
            high.process (bands[2][0], bands[2][1], 32);
            for (int i = 0; i < 32; ++i)
                for (int ch = 0; ch < 2; ++ch)
                {
                    const float expect = sine_clip (bands[1][ch][i] + bands[2][ch][i] + bands[0][ch][i]);
                    worst = std::max (worst, (double) std::abs ((ch == 0 ? left[i] : right[i]) - expect));
                    peak = std::max (peak, (double) std::abs (expect));
                }
        }
        EXPECT_LT (worst, 1e-5);
        // Guards against a comparison that passes only because the output was nearly silent.
        EXPECT_GT (peak, 0.3);
        RecordProperty ("largest_difference_" + std::to_string ((int) c.rate), std::to_string (worst));
    }
}

} // namespace
} // namespace vlmk
