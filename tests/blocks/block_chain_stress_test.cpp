// The message thread edits a strip (insert, remove, reorder, switch, reset)
// while a second thread runs its chains in 32-sample sub-blocks. Run under
// ThreadSanitizer and AddressSanitizer as well; the audio side must not
// allocate, free or wait.
#include "block_rig.h"

#include "allocation_guard.h"
#include "core/audio_thread.h"
#include "params/playhead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

namespace vlmk {
namespace {

// Each edit changes the one strip tree, StripForwarder passes the change to the strip, and both
// chains must then hold as many blocks as the tree has modules. The seeds are fixed, so the edits
// repeat from run to run while their timing against the audio thread varies.
TEST (BlockChainStress, EditsWhileTheAudioThreadRuns)
{
    test::BlockRig rig;
    BlockStripState strip ("fx1", rig.lock, &rig.undo, nullptr);
    test::StripForwarder forwarder (strip);
    rig.set01 ("fx1_on", 1.0f);

    const auto& def = *test::block_defs().get_fx_def();
    std::shared_ptr<BlockChain> chains[] = { def.make_chain (&strip, &rig.voices[0], &rig),
                                             def.make_chain (&strip, &rig.voices[1], &rig) };
    // Plain blocks beside the two gain blocks, with keys that constrain the order.
    const juce::StringArray pads { "Pad_1", "Pad_2", "Pad_3", "Pad_4" };
    for (auto& chain : chains)
    {
        // i / 2 gives the pads the keys 0, 0, 1, 1, so Pad_1 and Pad_2 may trade places, as may
        // Pad_3 and Pad_4, but no swap across the pairs is accepted.
        for (int i = 0; i < pads.size(); ++i)
            chain->add_block (std::make_shared<VoiceBlock> ("fx1_" + pads[i], pads[i], "Pad", i / 2), "OTHER");
        chain->set_sample_rate (48000.0);
    }
    juce::StringArray ids { "GainBlock_1", "GainBlock_2" };
    ids.addArray (pads);

    std::atomic<bool> stop { false };
    std::atomic<std::size_t> audio_allocations { 0 };
    std::atomic<int> sub_blocks { 0 };
    std::thread audio ([&]
    {
        StereoBuffer buffer (32);
        juce::MidiBuffer midi;
        // Buffers, input and MIDI storage are set up before the guard exists, so their allocations
        // stay out of its count.
        BlockChain::reserve_for_sweep (midi);
        juce::Random noise (7);
        std::vector<float> input (32);
        for (auto& x : input)
            x = noise.nextFloat() - 0.5f;

        test::AllocationGuard guard;
        while (! stop.load())
        {
            for (auto& chain : chains)
            {
                // process works in place, so the input is copied in again for each chain;
                // otherwise the second chain would process the first one's output.
                for (int i = 0; i < 32; ++i)
                    buffer.left[i] = buffer.right[i] = input[(size_t) i];
                chain->process (buffer, 32, 1.0f);
            }
            chains[0]->process_midi (midi, 32);
            midi.clear();
            // fetch_add returns the count before the increment, so notes start in sub-blocks 0,
            // 97, 194 and so on.
            if (sub_blocks.fetch_add (1) % 97 == 0)
                chains[1]->note_started (330.0f);
        }
        guard.disarm();
        audio_allocations = guard.allocations() + guard.frees();
    });

    juce::Random random (11);
    for (int edit = 0; edit < 3000; ++edit)
    {
        const int count = strip.get_tree().getNumChildren();
        switch (random.nextInt (6))
        {
            // Two of six draws insert and one removes. Inserting a block that is already in is
            // refused, so with six ids the strip hovers around three modules: half of the 2/6
            // inserts succeed there, matching the 1/6 removals.
            case 0:
            case 1:
            {
                const auto block = chains[0]->find_block (ids[random.nextInt (ids.size())]);
                strip.add_module (block->get_key());
                break;
            }
            case 2:
                if (count > 0)
                    strip.remove_module_at (random.nextInt (count));
                break;
            case 3:
                if (count > 1)
                    strip.swap_modules (random.nextInt (count), random.nextInt (count), false);
                break;
            case 4:
                rig.set01 (random.nextBool() ? "fx1_GainBlock_1_IsOn" : "fx1_on", random.nextBool() ? 1.0f : 0.0f);
                break;
            default:
                chains[random.nextInt (2)]->reset();
                break;
        }
        if (edit % 100 == 0)
            rig.pool->sweep();
        // Every chain of the strip follows the same tree.
        ASSERT_EQ (chains[1]->active_count(), strip.get_tree().getNumChildren());
        ASSERT_EQ (chains[0]->active_count(), strip.get_tree().getNumChildren());
    }
    // The edits may finish before the audio thread has done much, so wait until it has run 1000
    // sub-blocks.
    while (sub_blocks.load() < 1000)
        std::this_thread::yield();
    stop = true;
    audio.join();

    EXPECT_EQ (audio_allocations.load(), 0u);
    EXPECT_GE (sub_blocks.load(), 1000);
}

// The MIDI strip's note blocks inserted and removed, switched on and off,
// while the audio thread plays keys through the strip: once every key is up
// and the strip has settled, no note sounds.
TEST (BlockChainStress, NoteBlocksComingAndGoingLeaveNoNoteHanging)
{
    // BlockRig does not override get_playhead; this rig adds one, and the MIDI chain below gets
    // the rig as its host.
    struct Rig : test::BlockRig
    {
        std::shared_ptr<Playhead> get_playhead() const override { return playhead; }
        std::shared_ptr<Playhead> playhead = std::make_shared<Playhead> (nullptr);
    } rig;
    BlockStripState strip ("midi", rig.lock, &rig.undo, nullptr);
    test::StripForwarder forwarder (strip);
    rig.set01 ("midi_on", 1.0f);
    auto chain = test::block_defs().get_midi_def()->make_chain (&strip, nullptr, &rig);
    chain->set_sample_rate (48000.0);
    const juce::StringArray ids { "MidiChords_1", "MidiScale_1", "MidiTransposer_1" };
    // A module enters the strip with its defaults: the blocks' settings are
    // made once they are in. With the transposer on, every note comes out
    // above the keys played.
    const auto configure = [&]
    {
        rig.param ("midi_MidiChords_1_T2")->set_value (7.0f);
        // Played keys run from 48 to 71, so a shift of 24 starts at 72. A note-off that skips the
        // shift its note-on went through therefore clears the wrong entry of sounding, and the
        // hanging note shows at the end.
        rig.param ("midi_MidiTransposer_1_Trans")->set_value (24.0f);
        rig.set01 ("midi_MidiScale_1_P0", 0.0f);
    };

    std::atomic<bool> stop { false };
    std::atomic<int> sub_blocks { 0 };
    std::atomic<std::size_t> audio_allocations { 0 };
    // Note-ons minus note-offs per note, as a voice allocator would hold them.
    std::array<bool, 17 * 128> sounding {};
    // Entries are indexed by channel * 128 + note with channels 1 to 16, so channel 1, note 60 is
    // entry 188 and the first 128 stay unused. Each entry is a flag: one note-off clears it
    // however many note-ons came before.
    const auto apply = [&sounding] (const juce::MidiBuffer& midi)
    {
        for (const auto meta : midi)
        {
            const auto* d = meta.data;
            if (meta.numBytes < 3)
                continue;
            const int channel = (d[0] & 0x0f) + 1;
            // In MIDI a note-on with velocity 0 means note-off, so it falls to the branch below.
            if ((d[0] & 0xf0) == 0x90 && d[2] > 0)
                sounding[(size_t) (channel * 128 + d[1])] = true;
            else if ((d[0] & 0xf0) == 0x80 || (d[0] & 0xf0) == 0x90)
                sounding[(size_t) (channel * 128 + d[1])] = false;
        }
    };
    std::thread audio ([&]
    {
        juce::MidiBuffer midi;
        BlockChain::reserve_for_sweep (midi);
        juce::Random random (5);
        bool down[128] {};
        test::AllocationGuard guard;
        // Runs one sub-block. With keys set, about one in three toggles a random key, and down
        // remembers which keys are held so that each note-on gets its note-off. The buffer is
        // cleared first because process_midi leaves its output there.
        const auto play = [&] (bool keys)
        {
            midi.clear();
            if (keys && random.nextInt (3) == 0)
            {
                const int note = 48 + random.nextInt (24);
                if (down[note])
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), random.nextInt (32));
                else
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), random.nextInt (32));
                down[note] = ! down[note];
            }
            chain->process_midi (midi, 32);
            apply (midi);
            sub_blocks.fetch_add (1);
        };
        while (! stop.load())
            play (true);
        // Every key up, then the strip settles.
        midi.clear();
        for (int note = 0; note < 128; ++note)
            if (down[note])
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        chain->process_midi (midi, 32);
        apply (midi);
        // Runs at least four sub-blocks, and more while the reset countdown is above zero. The
        // last edit came before stop was set, so no insert can start the countdown again and the
        // loop ends.
        for (int i = 0; i < 4 || chain->get_reset_countdown() > 0; ++i)
            play (false);
        guard.disarm();
        audio_allocations = guard.allocations() + guard.frees();
    });

    juce::Random random (17);
    for (int edit = 0; edit < 2000; ++edit)
    {
        const int count = strip.get_tree().getNumChildren();
        const auto id = ids[random.nextInt (ids.size())];
        switch (random.nextInt (4))
        {
            case 0:
                // If the block is already in, the insert is refused, but configure still rewrites
                // the settings under the playing notes.
                strip.add_module (chain->find_block (id)->get_key());
                configure();
                break;
            case 1:
                if (count > 0)
                    strip.remove_module_at (random.nextInt (count));
                break;
            // Two of the four draws land here. find_block also returns blocks outside the strip,
            // so a switch can change while its block is out.
            default:
                chain->find_block (id)->on_param->set_value01 (random.nextBool() ? 1.0f : 0.0f);
                break;
        }
        if (edit % 100 == 0)
            rig.pool->sweep();
        if (edit % 10 == 0)
            std::this_thread::yield();
    }
    // Then every block in, on, while keys are held; every block off and out.
    const auto wait_blocks = [&] (int count)
    {
        // The sub-block already running may count as the first, so only count - 1 are sure to
        // start after this call.
        const int until = sub_blocks.load() + count;
        while (sub_blocks.load() < until)
            std::this_thread::yield();
    };
    for (const auto& id : ids)
    {
        auto block = chain->find_block (id);
        block->on_param->set_value01 (1.0f);
        if (chain->active_block_index (id) < 0)
            strip.add_module (block->get_key());
    }
    configure();
    while (chain->get_reset_countdown() > 0)
        std::this_thread::yield();
    wait_blocks (200);
    // Blocks are switched off while keys may be held, then taken out in random order 50 sub-blocks
    // later, so notes begun through them must end by both routes.
    for (const auto& id : ids)
        chain->find_block (id)->on_param->set_value01 (0.0f);
    wait_blocks (50);
    while (strip.get_tree().getNumChildren() > 0)
        strip.remove_module_at (random.nextInt (strip.get_tree().getNumChildren()));
    wait_blocks (2000);
    stop = true;
    audio.join();

    EXPECT_EQ (std::count (sounding.begin(), sounding.end(), true), 0);
    EXPECT_EQ (audio_allocations.load(), 0u);
}

// Effect blocks whose engines exist only while they are in the strip,
// inserted and removed while the audio thread runs them, the release pool
// sweeping all along. Run under ThreadSanitizer and AddressSanitizer.
TEST (BlockChainStress, EnginesComingAndGoingWhileTheAudioThreadRunsThem)
{
    test::BlockRig rig;
    BlockStripState strip ("fx1", rig.lock, &rig.undo, nullptr);
    test::StripForwarder forwarder (strip);
    rig.set01 ("fx1_on", 1.0f);
    auto chain = test::block_defs().get_fx_def()->make_chain (&strip, nullptr, &rig);
    chain->set_sample_rate (48000.0);
    const juce::StringArray ids { "CloudsFx_1", "ShimmerFx_1", "Loophole_1", "GrainFx_1" };
    for (const auto& id : ids)
        chain->find_block (id)->on_param->set_value01 (1.0f);

    std::atomic<bool> stop { false };
    std::atomic<int> sub_blocks { 0 };
    std::atomic<std::size_t> audio_allocations { 0 };
    std::thread audio ([&]
    {
        const AudioThread::Scope scope;
        StereoBuffer buffer (32);
        test::AllocationGuard guard;
        int k = 0;
        while (! stop.load())
        {
            // k runs on across sub-blocks, which keeps the sine free of jumps at their borders.
            for (int i = 0; i < 32; ++i, ++k)
                buffer.left[i] = buffer.right[i] = 0.3f * (float) std::sin (0.05 * k);
            chain->process (buffer, 32, 1.0f);
            sub_blocks.fetch_add (1);
        }
        guard.disarm();
        audio_allocations = guard.allocations() + guard.frees();
    });

    juce::Random random (23);
    for (int edit = 0; edit < 24; ++edit)
    {
        const int count = strip.get_tree().getNumChildren();
        // An empty strip forces an insert, since nextInt needs a range above zero.
        if (random.nextBool() || count == 0)
            strip.add_module (chain->find_block (ids[random.nextInt (ids.size())])->get_key());
        else
            strip.remove_module_at (random.nextInt (count));
        // Sweeping right after each edit tests that a removed engine outlives the sub-block that
        // may still be running it.
        rig.pool->sweep();
        const int seen = sub_blocks.load();
        // The draw is repeated at each check, so the wait ends after at most two new sub-blocks
        // and, when a 0 is drawn, possibly after none.
        while (sub_blocks.load() < seen + random.nextInt (3))
            std::this_thread::yield();
    }
    stop = true;
    audio.join();

    EXPECT_EQ (audio_allocations.load(), 0u);
}

} // namespace
} // namespace vlmk
