// Re-synthesis of a 10-second mono file in each mode, from reading the file
// to the finished set, with the default settings; and the resampler on the
// same length. Reports wall time per run.
#include "bench_main.h"

#include "dsp/resampler.h"
#include "samples/grain4_src.h"
#include "samples/psola_index.h"
#include "samples/resynth/decomposer.h"
#include "samples/wt4_sample.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace {

// A 10 s note: three partials with their own decays and a little vibrato.
juce::Array<float> ten_second_note (double rate)
{
    juce::Array<float> x;
    const int n = (int) (10.0 * rate);
    // Sized up front, so each set() below replaces an element in place; at 44.1 kHz that is 441000
    // samples.
    x.resize (n);
    double phase = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        // The phase is summed step by step because the frequency moves between about 195.4 and
        // 196.6 Hz. The partials below take multiples of this one phase, so they stay harmonic
        // through the vibrato.
        phase += 2.0 * juce::MathConstants<double>::pi * 196.0 * (1.0 + 0.003 * std::sin (2.0 * juce::MathConstants<double>::pi * 5.0 * t)) / rate;
        x.set (i, (float) (0.5 * std::exp (-0.2 * t) * std::sin (phase) + 0.25 * std::exp (-0.5 * t) * std::sin (2.0 * phase)
                           + 0.12 * std::exp (-1.0 * t) * std::sin (3.0 * phase + 0.4)));
    }
    return x;
}

// The same note twice: as a WAV file for the benchmarks that start from a path, and in memory for
// the pitch-mark search, which then reads no file.
struct Fixture
{
    Fixture()
    {
        // createTempFile only picks an unused name, so the folder still has to be created.
        folder = juce::File::createTempFile ("resynth_bench");
        folder.createDirectory();
        file = folder.getChildFile ("note.wav");
        const auto note = ten_second_note (44100.0);
        juce::WavAudioFormat wav;
        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 32, {}, 0));
        // The writer now owns the stream and deletes it; without the release it would be deleted
        // twice.
        stream.release();
        const float* channels[] = { note.getRawDataPointer() };
        // The writer is destroyed when the constructor ends, which completes the WAV file before a
        // benchmark opens it.
        writer->writeFromFloatArrays (channels, 1, note.size());
        samples = note;
    }
    ~Fixture() { folder.deleteRecursively(); }

    juce::File folder, file;
    juce::Array<float> samples;
};

// The benchmarks dereference this without a check, so it must point to a live Fixture before the
// first one runs.
Fixture* fixture = nullptr;

void run_mode (benchmark::State& state, int mode)
{
    for (auto _ : state)
    {
        // A new job for each iteration, so its construction and the reading of the file are part
        // of the measured time.
        vlmk::Decomposer job (nullptr);
        auto set = job.run (fixture->file.getFullPathName(), mode, 1);
        if (! set->is_valid())
            state.SkipWithError ("the set is not valid");
        benchmark::DoNotOptimize (set);
    }
}

void BM_ResynthesisClassic (benchmark::State& state) { run_mode (state, 1); }
void BM_ResynthesisGrains (benchmark::State& state) { run_mode (state, 2); }

// The pitch-mark search of grain mode alone, on the 10 s note.
void BM_GrainPitchMarks (benchmark::State& state)
{
    const auto& x = fixture->samples;
    size_t marks = 0;
    for (auto _ : state)
    {
        const auto m = vlmk::pitch_marks (x.getRawDataPointer(), x.size(), { 1024, 768, 512, 384, 256, 192, 128, 96, 64 });
        marks = (size_t) m.size();
        benchmark::DoNotOptimize (m.getRawDataPointer());
    }
    if (marks < 3)
        state.SkipWithError ("no marks");
    state.counters["marks"] = (double) marks;
}

// Building the playable sample (with its grain source) of the grain set.
void BM_GrainSampleBuild (benchmark::State& state)
{
    vlmk::Decomposer job (nullptr);
    // The set is built once, before the timed loop; only the Wt4Sample construction from it
    // repeats.
    const auto set = job.run (fixture->file.getFullPathName(), 2, 1);
    if (set->grains == nullptr || ! set->grains->is_valid())
    {
        state.SkipWithError ("no grain set");
        return;
    }
    double built_bytes = 0.0;
    for (auto _ : state)
    {
        auto sample = std::make_shared<const vlmk::Wt4Sample> (set);
        if (sample->grain_source == nullptr)
        {
            state.SkipWithError ("no grain source");
            return;
        }
        // What the grain source holds: its octave tables and phase-vocoder frames.
        built_bytes = 0.0;
        // Counted inside the loop because the sample dies with the iteration. The total restarts
        // from zero each time, so the counters describe one build, not the sum of both. The
        // element sizes here and below are written as plain numbers and must follow the arrays'
        // element types.
        for (const auto& level : sample->grain_source->levels)
            for (const auto& layer : level)
                for (const auto& table : layer->tables)
                    built_bytes += 4.0 * (double) table->samples.size();
        for (const auto& layer : sample->grain_source->pv_source->layers)
            built_bytes += (double) layer->advance.size() * 8.0 + (double) layer->magnitude.size() * 4.0
                           + (double) layer->phase.size() * 8.0;
        benchmark::DoNotOptimize (sample);
    }
    // Decimal megabytes, unlike the MB counter of the sample players' benchmark, which divides by
    // 1024 * 1024.
    state.counters["built_MB"] = built_bytes / 1.0e6;
    // The bytes of all layers over the length of the first layer alone: 44.1 MB built from layers
    // of 441000 samples would show as 100.
    state.counters["bytes_per_layer_sample"] = built_bytes / (double) set->grains->layers.getReference (0).size();
}

void BM_Resample48kTo44k1 (benchmark::State& state)
{
    const auto in = ten_second_note (48000.0);
    juce::Array<float> out;
    for (auto _ : state)
    {
        vlmk::resample_whole (in.getRawDataPointer(), in.size(), 48000.0, 44100.0, out);
        benchmark::DoNotOptimize (out.getRawDataPointer());
    }
    // kIsRate divides by the elapsed seconds and kInvert turns the result over, leaving seconds /
    // (samples * 1e-9). A run of 4.8 ms over 480000 input samples gives 0.0048 / 0.00048 = 10 ns.
    state.counters["ns_per_input_sample"] = benchmark::Counter (
        (double) in.size() * (double) state.iterations() * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The slow builds run a fixed two iterations, while the resampler below leaves the count to the
// library. UseRealTime reports by the wall clock, so work done on other threads would count too.
BENCHMARK (BM_ResynthesisClassic)->Unit (benchmark::kMillisecond)->Iterations (2)->UseRealTime();
BENCHMARK (BM_ResynthesisGrains)->Unit (benchmark::kMillisecond)->Iterations (2)->UseRealTime();
BENCHMARK (BM_GrainPitchMarks)->Unit (benchmark::kMillisecond)->Iterations (2)->UseRealTime();
BENCHMARK (BM_GrainSampleBuild)->Unit (benchmark::kMillisecond)->Iterations (2)->UseRealTime();
BENCHMARK (BM_Resample48kTo44k1)->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace

int main (int argc, char** argv)
{
    // A named object, so it lives until the run has returned; a temporary would be gone before the
    // benchmarks start.
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
