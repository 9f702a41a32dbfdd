// The cost of the instance's last steps per output sample (stereo pair), at
// 48 kHz in 32-sample sub-blocks, on a hot sine that the ceiling and the
// limiter both work on.
//
//   BM_OutputStage/plain      master gain and ceiling only
//   BM_OutputStage/limiter    with the look-ahead limiter
//   BM_OutputStage/both       limiter and the 6 dB stage after it
//   BM_RecorderCapture        the recorder appending a sub-block
//
// Counter: ns per stereo sample (ns/smp).
#include "bench_main.h"
#include "modulation_rig.h"

#include "core/audio_thread.h"
#include "engine/output_stage.h"
#include "engine/recorder.h"
#include "params/plugin_param.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace vlmk;

constexpr int sub_block = 32;
constexpr int cycle = 4800;

struct Fixture
{
    Fixture() : rig (1, 48000.0), out (*rig.params)
    {
        rig.params->get_param ("master_gain")->set_value (6.0f);
        out.prepare (48000.0);
        recorder.prepare (48000.0);
        for (int i = 0; i < cycle; ++i)
            input[(size_t) i] = (float) (0.9 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / 48000.0));
    }

    void set_options (bool limiter, bool minus)
    {
        rig.params->get_param ("limiter_on")->set_value01 (limiter ? 1.0f : 0.0f);
        rig.params->get_param ("minus_6db")->set_value01 (minus ? 1.0f : 0.0f);
        // Past every crossfade before timing.
        for (int b = 0; b < 200; ++b)
            run_block (b);
    }

    void run_block (int b)
    {
        const float* source = input.data() + (b * sub_block) % cycle;
        std::copy (source, source + sub_block, buffer.left.data);
        std::copy (source, source + sub_block, buffer.right.data);
        out.process (buffer, sub_block);
    }

    test::ModulationRig rig;
    TheOut out;
    Recorder recorder;
    StereoBuffer buffer { sub_block };
    std::vector<float> input = std::vector<float> (cycle);
};

Fixture* fixture = nullptr;

void per_sample (benchmark::State& state)
{
    state.counters["ns/smp"] = vlmk::bench::ns_per (sub_block);
}

void BM_OutputStage (benchmark::State& state, bool limiter, bool minus)
{
    fixture->set_options (limiter, minus);
    const AudioThread::Scope audio;
    int b = 0;
    for (auto _ : state)
    {
        fixture->run_block (b++);
        benchmark::DoNotOptimize (fixture->buffer.left.data[0]);
    }
    per_sample (state);
}

void BM_RecorderCapture (benchmark::State& state)
{
    juce::MidiBuffer midi;
    const juce::uint8 on[] = { 0x90, 60, 100 };
    const juce::uint8 off[] = { 0x80, 60, 0 };
    midi.addEvent (on, 3, 0);
    midi.addEvent (off, 3, 1);
    auto& recorder = fixture->recorder;
    const AudioThread::Scope audio;
    int b = 0;
    for (auto _ : state)
    {
        // A new phrase before the buffer fills, so every block is stored.
        if (b++ % 40000 == 0)
            recorder.scan_midi (midi);
        recorder.capture (fixture->buffer, sub_block);
        benchmark::DoNotOptimize (recorder.get_recording_position());
    }
    per_sample (state);
}

BENCHMARK_CAPTURE (BM_OutputStage, plain, false, false);
BENCHMARK_CAPTURE (BM_OutputStage, limiter, true, false);
BENCHMARK_CAPTURE (BM_OutputStage, both, true, true);
BENCHMARK (BM_RecorderCapture);

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
