#include "block_rig.h"
#include "../state/log_capture.h"

#include "allocation_guard.h"
#include "blocks/gain_block.h"
#include "core/audio_thread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace vlmk {
namespace {

constexpr double rate = 48000.0;
constexpr int sub = 32;
constexpr int fade = 959;   // 0.02 s at 48 kHz

// Writes a constant and counts its hooks; its power switch is the first
// effects-strip gain block's.
class ProbeBlock : public VoiceBlock
{
public:
    ProbeBlock (BlockHost* host, const juce::String& iid, int key, const juce::String& power_id)
        : VoiceBlock ("fx1_" + iid, iid, "Probe", "PROBE", "Probe", 1, key, {}, nullptr, power_id, {}, {}, host) {}
    ~ProbeBlock() override { disconnect_all(); }

    void reset() override { ++resets; }
    void process (StereoBuffer& b, int n) override
    {
        ++processed;
        for (int i = 0; i < n; ++i)
        {
            b.left[i] = output;
            b.right[i] = right.value_or (output);
        }
    }
    void process_midi (juce::MidiBuffer&, int, bool) override { ++midi_calls; }
    void reset_midi() override { ++midi_resets; }
    void set_frequency (float hz) override
    {
        frequency = hz;
        ++frequency_calls;
    }
    void acquire_dsp() override { ++acquired; }
    void release_dsp() override { ++released; }

    float output = 0.5f;
    std::optional<float> right;   // the left channel's value without one
    float frequency = -1.0f;
    int frequency_calls = 0;
    int resets = 0, processed = 0, midi_calls = 0, midi_resets = 0, acquired = 0, released = 0;
};

class BlockChainAudioTest : public ::testing::Test
{
protected:
    BlockChainAudioTest()
    {
        rig.set01 ("fx1_GainBlock_1_IsOn", 1.0f);
        rig.set01 ("fx1_on", 0.0f);
    }

    std::shared_ptr<ProbeBlock> add_probe (BlockChain& c, const juce::String& iid, int key = 0,
                                           const juce::String& power = "fx1_GainBlock_1_IsOn")
    {
        auto block = std::make_shared<ProbeBlock> (&rig, iid, key, power);
        c.add_block (block, "OTHER");
        return block;
    }

    void fill (float value)
    {
        for (int i = 0; i < sub; ++i)
            buffer.left[i] = buffer.right[i] = value;
    }

    // One sub-block of constant input through the chain, as the audio thread.
    void run (BlockChain& c, float input = 1.0f, float wet = 1.0f)
    {
        const AudioThread::Scope audio;
        fill (input);
        c.process (buffer, sub, wet);
    }

    // The effects strip's chain as the model root makes it.
    std::shared_ptr<BlockChain> block_defs_chain()
    {
        return test::block_defs().get_fx_def()->make_chain (&strip, nullptr, &rig);
    }

    test::BlockRig rig;
    BlockStripState strip { "fx1", rig.lock, &rig.undo, nullptr };
    std::shared_ptr<BlockChain> chain = std::make_shared<BlockChain> (&strip, nullptr, true);
    StereoBuffer buffer { sub };
};

TEST_F (BlockChainAudioTest, PowerSwitchFadesOver959SamplesThenResetsOnce)
{
    auto probe = add_probe (*chain, "Probe_1");
    chain->set_sample_rate (rate);
    chain->insert_block ("Probe_1", 0);
    EXPECT_EQ (probe->resets, 0);   // the entry is the audio thread's

    // Entering a playing chain: one reset, then a fade in from the dry signal.
    std::vector<float> out;
    for (int b = 0; b < 31; ++b)
    {
        run (*chain);
        for (int i = 0; i < sub; ++i)
            out.push_back (buffer.left[i]);
    }
    EXPECT_EQ (probe->resets, 1);
    for (int k = 1; k <= fade; ++k)
    {
        const double g = (double) k / fade;
        ASSERT_NEAR (out[(size_t) k - 1], (1.0 - g) * 1.0 + g * 0.5, 2e-5) << k;
    }
    EXPECT_EQ (out.back(), 0.5f);
    EXPECT_TRUE (probe->is_fully_on());

    // Off: 959 samples of crossfade, then exactly one reset.
    rig.set01 ("fx1_GainBlock_1_IsOn", 0.0f);
    out.clear();
    for (int b = 0; b < 30; ++b)
    {
        run (*chain);
        for (int i = 0; i < sub; ++i)
            out.push_back (buffer.left[i]);
        EXPECT_EQ (probe->resets, 1) << b;
    }
    for (int k = 1; k <= fade; ++k)
    {
        const double g = 1.0 - (double) k / fade;
        ASSERT_NEAR (out[(size_t) k - 1], (1.0 - g) * 1.0 + g * 0.5, 2e-5) << k;
    }
    EXPECT_EQ (out[fade], 1.0f);
    EXPECT_TRUE (probe->is_fully_off());
    const int processed = probe->processed;
    for (int b = 0; b < 10; ++b)
    {
        run (*chain);
        EXPECT_EQ (buffer.left[0], 1.0f);
    }
    EXPECT_EQ (probe->resets, 2);
    EXPECT_EQ (probe->processed, processed);

    // A note start during a fade takes the target at once.
    rig.set01 ("fx1_GainBlock_1_IsOn", 1.0f);
    run (*chain);
    EXPECT_FALSE (probe->is_fully_on());
    {
        const AudioThread::Scope audio;
        chain->note_started (440.0f);
    }
    run (*chain);
    EXPECT_TRUE (probe->is_fully_on());
    EXPECT_EQ (buffer.left[0], 0.5f);
}

TEST_F (BlockChainAudioTest, WetAmountCrossfadesAgainstTheLinearFormula)
{
    add_probe (*chain, "Probe_1");
    chain->set_sample_rate (rate);
    chain->insert_block ("Probe_1", 0);
    for (int b = 0; b < 40; ++b)
        run (*chain);
    ASSERT_EQ (buffer.left[0], 0.5f);

    // 1 -> 0.25 over 959 samples: out = (1 - w) dry + w wet.
    std::vector<float> out;
    for (int b = 0; b < 31; ++b)
    {
        run (*chain, 1.0f, 0.25f);
        for (int i = 0; i < sub; ++i)
            out.push_back (buffer.right[i]);
    }
    for (int k = 1; k <= (int) out.size(); ++k)
    {
        const double w = k >= fade ? 0.25 : 1.0 + (0.25 - 1.0) * k / fade;
        ASSERT_NEAR (out[(size_t) k - 1], (1.0 - w) * 1.0 + w * 0.5, 2e-5) << k;
    }
}

TEST_F (BlockChainAudioTest, SwitchedOffChainFadesOutAndRestsUntouched)
{
    auto off_chain = std::make_shared<BlockChain> (&strip, rig.param ("fx1_on"), true);
    auto probe = add_probe (*off_chain, "Probe_1");
    off_chain->set_sample_rate (rate);
    off_chain->insert_block ("Probe_1", 0);
    EXPECT_FALSE (off_chain->is_switched_on());
    EXPECT_FALSE (chain->is_switched_on());   // no switch: on, yet not "switched on"

    // After a rate change the chain stands fully on and fades out over 0.1 s.
    const int steps = ramp_steps (0.1f, rate);
    const int blocks = steps / sub + 2;
    for (int b = 0; b < blocks; ++b)
        run (*off_chain);
    const int resets = probe->resets;
    const int processed = probe->processed;
    for (int b = 0; b < 5; ++b)
    {
        fill (0.75f);
        const AudioThread::Scope audio;
        off_chain->process (buffer, sub, 1.0f);
        EXPECT_EQ (buffer.left[5], 0.75f);
    }
    EXPECT_EQ (probe->processed, processed);
    EXPECT_EQ (probe->resets, resets);
    EXPECT_TRUE (off_chain->is_quiet());

    rig.set01 ("fx1_on", 1.0f);
    run (*off_chain);
    EXPECT_FALSE (off_chain->is_quiet());
    // Both the chain (0.1 s) and the block, reset while the chain was off (20 ms), fade in.
    EXPECT_NEAR (buffer.left[sub - 1], 1.0 - 0.5 * ((double) sub / steps) * ((double) sub / fade), 1e-5);
}

// Each call of a sweep starts with the note-offs of one channel, 16 down to
// 1, in front of the call's own events, which the blocks still see; a note
// begun during the sweep is spared by it. A new request starts over.
TEST_F (BlockChainAudioTest, ResetSweepOverSixteenCalls)
{
    auto probe = add_probe (*chain, "Probe_1");
    chain->set_sample_rate (rate);
    chain->insert_block ("Probe_1", 0);   // an insert starts a sweep
    juce::MidiBuffer midi;
    BlockChain::reserve_for_sweep (midi);

    struct Call
    {
        int channel;        // of the sweep's note-offs; 0 for none
        bool note_on;       // this call brings a note-on of channel 1, note 60, at sample 3
        bool spared;        // the sweep leaves out note 60
        int midi_resets;    // after the call
        bool request;       // a new request before the call
    };
    std::vector<Call> calls;
    // The insert's sweep, with a note begun during it (at channel 15's call).
    for (int i = 1; i <= 16; ++i)
        calls.push_back ({ 17 - i, i == 2, i == 16, 1, false });
    calls.push_back ({ 0, false, false, 1, false });
    // A request, a note, and a request again before that sweep ends: the
    // sweep starts over at channel 16 and no longer spares the note.
    calls.push_back ({ 16, true, false, 2, true });
    calls.push_back ({ 16, false, false, 3, true });
    for (int i = 2; i <= 16; ++i)
        calls.push_back ({ 17 - i, false, false, 3, false });
    calls.push_back ({ 0, false, false, 3, false });

    std::size_t allocations = 0;
    int call_number = 0;
    for (const auto& c : calls)
    {
        SCOPED_TRACE (++call_number);
        if (c.request)
            chain->request_reset();
        if (c.note_on)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
        {
            test::AllocationGuard guard;
            chain->process_midi (midi, sub);
            guard.disarm();
            allocations += guard.allocations();
        }
        std::vector<int> off_notes;
        int note_ons = 0;
        bool in_order = true;
        for (const auto meta : midi)
        {
            const auto m = meta.getMessage();
            if (m.isNoteOn())
            {
                ++note_ons;
                in_order = in_order && meta.samplePosition == 3;
                continue;
            }
            in_order = in_order && note_ons == 0 && m.isNoteOff() && meta.samplePosition == 0 && m.getVelocity() == 0
                       && m.getChannel() == c.channel;
            off_notes.push_back (m.getNoteNumber());
        }
        std::vector<int> expected;
        if (c.channel > 0)
            for (int note = 0; note < 128; ++note)
                if (! (c.spared && note == 60))
                    expected.push_back (note);
        EXPECT_EQ (off_notes, expected);
        EXPECT_EQ (note_ons, c.note_on ? 1 : 0);
        EXPECT_TRUE (in_order);
        EXPECT_EQ (probe->midi_resets, c.midi_resets);
        EXPECT_EQ (probe->midi_calls, call_number);
        midi.clear();
    }
    EXPECT_EQ (allocations, 0u);
}

TEST_F (BlockChainAudioTest, ResetFromTheMessageThreadRunsAtTheNextSubBlock)
{
    auto probe = add_probe (*chain, "Probe_1");
    chain->set_sample_rate (rate);
    chain->insert_block ("Probe_1", 0);
    run (*chain);
    const int resets = probe->resets;

    chain->reset();   // message thread
    EXPECT_EQ (probe->resets, resets);
    EXPECT_TRUE (chain->has_pending_reset());
    EXPECT_EQ (chain->get_reset_countdown(), BlockChain::reset_blocks);
    run (*chain);
    EXPECT_EQ (probe->resets, resets + 1);
    run (*chain);
    EXPECT_EQ (probe->resets, resets + 1);

    {
        const AudioThread::Scope audio;
        chain->reset();   // audio thread: at once
    }
    EXPECT_EQ (probe->resets, resets + 2);
}

TEST_F (BlockChainAudioTest, EveryBlockHoldsTheLatestFrequencyTheSequencedOnesTakeEachCall)
{
    auto inside = add_probe (*chain, "Inside_1");
    auto outside = add_probe (*chain, "Outside_1", 1);
    chain->set_sample_rate (rate);
    chain->insert_block ("Inside_1", 0);
    const auto set = [this] (float hz)
    {
        const AudioThread::Scope audio;
        chain->set_frequency (hz);
    };

    set (220.0f);
    set (220.0f);
    EXPECT_EQ (inside->frequency_calls, 2);
    EXPECT_EQ (outside->frequency_calls, 1);
    EXPECT_EQ (outside->frequency, 220.0f);

    set (330.0f);
    EXPECT_EQ (inside->frequency, 330.0f);
    EXPECT_EQ (outside->frequency, 330.0f);

    // A block that joins takes the unchanged frequency at its first call.
    chain->insert_block ("Outside_1", 1);
    const int calls = outside->frequency_calls;
    set (330.0f);
    EXPECT_EQ (outside->frequency_calls, calls + 1);

    // After a new rate or a new instance, every block takes it again.
    chain->remove_block (1);
    chain->set_sample_rate (2.0 * rate);
    set (330.0f);
    EXPECT_EQ (outside->frequency_calls, calls + 2);
    auto added = add_probe (*chain, "Added_1", 2);
    set (330.0f);
    EXPECT_EQ (added->frequency, 330.0f);

    // A frequency that is not a number reaches every block each time.
    const int outside_calls = outside->frequency_calls;
    set (std::numeric_limits<float>::quiet_NaN());
    set (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (outside->frequency_calls, outside_calls + 2);
    EXPECT_TRUE (std::isnan (added->frequency));
}

TEST_F (BlockChainAudioTest, RefusedInsertReleasesWhatItAcquired)
{
    auto high = add_probe (*chain, "High_1", 5);
    auto low = add_probe (*chain, "Low_1", 1);
    chain->insert_block ("High_1", 0);
    const int version = chain->latest_sequence()->version;
    test::LogCapture log;
    chain->insert_block ("Low_1", 1);
    EXPECT_EQ (low->acquired, 1);
    EXPECT_EQ (low->released, 1);
    EXPECT_FALSE (low->in_use.load());
    EXPECT_EQ (chain->latest_sequence()->version, version + 1);
    EXPECT_EQ (chain->active_count(), 1);

    chain->remove_block (0);
    EXPECT_EQ (high->released, 1);
}

TEST_F (BlockChainAudioTest, OverloadCounter)
{
    auto probe = add_probe (*chain, "Probe_1", 0, {});
    chain->set_sample_rate (rate);
    chain->insert_block ("Probe_1", 0);
    probe->output = 1.0f;
    for (int b = 0; b < 400; ++b)
        run (*chain);
    EXPECT_FALSE (probe->recently_overloaded());
    probe->output = 1.0001f;
    run (*chain);
    EXPECT_TRUE (probe->recently_overloaded());
    probe->output = 0.5f;
    for (int b = 0; b < 312; ++b)
        run (*chain);
    EXPECT_TRUE (probe->recently_overloaded());   // 9985 samples
    run (*chain);
    EXPECT_FALSE (probe->recently_overloaded());
}

TEST_F (BlockChainAudioTest, OverloadSeenOnEitherChannelAndEitherSign)
{
    auto probe = add_probe (*chain, "Probe_1", 0, {});
    chain->set_sample_rate (rate);
    chain->insert_block ("Probe_1", 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { float left, right; bool loud; };
    for (const auto& c : { Case { 1.5f, 0.0f, true }, Case { 0.0f, 1.5f, true }, Case { -1.5f, 0.0f, true },
                           Case { 0.0f, -1.5f, true }, Case { -1.0f, 1.0f, false }, Case { nan, nan, false } })
    {
        probe->output = 0.5f;
        probe->right.reset();
        for (int b = 0; b < 320; ++b)
            run (*chain);
        ASSERT_FALSE (probe->recently_overloaded());
        probe->output = c.left;
        probe->right = c.right;
        run (*chain);
        EXPECT_EQ (probe->recently_overloaded(), c.loud) << c.left << " " << c.right;
    }
}

// The run state says idle only while a hook would do nothing: the running
// sequence empty and entered, no newer one published, no reset waiting. A
// change made on the message thread ends it before the next hook.
TEST_F (BlockChainAudioTest, RunStateIdleOnlyWhileHooksWouldDoNothing)
{
    struct ModProbe : ProbeBlock
    {
        using ProbeBlock::ProbeBlock;
        void mod_after_block (Voice*, int) override { ++after_blocks; }
        int after_blocks = 0;
    };
    auto probe = std::make_shared<ModProbe> (&rig, "Probe_1", 0, "fx1_GainBlock_1_IsOn");
    chain->add_block (probe, "OTHER");
    chain->set_sample_rate (rate);
    const auto& state = chain->get_run_state();
    const auto hook = [&]
    {
        const AudioThread::Scope audio;
        chain->after_block (nullptr, sub);
    };

    EXPECT_FALSE (state.idle());   // not entered yet
    hook();
    EXPECT_TRUE (state.idle());

    chain->insert_block ("Probe_1", 0);
    EXPECT_FALSE (state.idle());
    hook();
    EXPECT_EQ (probe->after_blocks, 1);
    EXPECT_FALSE (state.idle());

    chain->remove_block (0);
    EXPECT_FALSE (state.idle());
    hook();
    EXPECT_EQ (probe->after_blocks, 1);
    EXPECT_TRUE (state.idle());

    chain->reset();   // message thread
    EXPECT_FALSE (state.idle());
    hook();
    EXPECT_FALSE (chain->has_pending_reset());
    EXPECT_TRUE (state.idle());
}

TEST_F (BlockChainAudioTest, AudioSideAllocatesNothing)
{
    auto def_chain = block_defs_chain();
    def_chain->set_sample_rate (rate);
    for (const char* id : { "GainBlock_1", "GainBlock_2" })
        def_chain->insert_block (id, def_chain->active_count());
    rig.set01 ("fx1_GainBlock_2_Gain", 0.3f);
    juce::MidiBuffer midi;
    BlockChain::reserve_for_sweep (midi);

    test::AllocationGuard guard;
    for (int b = 0; b < 200; ++b)
    {
        fill (0.25f);
        def_chain->process (buffer, sub, b < 100 ? 1.0f : 0.5f);
        midi.clear();   // as the owner does every sub-block
        def_chain->process_midi (midi, sub);
        def_chain->process_mod_value (nullptr, 0.5f);
        if (b == 50)
            def_chain->note_started (220.0f);
    }
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
}

TEST_F (BlockChainAudioTest, ModulePropertiesWithUndo)
{
    auto probe = add_probe (*chain, "Probe_1");
    auto tree = strip.get_tree();
    tree.setProperty ("fx1_Probe_1_coeffs", 1, nullptr);

    rig.undo.beginNewTransaction();
    probe->set_property ("coeffs", 5);
    EXPECT_EQ ((int) tree["fx1_Probe_1_coeffs"], 5);
    EXPECT_EQ ((int) probe->get_property ("coeffs"), 5);
    rig.undo.undo();
    EXPECT_EQ ((int) tree["fx1_Probe_1_coeffs"], 1);

    test::LogCapture log;
    probe->set_property ("unknown", 2);
    EXPECT_FALSE (tree.hasProperty ("fx1_Probe_1_unknown"));
    EXPECT_TRUE (probe->get_property ("unknown").isVoid());

    ProbeBlock loose (&rig, "Loose_1", 0, {});
    loose.set_property ("coeffs", 2);
    EXPECT_TRUE (loose.get_property ("coeffs").isVoid());
    const auto lines = log.lines().joinIntoString ("\n");
    EXPECT_TRUE (lines.contains ("the value tree for the blockstrip cant set unknown property fx1_Probe_1_unknown"));
    EXPECT_TRUE (lines.contains ("the value tree for the blockstrip does not know the property fx1_Probe_1_unknown"));
    EXPECT_TRUE (lines.contains ("bss is not set for block fx1_Loose_1 when setting property coeffs"));
    EXPECT_TRUE (lines.contains ("bss is not set for block fx1_Loose_1 when reading property coeffs"));

    // Back to defaults: the switch on again, every parameter at its default.
    auto def_chain = block_defs_chain();
    auto gain = def_chain->find_block ("GainBlock_2");
    rig.set01 ("fx1_GainBlock_2_IsOn", 0.0f);
    rig.set01 ("fx1_GainBlock_2_Pan", 0.9f);
    gain->store_properties();
    EXPECT_TRUE (gain->is_on());
    EXPECT_EQ (rig.param ("fx1_GainBlock_2_Pan")->get_value01(), 0.5f);
}

} // namespace
} // namespace vlmk
