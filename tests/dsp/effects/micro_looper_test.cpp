#include "dsp/effects/micro_looper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace vlmk {
namespace {

constexpr int sub = 32;

// drand48 written out independently: state' = (a state + 11) mod 2^48,
// draw = top 32 bits / 2^32.
struct Drand48
{
    std::uint64_t state;
    double next()
    {
        state = (state * 25214903917ULL + 11ULL) & ((1ULL << 48) - 1);
        return (double) (state >> 16) / 4294967296.0;
    }
};

struct Durations
{
    float on, fade, pause_a, pause_c;
    bool operator== (const Durations& o) const
    {
        return on == o.on && fade == o.fade && pause_a == o.pause_a && pause_c == o.pause_c;
    }
};

std::vector<Durations> durations (const MicroLooper& looper, bool right = false)
{
    std::vector<Durations> d;
    for (int i = 0; i < looper.get_slot_count(); ++i)
    {
        const auto& g = (right ? looper.get_right_slot (i) : looper.get_left_slot (i)).gate;
        d.push_back ({ g.on_ms, g.fade_ms, g.pause_a_ms, g.pause_c_ms });
    }
    return d;
}

TEST (MicroLooper, EqualSettingsGiveEqualSlotDurations)
{
    struct Case { float size, pause; };
    const Case cases[] = { { 100.0f, 7500.0f }, { 523.0f, 4068.0f }, { 946.0f, 638.0f } };
    MicroLooper looper (6, 1000.0f, 1000.0f);
    looper.prepare (48000.0);
    for (const auto& c : cases)
    {
        looper.set_params (0.8f, c.size, c.pause, 0.5f, false);
        const auto first = durations (looper);
        EXPECT_EQ (first, durations (looper, true)) << "left and right slots share their durations";

        // Other settings in between, then back: the same durations again,
        // also in a second engine.
        looper.set_params (0.8f, c.size + 77.0f, c.pause + 99.0f, 0.5f, false);
        looper.set_params (0.8f, c.size, c.pause, 0.5f, false);
        EXPECT_EQ (first, durations (looper)) << c.size;
        MicroLooper other (6, 1000.0f, 1000.0f);
        other.set_params (0.1f, c.size, c.pause, 0.9f, true);
        EXPECT_EQ (first, durations (other)) << c.size;

        // The draws come from fixed seeds: on and fade times from one draw
        // per slot, the pauses from two.
        Drand48 on_draws { 4831294 }, pause_draws { 437467289 };
        for (size_t i = 0; i < first.size(); ++i)
        {
            const double on = (on_draws.next() + 0.5) * c.size;
            EXPECT_NEAR (first[i].on, on, 1e-3 * c.size) << i;
            EXPECT_NEAR (first[i].fade, std::clamp (0.3 * on, 50.0, 500.0), 1e-3 * c.size) << i;
            const double r1 = pause_draws.next(), r2 = pause_draws.next();
            EXPECT_NEAR (first[i].pause_a, (r1 + 0.2) * c.pause * 0.7, 1e-3 * c.pause) << i;
            EXPECT_NEAR (first[i].pause_c, (r2 + 0.5) * c.pause * 0.3, 1e-3 * c.pause) << i;
        }
    }

    // Only the pause changed: on and fade times stay.
    looper.set_params (0.8f, 300.0f, 1000.0f, 0.5f, false);
    const auto before = durations (looper);
    looper.set_params (0.8f, 300.0f, 2000.0f, 0.5f, false);
    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ (durations (looper)[i].on, before[i].on);
        EXPECT_NE (durations (looper)[i].pause_a, before[i].pause_a);
    }

    // Slot lengths: 3900 ms plus up to the 1000 ms spread, equal per index.
    Drand48 length_draws { 4831294 };
    for (int i = 0; i < looper.get_slot_count(); ++i)
    {
        EXPECT_NEAR (looper.get_left_slot (i).max_length_ms, 3900.0 + length_draws.next() * 1000.0, 1e-3) << i;
        EXPECT_EQ (looper.get_left_slot (i).max_length_ms, looper.get_right_slot (i).max_length_ms);
    }
}

// At 1 kHz a millisecond is a sample: a cycle fades in over the fade time,
// starts fading out after the on time and starts again after pause C and A.
TEST (MicroLooper, GateRepeatsItsCycle)
{
    LoopGate gate;
    gate.sample_rate = 1000.0;
    gate.on_ms = 100.0f;
    gate.fade_ms = 40.0f;
    gate.pause_c_ms = 200.0f;
    gate.pause_a_ms = 300.0f;
    std::vector<float> gains;
    std::vector<int> starts;
    for (int i = 0; i < 1500; ++i)
    {
        gains.push_back (gate.next_gain());
        if (gate.cycle_start)
            starts.push_back (i);
    }
    EXPECT_EQ (starts, (std::vector<int> { 0, 600, 1200 }));
    for (const int s : { 0, 600 })
    {
        EXPECT_NEAR (gains[(size_t) s + 19], 0.5f, 0.03f);     // half way up the fade in
        EXPECT_FLOAT_EQ (gains[(size_t) s + 60], 1.0f);         // held
        EXPECT_NEAR (gains[(size_t) s + 120], 0.5f, 0.03f);    // half way down
        EXPECT_FLOAT_EQ (gains[(size_t) s + 200], 0.0f);        // silent until the next start
        EXPECT_FLOAT_EQ (gains[(size_t) s + 599], 0.0f);
    }
}

TEST (MicroLooper, WetZeroPassesTheDrySignalAndTheLevelStaysWithinItsLimits)
{
    MicroLooper looper (6, 1000.0f, 1000.0f);
    looper.prepare (48000.0);
    StereoBuffer buffer (sub);
    juce::Random random (5);
    for (int b = 0; b < 400; ++b)
    {
        looper.set_params (0.9f, 946.0f, 638.0f, 0.0f, b > 200);
        std::vector<float> in;
        for (int i = 0; i < sub; ++i)
        {
            buffer.left[i] = random.nextFloat() - 0.5f;
            buffer.right[i] = -buffer.left[i];
            in.push_back (buffer.left[i]);
        }
        looper.process (buffer, sub);
        for (int i = 0; i < sub; ++i)
        {
            ASSERT_EQ (buffer.left[i], in[(size_t) i]);
            ASSERT_EQ (buffer.right[i], -in[(size_t) i]);
        }
    }

    // 1 / (share of time on x slots), held within 0.25..1.
    struct Case { float size, pause, level; };
    for (const auto c : { Case { 100.0f, 7500.0f, 1.0f }, Case { 946.0f, 638.0f, 1.0f / (946.0f / (1.3f * 638.0f + 946.0f) * 6.0f) },
                          Case { 1000.0f, 100.0f, 0.25f }, Case { 500.0f, 500.0f, 1.0f / (500.0f / 1150.0f * 6.0f) } })
    {
        MicroLooper fresh (6, 1000.0f, 1000.0f);
        fresh.prepare (48000.0);
        fresh.set_params (0.8f, c.size, c.pause, 1.0f, false);
        EXPECT_FLOAT_EQ (fresh.get_level_target(), c.level) << c.size << " " << c.pause;
    }
}

// A rising ramp into one slot without feedback: while the gate is fully
// open, forward cycles play it rising and reverse cycles falling, one input
// step per sample either way.
TEST (MicroLooper, ReversePlaysTheInputBackwards)
{
    const float step = 1e-5f;
    for (const bool reverse : { false, true })
    {
        LoopSlot slot (3900.0f);
        slot.prepare (48000.0);
        slot.gate.on_ms = 2000.0f;
        slot.gate.fade_ms = 50.0f;
        slot.gate.pause_c_ms = 100.0f;
        slot.gate.pause_a_ms = 100.0f;
        slot.feedback = 0.0f;
        slot.reverse_requested = reverse;
        float previous = 0.0f;
        bool previous_held = false;
        int held = 0, matching = 0;
        for (int i = 0; i < 48000 * 5; ++i)
        {
            const float x = (float) i * step;
            float y = 0.0f;
            slot.process (&x, &y, 1, false);
            const bool now_held = slot.gate.gain.getCurrentValue() == 1.0f && y != 0.0f;
            if (now_held && previous_held)
            {
                ++held;
                if (std::abs ((y - previous) - (reverse ? -step : step)) < 2e-6f)
                    ++matching;
            }
            previous = y;
            previous_held = now_held;
        }
        EXPECT_GT (held, 48000) << reverse;
        EXPECT_GT (matching, held * 99 / 100) << reverse;
    }
}

TEST (MicroLooper, ResetEmptiesTheLinesAndWaitsForPauseA)
{
    MicroLooper looper (6, 1000.0f, 1000.0f);
    looper.prepare (44100.0);
    StereoBuffer buffer (sub);
    for (int b = 0; b < 2000; ++b)
    {
        looper.set_params (1.0f, 946.0f, 638.0f, 1.0f, false);
        for (int i = 0; i < sub; ++i)
            buffer.left[i] = buffer.right[i] = std::sin ((float) (b * sub + i) * 0.05f);
        looper.process (buffer, sub);
    }
    looper.reset();
    for (const int p : looper.get_positions (100))
        EXPECT_EQ (p, -1);
    // Silence in: the emptied lines give silence out until new input.
    for (int b = 0; b < 400; ++b)
    {
        looper.set_params (1.0f, 946.0f, 638.0f, 1.0f, false);
        buffer.clear (sub);
        looper.process (buffer, sub);
        for (int i = 0; i < sub; ++i)
            ASSERT_EQ (buffer.left[i], 0.0f) << b;
    }
}

TEST (MicroLooper, ColumnOfAPositionIsChecked)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float position; int columns; int column; };
    const Case cases[] = { { 0.0f, 6, 0 }, { 0.5f, 6, 3 }, { 0.999f, 6, 5 }, { 1.0f, 6, 6 }, { -0.01f, 6, -1 },
                           { 1.01f, 6, -1 }, { 1e30f, 6, -1 }, { nan, 6, -1 }, { inf, 6, -1 }, { -inf, 100, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ (loop_column (c.position, c.columns), c.column) << c.position;
}

} // namespace
} // namespace vlmk
