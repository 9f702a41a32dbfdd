#pragma once
// One strip as the model root builds it ("osc1" and "fil" for voice 1, "fx1"
// for the whole model, switched on), fed with a test signal sub-block by
// sub-block the way the synth runs it: the voice's modulation refresh, the
// note's frequency (once set_frequency gave one), then the chain.
#include "block_rig.h"
#include "swing_modulation.h"

#include "allocation_guard.h"
#include "core/audio_thread.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace vlmk::test {

class StripRunner
{
public:
    static constexpr double rate = 48000.0;   // unless the strip is given another
    static constexpr int sub = 32;

    StripRunner (const juce::String& strip_id, const SynthChainDefs::DefPtr& def, double sample_rate_ = rate)
        : id (strip_id), sample_rate (sample_rate_), chain (def->make_chain (&strip, voice(), &rig))
    {
        if (id == "fx1")
            rig.set01 ("fx1_on", 1.0f);
        chain->set_sample_rate (sample_rate);
    }
    // The strip's own definition.
    explicit StripRunner (const juce::String& strip_id, double sample_rate_ = rate)
        : StripRunner (strip_id, def_of (strip_id), sample_rate_)
    {
    }

    static const SynthChainDefs::DefPtr& def_of (const juce::String& strip_id)
    {
        auto& defs = block_defs();
        return strip_id == "fx1" ? defs.get_fx_def() : strip_id == "fil" ? defs.get_filter_def() : defs.get_osc_def();
    }

    // The voice whose strip it is; none for the effects strip.
    Voice* voice() { return id == "fx1" ? nullptr : &rig.voices[1]; }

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
        for (const char* prefix : { "", "z03_00_", "z03_01_", "z06_02_" })
            if (auto p = rig.param (juce::String (prefix) + id + "_" + iid + "_" + leaf))
                return p;
        return nullptr;
    }
    void set (const juce::String& iid, const char* leaf, float plain) const { param (iid, leaf)->set_value (plain); }

    // Every generic parameter of the block to a source that swings through
    // 0..1 over 40 sub-blocks.
    void modulate (const VoiceBlock& block, float depth) { route_generic_params (block, source, depth, *rig.registry); }
    // Every later sub-block hands hz to the strip's blocks first, as a voice
    // does with its pitch.
    void set_frequency (float hz) { frequency = hz; }
    void start (float hz = 220.0f)
    {
        const AudioThread::Scope audio;
        chain->note_started (hz);
    }

    // Input sample k of each channel.
    std::function<float (int)> input_left = [this] (int k) { return (float) (0.4 * std::sin (2 * 3.141592653589793 * 200.0 * k / sample_rate)); };
    std::function<float (int)> input_right = [this] (int k) { return (float) (0.3 * std::sin (2 * 3.141592653589793 * 330.0 * k / sample_rate)); };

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
            process_buffer (sub);
            left.insert (left.end(), buffer.left.data, buffer.left.data + sub);
            right.insert (right.end(), buffer.right.data, buffer.right.data + sub);
        }
    }

    // The caller's n (up to one sub-block) samples of each channel through
    // the chain, in place.
    void process (float* left, float* right, int n)
    {
        const AudioThread::Scope audio;
        std::copy (left, left + n, buffer.left.data);
        std::copy (right, right + n, buffer.right.data);
        process_buffer (n);
        std::copy (buffer.left.data, buffer.left.data + n, left);
        std::copy (buffer.right.data, buffer.right.data + n, right);
    }

    // Runs `blocks` sub-blocks; the first sample of the run at which either
    // channel's output is not the input bit for bit, -1 where none is.
    int first_change_of_input (int blocks)
    {
        const int start = samples;
        std::vector<float> left, right;
        run (blocks, left, right);
        for (int k = 0; k < blocks * sub; ++k)
            if (left[(size_t) k] != input_left (start + k) || right[(size_t) k] != input_right (start + k))
                return k;
        return -1;
    }

    // run() under the allocation guard; adds what it saw to the counts.
    void guarded_run (int blocks, std::vector<float>& left, std::vector<float>& right)
    {
        left.reserve (left.size() + (std::size_t) (blocks * sub));
        right.reserve (right.size() + (std::size_t) (blocks * sub));
        AllocationGuard guard;
        run (blocks, left, right);
        guard.disarm();
        allocations += guard.allocations();
        frees += guard.frees();
    }

private:
    void process_buffer (int n)
    {
        if (voice() != nullptr)
            rig.registry->tick_voice_modulation (voice(), n);
        if (voice() != nullptr && frequency > 0.0f)
            chain->set_frequency (frequency);
        chain->process (buffer, n, 1.0f);
    }

public:
    BlockRig rig;
    const juce::String id;
    const double sample_rate;
    BlockStripState strip { id, rig.lock, &rig.undo, nullptr };
    std::shared_ptr<BlockChain> chain;
    StereoBuffer buffer { sub };
    std::shared_ptr<SwingSource> source = std::make_shared<SwingSource>();
    int samples = 0;
    float frequency = -1.0f;
    std::size_t allocations = 0, frees = 0;
};

} // namespace vlmk::test
