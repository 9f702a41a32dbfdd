#include <gtest/gtest.h>

#include "samples/grain4_src.h"
#include "samples/nmf_set.h"
#include "samples/wt4_sample.h"

#include <cmath>

namespace vlmk {
namespace {

constexpr double rate = 44100.0;
// Bins of the 2048-sample analysis frames: tones that sit on bin centres.
constexpr double bin_hz = rate / 2048.0;

// Amplitude of the tone at hz over the middle half of x (a DFT in double).
double tone_amplitude (const float* x, int n, double hz)
{
    std::complex<double> sum;
    const int from = n / 4, to = 3 * n / 4;
    for (int i = from; i < to; ++i)
        sum += (double) x[i] * std::polar (1.0, -6.283185307179586 * hz * i / rate);
    return 2.0 * std::abs (sum) / (to - from);
}

// A grain set of two tones (bins 10 and 30) per layer, with the spectra
// naming bin 10 as the strongest partial.
std::shared_ptr<NMFSet> two_tone_set (int length)
{
    auto set = std::make_shared<NMFSet> (true);
    set->base_pitch = 10 * bin_hz;
    set->duration = length / rate;
    auto grains = std::make_shared<Grain4Set>();
    grains->sample_rate = rate;
    grains->base_pitch = set->base_pitch;
    grains->duration = set->duration;
    grains->name = "two tones";
    for (int layer = 0; layer < 4; ++layer)
    {
        juce::Array<float> signal;
        for (int i = 0; i < length; ++i)
            signal.add ((float) (std::sin (6.283185307179586 * 10 * bin_hz * i / rate)
                                 + 0.5 * std::sin (6.283185307179586 * 30 * bin_hz * i / rate)));
        grains->layers.add (signal);
        set->spectra[(size_t) layer]->add_partial (10, 1.0f, 0.0f);
        set->spectra[(size_t) layer]->add_partial (30, 0.5f, 0.0f);
    }
    const double period = rate / (10 * bin_hz);
    for (double m = 0.0; m < length; m += period)
        grains->marks.add ((int) m);
    set->grains = grains;
    return set;
}

TEST (Grain4Src, LevelsKeepOnlyTheBinsOfTheirStrongestPartials)
{
    const int length = 22050;
    const auto set = two_tone_set (length);
    const auto source = make_grain_source (*set);
    ASSERT_NE (source, nullptr);
    EXPECT_EQ (source->name, "two tones");
    EXPECT_DOUBLE_EQ (source->duration, length / rate);
    ASSERT_NE (source->psola_index, nullptr);
    EXPECT_EQ (source->psola_index->get_length(), length);
    ASSERT_NE (source->pv_source, nullptr);

    for (int level = 0; level < Grain4Src::num_levels; ++level)
    {
        for (int layer = 0; layer < Grain4Src::num_layers; ++layer)
        {
            const auto& octaves = source->levels[(size_t) level][(size_t) layer];
            ASSERT_NE (octaves, nullptr);
            ASSERT_EQ (octaves->num_levels(), 10);
            const auto& table = *octaves->tables[0];
            const int n = std::min (length, table.end_index);
            // Level 0 is the signal; 20 % of two partials keeps one (the
            // strongest), as does every level after it. The mask keeps the
            // partial's own bin only, so the window's side bins go too.
            const double kept = tone_amplitude (table.data, n, 10 * bin_hz);
            const double dropped = tone_amplitude (table.data, n, 30 * bin_hz);
            if (level == 0)
            {
                EXPECT_NEAR (kept, 1.0, 0.02);
                EXPECT_NEAR (dropped, 0.5, 0.02);
            }
            else
            {
                EXPECT_GT (kept, 0.1) << level;
                EXPECT_LT (dropped, 0.02 * kept) << level;
            }
        }
    }
}

TEST (Grain4Src, OnlyAValidGrainSetMakesASource)
{
    auto few_marks = two_tone_set (4096);
    few_marks->grains->marks.resize (2);
    auto unequal = two_tone_set (4096);
    unequal->grains->layers.getReference (3).removeLast();
    for (const auto& set : { few_marks, unequal })
    {
        EXPECT_EQ (make_grain_source (*set), nullptr);
        EXPECT_EQ (Wt4Sample (set).grain_source, nullptr);
    }
    const Wt4Sample sample (two_tone_set (4096));
    ASSERT_NE (sample.grain_source, nullptr);
    EXPECT_DOUBLE_EQ (sample.get_length(), 4096 / rate);
}

} // namespace
} // namespace vlmk
