// Four chorus lines run side by side give what each line's own loop gives.

#include "dsp/effects/chorus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace vlmk {
namespace {

// The signal is worked out from the sample index alone, so a sample has the same value however the
// blocks are cut. Nine harmonics fall off as 1/h on a fundamental that differs per channel, 137 Hz
// for channel 0 and 170 Hz for channel 3, so swapped lanes would show up as mismatches.
float rich_input (int i, int channel, double rate)
{
    const double t = (double) i / rate;
    double y = 0.0;
    for (int h = 1; h <= 9; ++h)
        y += std::sin (2.0 * M_PI * (137.0 + 11.0 * channel) * h * t + h) / h;
    // The fractional part of a large sine product serves as noise: it lies between 0 and 1, is
    // centred by the 0.5 below, and needs no generator state.
    const double noise = std::sin (i * 12.9898 + channel * 78.233) * 43758.5453;
    return (float) (0.3 * y + 0.05 * (noise - std::floor (noise) - 0.5));
}

TEST (ChorusLanes, FourLinesAtOnceMatchEachLineAloneBitForBit)
{
    struct Case
    {
        double rate;
        float depth, feedback;
        int block;
        bool repeat_last;   // the fourth lane a copy of the third line, with its buffers
    };
    // Depth 1 swings a delay down to a sample or two: reads of what the same
    // block wrote. Blocks longer than 32 run in pieces.
    const Case cases[] = { { 48000.0, 0.5f, 0.5f * 0.999f, 32, false }, { 48000.0, 1.0f, 0.9f, 32, false },
                           { 192000.0, 0.8f, 0.7f, 32, true }, { 44100.0, 1.0f, 0.0f, 45, false },
                           { 96000.0, 0.3f, 0.99f, 7, true } };
    const float base_ms[] = { 0.2f, 1.3f, 4.9f, 2.6f };
    const float rates_hz[] = { 0.7f, 4.1f, 9.3f, 0.05f };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, depth " << c.depth << ", block " << c.block);
        // Declared before the lines that are given its address, so it is destroyed after them.
        SineTable table;
        std::vector<std::unique_ptr<ChorusDelayLine>> lanes, alone;
        // Both sets get the same delays and settings. The lanes set runs through process_four and
        // the alone set through process, so a mismatch points at the way the lines are run.
        for (int l = 0; l < 4; ++l)
            for (auto* set : { &lanes, &alone })
            {
                set->push_back (std::make_unique<ChorusDelayLine> (&table, base_ms[l], 0.0f));
                auto& line = *set->back();
                line.prepare (c.rate);
                line.set_lfo_rate (rates_hz[l]);
                line.depth_scale = c.depth;
                line.feedback = c.feedback;
            }
        const int used = c.repeat_last ? 3 : 4;
        std::vector<float> in[4], out[4], expect[4];
        for (int l = 0; l < 4; ++l)
            in[l].resize ((size_t) c.block), out[l].resize ((size_t) c.block), expect[l].resize ((size_t) c.block);
        int mismatches = 0;
        const int total = (int) (2.0 * c.rate);
        // Runs whole blocks only: 192000 samples in blocks of 7 make 27428 blocks and leave the
        // last 4 samples unused.
        for (int base = 0; base + c.block <= total; base += c.block)
        {
            for (int l = 0; l < 4; ++l)
                for (int k = 0; k < c.block; ++k)
                    in[l][(size_t) k] = rich_input (base + k, l, c.rate);
            ChorusDelayLine* lines[4];
            const float* inputs[4];
            float* outputs[4];
            for (int l = 0; l < 4; ++l)
            {
                // With repeat_last, used is 3 and lane 3 maps to min (3, 2) = 2, so lanes 2 and 3
                // share one line, one input and one output.
                const int m = std::min (l, used - 1);
                lines[l] = lanes[(size_t) m].get();
                inputs[l] = in[m].data();
                outputs[l] = out[m].data();
            }
            // A repeated line has to advance once per sample, not twice, or it drifts away from
            // its twin in the alone set.
            ChorusDelayLine::process_four (lines, inputs, outputs, c.block);
            for (int l = 0; l < used; ++l)
                alone[(size_t) l]->process (in[l].data(), expect[l].data(), c.block);
            // Only distinct lanes are compared, since out[3] is not written when lane 3 is a
            // repeat. Counting gives one report per case, and a NaN counts too because it is
            // unequal to everything.
            for (int l = 0; l < used; ++l)
                for (int k = 0; k < c.block; ++k)
                    mismatches += out[l][(size_t) k] != expect[l][(size_t) k];
        }
        EXPECT_EQ (mismatches, 0);
        for (int l = 0; l < used; ++l)
        {
            // Equal output is not enough: the LFO phase and the current delay must agree as well,
            // or later blocks would part.
            EXPECT_EQ (lanes[(size_t) l]->get_phase(), alone[(size_t) l]->get_phase());
            EXPECT_EQ (lanes[(size_t) l]->get_delay_samples(), alone[(size_t) l]->get_delay_samples());
        }
    }
}

} // namespace
} // namespace vlmk

namespace vlmk {
namespace {

// Groups of four side by side, the last padded with copies of its last line
// as the chorus pads it, give each line's own loop too.
TEST (ChorusLanes, GroupsSideBySideMatchEachLineAloneBitForBit)
{
    constexpr double rate = 48000.0;
    constexpr int used = 14, groups = 4, block = 32;
    SineTable table;
    std::vector<std::unique_ptr<ChorusDelayLine>> lanes, alone;
    for (int l = 0; l < used; ++l)
        for (auto* set : { &lanes, &alone })
        {
            set->push_back (std::make_unique<ChorusDelayLine> (&table, 0.2f + 0.37f * (float) l, 0.0f));
            auto& line = *set->back();
            line.prepare (rate);
            line.set_lfo_rate (0.1f + 0.7f * (float) l);
            line.depth_scale = l % 3 == 0 ? 1.0f : 0.4f;
            line.feedback = 0.6f;
        }
    std::vector<std::vector<float>> in ((size_t) used, std::vector<float> (block)), out = in, expect = in;
    int mismatches = 0;
    for (int base = 0; base < (int) rate; base += block)
    {
        ChorusDelayLine* lines[groups * 4];
        const float* inputs[groups * 4];
        float* outputs[groups * 4];
        for (int l = 0; l < used; ++l)
            for (int k = 0; k < block; ++k)
                in[(size_t) l][(size_t) k] = rich_input (base + k, l, rate);
        for (int l = 0; l < groups * 4; ++l)
        {
            const size_t m = (size_t) std::min (l, used - 1);
            lines[l] = lanes[m].get();
            inputs[l] = in[m].data();
            outputs[l] = out[m].data();
        }
        ChorusDelayLine::process_groups (lines, inputs, outputs, groups, block);
        for (size_t l = 0; l < (size_t) used; ++l)
        {
            alone[l]->process (in[l].data(), expect[l].data(), block);
            // Compares whole vectors, so this counts differing blocks per line, not samples.
            mismatches += out[l] != expect[l];
        }
    }
    EXPECT_EQ (mismatches, 0);
}

} // namespace
} // namespace vlmk
