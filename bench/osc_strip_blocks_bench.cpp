// The oscillator-strip modulation blocks, one voice at 48 kHz in 32-sample
// sub-blocks: each block alone in a voice's oscillator strip, switched on,
// the chain run once per sub-block on a fresh 32-sample stretch of a sine.
//
//   BM_Block/<type>            parameters at rest (values read once per sub-block)
//   BM_Block/<type>_modulated  every generic parameter routed to a source that
//                              moves each sub-block (the voice's refresh included)
//   BM_Block/empty             the strip without a block: the framework's share
//
// Counter ns/smp: nanoseconds per sample of the voice.
#include "bench_main.h"
#include "../tests/blocks/block_rig.h"
#include "../tests/blocks/swing_modulation.h"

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
    int mode;          // -1: no Mode choice
    std::vector<std::pair<const char*, float>> values;
    bool modulated;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> list {
        { "CarrierMod_1", -1, { { "Amt", 2.0f }, { "Freq", 4.0f }, { "Spread", 0.25f } }, false },
        { "CarrierMod_1", -1, { { "Amt", 2.0f }, { "Freq", 4.0f }, { "Spread", 0.25f } }, true },
        { "AmpMod_1", -1, { { "Amt", 0.7f }, { "Ratio", 0.5f } }, false },
        { "AmpMod_1", -1, { { "Amt", 0.7f }, { "Ratio", 0.5f } }, true },
        { "RingMod_1", 0, { { "Amt", 0.8f }, { "Ratio", 1.0f } }, false },
        { "RingMod_1", 1, { { "Amt", 0.8f }, { "Ratio", 1.0f } }, false },
        { "RingMod_1", 0, { { "Amt", 0.8f }, { "Ratio", 1.0f } }, true },
        { "OrbMod_1", 0, { { "Amt", 0.5f }, { "Ratio", 0.25f } }, false },
        { "OrbMod_1", 1, { { "Amt", 0.5f }, { "Ratio", 0.25f } }, false },
        { "OrbMod_1", 2, { { "Amt", 0.5f }, { "Ratio", 0.25f } }, false },
        { "OrbMod_1", 0, { { "Amt", 0.5f }, { "Ratio", 0.25f } }, true },
        { "", -1, {}, false },
    };
    return list;
}

// Each case in a rig of its own, so that no two share a parameter.
struct Strip
{
    Strip (const Case& c, const std::shared_ptr<test::SwingSource>& source)
        : rig_owner (std::make_unique<test::BlockRig>()), rig (*rig_owner),
          state ("osc1", rig.lock, &rig.undo, nullptr),
          chain (test::block_defs().get_osc_def()->make_chain (&state, &rig.voices[0], &rig))
    {
        chain->set_sample_rate (rate);
        if (juce::String (c.iid).isEmpty())
            return;
        const juce::String prefix = juce::String ("osc1_") + c.iid + "_";
        for (const auto& [leaf, value] : c.values)
            rig.param (prefix + leaf)->set_value (value);
        if (c.mode >= 0)
            rig.param (prefix + "Mode")->set_value ((float) c.mode);
        chain->insert_block (c.iid, 0);
        if (c.modulated)
            test::route_generic_params (*chain->find_block (c.iid), source, 0.2f, *rig.registry);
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

struct Fixture
{
    Fixture()
    {
        for (int i = 0; i < sub_block * 64; ++i)
            input.push_back ((float) (0.4 * std::sin (2.0 * 3.141592653589793 * 220.0 * i / rate)));
        for (const auto& c : cases())
            strips.push_back (std::make_unique<Strip> (c, source));
        const AudioThread::Scope audio;
        for (auto& strip : strips)
        {
            strip->chain->note_started (220.0f);
            for (int b = 0; b < 100; ++b)
                strip->chain->process (buffer, sub_block, 1.0f);
        }
    }

    ~Fixture() { strips.clear(); }

    std::shared_ptr<test::SwingSource> source = std::make_shared<test::SwingSource>();
    std::vector<float> input;
    StereoBuffer buffer { sub_block };
    std::vector<std::unique_ptr<Strip>> strips;
};

Fixture* fixture = nullptr;

void BM_Block (benchmark::State& state, int index)
{
    auto& f = *fixture;
    auto& strip = *f.strips[(size_t) index];
    auto& chain = *strip.chain;
    Voice* voice = &strip.rig.voices[0];
    const bool modulated = cases()[(size_t) index].modulated;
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

BENCHMARK_CAPTURE (BM_Block, fm, 0);
BENCHMARK_CAPTURE (BM_Block, fm_modulated, 1);
BENCHMARK_CAPTURE (BM_Block, am, 2);
BENCHMARK_CAPTURE (BM_Block, am_modulated, 3);
BENCHMARK_CAPTURE (BM_Block, ring, 4);
BENCHMARK_CAPTURE (BM_Block, bell, 5);
BENCHMARK_CAPTURE (BM_Block, ring_modulated, 6);
BENCHMARK_CAPTURE (BM_Block, orbit_parabel, 7);
BENCHMARK_CAPTURE (BM_Block, orbit_circle, 8);
BENCHMARK_CAPTURE (BM_Block, orbit_ellipse, 9);
BENCHMARK_CAPTURE (BM_Block, orbit_parabel_modulated, 10);
BENCHMARK_CAPTURE (BM_Block, empty, 11);

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
