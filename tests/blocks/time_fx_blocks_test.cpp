/*
 * Tests the delay, looper and grain effect blocks: parameter ids and defaults, delay times, engine
 * lifetime, and rendering at several sample rates. Most of the work goes through TimeFxRig, which
 * owns an effects chain and pushes a test signal through it one sub-block at a time. Its running
 * sample count lets an input function place events at absolute positions across calls. Inserting a
 * block gives it an engine and also runs silence past the power fade, so a test measures a block
 * that is fully on. TempoRig underneath supplies the host tempo that the synced delay follows.
 */
#include "block_rig.h"
#include "fx_strip_rig.h"

#include "allocation_guard.h"
#include "blocks/time_fx_blocks.h"
#include "core/audio_thread.h"
#include "params/playhead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vlmk {
namespace {

constexpr int sub = 32;

// A rig whose host reports a tempo the test sets.
class TempoRig : public test::BlockRig
{
public:
    // Hands out the rig's own playhead, so a tempo stored in it by a test is what the blocks read
    // as the host's.
    std::shared_ptr<Playhead> get_playhead() const override { return playhead; }
    std::shared_ptr<Playhead> playhead = std::make_shared<Playhead> (nullptr);
};

// The effects strip, switched on, at a chosen rate; blocks are inserted by
// instance id and driven the way the synth drives the strip.
class TimeFxRig
{
public:
    explicit TimeFxRig (double rate_ = 48000.0) : rate (rate_)
    {
        rig.set01 ("fx1_on", 1.0f);
        // Must come before any insertion, because a block's engine is sized for the rate at which
        // it joins the strip.
        chain->set_sample_rate (rate);
    }

    VoiceBlock* insert (const juce::String& iid)
    {
        // The fade is passed with 50 ms of silence in whole sub-blocks: 2400 / 32 = 75 at 48000
        // Hz, and 2205 / 32 = 68 at 44100 Hz, where the remainder is dropped.
        auto* block = rig.insert_at_defaults (*chain, iid);
        // Past the power fade.
        for (int b = 0; b < (int) (rate * 0.05) / sub; ++b)
            process_block ([] (int) { return 0.0f; });
        return block;
    }

    std::shared_ptr<PluginParam> param (const juce::String& full_id) const { return rig.param (full_id); }

    // Feeds both channels the same signal. The input function gets the sample's index since the
    // rig was built, not its place in the sub-block.
    template <typename Input>
    void process_block (Input input)
    {
        const AudioThread::Scope audio;
        for (int i = 0; i < sub; ++i)
            buffer.left[i] = buffer.right[i] = input (samples + i);
        // Advanced before the chain runs, so after the call the sub-block just rendered begins at
        // samples - sub.
        samples += sub;
        chain->process (buffer, sub, 1.0f);
    }

    double rate;
    // Declared before the strip and the chain, which take its lock, its undo and its address when
    // they are initialised; members are built in declaration order.
    TempoRig rig;
    BlockStripState strip { "fx1", rig.lock, &rig.undo, nullptr };
    std::shared_ptr<BlockChain> chain = test::block_defs().get_fx_def()->make_chain (&strip, nullptr, &rig);
    StereoBuffer buffer { sub };
    int samples = 0;
};

TEST (TimeFxBlocks, IdsDefaultsAndSwitchesAsTheUserSeesThem)
{
    struct Case { const char* iid; const char* id; float plain; const char* name; bool automatable; };
    // A null name means that the display name is not checked for that row.
    const Case cases[] = {
        { "DelayFx_1", "fx1_DelayFx_1_Rate", 4.0f, nullptr, true },
        { "DelayFx_1", "fx1_DelayFx_1_Low", 1000.0f, "Fx1DELAY1Lows", true },
        { "DelayFx_1", "fx1_DelayFx_1_High", 20000.0f, nullptr, true },
        { "DelayFx_1", "fx1_DelayFx_1_Feedback", 0.2f, "Fx1DELAY1FB", true },
        { "DelayFx_1", "fx1_DelayFx_1_Wet", 0.5f, nullptr, true },
        { "DelayFx_1", "fx1_DelayFx_1_Bpm", 120.0f, nullptr, true },
        { "DelayFx_1", "fx1_DelayFx_1_PingPong", 0.0f, nullptr, false },
        { "DelayFx_1", "fx1_DelayFx_1_Sync", 0.0f, nullptr, false },
        { "DelayFx_1", "z09_fx1_DelayFx_1_PiPoSym", 0.0f, "Fx1DELAY1PipoSym", false },
        { "Loophole_2", "z02_00_fx1_Loophole_2_Dense", 0.5f, nullptr, true },
        { "Loophole_2", "z02_00_fx1_Loophole_2_Decay", 0.8f, nullptr, true },
        { "Loophole_2", "z02_00_fx1_Loophole_2_Wet", 0.5f, nullptr, true },
        { "Loophole_2", "z02_00_fx1_Loophole_2_Reverse", 0.0f, nullptr, false },
        { "Loophole_2", "z02_00_fx1_Loophole_2_IsOn", 0.0f, "Fx1LOOPHOLE2On", false },
        { "GrainFx_1", "fx1_GrainFx_1_Glitter", 0.0f, nullptr, true },
        { "GrainFx_2", "fx1_GrainFx_2_Detune", 0.1f, nullptr, true },
        { "GrainFx_2", "fx1_GrainFx_2_Calm", 0.5f, nullptr, true },
    };
    test::BlockRig rig;
    for (const auto& c : cases)
    {
        auto p = rig.param (c.id);
        ASSERT_NE (p, nullptr) << c.id;
        // For the power switch only the name is compared, not the value or whether it can be
        // automated.
        if (! juce::String (c.id).endsWith ("IsOn"))
        {
            EXPECT_NEAR (p->get_value(), c.plain, 1e-4f) << c.id;
            EXPECT_EQ (p->get_spec().is_automatable, c.automatable) << c.id;
        }
        if (c.name != nullptr)
        {
            EXPECT_EQ (p->get_spec().name, c.name) << c.id;
        }
    }
    auto rate = rig.param ("fx1_DelayFx_1_Rate");
    rate->set_value01 (0.0f);
    EXPECT_NEAR (rate->get_value(), 0.25f, 1e-5f);
    rate->set_value01 (1.0f);
    EXPECT_NEAR (rate->get_value(), 48.0f, 1e-3f);

    // Two instances of each in the effects strip.
    TimeFxRig fx;
    for (const char* type : { "GrainFx", "DelayFx", "Loophole" })
    {
        // find_block also returns blocks that have not been inserted, so a null result means that
        // the strip has no such instance at all.
        EXPECT_NE (fx.chain->find_block (juce::String (type) + "_2"), nullptr) << type;
        EXPECT_EQ (fx.chain->find_block (juce::String (type) + "_3"), nullptr) << type;
    }
}

TEST (FxDelayBlock, DelayTimeIsThePeriodOfTheSyncedRate)
{
    struct Case { float rate, bpm; double ms; };
    // The time is 240000 / (bpm * rate) ms: 120 and 4 give 240000 / 480 = 500. The second row
    // would come to 48000 ms and is held at 5000, the length of the delay lines.
    const Case cases[] = { { 4.0f, 120.0f, 500.0 }, { 0.25f, 20.0f, 5000.0 }, { 48.0f, 400.0f, 12.5 }, { 1.0f, 60.0f, 4000.0 } };
    TimeFxRig fx;
    auto* block = dynamic_cast<FxDelayBlock*> (fx.insert ("DelayFx_1"));
    ASSERT_NE (block, nullptr);
    for (const auto& c : cases)
    {
        fx.param ("fx1_DelayFx_1_Rate")->set_value (c.rate);
        fx.param ("fx1_DelayFx_1_Bpm")->set_value (c.bpm);
        EXPECT_NEAR (block->get_delay_ms(), c.ms, 1e-3 * c.ms) << c.rate << " at " << c.bpm;
    }

    // Wet only, no feedback: a click comes back once, 500 ms later.
    fx.param ("fx1_DelayFx_1_Rate")->set_value (4.0f);
    fx.param ("fx1_DelayFx_1_Bpm")->set_value (120.0f);
    fx.param ("fx1_DelayFx_1_Feedback")->set_value (0.0f);
    fx.param ("fx1_DelayFx_1_Wet")->set_value (1.0f);
    // No sub-block ran while the loop above changed the tempo, so the engine has not begun to
    // glide towards those times. These 3200 silent samples let the Feedback and Wet changes settle
    // before the click.
    for (int b = 0; b < 100; ++b)
        fx.process_block ([] (int) { return 0.0f; });
    const int click = fx.samples;
    int loudest = -1;
    float peak = 0.0f;
    // 0.7 s leaves room for the echo at 0.5 s and, with no feedback, nothing else is due in that
    // time.
    for (int b = 0; b < (int) (fx.rate * 0.7) / sub; ++b)
    {
        fx.process_block ([click] (int k) { return k == click ? 1.0f : 0.0f; });
        for (int i = 0; i < sub; ++i)
            if (std::abs (fx.buffer.left[i]) > peak)
            {
                peak = std::abs (fx.buffer.left[i]);
                // The sample count has already moved past this sub-block, so its start is one
                // sub-block back.
                loudest = fx.samples - sub + i;
            }
    }
    // 500 ms at 48000 Hz is 24000 samples.
    EXPECT_NEAR (loudest - click, 24000, 3);
    EXPECT_GT (peak, 0.3f);

    // Lows and Highs at their defaults: 20 Hz and 20 kHz in the loop.
    EXPECT_FLOAT_EQ (block->get_engine()->highpass_hz, 20.0f);
    // High's default of 20000 is the cutoff itself, whereas Low's default of 1000 stands for the
    // 20 Hz highpass above.
    EXPECT_FLOAT_EQ (block->get_engine()->lowpass_hz, 20000.0f);

    // Sync follows the host's tempo; the delay glides to the new time.
    fx.param ("fx1_DelayFx_1_Sync")->set_value01 (1.0f);
    struct Tempo { double bpm, ms; };
    // Rate is still 4, so 150 bpm gives 240000 / 600 = 400 ms. The Bpm parameter stays at 120 and
    // must no longer count.
    for (const auto t : { Tempo { 150.0, 400.0 }, Tempo { 60.0, 1000.0 }, Tempo { 90.0, 666.667 } })
    {
        fx.rig.playhead->bpm.store (t.bpm);
        // The reported time jumps to the new target at once, before any audio runs; the engine's
        // own delay follows slowly.
        EXPECT_NEAR (block->get_delay_ms(), t.ms, 1e-3) << t.bpm;
        const float before = block->get_engine()->get_left_delay_samples();
        fx.process_block ([] (int) { return 0.0f; });
        // The delay moves by 0.3 samples per sample, 9.6 in a sub-block, up or down, hence the
        // absolute value. Each target is thousands of samples away, so the glide cannot arrive
        // within the one sub-block and shorten the step.
        EXPECT_NEAR (std::abs (block->get_engine()->get_left_delay_samples() - before), 0.3f * sub, 0.05f) << t.bpm;
    }

    block->reset_param_choice();
    // The expected 1 differs from this parameter's plain default of 0, so resetting the choice is
    // not the same as a return to defaults.
    EXPECT_EQ (fx.param ("z09_fx1_DelayFx_1_PiPoSym")->get_value(), 1.0f);
    EXPECT_EQ (block->shown_bpm, -1.0f);
    EXPECT_EQ (block->shown_rate, -1.0f);
}

// The delay lines (5 s at the rate) exist only while the block is in the
// strip, sized for the rate it joins at.
TEST (FxDelayBlock, EngineLivesOnlyWhileInserted)
{
    // The rates lie on both sides of the usual 48000 Hz, so an engine sized for a fixed rate would
    // fail the holder check below.
    for (double rate : { 44100.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        test::FxStripRig strip ("fx1", rate);
        auto block = std::dynamic_pointer_cast<FxDelayBlock> (strip.chain->find_block ("DelayFx_1"));
        ASSERT_NE (block, nullptr);
        test::expect_no_engine_before_insertion (*block);
        EXPECT_EQ (block->get_engine(), nullptr);
        EXPECT_NEAR (block->get_delay_ms(), 500.0, 1e-3);   // the tempo sync needs no engine

        strip.insert ("DelayFx_1");
        ASSERT_NE (block->get_engine(), nullptr);
        EXPECT_EQ (block->get_holder()->get_sample_rate(), rate);
        std::vector<float> left, right;
        strip.run (20, left, right);
        float peak = 0.0f;
        for (float v : left)
            peak = std::max (peak, std::abs (v));
        EXPECT_GT (peak, 0.01f);
        test::expect_engine_released_on_removal (strip, *block);
        EXPECT_EQ (block->get_engine(), nullptr);
    }
}

TEST (TimeFxBlocks, LooperAndGrainEnginesExistOnlyWhileTheBlockIsInTheStrip)
{
    // The engines are of different classes, so they are returned as shared_ptr<void>, which lets
    // one loop test for presence and lifetime alike. The reference casts throw if an instance id
    // yields another block type.
    struct Case { const char* iid; std::function<std::shared_ptr<void> (VoiceBlock&)> engine; };
    const Case cases[] = {
        { "Loophole_1", [] (VoiceBlock& b) -> std::shared_ptr<void> { return dynamic_cast<FxLoophole&> (b).get_engine(); } },
        { "GrainFx_1", [] (VoiceBlock& b) -> std::shared_ptr<void> { return dynamic_cast<FxGrainsBlock&> (b).get_engine(); } },
    };
    for (const auto& c : cases)
    {
        TimeFxRig fx;
        auto before = fx.chain->find_block (c.iid);
        ASSERT_NE (before, nullptr);
        EXPECT_EQ (c.engine (*before), nullptr) << c.iid;
        fx.insert (c.iid);
        auto block = fx.chain->find_block (c.iid);
        // A weak pointer, so that the test watches the engine without keeping it alive; a shared
        // one would stop the last check from ever passing.
        std::weak_ptr<void> engine = c.engine (*block);
        ASSERT_FALSE (engine.expired()) << c.iid;
        for (int b = 0; b < 100; ++b)
            fx.process_block ([] (int k) { return std::sin ((float) k * 0.03f); });
        if (auto* looper = dynamic_cast<FxLoophole*> (block.get()))
        {
            EXPECT_EQ (looper->get_positions (100).size(), 6u);
        }

        fx.chain->remove_block (0);
        // The block itself outlives its removal through the shared pointer held here, so it can
        // still be asked for its engine.
        EXPECT_EQ (c.engine (*block), nullptr) << c.iid;
        if (auto* looper = dynamic_cast<FxLoophole*> (block.get()))
        {
            EXPECT_TRUE (looper->get_positions (100).empty());
        }
        // Parked, not freed under a possible last audio call; once the audio
        // thread has run a sequence without the block, sweeps free it.
        EXPECT_FALSE (engine.expired()) << c.iid;
        // The order matters: the audio side has to run once without the block before the sweeps
        // may let the engine go.
        fx.process_block ([] (int) { return 0.0f; });
        fx.rig.pool->sweep();
        fx.rig.pool->sweep();
        EXPECT_TRUE (engine.expired()) << c.iid;
    }
}

TEST (TimeFxBlocks, RenderAtEveryRateWithFiniteOutputAndNoAllocation)
{
    struct Case { const char* iid; std::vector<std::pair<const char*, float>> values; };
    // An empty list renders the block at its defaults; the other rows push the dials to their
    // ends, such as the shortest delay, 12.5 ms, with feedback at 0.95.
    const Case cases[] = {
        { "DelayFx_1", {} },
        { "DelayFx_2", { { "fx1_DelayFx_2_PingPong", 1.0f }, { "z09_fx1_DelayFx_2_PiPoSym", 1.0f }, { "fx1_DelayFx_2_Feedback", 0.95f },
                         { "fx1_DelayFx_2_Rate", 48.0f }, { "fx1_DelayFx_2_Bpm", 400.0f } } },
        { "Loophole_1", {} },
        { "Loophole_2", { { "z02_00_fx1_Loophole_2_Dense", 1.0f }, { "z02_00_fx1_Loophole_2_Decay", 1.0f },
                          { "z02_00_fx1_Loophole_2_Reverse", 1.0f } } },
        { "GrainFx_1", {} },
        { "GrainFx_2", { { "fx1_GrainFx_2_Calm", 0.0f }, { "fx1_GrainFx_2_Glitter", 1.5f }, { "fx1_GrainFx_2_Jit", 1.0f } } },
    };
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto& c : cases)
        {
            TimeFxRig fx (rate);
            fx.insert (c.iid);
            for (const auto& [id, value] : c.values)
                fx.param (id)->set_value (value);
            // The fixed seed gives every block and rate the same noise, between -0.5 and 0.5, so a
            // failure can be repeated.
            juce::Random random (4);
            bool heard = false, finite = true;
            const int blocks = (int) (rate * 1.5) / sub;
            // Armed after the insertion and the parameter changes, so the counts cover rendering
            // alone.
            test::AllocationGuard guard;
            for (int b = 0; b < blocks; ++b)
            {
                fx.process_block ([&random] (int) { return random.nextFloat() - 0.5f; });
                for (int i = 0; i < sub; ++i)
                {
                    // Results are folded into flags and checked after the guard is disarmed, since
                    // a failing assertion would build its message on the heap and add to the
                    // counts.
                    finite = finite && std::isfinite (fx.buffer.left[i]) && std::isfinite (fx.buffer.right[i]);
                    heard = heard || fx.buffer.left[i] != 0.0f;
                }
            }
            guard.disarm();
            EXPECT_EQ (guard.allocations(), 0u) << c.iid << " at " << rate;
            EXPECT_EQ (guard.frees(), 0u) << c.iid << " at " << rate;
            EXPECT_TRUE (finite) << c.iid << " at " << rate;
            EXPECT_TRUE (heard) << c.iid << " at " << rate;
        }
}

TEST (FxGrainsBlock, DialsMapOntoTheGrainSettings)
{
    struct Case { float glitter, detune, jit, calm; float transpose, glit, jitter, overlap, grain_rate; };
    // Glitter falls into three bands: from 1 up it transposes by 12 and leaves glitter - 2, below
    // -1 it transposes by -12 and leaves glitter + 2, and between them it passes unchanged. So
    // -1.5 gives -12 and 0.5. The edges differ: 1 belongs to the upper band, -1 to the middle one.
    // With Jit and Calm both at 0.5, jitter is 3 * 0.125 = 0.375, overlap 2 + 10 * 0.5 = 7, and
    // the grain rate 7 / 1.145, about 6.11.
    const Case cases[] = {
        { 1.0f, 0.1f, 0.0f, 0.0f, 12.0f, -1.0f, 0.0f, 2.0f, 100.0f },
        { -1.0f, 0.1f, 1.0f, 1.0f, 0.0f, -1.0f, 3.0f, 12.0f, 12.0f / 9.02f },
        { -1.5f, 0.1f, 0.5f, 0.5f, -12.0f, 0.5f, 0.375f, 7.0f, 7.0f / (9.0f * 0.125f + 0.02f) },
        { 0.3f, 2.0f, 0.5f, 0.5f, 0.0f, 0.3f, 0.375f, 7.0f, 7.0f / (9.0f * 0.125f + 0.02f) },
        { 2.0f, -1.0f, 0.0f, 0.0f, 12.0f, 0.0f, 0.0f, 2.0f, 100.0f },
    };
    for (const auto& c : cases)
    {
        const auto s = FxGrainsBlock::settings_for (c.glitter, c.detune, c.jit, c.calm);
        EXPECT_EQ (s.base_transpose, c.transpose) << c.glitter;
        EXPECT_FLOAT_EQ (s.glitter, c.glit) << c.glitter;
        // Detune is held to 0..1, so the rows with 2 and -1 come out as 1 and 0.
        EXPECT_FLOAT_EQ (s.detune, juce::jlimit (0.0f, 1.0f, c.detune));
        EXPECT_FLOAT_EQ (s.jitter, c.jitter);
        EXPECT_FLOAT_EQ (s.overlap, c.overlap);
        // The tolerance is relative, because the expected rates run from about 1.33 to 100.
        EXPECT_NEAR (s.grain_rate, c.grain_rate, 1e-3f * c.grain_rate);
        EXPECT_EQ (s.pan_spread, 1.0f);
    }
}

} // namespace
} // namespace vlmk
