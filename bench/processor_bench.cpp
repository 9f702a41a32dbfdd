// The whole instrument as a host drives it: the product processor renders
// 10 s at 48 kHz through processBlock in 512-sample host blocks, with 8 and
// 24 held notes, for each factory preset.
//
//   BM_Render/preset/notes    preset 0 "INIT.tolvar", 1 "THE TOLVAR.tolvar"
//
// Counter: rtf, the real-time factor (seconds of audio per second of work).
#include "bench_main.h"

#include "core/audio_thread.h"
#include "core/user_folders.h"
#include "model/factory_presets.h"
#include "model/the_model.h"
#include "platform/data_roots.h"
#include "plugin/the_processor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <memory>

namespace {

using namespace vlmk;

constexpr double rate = 48000.0;
constexpr int host_block = 512;
constexpr double seconds = 10.0;

struct Fixture
{
    Fixture()
    {
        root.getFile().createDirectory();
        DataRoots::set_override (root.getFile(), root.getFile(), root.getFile());
        TheProcessor writer;
        auto& model = *writer.get_model_root();
        write_init_preset (model, get_factory_folder());
        design_main_preset (model);
        write_main_preset (model, get_factory_folder());
    }

    ~Fixture()
    {
        DataRoots::clear_override();
        root.getFile().deleteRecursively();
    }

    juce::TemporaryFile root;
};

Fixture* fixture = nullptr;

void BM_Render (benchmark::State& state)
{
    const auto preset = state.range (0) == 0 ? get_init_preset_file() : get_factory_main_preset_file();
    const int notes = (int) state.range (1);

    TheProcessor processor;
    processor.get_model_root()->load_preset_file (preset, false, {}, {});
    processor.prepareToPlay (rate, host_block);
    // Let the message thread deliver what the load builds in the background
    // (the oscillator's playable sample), as a host's message loop would.
    auto* messages = juce::MessageManager::getInstance();
    for (int i = 0; i < 40; ++i)
        messages->runDispatchLoopUntil (50);

    juce::AudioBuffer<float> buffer (2, host_block);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    const int blocks = (int) std::ceil (seconds * rate / host_block);
    // As a host does, play a moment of silence first: the MIDI strip's reset
    // after the preset load runs out.
    for (int b = 0; b < 8; ++b)
        processor.processBlock (buffer, midi);

    double total_audio = 0.0, total_work = 0.0;
    float peak = 0.0f;
    for (auto _ : state)
    {
        // The notes start in the first block and are held to the end.
        for (int i = 0; i < notes; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (i * 7) % 60, 0.8f), 0);
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b)
        {
            processor.processBlock (buffer, midi);
            midi.clear();
        }
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[host_block - 1]);
        peak = juce::jmax (peak, buffer.getMagnitude (0, host_block));
        total_work += std::chrono::duration<double> (end - start).count();
        total_audio += blocks * host_block / rate;
        for (int i = 0; i < notes; ++i)
            midi.addEvent (juce::MidiMessage::noteOff (1, 36 + (i * 7) % 60), 0);
        processor.processBlock (buffer, midi);
        midi.clear();
    }
    state.counters["rtf"] = total_audio / total_work;
    // The last block's level: the notes were heard (0 for a silent patch).
    state.counters["peak"] = peak;
}

BENCHMARK (BM_Render)->ArgsProduct ({ { 0, 1 }, { 8, 24 } })->Unit (benchmark::kMillisecond)->Iterations (2);

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
