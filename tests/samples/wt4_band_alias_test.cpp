// The band-limited tables the wavetable player picks keep every partial of
// a bright spectrum below the Nyquist frequency of the rate it plays at:
// what lands below 16 kHz besides the harmonics is at least 60 dB down.
#include "samples/nmf_set.h"
#include "samples/wt4_player.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vlmk {
namespace {

constexpr double two_pi = 6.283185307179586476925286766559;

// Harmonics h at bin 4h with magnitude 1/h, up to the last bin, in every
// layer; the table cycle holds four cycles of the tone.
std::shared_ptr<const Wt4Sample> bright_sample (double source_rate)
{
    auto set = std::make_shared<NMFSet> (true);
    set->sample_rate = source_rate;
    set->base_pitch = 4.0 * source_rate / 2048.0;
    for (size_t k = 0; k < 4; ++k)
    {
        set->spectra[k] = std::make_shared<WtSpec> (1024);
        for (int h = 1; 4 * h < 1024; ++h)
            set->spectra[k]->add_partial (4 * h, 1.0f / (float) h, 0.0f);
        set->envelopes[k]->values.insertMultiple (0, 1.0f, 64);
    }
    return std::make_shared<const Wt4Sample> (set);
}

TEST (Wt4PlayerBands, AliasesStaySixtyDecibelsUnderTheHarmonicsBelow16kHz)
{
    // The player runs at twice a 48 kHz host rate.
    const double rate = 96000.0, source_rate = 44100.0;
    const auto sample = bright_sample (source_rate);
    constexpr int order = 15, size = 1 << order;

    // Playback speeds across the bands, the ones just under a band's upper
    // edge included; a note that starts at another speed keeps its band down
    // to the band's lower edge.
    struct Case
    {
        double speed, start_speed;
    };
    const Case cases[] = { { 0.3, 0.3 },   { 0.5, 0.5 },   { 0.7, 0.7 },   { 0.9, 0.9 },  { 1.0, 1.0 },
                           { 1.1, 1.1 },   { 1.3, 1.3 },   { 1.5, 1.5 },   { 1.7, 1.7 },  { 1.99, 1.99 },
                           { 2.5, 2.5 },   { 3.9, 3.9 },   { 5.3, 5.3 },   { 7.9, 7.9 },  { 11.0, 11.0 },
                           { 15.8, 15.8 }, { 0.8, 1.9 },   { 1.55, 3.0 },  { 3.1, 6.0 } };
    const auto hz_at = [&] (double speed) { return (float) (speed * sample->base_pitch * rate / source_rate); };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "speed " << c.speed << " from " << c.start_speed);
        const double speed = c.speed;
        const float hz = hz_at (speed);
        Wt4Player player;
        player.set_sample_rate (rate);
        player.start (sample, 0.0f, hz_at (c.start_speed));
        ASSERT_NEAR (player.speed_for (hz), speed, 1e-4);
        const int level = player.get_band().level;

        std::vector<float> out ((size_t) (size + 4096));
        for (int done = 0; done < (int) out.size(); done += 32)
        {
            player.set_params (0.3f, 0.0f, 0.5f, 1.0f);
            player.render (out.data() + done, 32, hz);
        }
        EXPECT_EQ (player.get_band().level, level);

        // Blackman-Harris window over the last `size` samples.
        std::vector<float> spectrum ((size_t) (2 * size), 0.0f);
        for (int i = 0; i < size; ++i)
        {
            const double x = two_pi * i / (size - 1);
            const double w = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2 * x) - 0.01168 * std::cos (3 * x);
            spectrum[(size_t) i] = (float) (w * out[(size_t) (4096 + i)]);
        }
        juce::dsp::FFT fft (order);
        fft.performFrequencyOnlyForwardTransform (spectrum.data());

        double harmonic = 0.0, alias = 0.0;
        const double bin_hz = rate / size;
        for (int b = 1; b * bin_hz < 16000.0; ++b)
        {
            const double f = b * bin_hz;
            const double nearest = std::round (f / hz) * hz;
            const double power = (double) spectrum[(size_t) b] * spectrum[(size_t) b];
            // The window's main lobe is four bins wide either side.
            if (nearest > 0.0 && std::abs (f - nearest) <= 5.0 * bin_hz)
                harmonic += power;
            else
                alias += power;
        }
        ASSERT_GT (harmonic, 0.0);
        EXPECT_LT (10.0 * std::log10 (alias / harmonic), -60.0);
    }
}

} // namespace
} // namespace vlmk
