#pragma once
// Blocks in the effects strip at 48 kHz in 32-sample sub-blocks: each case
// alone in the strip of its own rig, strip and block switched on, the chain
// run once per sub-block on a fresh stretch of a two-tone signal (so the
// effects never fall silent and skip their engines). A case without a block
// measures the framework's share.
//
//     const std::vector<bench::FxCase> cases { { "CloudsFx_1", "", { { "Lush", 1.0f } } }, ... };
//     struct Fixture : bench::FxStripFixture { Fixture() : FxStripFixture (cases) {} };
//     Fixture* fixture = nullptr;                  // built by run_with_fixture
//     void BM_Block (benchmark::State& s, int i) { bench::run_fx_case (s, *fixture, i); }
//
// Counter ns/smp: nanoseconds per sample (one stereo frame).
#include "bench_main.h"
#include "../tests/blocks/block_rig.h"

#include "core/audio_thread.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace vlmk::bench {

struct FxCase
{
    const char* iid;      // empty: no block
    const char* prefix;   // the id prefix of the type's parameters
    std::vector<std::pair<const char*, float>> values;   // plain values
};

class FxStripFixture
{
public:
    static constexpr int sub_block = 32;
    static constexpr double rate = 48000.0;

    explicit FxStripFixture (const std::vector<FxCase>& list)
    {
        for (int i = 0; i < sub_block * 64; ++i)
            input.push_back ((float) (0.3 * std::sin (2.0 * 3.141592653589793 * 220.0 * i / rate)
                                      + 0.1 * std::sin (2.0 * 3.141592653589793 * 1870.0 * i / rate)));
        for (const auto& c : list)
            strips.push_back (std::make_unique<Strip> (c));
        const AudioThread::Scope audio;
        for (auto& strip : strips)
            for (int b = 0; b < 100; ++b)
                strip->chain->process (buffer, sub_block, 1.0f);
    }

    ~FxStripFixture() { strips.clear(); }

    struct Strip
    {
        explicit Strip (const FxCase& c)
            : rig_owner (std::make_unique<test::BlockRig>()), rig (*rig_owner),
              state ("fx1", rig.lock, &rig.undo, nullptr),
              chain (test::block_defs().get_fx_def()->make_chain (&state, nullptr, &rig))
        {
            rig.set01 ("fx1_on", 1.0f);
            chain->set_sample_rate (rate);
            if (juce::String (c.iid).isEmpty())
                return;
            const juce::String prefix = juce::String (c.prefix) + "fx1_" + c.iid + "_";
            rig.param (prefix + "IsOn")->set_value01 (1.0f);
            for (const auto& [leaf, value] : c.values)
                rig.param (prefix + leaf)->set_value (value);
            chain->insert_block (c.iid, 0);
        }

        ~Strip() { chain.reset(); }

        std::unique_ptr<test::BlockRig> rig_owner;
        test::BlockRig& rig;
        BlockStripState state;
        std::shared_ptr<BlockChain> chain;
    };

    std::vector<float> input;
    StereoBuffer buffer { sub_block };
    std::vector<std::unique_ptr<Strip>> strips;
};

inline void run_fx_case (benchmark::State& state, FxStripFixture& f, int index)
{
    constexpr int sub_block = FxStripFixture::sub_block;
    auto& chain = *f.strips[(size_t) index]->chain;
    int offset = 0;
    const AudioThread::Scope audio;
    for (auto _ : state)
    {
        std::copy_n (f.input.data() + offset, sub_block, f.buffer.left.data);
        std::copy_n (f.input.data() + offset, sub_block, f.buffer.right.data);
        offset = (offset + sub_block) % (int) f.input.size();
        chain.process (f.buffer, sub_block, 1.0f);
        benchmark::DoNotOptimize (f.buffer.left.data[0]);
    }
    state.counters["ns/smp"] = benchmark::Counter ((double) sub_block, benchmark::Counter::kIsIterationInvariantRate
                                                                           | benchmark::Counter::kInvert);
}

} // namespace vlmk::bench
