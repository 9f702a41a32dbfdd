// The comb block in the filter strip, driven as a voice drives it: the
// resonance it rings at is the note it is tuned to.
#include "strip_runner.h"
#include "../engine/signal_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vlmk {
namespace {

constexpr double pi = 3.14159265358979323846;

TEST (CombFilterBlock, ClassicRecirculatesAtTheTunedPitch)
{
    // The impulse response's lowest partial against a loop of exactly one
    // period whose only other part is the DC blocker (r = 1 - 0.005 x 44100
    // / R): its lead lifts the partial to where w P - lead (w) = 2 pi, or pi
    // with negative feedback, whose loop inverts (half the tuning).
    struct Case
    {
        double rate;
        float note_hz, harm, damp, fb;
        bool frequency_per_block = true;   // false: only the note start tunes it
    };
    const Case cases[] = {
        { 48000.0, 440.0f, 20000.0f, 20.0f, 0.9f },   { 48000.0, 1700.0f, 20000.0f, 20.0f, 0.9f },
        { 44100.0, 440.0f, 20000.0f, 20.0f, 0.9f },   { 192000.0, 1700.0f, 20000.0f, 20.0f, 0.9f },
        { 96000.0, 4000.0f, 20000.0f, 20.0f, 0.9f },  { 48000.0, 110.0f, 20000.0f, 20.0f, 0.9f },
        { 48000.0, 220.0f, 20000.0f, 20.0f, 0.5f },   { 48000.0, 440.0f, 20000.0f, 20.0f, -0.9f },
        { 48000.0, 880.0f, 3000.0f, 12000.0f, 0.8f }, { 48000.0, 440.0f, 20000.0f, 20.0f, 0.9f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.note_hz) + " Hz at " + juce::String (c.rate) + ", Harm " + juce::String (c.harm)
                      + ", Damp " + juce::String (c.damp) + ", FB " + juce::String (c.fb)
                      + (c.frequency_per_block ? "" : ", tuned at the start only"));
        test::StripRunner strip ("fil", c.rate);
        ASSERT_NE (strip.insert ("CombFil_1"), nullptr);
        strip.set ("CombFil_1", "Amt", 1.0f);
        strip.set ("CombFil_1", "FB", c.fb);
        strip.set ("CombFil_1", "Harm", c.harm);
        strip.set ("CombFil_1", "Damp", c.damp);
        strip.param ("CombFil_1", "Mode")->set_value (0.0f);
        strip.input_left = [] (int k) { return k == 0 ? 1.0f : 0.0f; };
        strip.input_right = [] (int) { return 0.0f; };
        strip.samples = 0;
        if (c.frequency_per_block)
            strip.set_frequency (c.note_hz);
        strip.start (c.note_hz);

        const int count = (int) (0.25 * c.rate);
        std::vector<float> left, right;
        strip.run (count / test::StripRunner::sub + 1, left, right);
        const double period = c.rate / c.note_hz;
        const double turn = c.fb < 0.0f ? pi : 2.0 * pi;
        const double r = 1.0 - 0.005 * 44100.0 / c.rate;
        double expected = turn / (2.0 * pi) * c.note_hz;
        for (int i = 0; i < 20; ++i)
        {
            const double w = 2.0 * pi * expected / c.rate;
            const double lead = 0.5 * pi - 0.5 * w - std::atan2 (r * std::sin (w), 1.0 - r * std::cos (w));
            expected = (turn + lead) / (2.0 * pi * period) * c.rate;
        }
        const double measured = test::dominant_frequency (left, 0, count, c.rate, 0.85 * expected, 1.15 * expected, 200);
        EXPECT_NEAR (1200.0 * std::log2 (measured / expected), 0.0, 3.0);
    }
}

} // namespace
} // namespace vlmk
