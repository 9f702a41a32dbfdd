// The block framework's cost per voice: chains of 4 gain blocks, of 4
// bypassed blocks and empty chains, on 8 and 24 voices, at 48 kHz in
// 32-sample sub-blocks, each voice's chain run once per sub-block.
//
//   BM_GainChain/v       4 gain blocks switched on (the blocks' own work included)
//   BM_BypassedChain/v   4 blocks switched off (the power switch alone)
//   BM_EmptyChain/v      no block in the strip: the framework's own share
//
// Counters: ns per sample per block (ns/smp/blk) and per voice sample (ns/smp).
#include "bench_main.h"
#include "../tests/blocks/block_rig.h"

#include "blocks/gain_block.h"
#include "core/audio_thread.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

using namespace vlmk;

constexpr int sub_block = 32;
constexpr int max_voices = 24;
constexpr int blocks_per_chain = 4;

// A strip of its own whose catalogue holds 4 gain blocks.
std::shared_ptr<BlockChainDef> make_bench_def (const char* id)
{
    auto def = std::make_shared<BlockChainDef> ("BENCH", id, id, true, true);
    auto gain = BlockType::of<GainBlock>();
    gain.count = blocks_per_chain;
    def->register_block (gain);
    def->register_params();
    return def;
}

struct Strip
{
    // The definition's parameters are registered before the rig builds its
    // host parameters, so the rig comes second.
    Strip (std::shared_ptr<BlockChainDef> def_, test::BlockRig& rig, const char* id, int modules, bool on)
        : def (std::move (def_)), state (id, rig.lock, &rig.undo, nullptr), forwarder (state)
    {
        rig.set01 (def->on_param_id, 1.0f);
        for (int v = 0; v < max_voices; ++v)
        {
            chains.push_back (def->make_chain (&state, &rig.voices[(size_t) (v % test::BlockRig::num_voices)], &rig));
            chains.back()->set_sample_rate (48000.0);
        }
        for (int i = 0; i < modules; ++i)
        {
            const auto block = chains[0]->find_block ("GainBlock_" + juce::String (i + 1));
            state.add_module (block->get_key());
            rig.set01 (def->id + "_GainBlock_" + juce::String (i + 1) + "_IsOn", on ? 1.0f : 0.0f);
        }
    }

    std::shared_ptr<BlockChainDef> def;
    BlockStripState state;
    test::StripForwarder forwarder;
    std::vector<std::shared_ptr<BlockChain>> chains;
};

struct Fixture
{
    Fixture()
        : gain_def (make_bench_def ("bgain")), bypassed_def (make_bench_def ("bbyp")), empty_def (make_bench_def ("bnone")),
          rig (std::make_unique<test::BlockRig>()),
          gain (std::make_unique<Strip> (gain_def, *rig, "bgain", blocks_per_chain, true)),
          bypassed (std::make_unique<Strip> (bypassed_def, *rig, "bbyp", blocks_per_chain, false)),
          empty (std::make_unique<Strip> (empty_def, *rig, "bnone", 0, true))
    {
        // Settle every ramp and crossfade before timing.
        for (auto* strip : { gain.get(), bypassed.get(), empty.get() })
            for (int b = 0; b < 100; ++b)
                for (auto& chain : strip->chains)
                    chain->process (buffer, sub_block, 1.0f);
    }

    ~Fixture()
    {
        empty.reset();
        bypassed.reset();
        gain.reset();
    }

    std::shared_ptr<BlockChainDef> gain_def, bypassed_def, empty_def;
    std::unique_ptr<test::BlockRig> rig;
    StereoBuffer buffer { sub_block };
    std::unique_ptr<Strip> gain, bypassed, empty;
};

Fixture* fixture = nullptr;

void run_chains (benchmark::State& state, Strip& strip, int blocks)
{
    const int voices = (int) state.range (0);
    auto& buffer = fixture->buffer;
    for (int i = 0; i < sub_block; ++i)
    {
        buffer.left[i] = 0.25f;
        buffer.right[i] = -0.25f;
    }
    const AudioThread::Scope audio;
    for (auto _ : state)
    {
        for (int v = 0; v < voices; ++v)
            strip.chains[(size_t) v]->process (buffer, sub_block, 1.0f);
        benchmark::DoNotOptimize (buffer.left.data[0]);
    }
    const double samples = (double) voices * sub_block;
    state.counters["ns/smp"] = vlmk::bench::ns_per (samples);
    if (blocks > 0)
        state.counters["ns/smp/blk"] = vlmk::bench::ns_per (samples * blocks);
}

void BM_GainChain (benchmark::State& state) { run_chains (state, *fixture->gain, blocks_per_chain); }
void BM_BypassedChain (benchmark::State& state) { run_chains (state, *fixture->bypassed, blocks_per_chain); }
void BM_EmptyChain (benchmark::State& state) { run_chains (state, *fixture->empty, 0); }

BENCHMARK (BM_GainChain)->Arg (8)->Arg (24);
BENCHMARK (BM_BypassedChain)->Arg (8)->Arg (24);
BENCHMARK (BM_EmptyChain)->Arg (8)->Arg (24);

} // namespace

int main (int argc, char** argv)
{
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
