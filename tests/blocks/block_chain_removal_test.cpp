// Blocks leaving a strip: a MIDI block's held notes end, and an effect
// engine lives as long as a sequence the audio thread may run holds it.
#include "block_rig.h"
#include "../dsp/midi/midi_test_events.h"

#include "blocks/clouds_block.h"
#include "blocks/shimmer_block.h"
#include "blocks/time_fx_blocks.h"
#include "core/audio_thread.h"
#include "params/playhead.h"

#include <gtest/gtest.h>

#include <memory>

namespace vlmk {
namespace {

class MidiRig : public test::BlockRig
{
public:
    // Overrides the base rig so that MIDI blocks asking their host for a playhead get the one
    // owned here.
    std::shared_ptr<Playhead> get_playhead() const override { return playhead; }
    std::shared_ptr<Playhead> playhead = std::make_shared<Playhead> (nullptr);
};

TEST (BlockChainRemoval, AKeyHeldThroughTheRemovalOfASwitchedOffNoteBlockEnds)
{
    struct Case { const char* iid; const char* leaf; float plain; int shifted; };
    // Key 60 sounds as 60 + 7 = 67 in the first two cases and as 61 in the third. A plain value of
    // 0 selects the scale setup further down.
    const Case cases[] = {
        { "MidiChords_1", "MidiChords_1_T2", 7.0f, 67 },
        { "MidiTransposer_1", "MidiTransposer_1_Trans", 7.0f, 67 },
        { "MidiScale_1", "MidiScale_1_P0", 0.0f, 61 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.iid);
        MidiRig rig;
        rig.set01 ("midi_on", 1.0f);
        BlockStripState strip { "midi", rig.lock, &rig.undo, nullptr };
        auto chain = test::block_defs().get_midi_def()->make_chain (&strip, nullptr, &rig);
        chain->set_sample_rate (48000.0);
        test::MidiRun run;
        const auto process = [&] (juce::MidiBuffer& midi) { chain->process_midi (midi, 32); };
        // Runs empty 32-sample blocks until the chain's reset countdown reaches zero, so that an
        // insertion or removal has taken effect before the test goes on.
        const auto settle = [&] {
            while (chain->get_reset_countdown() > 0)
                run ({}, 32, process);
        };

        chain->insert_block (c.iid, 0);
        settle();
        if (c.plain == 0.0f)
        {
            // Only C# is allowed: 60 becomes 61.
            for (int k = 0; k < 12; ++k)
                rig.set01 ("midi_MidiScale_1_P" + juce::String (k), k == 1 ? 1.0f : 0.0f);
        }
        else
            rig.param ("midi_" + juce::String (c.leaf))->set_value (c.plain);

        // The key goes down while the block is on, and the check proves that the shifted note
        // sounds; without it the final count of 0 could pass with nothing ever played.
        run ([] (juce::MidiBuffer& b) { test::add_on (b, 1, 60); }, 32, process);
        ASSERT_TRUE (run.sounding.is_on (1, c.shifted));
        // Switching off with the key still down, then running one block, lets the chain see the
        // off state before the removal.
        rig.set01 ("midi_" + juce::String (c.iid) + "_IsOn", 0.0f);
        run ({}, 32, process);
        chain->remove_block (0);
        settle();
        // The release names key 60, which by itself does not match a sounding 67 or 61, so the
        // shifted note has to be ended by other means.
        run ([] (juce::MidiBuffer& b) { test::add_off (b, 1, 60); }, 32, process);
        run ({}, 32, process);
        EXPECT_EQ (run.sounding.count(), 0);
    }
}

// An engine made for an insertion stays alive after the removal until the
// audio thread has run a sequence without its block; then a sweep frees it.
TEST (BlockChainRemoval, AnEngineOutlivesTheSequencesThatHoldItsBlock)
{
    struct Case { const char* iid; std::function<std::weak_ptr<void> (VoiceBlock&)> engine; };
    // Each function returns a weak pointer, so the test watches the engine without keeping it
    // alive.
    const Case cases[] = {
        { "CloudsFx_1", [] (VoiceBlock& b) { return std::weak_ptr<void> (dynamic_cast<FxCloudsBlock&> (b).get_holder()->get_engine_ptr()); } },
        { "ShimmerFx_1", [] (VoiceBlock& b) { return std::weak_ptr<void> (dynamic_cast<FxShimmerBlock&> (b).get_holder()->get_engine_ptr()); } },
        { "Loophole_1", [] (VoiceBlock& b) { return std::weak_ptr<void> (dynamic_cast<FxLoophole&> (b).get_engine()); } },
        { "GrainFx_1", [] (VoiceBlock& b) { return std::weak_ptr<void> (dynamic_cast<FxGrainsBlock&> (b).get_engine()); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.iid);
        test::BlockRig rig;
        rig.set01 ("fx1_on", 1.0f);
        BlockStripState strip { "fx1", rig.lock, &rig.undo, nullptr };
        auto chain = test::block_defs().get_fx_def()->make_chain (&strip, nullptr, &rig);
        chain->set_sample_rate (48000.0);
        StereoBuffer buffer (32);
        // The scope marks the thread as the audio thread only during this call; insertion, removal
        // and sweeps run outside it.
        const auto process = [&] {
            const AudioThread::Scope audio;
            buffer.clear (32);
            chain->process (buffer, 32, 1.0f);
        };

        chain->insert_block (c.iid, 0);
        auto block = chain->find_block (c.iid);
        block->on_param->set_value01 (1.0f);
        process();
        const auto engine = c.engine (*block);
        ASSERT_FALSE (engine.expired());

        // The audio thread still holds the sequence with the block.
        chain->remove_block (0);
        for (int i = 0; i < 3; ++i)
            rig.pool->sweep();
        EXPECT_FALSE (engine.expired());

        // One pass after the removal moves the audio side to the sequence without the block. The
        // same three sweeps can then free the engine, even though the local block is still in
        // scope.
        process();
        for (int i = 0; i < 3; ++i)
            rig.pool->sweep();
        EXPECT_TRUE (engine.expired());
    }
}

} // namespace
} // namespace vlmk
