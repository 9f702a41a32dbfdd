#pragma once
// One voice's strip (oscillator or filter), as the model root builds it, fed
// with a test signal sub-block by sub-block the way a voice runs it: the
// voice's modulation refresh, then the chain.
#include "block_rig.h"
#include "swing_modulation.h"

#include "core/audio_thread.h"

#include <cmath>
#include <functional>
#include <vector>

namespace vlmk::test {

class StripRunner
{
public:
    static constexpr double rate = 48000.0;
    static constexpr int sub = 32;

    StripRunner (const juce::String& strip_id, const SynthChainDefs::DefPtr& def)
        : id (strip_id), strip (strip_id, rig.lock, &rig.undo, nullptr), chain (def->make_chain (&strip, &rig.voices[1], &rig))
    {
        chain->set_sample_rate (rate);
    }

    // Into the strip, with one sub-block so that the entry is complete and a
    // note start can let the power switch jump.
    std::shared_ptr<VoiceBlock> insert (const juce::String& iid)
    {
        chain->insert_block (iid, chain->active_count());
        std::vector<float> l, r;
        run (1, l, r);
        return chain->find_block (iid);
    }
    // The parameter by its leaf, whichever id prefix the strip gave it.
    std::shared_ptr<PluginParam> param (const juce::String& iid, const char* leaf) const
    {
        for (const char* prefix : { "", "z03_01_", "z06_02_" })
            if (auto p = rig.param (juce::String (prefix) + id + "_" + iid + "_" + leaf))
                return p;
        return nullptr;
    }
    void set (const juce::String& iid, const char* leaf, float plain) const { param (iid, leaf)->set_value (plain); }

    // Every generic parameter of the block to a source that swings through
    // 0..1 over 40 sub-blocks.
    void modulate (const VoiceBlock& block, float depth) { route_generic_params (block, source, depth, *rig.registry); }
    void start (float hz)
    {
        const AudioThread::Scope audio;
        chain->note_started (hz);
    }

    // Input sample k of each channel.
    std::function<float (int)> input_left = [] (int k) { return (float) (0.4 * std::sin (2 * 3.141592653589793 * 200.0 * k / rate)); };
    std::function<float (int)> input_right = [] (int k) { return (float) (0.3 * std::sin (2 * 3.141592653589793 * 330.0 * k / rate)); };

    void run (int blocks, std::vector<float>& left, std::vector<float>& right)
    {
        const AudioThread::Scope audio;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < sub; ++i)
            {
                buffer.left[i] = input_left (samples + i);
                buffer.right[i] = input_right (samples + i);
            }
            samples += sub;
            source->step (0.025f);
            rig.registry->tick_voice_modulation (&rig.voices[1], sub);
            chain->process (buffer, sub, 1.0f);
            for (int i = 0; i < sub; ++i)
            {
                left.push_back (buffer.left[i]);
                right.push_back (buffer.right[i]);
            }
        }
    }

    BlockRig rig;
    const juce::String id;
    BlockStripState strip;
    std::shared_ptr<BlockChain> chain;
    StereoBuffer buffer { sub };
    std::shared_ptr<SwingSource> source = std::make_shared<SwingSource>();
    int samples = 0;
};

} // namespace vlmk::test
