// The filter and distortion blocks, one voice at 48 kHz in 32-sample
// sub-blocks: each block alone in a voice's filter strip, switched on, the
// chain run once per sub-block on a fresh 32-sample stretch of a sine.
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
    std::vector<std::pair<const char*, float>> values;   // plain values, choices by index
    bool modulated;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> list {
        { "AnalogFil_1", { { "Cutoff", 800.0f }, { "Reso", 0.6f }, { "Type", 0.0f } }, false },
        { "AnalogFil_1", { { "Cutoff", 800.0f }, { "Reso", 0.6f }, { "Type", 1.0f } }, false },
        { "AnalogFil_1", { { "Cutoff", 800.0f }, { "Reso", 0.6f }, { "Type", 2.0f } }, false },
        { "AnalogFil_1", { { "Cutoff", 800.0f }, { "Reso", 0.6f }, { "Type", 3.0f } }, false },
        { "AnalogFil_1", { { "Cutoff", 800.0f }, { "Reso", 0.6f }, { "Type", 4.0f } }, false },
        { "AnalogFil_1", { { "Cutoff", 800.0f }, { "Reso", 0.6f }, { "Type", 5.0f } }, false },
        { "AnalogFil_1", { { "Cutoff", 800.0f }, { "Reso", 0.6f }, { "Type", 4.0f } }, true },
        { "MultiFil_1", { { "Cutoff", 800.0f }, { "Reso", 0.5f }, { "Mode", 1.0f }, { "Routing", 0.0f } }, false },
        { "MultiFil_1", { { "Cutoff", 800.0f }, { "Reso", 0.5f }, { "Mode", 1.0f }, { "Routing", 1.0f } }, false },
        { "MultiFil_1", { { "Cutoff", 800.0f }, { "Reso", 0.5f }, { "Mode", 1.0f }, { "Routing", 1.0f } }, true },
        { "CombFil_1", { { "Amt", 0.5f }, { "FB", 0.6f }, { "Mode", 0.0f } }, false },
        { "CombFil_1", { { "Amt", 0.5f }, { "FB", 0.6f }, { "Mode", 1.0f } }, false },
        { "CombFil_1", { { "Amt", 0.5f }, { "FB", 0.6f }, { "Mode", 0.0f } }, true },
        { "AsymDrive_1", { { "Drive", 4.0f }, { "Asym", 0.2f } }, false },
        { "AsymDrive_1", { { "Drive", 4.0f }, { "Asym", 0.2f } }, true },
        { "Saturate_1", { { "Drive", 10.0f }, { "Wet", 0.8f }, { "Type", 2.0f } }, false },
        { "Saturate_1", { { "Drive", 10.0f }, { "Wet", 0.8f }, { "Type", 2.0f } }, true },
        { "CrushBlock_1", { { "Wet", 0.8f }, { "Amplitude", 0.5f }, { "Phase", 0.5f } }, false },
        { "CrushBlock_1", { { "Wet", 0.8f }, { "Amplitude", 0.5f }, { "Phase", 0.5f } }, true },
        { "", {}, false },
    };
    return list;
}

// Each case in a rig of its own, so that no two share a parameter.
struct Strip
{
    Strip (const Case& c, const std::shared_ptr<test::SwingSource>& source)
        : rig_owner (std::make_unique<test::BlockRig>()), rig (*rig_owner),
          state ("fil", rig.lock, &rig.undo, nullptr),
          chain (test::block_defs().get_filter_def()->make_chain (&state, &rig.voices[0], &rig))
    {
        chain->set_sample_rate (rate);
        if (juce::String (c.iid).isEmpty())
            return;
        for (const auto& [leaf, value] : c.values)
            param (c.iid, leaf)->set_value (value);
        chain->insert_block (c.iid, 0);
        if (c.modulated)
            test::route_generic_params (*chain->find_block (c.iid), source, 0.2f, *rig.registry);
    }

    // The parameter by its leaf, whichever id prefix the strip gave it.
    std::shared_ptr<PluginParam> param (const juce::String& iid, const char* leaf) const
    {
        for (const char* prefix : { "", "z03_01_", "z06_02_" })
            if (auto p = rig.param (juce::String (prefix) + "fil_" + iid + "_" + leaf))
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

BENCHMARK_CAPTURE (BM_Block, analog_simple, 0);
BENCHMARK_CAPTURE (BM_Block, analog_ladder, 1);
BENCHMARK_CAPTURE (BM_Block, analog_dirty, 2);
BENCHMARK_CAPTURE (BM_Block, analog_dirty_b, 3);
BENCHMARK_CAPTURE (BM_Block, analog_acid, 4);
BENCHMARK_CAPTURE (BM_Block, analog_cream, 5);
BENCHMARK_CAPTURE (BM_Block, analog_acid_modulated, 6);
BENCHMARK_CAPTURE (BM_Block, multi_single, 7);
BENCHMARK_CAPTURE (BM_Block, multi_parallel, 8);
BENCHMARK_CAPTURE (BM_Block, multi_parallel_modulated, 9);
BENCHMARK_CAPTURE (BM_Block, comb_classic, 10);
BENCHMARK_CAPTURE (BM_Block, comb_physis, 11);
BENCHMARK_CAPTURE (BM_Block, comb_classic_modulated, 12);
BENCHMARK_CAPTURE (BM_Block, asym_drive, 13);
BENCHMARK_CAPTURE (BM_Block, asym_drive_modulated, 14);
BENCHMARK_CAPTURE (BM_Block, saturate_soft, 15);
BENCHMARK_CAPTURE (BM_Block, saturate_soft_modulated, 16);
BENCHMARK_CAPTURE (BM_Block, crush, 17);
BENCHMARK_CAPTURE (BM_Block, crush_modulated, 18);
BENCHMARK_CAPTURE (BM_Block, empty, 19);

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
