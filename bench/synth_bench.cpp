// The engine's cost: 10 s at 48 kHz in 32-sample sub-blocks with 8 or 24
// held notes, each voice playing one wave generator (saw) in its oscillator
// strip with the amplitude envelope, no filter block, no effects.
//
//   BM_Synth/notes/unison      the whole engine: rt = real-time factor
//   BM_SynthVoiceWork/notes    the same without the generator: the voices'
//                              per-sub-block work alone (modulation ticks
//                              and refresh, parameter reads, pitch, envelope,
//                              strips, buses)
//
// Counters: rt (seconds of audio per second), ns/smp (per output sample),
// ns/vsmp (per sounding voice and sample), voices (sounding at the end),
// voice_share (BM_Synth only: the time of the same engine without the
// generator over the whole, measured back to back), peak (of the held notes'
// last sub-block; a silent BM_Synth fails the program).
// 24 held notes leave 8 sounding: the stealing rule keeps at most 8.
#include "bench_main.h"
#include "../tests/engine/synth_rig.h"

#include "core/audio_thread.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace {

using namespace vlmk;

constexpr double rate = 48000.0;
constexpr int seconds = 10;
constexpr int sub_block = 32;

struct Fixture
{
};
Fixture* current_fixture = nullptr;

// unison: 0 none, 1 one pair ("UNI-2"), 4 five voices ("UNI-5").
std::unique_ptr<test::SynthRig> make_rig (int notes, bool generator, int unison)
{
    auto rig = std::make_unique<test::SynthRig> (24, rate);
    rig->open_envelope (0.3f);
    rig->set01 ("fil_on", 0.0f);
    rig->set01 ("fx1_on", 0.0f);
    if (generator)
        rig->add_wave_generator (0, unison, 0.5f);   // saw, the default mix
    std::vector<test::TimedEvent> chord;
    for (int i = 0; i < notes; ++i)
        chord.push_back (test::note_on (2 + i % 15, 36 + 2 * i));
    rig->play (chord, 4800);
    rig->clear_output();
    return rig;
}

// Renders 10 s; returns the peak of the last sub-block (the held notes).
float render_seconds (test::SynthRig& rig)
{
    const AudioThread::Scope audio;
    rig.midi.clear();
    for (int i = 0; i < seconds * (int) rate / sub_block; ++i)
    {
        rig.synth->channel_tables.scan (rig.midi);
        rig.midi_chain->process_midi (rig.midi, sub_block);
        rig.synth->render_block (rig.output, rig.midi, sub_block);
    }
    benchmark::DoNotOptimize (rig.output.left[0]);
    float peak = 0.0f;
    for (int i = 0; i < sub_block; ++i)
        peak = std::max ({ peak, std::abs (rig.output.left[i]), std::abs (rig.output.right[i]) });
    return peak;
}

void report (benchmark::State& state, const test::SynthRig& rig)
{
    const double samples = (double) seconds * rate;
    const int voices = rig.synth->get_sounding_count();
    state.counters["rt"] = benchmark::Counter ((double) seconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ns/smp"] = vlmk::bench::ns_per (samples);
    state.counters["ns/vsmp"] = vlmk::bench::ns_per (samples * juce::jmax (1, voices));
    state.counters["voices"] = voices;
}

// The shortest of three renders of 10 s, in seconds.
double best_of_three (test::SynthRig& rig)
{
    double best = 1.0e9;
    for (int i = 0; i < 3; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        render_seconds (rig);
        best = std::min (best, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void BM_Synth (benchmark::State& state)
{
    const int notes = (int) state.range (0);
    auto rig = make_rig (notes, true, (int) state.range (1));
    float peak = 0.0f;
    for (auto _ : state)
        peak = std::max (peak, render_seconds (*rig));
    report (state, *rig);
    vlmk::bench::check_peak (state, peak);

    // Beside it: the share of the voices' own per-sub-block work, the same
    // engine without the generator, measured back to back.
    auto bare = make_rig (notes, false, 0);
    state.counters["voice_share"] = best_of_three (*bare) / best_of_three (*rig);
}

void BM_SynthVoiceWork (benchmark::State& state)
{
    auto rig = make_rig ((int) state.range (0), false, 0);
    float peak = 0.0f;
    for (auto _ : state)
        peak = std::max (peak, render_seconds (*rig));
    report (state, *rig);
    // Without a generator the voices render silence: printed, not checked.
    vlmk::bench::check_peak (state, peak, false);
}

BENCHMARK (BM_Synth)->Args ({ 8, 1 })->Args ({ 24, 1 })->Args ({ 8, 4 })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SynthVoiceWork)->Arg (8)->Arg (24)->Unit (benchmark::kMillisecond);

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, current_fixture);
}
