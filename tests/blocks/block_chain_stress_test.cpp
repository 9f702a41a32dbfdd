// The message thread edits a strip (insert, remove, reorder, switch, reset)
// while a second thread runs its chains in 32-sample sub-blocks. Run under
// ThreadSanitizer and AddressSanitizer as well; the audio side must not
// allocate, free or wait.
#include "block_rig.h"

#include "allocation_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vlmk {
namespace {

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
                for (int i = 0; i < 32; ++i)
                    buffer.left[i] = buffer.right[i] = input[(size_t) i];
                chain->process (buffer, 32, 1.0f);
            }
            chains[0]->process_midi (midi, 32);
            midi.clear();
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
    while (sub_blocks.load() < 1000)
        std::this_thread::yield();
    stop = true;
    audio.join();

    EXPECT_EQ (audio_allocations.load(), 0u);
    EXPECT_GE (sub_blocks.load(), 1000);
}

} // namespace
} // namespace vlmk
