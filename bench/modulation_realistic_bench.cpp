// The modulation system's share of the audio thread for a realistic patch,
// per 32-sample sub-block: the nine sources (3 LFOs, 2 envelopes, keytrack,
// 3 expression inputs) ticked for every playing voice, 20 routes to 15
// parameters refreshed globally and per voice, and 60 parameters (half of
// them on skewed ranges, the 15 modulated among them) read globally and by
// every voice, as a voice's blocks read them. Routes, depths, computers and
// sources are the real ones, built as modulation_bench builds them; the
// process has an idle second thread, as a host does.
//
//   BM_RealisticPatch/8    8 playing voices
//   BM_RealisticPatch/24   24 playing voices
//   cpu_ms_per_audio_s     milliseconds of CPU per second of audio at 48 kHz
#include "bench_main.h"
#include "modulation_rig.h"
#include "bare_processor.h"
#include "core/ids.h"
#include "modulation/mod_src.h"
#include "modulation/mod_src_midi.h"
#include "modulation/mod_src_provider.h"
#include "modulation/mod_src_registry.h"
#include "modulation/modulation_registry.h"
#include "modulation/synth.h"
#include "params/global_params.h"
#include "params/host_layout.h"
#include "params/mod_sys.h"
#include "params/param_def.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "params/voice.h"
#include "state/undo.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vlmk;

constexpr int num_params = 60;
constexpr int num_modulated = 15;
constexpr int num_routes = 20;
constexpr int sub_block = ParamRegistry::refresh_interval;
constexpr double sample_rate = 48000.0;

void define_bench_params()
{
    define_global_params();
    ParamDef linear ("bench_real_linear", "LIN", "Bench Linear");
    linear.is_host_param = false;
    linear.with_range (-1.0f, 1.0f).register_global();
    ParamDef skewed ("bench_real_skewed", "SKW", "Bench Skewed");
    skewed.is_host_param = false;
    skewed.with_range (20.0f, 20000.0f).with_centre (1000.0f).register_global();
}

// One instance's modulation system with a given number of playing voices.
struct Patch : test::ModulationRig
{
    explicit Patch (int voice_count) : ModulationRig (voice_count, sample_rate)
    {
        const auto names = add_nine_sources();
        // One LFO per voice, two shared.
        params->get_param ("cfo1_POLY")->set_value01 (1.0f);

        juce::ValueTree targets ("BENCH");
        for (int i = 0; i < num_params; ++i)
            add_dyn_param_node (targets, i % 2 == 0 ? "bench_real_skewed" : "bench_real_linear");
        params->child_added ({}, targets);
        for (const auto& child : targets)
            target_params.push_back (params->get_param (get_object_id (child)));
        for (int i = 0; i < num_params; ++i)
            target_params[(size_t) i]->set_value01 (0.2f + 0.6f * (float) i / (float) num_params);

        // Every parameter among the first 15 has one route, five have two;
        // every source drives at least two of them.
        for (int r = 0; r < num_routes; ++r)
        {
            const int dest = r % num_modulated;
            const int source = r < num_modulated ? r % names.size() : (r + 4) % names.size();
            routes->add_modulation (names[source], get_object_id (targets.getChild (dest)),
                                    0.15f + 0.03f * (float) r, false);
        }

        play_chord (1);
    }


    bool is_complete() const
    {
        return params->get_modulated_params().size() == num_modulated && routes->get_num_modulations() == num_routes
               && provider->get_mod_srcs()->size() == 9;
    }

    void sub_block_pass() { benchmark::DoNotOptimize (run_sub_block (target_params, sub_block)); }

    std::vector<std::shared_ptr<PluginParam>> target_params;
};

struct Fixture
{
    // The definitions first: the patches' parameters look them up.
    const bool defined = (define_bench_params(), true);
    Patch eight { 8 };
    Patch twenty_four { 24 };
};

// Made in main, after the framework is up, and destroyed before it goes down.
Fixture* current_fixture = nullptr;

void BM_RealisticPatch (benchmark::State& state)
{
    auto& patch = state.range (0) == 24 ? current_fixture->twenty_four : current_fixture->eight;
    if (! patch.is_complete())
    {
        state.SkipWithError ("the patch was not built as described");
        return;
    }
    const juce::ScopedNoDenormals no_denormals;   // as in the audio callback
    // Process CPU time (the idle thread adds none), so that the counter is a
    // plain number of milliseconds rather than a rate the library prints in
    // seconds.
    const std::clock_t start = std::clock();
    for (auto _ : state)
        patch.sub_block_pass();
    const double cpu_ms = 1000.0 * (double) (std::clock() - start) / CLOCKS_PER_SEC;
    const double audio_s = (double) state.iterations() * sub_block / sample_rate;
    state.counters["cpu_ms_per_audio_s"] = audio_s > 0.0 ? cpu_ms / audio_s : 0.0;
    state.SetLabel (std::to_string (state.range (0)) + " voices, 9 sources, 20 routes to 15 of 60 params");
}
BENCHMARK (BM_RealisticPatch)->Arg (8)->Arg (24)->Unit (benchmark::kMicrosecond);

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, current_fixture);
}
