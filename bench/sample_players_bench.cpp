// The wavetable player and the re-synthesis oscillator at 48 kHz in 32-sample
// sub-blocks, on a sample of four layers with 100 partials each over 1024
// bins and envelopes of 512 steps, the player's parameters moving each block.
//
//   BM_Wt4Player/<voices>/<moving>   the wavetable player alone; moving: the
//                           scan position changes every sub-block (ramping
//                           all the time), else it rests
//   BM_IrisOsc/<voices>/<side>  the whole oscillator: player, both phase
//                           stages, the modulating oscillator and the filters;
//                           side: the voices rendered side by side, as the
//                           synthesiser's pass does (begin_render,
//                           run_modulators, finish_render), else one by one
//   BM_BuildGrainSample     building the playable form of a 20 s grain set at
//                           44.1 kHz (off the audio thread); counter MB: the
//                           wavetables and the grain levels' octave tables
//
// Counter ns/smp: nanoseconds per output sample of all voices together
// (divide by the voice count for one voice's share); peak: of one more
// sub-block of every voice (a silent player or oscillator fails the program).
#include "bench_main.h"
#include "../tests/engine/synth_rig.h"

#include "samples/grain4_src.h"
#include "samples/iris_osc.h"
#include "samples/nmf_set.h"
#include "samples/wt4_player.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace vlmk;

constexpr int sub_block = 32;
constexpr double rate = 48000.0;

std::shared_ptr<const Wt4Sample> bench_sample()
{
    auto set = std::make_shared<NMFSet> (true);
    for (size_t k = 0; k < 4; ++k)
    {
        for (int j = 0; j < 100; ++j)
            set->spectra[k]->add_partial (3 + (int) k + 10 * j, 1.0f / (float) (j + 1), 0.1f);
        for (int i = 0; i < 512; ++i)
            set->envelopes[k]->values.add (0.5f + 0.5f * std::sin (0.05f * (float) (i * (k + 1))));
    }
    return std::make_shared<const Wt4Sample> (set);
}

struct Fixture
{
    test::SynthRig rig { 2, rate };
    std::shared_ptr<const Wt4Sample> sample = bench_sample();
    std::vector<float> left = std::vector<float> (sub_block), right = std::vector<float> (sub_block);
};

Fixture* fixture = nullptr;

float peak_of (const std::vector<float>& x)
{
    float peak = 0.0f;
    for (const float v : x)
        peak = std::max (peak, std::abs (v));
    return peak;
}

float voice_hz (int v)
{
    return 110.0f * std::pow (2.0f, (float) v * 0.41f);
}

void BM_Wt4Player (benchmark::State& state)
{
    auto& f = *fixture;
    const int voices = (int) state.range (0);
    std::vector<Wt4Player> players ((size_t) voices);
    for (int v = 0; v < voices; ++v)
    {
        players[(size_t) v].set_sample_rate (rate);
        players[(size_t) v].start (f.sample, 0.3f, voice_hz (v));
    }
    const bool moving = state.range (1) != 0;
    float position = 0.3f;
    for (auto _ : state)
    {
        if (moving)
            position = position > 1.0f ? 0.0f : position + 0.001f;
        for (int v = 0; v < voices; ++v)
        {
            auto& player = players[(size_t) v];
            player.set_params (position, 0.4f, 0.45f, 0.5f);
            player.render (f.left.data(), sub_block, voice_hz (v));
            benchmark::DoNotOptimize (f.left[0]);
        }
    }
    state.counters["ns/smp"] = vlmk::bench::ns_per (sub_block);
    // One more sub-block of each voice, untimed, into a clear buffer.
    float peak = 0.0f;
    for (int v = 0; v < voices; ++v)
    {
        std::fill (f.left.begin(), f.left.end(), 0.0f);
        players[(size_t) v].render (f.left.data(), sub_block, voice_hz (v));
        peak = std::max (peak, peak_of (f.left));
    }
    vlmk::bench::check_peak (state, peak);
}

void BM_IrisOsc (benchmark::State& state)
{
    auto& f = *fixture;
    const int voices = (int) state.range (0);
    // Every transformer on, so that no stage takes its short path.
    for (const char* id : { "osc1_p0", "osc1_p1", "osc1_p2", "osc1_p3", "osc1_p4", "osc1_p7", "osc1_p8", "osc1_brass" })
        f.rig.set01 (id, 0.4f);
    std::vector<std::unique_ptr<IrisOsc>> oscs;
    for (int v = 0; v < voices; ++v)
    {
        oscs.push_back (std::make_unique<IrisOsc> ("osc1_", nullptr, f.rig.registry.get()));
        oscs.back()->set_sample_rate (rate);
        oscs.back()->start_note (f.sample, voice_hz (v));
    }
    const bool side = state.range (1) != 0;
    std::vector<float> lefts ((size_t) (voices * sub_block)), rights = lefts;
    std::vector<IrisOsc*> pass;
    for (auto& osc : oscs)
        pass.push_back (osc.get());
    for (auto _ : state)
    {
        if (side)
        {
            for (int v = 0; v < voices; ++v)
                oscs[(size_t) v]->begin_render (lefts.data() + v * sub_block, rights.data() + v * sub_block, sub_block,
                                                voice_hz (v));
            IrisOsc::run_modulators (pass.data(), voices);
            for (int v = 0; v < voices; ++v)
                oscs[(size_t) v]->finish_render();
            benchmark::DoNotOptimize (lefts[0]);
            continue;
        }
        for (int v = 0; v < voices; ++v)
        {
            oscs[(size_t) v]->render (f.left.data(), f.right.data(), sub_block, voice_hz (v));
            benchmark::DoNotOptimize (f.left[0]);
        }
    }
    state.counters["ns/smp"] = vlmk::bench::ns_per (sub_block);
    float peak = 0.0f;
    for (int v = 0; v < voices; ++v)
    {
        std::fill (f.left.begin(), f.left.end(), 0.0f);
        std::fill (f.right.begin(), f.right.end(), 0.0f);
        oscs[(size_t) v]->render (f.left.data(), f.right.data(), sub_block, voice_hz (v));
        peak = std::max ({ peak, peak_of (f.left), peak_of (f.right) });
    }
    vlmk::bench::check_peak (state, peak);
}

std::shared_ptr<NMFSet> grain_set (double seconds)
{
    const int length = (int) (seconds * 44100.0);
    auto set = std::make_shared<NMFSet> (true);
    set->duration = seconds;
    auto grains = std::make_shared<Grain4Set>();
    grains->sample_rate = 44100.0;
    grains->base_pitch = 110.0;
    grains->duration = seconds;
    for (size_t k = 0; k < 4; ++k)
    {
        juce::Array<float> signal;
        signal.resize (length);
        for (int i = 0; i < length; ++i)
            signal.setUnchecked (i, (float) std::sin (6.283185307179586 * 110.0 * (double) (k + 1) * i / 44100.0));
        grains->layers.add (signal);
        for (int j = 0; j < 40; ++j)
            set->spectra[k]->add_partial (5 * (int) (k + 1) * (j + 1) % 1000 + 1, 1.0f / (float) (j + 1), 0.0f);
    }
    for (double m = 0.0; m < length; m += 44100.0 / 110.0)
        grains->marks.add ((int) m);
    set->grains = grains;
    return set;
}

double megabytes_of (const Wt4Sample& sample)
{
    double bytes = 0.0;
    for (const auto& mip : sample.levels->mips)
        for (const auto& table : mip->tables)
            bytes += (double) table->groups.size() * sizeof (Wt4Group);
    if (sample.grain_source != nullptr)
        for (const auto& level : sample.grain_source->levels)
            for (const auto& layer : level)
                for (const auto& table : layer->tables)
                    bytes += (double) table->samples.size() * sizeof (float);
    return bytes / (1024.0 * 1024.0);
}

void BM_BuildGrainSample (benchmark::State& state)
{
    const auto set = grain_set (20.0);
    double mb = 0.0;
    for (auto _ : state)
    {
        const Wt4Sample sample (set);
        mb = megabytes_of (sample);
        benchmark::DoNotOptimize (sample.grain_source.get());
    }
    state.counters["MB"] = mb;
}

BENCHMARK (BM_BuildGrainSample)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (BM_Wt4Player)->ArgNames ({ "voices", "moving" })->Args ({ 1, 0 })->Args ({ 8, 0 })->Args ({ 1, 1 })->Args ({ 8, 1 });
BENCHMARK (BM_IrisOsc)->ArgNames ({ "voices", "side" })->Args ({ 1, 0 })->Args ({ 4, 0 })->Args ({ 4, 1 })->Args ({ 8, 0 })->Args ({ 8, 1 });

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
