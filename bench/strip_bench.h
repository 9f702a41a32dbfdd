#pragma once
// Blocks in one voice's strip at 48 kHz in 32-sample sub-blocks: each case
// alone in a strip of its own rig, switched on, the chain run once per
// sub-block on a fresh 32-sample stretch of a sine. A case without a block
// measures the framework's share.
//
//     const std::vector<bench::StripCase> cases { { "AnalogFil_1", { { "Type", 1.0f } }, false }, ... };
//     bench::StripFixture* fixture = nullptr;      // built by run_with_fixture
//     void BM_Block (benchmark::State& s, int i) { bench::run_strip_case (s, *fixture, i); }
//
// Counter ns/smp: nanoseconds per sample of the voice.
#include "bench_main.h"
#include "../tests/blocks/block_rig.h"
#include "../tests/blocks/swing_modulation.h"

#include "core/audio_thread.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace vlmk::bench {

struct StripCase
{
    const char* iid;   // empty: no block
    std::vector<std::pair<const char*, float>> values;   // plain values, choices by index
    bool modulated;    // every generic parameter routed to a source that moves each sub-block
};

class StripFixture
{
public:
    static constexpr int sub_block = 32;
    static constexpr double rate = 48000.0;

    StripFixture (const char* strip_id, const SynthChainDefs::DefPtr& def, const std::vector<StripCase>& list)
        : case_list (list)
    {
        for (int i = 0; i < sub_block * 64; ++i)
            input.push_back ((float) (0.4 * std::sin (2.0 * 3.141592653589793 * 220.0 * i / rate)));
        for (const auto& c : case_list)
            strips.push_back (std::make_unique<Strip> (strip_id, def, c, source));
        const AudioThread::Scope audio;
        for (auto& strip : strips)
        {
            strip->chain->note_started (220.0f);
            for (int b = 0; b < 100; ++b)
                strip->chain->process (buffer, sub_block, 1.0f);
        }
    }

    ~StripFixture() { strips.clear(); }

    // Each case in a rig of its own, so that no two share a parameter.
    struct Strip
    {
        Strip (const juce::String& strip_id, const SynthChainDefs::DefPtr& def, const StripCase& c,
               const std::shared_ptr<test::SwingSource>& source)
            : rig_owner (std::make_unique<test::BlockRig>()), rig (*rig_owner),
              state (strip_id, rig.lock, &rig.undo, nullptr), chain (def->make_chain (&state, &rig.voices[0], &rig))
        {
            chain->set_sample_rate (rate);
            if (juce::String (c.iid).isEmpty())
                return;
            for (const auto& [leaf, value] : c.values)
                param (strip_id, c.iid, leaf)->set_value (value);
            chain->insert_block (c.iid, 0);
            if (c.modulated)
                test::route_generic_params (*chain->find_block (c.iid), source, 0.2f, *rig.registry);
        }

        // The parameter by its leaf, whichever id prefix the strip gave it.
        std::shared_ptr<PluginParam> param (const juce::String& strip_id, const juce::String& iid, const char* leaf) const
        {
            for (const char* prefix : { "", "z03_01_", "z06_02_" })
                if (auto p = rig.param (juce::String (prefix) + strip_id + "_" + iid + "_" + leaf))
                    return p;
            jassertfalse;
            return nullptr;
        }

        ~Strip()
        {
            rig.registry->clear_all_modulation();
            chain.reset();
        }

        std::unique_ptr<test::BlockRig> rig_owner;
        test::BlockRig& rig;
        BlockStripState state;
        std::shared_ptr<BlockChain> chain;
    };

    const std::vector<StripCase> case_list;
    std::shared_ptr<test::SwingSource> source = std::make_shared<test::SwingSource>();
    std::vector<float> input;
    StereoBuffer buffer { sub_block };
    std::vector<std::unique_ptr<Strip>> strips;
};

inline void run_strip_case (benchmark::State& state, StripFixture& f, int index)
{
    auto& strip = *f.strips[(size_t) index];
    auto& chain = *strip.chain;
    Voice* voice = &strip.rig.voices[0];
    const bool modulated = f.case_list[(size_t) index].modulated;
    constexpr int sub_block = StripFixture::sub_block;
    int offset = 0;
    const AudioThread::Scope audio;
    for (auto _ : state)
    {
        std::copy_n (f.input.data() + offset, sub_block, f.buffer.left.data);
        std::copy_n (f.input.data() + offset, sub_block, f.buffer.right.data);
        offset = (offset + sub_block) % (int) f.input.size();
        if (modulated)
        {
            f.source->step (0.01f);
            strip.rig.registry->tick_voice_modulation (voice, sub_block);
        }
        chain.process (f.buffer, sub_block, 1.0f);
        benchmark::DoNotOptimize (f.buffer.left.data[0]);
    }
    state.counters["ns/smp"] = benchmark::Counter ((double) sub_block, benchmark::Counter::kIsIterationInvariantRate
                                                                           | benchmark::Counter::kInvert);
}

} // namespace vlmk::bench
