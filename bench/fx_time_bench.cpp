// The delay, looper and grain blocks in the effects strip at 48 kHz in
// 32-sample sub-blocks: each block alone in the strip, switched on, the
// chain run once per sub-block on a fresh stretch of a two-tone signal.
//
//   BM_Block/<case>   see the table below
//   BM_Block/empty    the strip without a block: the framework's share
//
// Counter ns/smp: nanoseconds per sample of the strip.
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
    const char* iid;     // empty: no block
    const char* prefix;
    std::vector<std::pair<const char*, float>> values;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> list {
        { "DelayFx_1", "", { { "Feedback", 0.6f } } },
        { "DelayFx_1", "", { { "Feedback", 0.6f }, { "PingPong", 1.0f } } },
        { "Loophole_1", "z02_00_", {} },
        { "Loophole_1", "z02_00_", { { "Dense", 1.0f }, { "Reverse", 1.0f } } },
        { "GrainFx_1", "", {} },
        { "GrainFx_1", "", { { "Calm", 1.0f } } },
        { "", "", {} },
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

struct Fixture
{
    Fixture()
    {
        for (int i = 0; i < sub_block * 64; ++i)
            input.push_back ((float) (0.3 * std::sin (2.0 * M_PI * 110.0 * i / rate)
                                      + 0.1 * std::sin (2.0 * M_PI * 3300.0 * i / rate)));
        for (const auto& c : cases())
            strips.push_back (std::make_unique<Strip> (c));
        const AudioThread::Scope audio;
        // A few seconds in, so loops, echoes and grains are all running.
        for (auto& strip : strips)
            for (int b = 0; b < (int) (rate * 3.0) / sub_block; ++b)
            {
                std::copy_n (input.data() + (b % 64) * sub_block, sub_block, buffer.left.data);
                std::copy_n (input.data() + (b % 64) * sub_block, sub_block, buffer.right.data);
                strip->chain->process (buffer, sub_block, 1.0f);
            }
    }

    ~Fixture() { strips.clear(); }

    std::vector<float> input;
    StereoBuffer buffer { sub_block };
    std::vector<std::unique_ptr<Strip>> strips;
};

Fixture* fixture = nullptr;

void BM_Block (benchmark::State& state, int index)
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

BENCHMARK_CAPTURE (BM_Block, delay, 0);
BENCHMARK_CAPTURE (BM_Block, delay_ping_pong, 1);
BENCHMARK_CAPTURE (BM_Block, loophole, 2);
BENCHMARK_CAPTURE (BM_Block, loophole_dense_reverse, 3);
BENCHMARK_CAPTURE (BM_Block, grains, 4);
BENCHMARK_CAPTURE (BM_Block, grains_calm, 5);
BENCHMARK_CAPTURE (BM_Block, empty, 6);

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
