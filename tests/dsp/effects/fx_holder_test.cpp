#include "dsp/effects/fx_holder.h"

#include "allocation_guard.h"
#include "params/param_def.h"
#include "params/plugin_param.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace {

using namespace vlmk;

// Wet = input x wet_gain + wet_offset; a NaN can be injected for one call.
class ProbeFx : public IFx
{
public:
    void process (StereoBuffer& in, StereoBuffer& out, int n) override
    {
        ++process_calls;
        for (int i = 0; i < n; ++i)
        {
            out.left[i] = in.left[i] * wet_gain + wet_offset;
            out.right[i] = in.right[i] * wet_gain + wet_offset;
        }
        if (emit_nan)
        {
            out.left[0] = std::numeric_limits<float>::quiet_NaN();
            emit_nan = false;
        }
    }
    void prepare (double rate) override
    {
        ++prepare_calls;
        prepared_rate = rate;
    }
    void reset() override { ++reset_calls; }

    float wet_gain = 0.0f;
    float wet_offset = 1.0f;
    bool emit_nan = false;
    int process_calls = 0;
    int reset_calls = 0;
    int prepare_calls = 0;
    double prepared_rate = 0.0;
};

struct Rig
{
    explicit Rig (double rate = 48000.0, bool configure = true)
        : engine (std::make_shared<ProbeFx>()), holder (engine), buffer (32)
    {
        if (configure)
        {
            holder.set_tail_seconds (2.0);
            holder.set_silence_gate (1e-7f);
        }
        holder.prepare (rate);
    }

    // Runs sub-blocks of n samples with the input at `level` (left) and
    // -level (right); returns the last left output sample.
    float run (int blocks, int n = 32, float level = 0.5f)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < n; ++i)
            {
                buffer.left[i] = level;
                buffer.right[i] = -level;
            }
            holder.process_in_place (buffer, n);
        }
        return buffer.left[n > 0 ? n - 1 : 0];
    }

    FxHolder::HolderParams& params() { return holder.get_params(); }

    std::shared_ptr<ProbeFx> engine;
    FxHolder holder;
    StereoBuffer buffer;
};

TEST (FxHolder, StartsWithTheDocumentedParametersAndPreparesOncePerRate)
{
    Rig rig (48000.0, false);
    auto& p = rig.params();
    EXPECT_EQ (p.gain_db, 0.0f);
    EXPECT_EQ (p.mix, 0.0f);
    EXPECT_EQ (p.on, 1.0f);
    EXPECT_FALSE (p.skip_when_silent);
    EXPECT_FALSE (p.gate_on);
    EXPECT_EQ (p.tail_samples, 96000);
    EXPECT_EQ (p.on_ramp.get_steps_to_target(), 48000);
    EXPECT_EQ (p.gain_ramp.get_steps_to_target(), ramp_steps (0.01f, 48000.0));
    EXPECT_EQ (p.mix_ramp.get_steps_to_target(), ramp_steps (0.01f, 48000.0));
    EXPECT_TRUE (rig.holder.is_engine_idle());

    rig.holder.prepare (48000.0);
    EXPECT_EQ (rig.engine->prepare_calls, 1);
    rig.holder.prepare (44100.0);
    EXPECT_EQ (rig.engine->prepare_calls, 2);
    EXPECT_EQ (rig.engine->prepared_rate, 44100.0);
    EXPECT_EQ (p.tail_samples, 88200);

    rig.holder.set_tail_seconds (6.0);
    EXPECT_TRUE (p.skip_when_silent);
    EXPECT_EQ (p.tail_samples, 264600);
}

// Power off: the on ramp has floor(rate) steps and advances n + 1 per
// sub-block, so the engine runs ceil(floor(rate) / (n + 1)) more sub-blocks,
// then is reset once and the output is the dry input.
TEST (FxHolder, OffFadeTakesFloorRateStepsThenResetsTheEngineOnce)
{
    struct Case { double rate; int n; };
    for (const auto c : { Case { 48000.0, 32 }, Case { 44100.0, 32 }, Case { 96000.0, 16 }, Case { 22050.5, 7 } })
    {
        SCOPED_TRACE (c.rate);
        Rig rig (c.rate);
        rig.params().mix = 1.0f;
        rig.run (100, c.n);   // mix and gain ramps settled
        ASSERT_EQ (rig.engine->reset_calls, 0);

        rig.params().on = 0.0f;
        const int steps = (int) std::floor (c.rate);
        const int expected_runs = (steps + c.n) / (c.n + 1);
        const int runs_before = rig.engine->process_calls;
        for (int k = 0; k < expected_runs; ++k)
        {
            // Wet is 1 and dry 0.5: the output is on + 0.5 (1 - on).
            const float out = rig.run (1, c.n);
            const double on_gain = 1.0 - (double) (k * (c.n + 1) + 1) / steps;
            ASSERT_NEAR (out, std::max (0.0, on_gain) * 0.5 + 0.5, 2e-4) << k;
        }
        EXPECT_EQ (rig.engine->process_calls - runs_before, expected_runs);
        EXPECT_EQ (rig.engine->reset_calls, 0);

        for (int k = 0; k < 50; ++k)
            EXPECT_EQ (rig.run (1, c.n), 0.5f);
        EXPECT_EQ (rig.engine->process_calls - runs_before, expected_runs);
        EXPECT_EQ (rig.engine->reset_calls, 1);
        EXPECT_TRUE (rig.holder.is_engine_idle());
    }
}

TEST (FxHolder, PowerToggledWithinTheFadeRampsBackWithoutReset)
{
    Rig rig;
    rig.params().mix = 1.0f;
    rig.run (100);
    rig.params().on = 0.0f;
    rig.run (300);
    const float on_gain = rig.params().on_ramp.getCurrentValue();
    ASSERT_GT (on_gain, 0.7f);
    ASSERT_LT (on_gain, 0.9f);

    rig.params().on = 1.0f;
    const float first = rig.run (1);
    // The new ramp starts at the current gain, not at 0 or 1.
    EXPECT_NEAR (first, on_gain * 0.5f + 0.5f, 1e-4);
    rig.run (2000);
    EXPECT_EQ (rig.run (1), 1.0f);
    EXPECT_EQ (rig.engine->reset_calls, 0);
    EXPECT_EQ (rig.engine->process_calls, 2402);
}

TEST (FxHolder, MixZeroPassesTheInputBitExact)
{
    Rig rig;
    rig.engine->wet_gain = -3.0f;
    rig.engine->wet_offset = 0.25f;
    rig.run (40);   // the output gain ramp from 0 to 1 has settled

    juce::Random random (7);
    StereoBuffer input (32);
    for (int b = 0; b < 20; ++b)
    {
        for (int i = 0; i < 32; ++i)
        {
            input.left[i] = rig.buffer.left[i] = random.nextFloat() * 2.0f - 1.0f;
            input.right[i] = rig.buffer.right[i] = (random.nextFloat() * 2.0f - 1.0f) * 1e-30f;
        }
        rig.holder.process_in_place (rig.buffer, 32);
        for (int i = 0; i < 32; ++i)
        {
            ASSERT_EQ (rig.buffer.left[i], input.left[i]);
            ASSERT_EQ (rig.buffer.right[i], input.right[i]);
        }
    }
    // The engine keeps running although nothing of it is heard.
    EXPECT_EQ (rig.engine->process_calls, 60);
}

TEST (FxHolder, OutputGainAndMixRampOverTenMilliseconds)
{
    struct Case { float gain_db; float expected; };
    for (const auto c : { Case { -100.0f, 0.0f }, Case { -140.0f, 0.0f }, Case { -6.0f, (float) std::pow (10.0, -0.3) },
                          Case { 6.0f, (float) std::pow (10.0, 0.3) } })
    {
        SCOPED_TRACE (c.gain_db);
        Rig rig;
        rig.run (40);
        rig.params().gain_db = c.gain_db;
        const int steps = ramp_steps (0.01f, 48000.0);
        const int full_blocks = steps / 32;
        rig.run (full_blocks);
        EXPECT_NE (rig.buffer.left[31], c.expected * 0.5f);   // still ramping
        rig.run (1);
        EXPECT_NEAR (rig.buffer.left[31], c.expected * 0.5f, 1e-6);
        EXPECT_NEAR (rig.run (1), c.expected * 0.5f, 1e-6);
        if (c.expected == 0.0f)
        {
            for (int i = 0; i < 32; ++i)
                ASSERT_EQ (rig.buffer.left[i], 0.0f);
        }
    }

    // Mix from 0 to 1 over the same length, linearly.
    Rig rig;
    rig.run (40);
    rig.params().mix = 1.0f;
    rig.run (1);
    const int steps = ramp_steps (0.01f, 48000.0);
    EXPECT_NEAR (rig.buffer.left[0], 0.5f + 0.5f / (float) steps, 1e-6);
    EXPECT_NEAR (rig.buffer.left[31], 0.5f + 0.5f * 32.0f / (float) steps, 1e-5);
}

// The engine stops once input and wet have both been silent for the tail;
// it is reset exactly once however long the silence lasts, and the first
// sub-block with input runs it again in that same call.
TEST (FxHolder, SilenceSkipWaitsForTheWetTailAndResetsOncePerSkip)
{
    Rig rig (48000.0);
    auto& p = rig.params();
    p.mix = 1.0f;
    rig.engine->wet_gain = 1.0f;
    rig.engine->wet_offset = 0.0f;
    rig.run (10);

    // Input silent but the engine still rings: it keeps running.
    rig.engine->wet_offset = 0.01f;
    const int tail_blocks = 96000 / 32;
    rig.run (tail_blocks + 10, 32, 0.0f);
    EXPECT_GE (p.input_silent_samples, p.tail_samples);
    EXPECT_EQ (rig.engine->process_calls, 10 + tail_blocks + 10);

    // The tail ends: counted for tail samples, then the engine stops.
    rig.engine->wet_offset = 0.0f;
    const int runs = rig.engine->process_calls;
    rig.run (tail_blocks - 1, 32, 0.0f);
    EXPECT_EQ (rig.engine->process_calls - runs, tail_blocks - 1);
    rig.run (1, 32, 0.0f);
    EXPECT_EQ (rig.engine->process_calls - runs, tail_blocks);
    EXPECT_EQ (rig.engine->reset_calls, 0);
    rig.run (1, 32, 0.0f);
    EXPECT_EQ (rig.engine->process_calls - runs, tail_blocks);
    EXPECT_EQ (rig.engine->reset_calls, 1);
    rig.run (500, 32, 0.0f);
    EXPECT_EQ (rig.engine->reset_calls, 1);
    EXPECT_EQ (rig.engine->process_calls - runs, tail_blocks);

    // One non-zero sample runs the engine again in that call.
    rig.buffer.clear (32);
    rig.buffer.right[17] = 0.25f;
    rig.holder.process_in_place (rig.buffer, 32);
    EXPECT_EQ (rig.engine->process_calls - runs, tail_blocks + 1);
    EXPECT_EQ (rig.buffer.right[17], 0.25f);
    EXPECT_FALSE (rig.holder.is_engine_idle());

    // A second skip resets once more.
    rig.run (2 * tail_blocks + 5, 32, 0.0f);
    EXPECT_EQ (rig.engine->reset_calls, 2);
}

TEST (FxHolder, GateZeroesWetSamplesBelowTheThreshold)
{
    Rig rig;
    rig.params().mix = 1.0f;
    rig.engine->wet_gain = 1.0f;
    rig.engine->wet_offset = 0.0f;
    rig.run (40);
    struct Case { float level; float expected; };
    for (const auto c : { Case { 0.9e-7f, 0.0f }, Case { -0.9e-7f, 0.0f }, Case { 1e-7f, 1e-7f }, Case { 3e-3f, 3e-3f } })
    {
        rig.run (1, 32, c.level);
        EXPECT_EQ (rig.buffer.left[5], c.expected) << c.level;
    }
}

TEST (FxHolder, ResetRequestsAreServedAtTheNextCallAlsoForEmptyCalls)
{
    Rig rig;
    rig.params().mix = 1.0f;
    rig.run (40);

    std::thread other ([&] { rig.holder.request_reset(); });
    other.join();
    EXPECT_TRUE (rig.holder.is_reset_requested());

    // n = 0: the reset and the connections run, nothing else.
    const int runs = rig.engine->process_calls;
    rig.run (1, 0);
    EXPECT_FALSE (rig.holder.is_reset_requested());
    EXPECT_EQ (rig.engine->reset_calls, 1);
    EXPECT_EQ (rig.engine->process_calls, runs);
    EXPECT_EQ (rig.params().input_silent_samples, 0);
    EXPECT_TRUE (rig.holder.is_engine_idle());

    rig.run (1);
    EXPECT_EQ (rig.engine->process_calls, runs + 1);
    EXPECT_EQ (rig.engine->reset_calls, 1);

    // Requested while off: the on gain stays at 0 without a ramp.
    rig.params().on = 0.0f;
    rig.run (1600);
    rig.holder.request_reset();
    rig.run (1);
    EXPECT_EQ (rig.params().on_ramp.getCurrentValue(), 0.0f);
    EXPECT_FALSE (rig.params().on_ramp.isSmoothing());
    EXPECT_EQ (rig.buffer.left[0], 0.5f);
}

// A non-finite wet sample left from the last run of an engine that was then
// stopped must not reach the output: 0 x NaN is NaN.
TEST (FxHolder, StaleNonFiniteWetSamplesNeverReachTheOutput)
{
    Rig rig;
    rig.params().mix = 1.0f;
    rig.run (40);
    rig.params().on = 0.0f;
    const int fade_blocks = (48000 + 32) / 33;
    rig.run (fade_blocks - 1);
    rig.engine->emit_nan = true;   // the last sub-block the engine runs
    rig.run (1);
    for (int b = 0; b < 20; ++b)
    {
        rig.run (1);
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ (rig.buffer.left[i], 0.5f) << b;
    }

    // The same for a NaN written into the wet buffer of a stopped engine.
    rig.holder.get_wet_buffer().right[3] = std::numeric_limits<float>::infinity();
    rig.run (1);
    EXPECT_EQ (rig.buffer.right[3], -0.5f);
}

TEST (FxHolder, InPlaceAndSeparateBuffersGiveTheSameOutput)
{
    Rig a, b;
    for (auto* r : { &a, &b })
    {
        r->params().mix = 0.6f;
        r->engine->wet_gain = 0.5f;
        r->engine->wet_offset = 0.1f;
    }
    StereoBuffer in (32), out (32), wet (32);
    juce::Random random (3);
    for (int block = 0; block < 40; ++block)
    {
        for (int i = 0; i < 32; ++i)
        {
            in.left[i] = a.buffer.left[i] = random.nextFloat();
            in.right[i] = a.buffer.right[i] = random.nextFloat();
        }
        a.holder.process_in_place (a.buffer, 32);
        b.holder.process (in, wet, out, 32);
        for (int i = 0; i < 32; ++i)
        {
            ASSERT_EQ (a.buffer.left[i], out.left[i]);
            ASSERT_EQ (a.buffer.right[i], out.right[i]);
        }
    }
}

TEST (FxHolder, ProcessingAllocatesNothing)
{
    Rig rig;
    rig.params().mix = 1.0f;
    rig.run (2);
    test::AllocationGuard guard;
    rig.run (100);
    rig.params().on = 0.0f;
    rig.run (2000);
    rig.holder.request_reset();
    rig.run (5);
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
}

TEST (ConnectionGroup, WritesModulatedPlainValuesInOrderAndIgnoresNullEnds)
{
    auto def = ParamDef ("tfx_conn_level", "LVL", "Test Level").with_range (0.0f, 10.0f).with_default01 (0.3f);
    def.is_host_param = false;
    def.register_global();

    juce::UndoManager undo;
    juce::ValueTree state ("S");
    auto node = make_dyn_param_node ("tfx_conn_level");
    state.appendChild (node, nullptr);
    auto param = std::make_shared<PluginParam> (node, &undo, 4);

    ConnectionGroup group;
    float first = -1.0f, second = -1.0f;
    group.add_connection (&first, param);
    group.add_connection (nullptr, param);
    group.add_connection (&second, nullptr);   // a parameter the registry did not know
    group.add_connection (&second, param);
    EXPECT_EQ (group.size(), 2);
    group.run_all();
    EXPECT_FLOAT_EQ (first, 3.0f);
    EXPECT_FLOAT_EQ (second, 3.0f);
    param->set_value (7.5f);
    group.run_all();
    EXPECT_FLOAT_EQ (first, 7.5f);
}

} // namespace
