// The cloud reverb block in the effects strip at 48 kHz in 32-sample
// sub-blocks: the block alone in the strip, switched on, the chain run once
// per sub-block on a fresh stretch of a two-tone signal (so the engine never
// falls silent and is skipped).
//
//   BM_Clouds/defaults   parameters at their defaults (6 delay stages)
//   BM_Clouds/lush_0     one delay stage
//   BM_Clouds/lush_1     twelve delay stages
//   BM_Clouds/empty      the strip without a block: the framework's share
//
// Counter ns/smp: nanoseconds per sample (one stereo frame).
#include "bench_main.h"
#include "../tests/blocks/block_rig.h"

#include "core/audio_thread.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace vlmk;

constexpr int sub_block = 32;
constexpr double rate = 48000.0;

struct Case
{
    const char* iid;   // empty: no block
    std::vector<std::pair<const char*, float>> values;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> list {
        { "CloudsFx_1", {} },
        { "CloudsFx_1", { { "Lush", 0.0f } } },
        { "CloudsFx_1", { { "Lush", 1.0f } } },
        { "", {} },
    };
    return list;
}

struct Strip
{
    explicit Strip (const Case& c)
        : rig_owner (std::make_unique<test::BlockRig>()), rig (*rig_owner),
          state ("fx1", rig.lock, &rig.undo, nullptr),
          chain (test::block_defs().get_fx_def()->make_chain (&state, nullptr, &rig))
    {
        rig.set01 ("fx1_on", 1.0f);
        chain->set_sample_rate (rate);
        if (juce::String (c.iid).isEmpty())
            return;
        const juce::String prefix = juce::String ("fx1_") + c.iid + "_";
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

struct Fixture
{
    Fixture()
    {
        for (int i = 0; i < sub_block * 64; ++i)
            input.push_back ((float) (0.3 * std::sin (2.0 * 3.141592653589793 * 220.0 * i / rate)
                                      + 0.1 * std::sin (2.0 * 3.141592653589793 * 1870.0 * i / rate)));
        for (const auto& c : cases())
            strips.push_back (std::make_unique<Strip> (c));
        const AudioThread::Scope audio;
        for (auto& strip : strips)
            for (int b = 0; b < 100; ++b)
                strip->chain->process (buffer, sub_block, 1.0f);
    }

    ~Fixture() { strips.clear(); }

    std::vector<float> input;
    StereoBuffer buffer { sub_block };
    std::vector<std::unique_ptr<Strip>> strips;
};

Fixture* fixture = nullptr;

void BM_Clouds (benchmark::State& state, int index)
{
    auto& f = *fixture;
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

BENCHMARK_CAPTURE (BM_Clouds, defaults, 0);
BENCHMARK_CAPTURE (BM_Clouds, lush_0, 1);
BENCHMARK_CAPTURE (BM_Clouds, lush_1, 2);
BENCHMARK_CAPTURE (BM_Clouds, empty, 3);

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
