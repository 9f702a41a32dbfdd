// The modulation system's share of the audio thread, per 32-sample sub-block:
// 9 sources (3 LFOs, 2 envelopes, keytrack, 3 expression inputs) ticked for
// 24 playing voices, and the offsets of 200 routes (to 100 parameters)
// refreshed every 32 samples, globally and per voice, then read by every
// voice. Routes, depth parameters and computers are the real ones
// (ModulationRegistry and ModulationUpdater), and so are the sources
// (ModSrcCFO, ModSrcADSR, ModSrcKeytrack, ModSrcExp), built by the source
// registry from their default trees. The synth has no model root, so the LFO
// and expression sources run without a modulation strip and the expression
// sources without the setup: their kinds are set to the setup's defaults
// (velocity, controller 1, pressure) and they run without a response curve.
//
//   BM_ModulationSubBlock   one sub-block; cpu_per_audio_s = seconds of CPU
//                           per second of audio at 48 kHz
#include "bench_main.h"
#include "modulation_rig.h"
#include "bare_processor.h"
#include "modulation/synth.h"
#include "params/voice.h"
#include "params/mod_sys.h"
#include "modulation/mod_src.h"
#include "modulation/mod_src_midi.h"
#include "modulation/mod_src_provider.h"
#include "modulation/mod_src_registry.h"
#include "modulation/modulation_registry.h"
#include "params/global_params.h"
#include "params/host_layout.h"
#include "params/param_def.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "core/ids.h"
#include "state/undo.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

namespace {

using namespace vlmk;

constexpr int num_voices = Synth::default_voice_count;
constexpr int num_params = 100;
constexpr int num_routes = 200;
constexpr int sub_block = ParamRegistry::refresh_interval;
constexpr double sample_rate = 48000.0;

struct Fixture : test::ModulationRig
{
    Fixture() : ModulationRig (num_voices, sample_rate)
    {
        ParamDef def ("bench_mod_target", "TGT", "Bench Target");
        def.is_host_param = false;
        def.register_global();

        const auto names = add_nine_sources();

        juce::ValueTree targets ("BENCH");
        for (int i = 0; i < num_params; ++i)
            add_dyn_param_node (targets, "bench_mod_target");
        params->child_added ({}, targets);

        for (int r = 0; r < num_routes; ++r)
        {
            const auto dest = get_object_id (targets.getChild (r % num_params));
            routes->add_modulation (names[(r * 7 + r / num_params) % names.size()], dest,
                                    0.1f + 0.004f * (float) r, false);
        }
        jassert (params->get_modulated_params().size() == num_params);
        for (const auto& child : targets)
            target_params.push_back (params->get_param (get_object_id (child)));

        play_chord (3);
    }


    void sub_block_pass() { benchmark::DoNotOptimize (run_sub_block (target_params, sub_block)); }

    std::vector<std::shared_ptr<PluginParam>> target_params;
};

// Made in main, after the framework is up, and destroyed before it goes down.
Fixture* current_fixture = nullptr;

void BM_ModulationSubBlock (benchmark::State& state)
{
    auto& f = *current_fixture;
    if (f.params->get_modulated_params().size() != num_params)
    {
        state.SkipWithError ("the routes did not reach their parameters");
        return;
    }
    const juce::ScopedNoDenormals no_denormals;   // as in the audio callback
    for (auto _ : state)
        f.sub_block_pass();
    // Sub-blocks per second of audio at 48 kHz.
    state.counters["cpu_per_audio_s"] = benchmark::Counter (
        sub_block / sample_rate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel ("9 sources, 24 voices, 200 routes to 100 params, refresh every 32 samples");
}
BENCHMARK (BM_ModulationSubBlock)->Unit (benchmark::kMicrosecond);

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, current_fixture);
}
