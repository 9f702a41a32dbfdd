// The grain source's players, 48 kHz in 32-sample blocks, each voice its own
// player on one shared 20 s grain sample (a harmonic tone with a mark at
// every cycle, four layers, eight partial-limit levels made as the playable
// set makes them: each level the strongest bins of the one before).
//
//   BM_GrainPlayer/<mode>/<voices>   modes 0 WAVE, 1 SOFT (phase vocoder),
//                                    2 GRAIN, 3 FLAT; 1 and 8 voices
//   BM_Pv4Player/<voices>            the phase-vocoder player alone
//   BM_GrainSampleBuild              building the 20 s sample; counters give
//                                    its memory (MB) by part
//
// Counters: ns/smp = nanoseconds per output sample of one voice (the block's
// time divided by 32 and by the voices); MB = resident sample data.
#include "bench_main.h"

#include "samples/grain_psola_player.h"
#include "samples/stft_analyser.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace vlmk;

// Times grain playback and the building of the sample behind it, on synthetic audio made here.
// Fixture holds one GrainSample, whose constructor turns layer_signal's tones into level tables,
// cycle marks and phase-vocoder data, then gathers raw pointers to them in a GrainSourceView. The
// player benchmarks start their voices on that shared data before the timed loop and then render
// 32 samples a voice per iteration. The build benchmark constructs a second GrainSample in its
// loop and takes its memory counters from the fixture's one.
constexpr double rate = 48000.0;
constexpr int block = 32;
// A whole number of samples, so a cycle repeats exactly and the marks can sit on cycle starts:
// 48000 / 218 = 220.18 Hz.
constexpr int period = 218;   // about 220 Hz
constexpr int seconds = 20;

// Sums 12 harmonics of amplitude 1 / (h + layer), so higher layers fall off more slowly: layer 0
// runs from 1 to 1/12, layer 3 from 1/4 to 1/15. The phase offsets make the layers differ in
// waveform position too. In layer 0 the amplitudes add up to about 3.10, so the 0.2 gain keeps
// peaks below 0.63.
std::vector<float> layer_signal (int layer, int n)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        // Taking i modulo the period first keeps the phase below one turn, so no rounding error
        // builds up over 960,000 samples.
        const double ph = 2.0 * juce::MathConstants<double>::pi * (i % period) / period;
        double v = 0.0;
        for (int h = 1; h <= 12; ++h)
            v += std::sin (h * ph + layer * 0.3 * h) / (h + layer);
        x[(size_t) i] = (float) (0.2 * v);
    }
    return x;
}

struct GrainSample
{
    GrainSample()
    {
        const int n = seconds * (int) rate;
        StftAnalyser stft (11, 2);
        juce::Array<juce::Array<float>> signals;
        for (int layer = 0; layer < 4; ++layer)
        {
            auto x = layer_signal (layer, n);
            // The phase-vocoder source gets the unreduced layer; this has to come before the level
            // loop, which overwrites x.
            signals.add (juce::Array<float> (x.data(), n));
            for (int level = 0; level < GrainSourceView::num_levels; ++level)
            {
                // The length comes from x rather than n because from level 1 on x is whatever the
                // inverse transform returned.
                auto set = std::make_shared<MultiMonoSample> (x.data(), (int) x.size(), rate, rate / period, 10, false);
                levels[(size_t) level][(size_t) layer] = set;
                if (level + 1 < GrainSourceView::num_levels)
                {
                    // Keep fewer bins at each level, as the partial limits do.
                    const auto& full = *set->tables[0];
                    auto spectrum = stft.forward (full.data, (int) full.samples.size());
                    // Halves the kept range each time: 512 bins after level 0, 256 after level 1,
                    // down to 8 for the last of eight levels. The choice goes by bin number, not
                    // by strength: bins from keep to 1023 are zeroed in each column.
                    const int keep = 1024 >> (level + 1);
                    for (int b = keep; b < 1024; ++b)
                        for (int t = 0; t < spectrum.cols; ++t)
                            spectrum.at (b, t) = {};
                    // Feeds the next pass, so the reductions accumulate from level to level.
                    x = stft.inverse (spectrum);
                }
            }
        }
        juce::Array<int> marks;
        // One mark per cycle start, 0, 218, 436 and so on; the last of the 4,404 is at 959,854,
        // inside the signal.
        for (int m = 0; m < n; m += period)
            marks.add (m);
        index = std::make_shared<PsolaIndex> (marks, n);
        pv = std::make_shared<Pv4Src> (signals);

        // The view receives plain pointers, while the shared_ptr members below stay the owners.
        // The GrainSample therefore has to outlive the players started on its view.
        for (size_t k = 0; k < levels.size(); ++k)
            for (size_t l = 0; l < 4; ++l)
                view.levels[k][l] = levels[k][l].get();
        view.psola_index = index.get();
        view.pv_source = pv.get();
        view.sample_rate = rate;
        view.base_pitch = rate / period;
    }

    // Adds up vector capacity, not size, so reserved but unused room counts as well. Only the
    // float storage is included, not the objects around it.
    double table_bytes() const
    {
        double bytes = 0.0;
        for (const auto& level : levels)
            for (const auto& set : level)
                for (const auto& t : set->tables)
                    bytes += (double) t->samples.capacity() * sizeof (float);
        return bytes;
    }

    double pv_bytes() const
    {
        double bytes = 0.0;
        for (const auto& layer : pv->layers)
            bytes += (double) layer->advance.capacity() * sizeof (Complex32) + (double) layer->phase.capacity() * sizeof (Complex32)
                     + (double) layer->magnitude.capacity() * sizeof (float);
        return bytes;
    }

    std::array<std::array<std::shared_ptr<MultiMonoSample>, 4>, GrainSourceView::num_levels> levels;
    std::shared_ptr<PsolaIndex> index;
    std::shared_ptr<Pv4Src> pv;
    GrainSourceView view;
};

struct Fixture
{
    GrainSample sample;
};

// Null until run_with_fixture builds it, so nothing may use it during static initialisation.
Fixture* fixture = nullptr;

// An iteration yields block * voices samples: 32 for one voice, 256 for eight. Dividing by both
// makes the two voice counts directly comparable.
void per_voice_sample (benchmark::State& state, int voices)
{
    state.counters["ns/smp"] = vlmk::bench::ns_per (block * voices);
}

void BM_GrainPlayer (benchmark::State& state)
{
    const int mode = (int) state.range (0);
    const int voices = (int) state.range (1);
    std::vector<std::unique_ptr<Grain4PsolaPlayer>> players;
    std::vector<float> out ((size_t) block);
    for (int v = 0; v < voices; ++v)
    {
        auto p = std::make_unique<Grain4PsolaPlayer>();
        p->set_sample_rate (rate);
        // Voices lie five semitones apart: voice 0 at 110, voice 1 at about 146.8, voice 7 at
        // about 830.6. The render loop repeats this formula, so each player carries on at the
        // pitch it started with.
        const float note = 110.0f * std::pow (2.0f, (float) v / 12.0f * 5.0f);
        p->start (fixture->sample.view, 0.3f, note, 0.1f * (float) v, 0.5f, 0.4f, mode);
        players.push_back (std::move (p));
    }
    float position = 0.0f;
    for (auto _ : state)
    {
        // Moves on by 0.0001 per iteration and wraps to 0 after passing 0.99, roughly every 9,900
        // iterations, so rendering isn't measured at one fixed spot. All voices share the value.
        position = position > 0.99f ? 0.0f : position + 0.0001f;
        for (int v = 0; v < voices; ++v)
        {
            auto& p = *players[(size_t) v];
            const float note = 110.0f * std::pow (2.0f, (float) v / 12.0f * 5.0f);
            p.set_params (position, 0.3f, 0.5f);
            p.render (out.data(), block, note, 0.4f);
            benchmark::DoNotOptimize (out[0]);
        }
    }
    per_voice_sample (state, voices);
}

void BM_Pv4Player (benchmark::State& state)
{
    const int voices = (int) state.range (0);
    std::vector<std::unique_ptr<Pv4Player>> players;
    std::vector<float> out ((size_t) block);
    for (int v = 0; v < voices; ++v)
    {
        auto p = std::make_unique<Pv4Player>();
        p->set_sample_rate (rate);
        // The arguments after the source, rate and base pitch match those of the render call
        // below, so the timed loop holds each voice at its starting settings.
        p->start (fixture->sample.pv.get(), rate, rate / period, 0.1f, 220.0f + 30.0f * (float) v, 0.3f, 1, 1, 1, 1);
        players.push_back (std::move (p));
    }
    for (auto _ : state)
        for (int v = 0; v < voices; ++v)
        {
            players[(size_t) v]->render (out.data(), block, 0.1f, 220.0f + 30.0f * (float) v, 0.3f, 1, 1, 1, 1);
            benchmark::DoNotOptimize (out[0]);
        }
    per_voice_sample (state, voices);
}

void BM_GrainSampleBuild (benchmark::State& state)
{
    for (auto _ : state)
    {
        // Destroyed at the end of the iteration, so freeing the sample is part of the measured
        // time.
        GrainSample built;
        benchmark::DoNotOptimize (built.index.get());
    }
    const auto& s = fixture->sample;
    state.counters["tables_MB"] = s.table_bytes() / 1.0e6;
    state.counters["pv_MB"] = s.pv_bytes() / 1.0e6;
    state.counters["total_MB"] = (s.table_bytes() + s.pv_bytes()) / 1.0e6;
}

// The argument order must match range (0) and range (1) in BM_GrainPlayer. Gives eight runs, from
// /0/1 to /3/8.
void modes (benchmark::internal::Benchmark* b)
{
    for (int mode = 0; mode < 4; ++mode)
        for (int voices : { 1, 8 })
            b->Args ({ mode, voices });
}

BENCHMARK (BM_GrainPlayer)->Apply (modes);
BENCHMARK (BM_Pv4Player)->Arg (1)->Arg (8);
BENCHMARK (BM_GrainSampleBuild)->Unit (benchmark::kMillisecond)->Iterations (1);

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
