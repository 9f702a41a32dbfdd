// Reading modulated parameter values the way voices render: 500 parameters
// for each of 24 voices per 32-sample sub-block.
//
//   BM_ModulatedReads          the reads alone (offsets already refreshed)
//   BM_UnmodulatedReads        the same for parameters without routes
//   BM_SubBlockWithRefresh     the registry's per-sub-block refreshes
//                              (global and per voice), then the reads
#include "bench_main.h"
#include "fixed_depth.h"
#include "bare_processor.h"
#include "params/voice.h"
#include "modulation/mod_src.h"
#include "params/param_registry.h"
#include "params/mod_sys.h"
#include "core/ids.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cmath>

namespace {

using vlmk::test::BareProcessor;

using namespace vlmk;

// Applies to each of the two parameter trees, so the registry is handed 1000 nodes, while one pass
// of read_all covers 500 parameters.
constexpr int num_params = 500;
constexpr int num_voices = 24;
constexpr int sub_block = 32;

// A table lookup in place of a real source, so the timings hold next to no source cost. The voice
// must be non-null and carry an index from 0 to 23, which the fixture assigns before any refresh.
class VoiceSource : public IModSrc
{
public:
    std::array<float, num_voices> values {};
    float get_value (Voice* voice) override { return values[(size_t) voice->get_index()]; }
    float get_mono_value() override { return values[0]; }
};

// One model's worth of parameters, every one of them modulated.
struct Fixture
{
    Fixture()
    {
        // The definition has to be registered before child_added, because the nodes refer to it by
        // name.
        ParamDef def ("bench_cutoff", "CUT", "Bench Cutoff");
        def = def.with_range (20.0f, 20000.0f).with_centre (1000.0f).with_default01 (0.4f);
        def.is_host_param = false;
        def.register_global();

        // The layout is empty, so every parameter measured here comes from the registry's handling
        // of the two trees.
        host_params = std::make_unique<juce::AudioProcessorValueTreeState> (
            processor, &undo, "Sarn_Plugin", juce::AudioProcessorValueTreeState::ParameterLayout());

        for (int i = 0; i < num_voices; ++i)
        {
            voices[(size_t) i].set_index (i);
            voice_list.add (&voices[(size_t) i]);
            // Each voice gets its own fixed value within -1 to 1: voice 0 gets 0, voice 1 about
            // 0.84, voice 3 about 0.14.
            source->values[(size_t) i] = std::sin ((float) i);
        }
        hub->voices = &voice_list;
        registry = std::make_unique<ParamRegistry> (*host_params, &undo, num_voices, hub);

        // Both trees use the same definition and size, so the two read benchmarks differ only in
        // whether a parameter has a computer.
        juce::ValueTree subtree ("BENCH");
        juce::ValueTree plain_subtree ("PLAIN");
        for (int i = 0; i < num_params; ++i)
        {
            add_dyn_param_node (subtree, "bench_cutoff");
            add_dyn_param_node (plain_subtree, "bench_cutoff");
        }
        registry->child_added ({}, subtree);
        registry->child_added ({}, plain_subtree);
        for (const auto& node : plain_subtree)
            plain_params.add (registry->get_param (get_object_id (node)));

        // One source paired with one depth of 0.3; every computer below refers to these same two
        // objects.
        ModValueOffsetComputer::Sources sources { source };
        ModValueOffsetComputer::Depths depths { std::make_shared<vlmk::test::FixedDepth> (0.3f) };
        for (const auto& node : subtree)
        {
            auto p = registry->get_param (get_object_id (node));
            // The computer is in place before the parameter joins the modulated list, so a refresh
            // never meets a listed parameter without one.
            p->get_modulation().store (std::make_shared<const ModValueOffsetComputer> (sources, depths));
            registry->add_modulated_param (p);
            params.add (p);
        }
        // BM_ModulatedReads never refreshes by itself and relies on the offsets computed here.
        refresh();
    }

    void refresh()
    {
        registry->tick_global_modulation (sub_block);
        for (auto& v : voices)
            registry->tick_voice_modulation (&v, sub_block);
    }

    // Finishes all parameters of one voice before the next, 500 x 24 = 12000 reads. The sum gives
    // the caller a result to keep, so the reads can't be optimised away.
    float read_all (const juce::Array<std::shared_ptr<PluginParam>>& list)
    {
        float sum = 0.0f;
        for (auto& v : voices)
            for (const auto& p : list)
                sum += p->get_modulated_value_for (&v);
        return sum;
    }

    // Declaration order matters: members are destroyed in reverse, so the parameter lists and the
    // registry go before the hub, voices, host state and undo manager they were built on, and this
    // pool reference goes last.
    juce::SharedResourcePointer<ReleasePool> pool;
    BareProcessor processor;
    juce::UndoManager undo;
    std::unique_ptr<juce::AudioProcessorValueTreeState> host_params;
    std::array<Voice, num_voices> voices;
    juce::Array<Voice*> voice_list;
    std::shared_ptr<IModSys> hub = std::make_shared<IModSys>();
    std::shared_ptr<VoiceSource> source = std::make_shared<VoiceSource>();
    std::unique_ptr<ParamRegistry> registry;
    juce::Array<std::shared_ptr<PluginParam>> params;
    juce::Array<std::shared_ptr<PluginParam>> plain_params;
};

void add_read_counters (benchmark::State& state)
{
    // Inverting the rate gives seconds per read, printed with an SI prefix: a 24 microsecond
    // iteration over 12000 reads shows as 2n.
    state.counters["ns/read"] = benchmark::Counter ((double) num_params * num_voices,
                                                    benchmark::Counter::kIsIterationInvariantRate
                                                        | benchmark::Counter::kInvert);
}

// Made in main, after the framework is up, and destroyed before it goes down.
Fixture* current_fixture = nullptr;

Fixture& fixture()
{
    return *current_fixture;
}

void BM_ModulatedReads (benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize (f.read_all (f.params));
    add_read_counters (state);
    state.SetLabel ("500 modulated params x 24 voices per 32-sample sub-block");
}
BENCHMARK (BM_ModulatedReads)->Unit (benchmark::kMicrosecond);

void BM_UnmodulatedReads (benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize (f.read_all (f.plain_params));
    add_read_counters (state);
    state.SetLabel ("500 unmodulated params x 24 voices per 32-sample sub-block");
}
BENCHMARK (BM_UnmodulatedReads)->Unit (benchmark::kMicrosecond);

void BM_SubBlockWithRefresh (benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state)
    {
        f.refresh();
        benchmark::DoNotOptimize (f.read_all (f.params));
    }
    // No per-read counter here, since the time includes the refresh; the difference from
    // BM_ModulatedReads approximates the refresh cost.
    state.SetLabel ("refresh of 500 modulated params + reads, per sub-block");
}
BENCHMARK (BM_SubBlockWithRefresh)->Unit (benchmark::kMicrosecond);

} // namespace

int main (int argc, char** argv)
{
    return vlmk::bench::run_with_fixture (argc, argv, current_fixture);
}
