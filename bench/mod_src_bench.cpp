// The nine sources of a typical patch (3 LFOs, one per voice and two shared,
// 2 envelopes, the keytrack, 3 expression inputs) over one 32-sample
// sub-block, without the parameter matrix: the block start, every source's
// before-block and values for all playing voices, its mono value, the
// voices' block ends and the block end. The same work two ways:
//
//   BM_SourcesPerVoice/N   through the interfaces' per-voice loops (a
//                          virtual call per source and voice)
//   BM_SourcesBatch/N      through the sources' own calls for all voices
//   cpu_ms_per_audio_s     milliseconds of CPU per second of audio at 48 kHz
#include "bench_main.h"
#include "modulation_rig.h"

#include "params/voice.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vlmk;

constexpr int sub_block = 32;
constexpr double sample_rate = 48000.0;

struct Patch : test::ModulationRig
{
    explicit Patch (int voice_count) : ModulationRig (voice_count, sample_rate)
    {
        add_nine_sources();
        params->get_param ("cfo1_POLY")->set_value01 (1.0f);
        play_chord (1);
        for (auto* v : voice_list)
            playing.push_back (v);
        values.resize (playing.size());
    }

    float pass (bool batch)
    {
        const auto sources = provider->get_mod_srcs();
        const int count = (int) playing.size();
        float sum = 0.0f;
        provider->before_block (sub_block);
        for (const auto& source : *sources)
        {
            if (batch)
            {
                source->before_voices_block (playing.data(), count, sub_block);
                source->get_values (playing.data(), count, values.data());
            }
            else
            {
                source->IModSrc::before_voices_block (playing.data(), count, sub_block);
                source->ModValueSource::get_values (playing.data(), count, values.data());
            }
            sum += source->get_mono_value();
            for (const float v : values)
                sum += v;
        }
        for (auto* v : playing)
            provider->after_voice_block (v, sub_block);
        provider->after_block (sub_block);
        return sum;
    }

    std::vector<Voice*> playing;
    std::vector<float> values;
};

struct Fixture
{
    Patch eight { 8 };
    Patch twenty_four { 24 };
};

Fixture* current_fixture = nullptr;

void run (benchmark::State& state, bool batch)
{
    auto& patch = state.range (0) == 24 ? current_fixture->twenty_four : current_fixture->eight;
    if (patch.provider->get_mod_srcs()->size() != 9)
    {
        state.SkipWithError ("the nine sources were not built");
        return;
    }
    const juce::ScopedNoDenormals no_denormals;
    const std::clock_t start = std::clock();
    for (auto _ : state)
        benchmark::DoNotOptimize (patch.pass (batch));
    const double cpu_ms = 1000.0 * (double) (std::clock() - start) / CLOCKS_PER_SEC;
    const double audio_s = (double) state.iterations() * sub_block / sample_rate;
    state.counters["cpu_ms_per_audio_s"] = audio_s > 0.0 ? cpu_ms / audio_s : 0.0;
    state.SetLabel (std::to_string (state.range (0)) + " voices, 9 sources");
}

void BM_SourcesPerVoice (benchmark::State& state) { run (state, false); }
void BM_SourcesBatch (benchmark::State& state) { run (state, true); }
BENCHMARK (BM_SourcesPerVoice)->Arg (8)->Arg (24)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SourcesBatch)->Arg (8)->Arg (24)->Unit (benchmark::kMicrosecond);

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, current_fixture);
}
