#pragma once
// One strip of a model-sized rig ("osc1" and "fil" for voice 1, "fx1" for
// the whole model), switched on, with a block inserted into it and sub-blocks
// of a two-tone input run through the chain the way the synth runs them.

#include "block_rig.h"

#include "allocation_guard.h"
#include "core/audio_thread.h"

#include <cmath>
#include <functional>
#include <vector>

namespace vlmk::test {

struct FxStripRig
{
    static constexpr int sub = 32;

    explicit FxStripRig (const juce::String& strip_id, double rate_ = 48000.0) : id (strip_id), rate (rate_)
    {
        if (id == "fx1")
            rig.set01 ("fx1_on", 1.0f);
        chain->set_sample_rate (rate);
    }

    std::shared_ptr<VoiceBlock> insert (const juce::String& iid)
    {
        chain->insert_block (iid, chain->active_count());
        std::vector<float> l, r;
        run (1, l, r);
        return chain->find_block (iid);
    }
    std::shared_ptr<PluginParam> param (const juce::String& iid, const char* leaf) const
    {
        return rig.param (id + "_" + iid + "_" + leaf);
    }
    void set (const juce::String& iid, const char* leaf, float plain) const { param (iid, leaf)->set_value (plain); }

    Voice* voice() { return id == "fx1" ? nullptr : &rig.voices[1]; }

    void note_start (float hz = 220.0f)
    {
        const AudioThread::Scope audio;
        chain->note_started (hz);
    }

    std::function<float (int)> input_left = [this] (int k) {
        return (float) (0.4 * std::sin (2 * 3.14159265358979 * 220.0 * k / rate) + 0.1 * std::sin (2 * 3.14159265358979 * 1870.0 * k / rate));
    };
    std::function<float (int)> input_right = [this] (int k) { return (float) (0.3 * std::sin (2 * 3.14159265358979 * 330.0 * k / rate)); };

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
            if (voice() != nullptr)
                rig.registry->tick_voice_modulation (voice(), sub);
            chain->process (buffer, sub, 1.0f);
            left.insert (left.end(), buffer.left.data, buffer.left.data + sub);
            right.insert (right.end(), buffer.right.data, buffer.right.data + sub);
        }
    }

    // run() under the allocation guard; adds what it saw.
    void guarded_run (int blocks, std::vector<float>& left, std::vector<float>& right)
    {
        left.reserve (left.size() + (std::size_t) (blocks * sub));
        right.reserve (right.size() + (std::size_t) (blocks * sub));
        AllocationGuard guard;
        run (blocks, left, right);
        guard.disarm();
        allocations += guard.allocations() + guard.frees();
    }

    const std::shared_ptr<BlockChainDef>& def() const
    {
        auto& defs = block_defs();
        return id == "fx1" ? defs.get_fx_def() : id == "fil" ? defs.get_filter_def() : defs.get_osc_def();
    }

    juce::String id;
    double rate;
    BlockRig rig;
    BlockStripState strip { id, rig.lock, &rig.undo, nullptr };
    std::shared_ptr<BlockChain> chain = def()->make_chain (&strip, voice(), &rig);
    StereoBuffer buffer { sub };
    int samples = 0;
    std::size_t allocations = 0;
};

} // namespace vlmk::test
