// The whole instrument as a host drives it, through the product processor's
// processBlock at 48 kHz, for each factory preset.
//
//   BM_Render/preset/notes      10 s in 512-sample host blocks with 8 and 24
//                               held notes
//   BM_ChordStart/preset/notes  32-sample host blocks: the block in which a
//                               chord of 8, 24 or 128 notes starts (128: every
//                               key at full velocity), against a block of the
//                               same chord held
//
//   preset INIT is "INIT.tolvar", THE_TOLVAR "THE TOLVAR.tolvar"
//
// Counters: rtf, the real-time factor (seconds of audio per second of work,
// by the wall clock), rtf_cpu (by the thread's CPU time, which a busy machine
// disturbs less); start_ms and held_ms, the medians of the chord's first
// block and of its held blocks (wall clock), start_cpu_ms and held_cpu_ms (CPU
// time), ratio = start_ms / held_ms; peak, the level of the held notes. A
// silent render fails the program.
//
// With TOLVAR_RENDER_REFERENCE=folder set, BM_Reference/preset/notes also
// runs: 4 s of the chord and 1 s of release in 512-sample blocks, written to
// the folder when its file is missing and otherwise compared with it
// (diff_db: the largest sample difference over the reference's peak), so
// that two builds' output can be compared.
#include "bench_main.h"
#include "factory_root.h"

#include "core/audio_thread.h"
#include "core/user_folders.h"
#include "engine/the_synth.h"
#include "model/factory_presets.h"
#include "model/the_model.h"
#include "plugin/the_processor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vlmk;

constexpr double rate = 48000.0;
constexpr double seconds = 10.0;

struct Fixture
{
    bench::FactoryRoot root;
};

Fixture* fixture = nullptr;

// The CPU time of this thread, in seconds.
double thread_seconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

double wall_seconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : 0.5 * (values[mid - 1] + values[mid]);
}

// A processor with the preset loaded and prepared for the host block, after
// the message thread delivered what the load builds in the background (the
// oscillator's playable sample) and a moment of silence let the MIDI strip's
// reset after the load run out, as in a host.
std::unique_ptr<TheProcessor> make_processor (int preset, int host_block)
{
    auto processor = std::make_unique<TheProcessor>();
    const auto file = preset == 0 ? get_init_preset_file() : get_factory_main_preset_file();
    processor->get_model_root()->load_preset_file (file, false, {}, {});
    processor->prepareToPlay (rate, host_block);
    auto* messages = juce::MessageManager::getInstance();
    for (int i = 0; i < 40; ++i)
        messages->runDispatchLoopUntil (50);
    juce::AudioBuffer<float> buffer (2, host_block);
    juce::MidiBuffer midi;
    for (int b = 0; b < 8 * 512 / host_block; ++b)
        processor->processBlock (buffer, midi);
    return processor;
}

// Chord note i of n: a spread of keys, or every key for a chord of 128.
int chord_key (int i, int notes)
{
    return notes >= 128 ? i : 36 + (i * 7) % 60;
}

float chord_velocity (int notes)
{
    return notes >= 128 ? 1.0f : 0.8f;
}

void add_chord (juce::MidiBuffer& midi, int notes, bool on)
{
    for (int i = 0; i < notes; ++i)
        midi.addEvent (on ? juce::MidiMessage::noteOn (1, chord_key (i, notes), chord_velocity (notes))
                          : juce::MidiMessage::noteOff (1, chord_key (i, notes)),
                       0);
}

void BM_Render (benchmark::State& state, int preset)
{
    constexpr int host_block = 512;
    const int notes = (int) state.range (0);
    auto processor = make_processor (preset, host_block);

    juce::AudioBuffer<float> buffer (2, host_block);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    const int blocks = (int) std::ceil (seconds * rate / host_block);

    double total_audio = 0.0, total_work = 0.0, total_cpu = 0.0;
    float peak = 0.0f;
    for (auto _ : state)
    {
        // The notes start in the first block and are held to the end.
        add_chord (midi, notes, true);
        const double start = wall_seconds();
        const double start_cpu = thread_seconds();
        for (int b = 0; b < blocks; ++b)
        {
            processor->processBlock (buffer, midi);
            midi.clear();
        }
        total_cpu += thread_seconds() - start_cpu;
        total_work += wall_seconds() - start;
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[host_block - 1]);
        // The last block's level: the held notes are heard.
        peak = juce::jmax (peak, buffer.getMagnitude (0, host_block));
        total_audio += blocks * host_block / rate;
        add_chord (midi, notes, false);
        processor->processBlock (buffer, midi);
        midi.clear();
    }
    state.counters["rtf"] = total_audio / total_work;
    state.counters["rtf_cpu"] = total_audio / total_cpu;
    vlmk::bench::check_peak (state, peak);
}

void BM_ChordStart (benchmark::State& state, int preset)
{
    constexpr int host_block = 32;
    constexpr int settle_blocks = 750;   // 0.5 s: past the attack
    constexpr int held_blocks = 256;
    constexpr int max_release_blocks = 60 * 48000 / host_block;
    const int notes = (int) state.range (0);
    auto processor = make_processor (preset, host_block);
    auto& synth = *processor->get_model_root()->synth;

    juce::AudioBuffer<float> buffer (2, host_block);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    std::vector<double> start_wall, start_cpu, held_wall, held_cpu, block_wall, block_cpu;
    float peak = 0.0f;
    auto any_voice_active = [&synth]
    {
        for (int v = 0; v < synth.getNumVoices(); ++v)
            if (synth.is_voice_active (v))
                return true;
        return false;
    };

    for (auto _ : state)
    {
        add_chord (midi, notes, true);
        const double w0 = wall_seconds();
        const double c0 = thread_seconds();
        processor->processBlock (buffer, midi);
        start_cpu.push_back (thread_seconds() - c0);
        start_wall.push_back (wall_seconds() - w0);
        midi.clear();

        for (int b = 0; b < settle_blocks; ++b)
            processor->processBlock (buffer, midi);
        block_wall.clear();
        block_cpu.clear();
        for (int b = 0; b < held_blocks; ++b)
        {
            const double w = wall_seconds();
            const double c = thread_seconds();
            processor->processBlock (buffer, midi);
            block_cpu.push_back (thread_seconds() - c);
            block_wall.push_back (wall_seconds() - w);
            peak = juce::jmax (peak, buffer.getMagnitude (0, host_block));
        }
        held_wall.push_back (median (block_wall));
        held_cpu.push_back (median (block_cpu));

        // Every voice ends before the next chord starts.
        add_chord (midi, notes, false);
        for (int b = 0; b < max_release_blocks && (b == 0 || any_voice_active()); ++b)
        {
            processor->processBlock (buffer, midi);
            midi.clear();
        }
        for (int b = 0; b < 16; ++b)
            processor->processBlock (buffer, midi);
    }
    const double start_ms = 1000.0 * median (start_wall);
    const double held_ms = 1000.0 * median (held_wall);
    state.counters["start_ms"] = start_ms;
    state.counters["held_ms"] = held_ms;
    state.counters["start_cpu_ms"] = 1000.0 * median (start_cpu);
    state.counters["held_cpu_ms"] = 1000.0 * median (held_cpu);
    state.counters["ratio"] = held_ms > 0.0 ? start_ms / held_ms : 0.0;
    vlmk::bench::check_peak (state, peak);
}

void BM_Reference (benchmark::State& state, int preset, juce::File folder)
{
    constexpr int host_block = 512;
    constexpr int held_blocks = 4 * 48000 / host_block, release_blocks = 48000 / host_block;
    const int notes = (int) state.range (0);
    const auto file = folder.getChildFile ("render_" + juce::String (preset) + "_" + juce::String (notes) + ".f32");
    std::vector<float> render;
    render.reserve ((size_t) (2 * host_block * (held_blocks + release_blocks)));
    for (auto _ : state)
    {
        render.clear();
        auto processor = make_processor (preset, host_block);
        juce::AudioBuffer<float> buffer (2, host_block);
        juce::MidiBuffer midi;
        add_chord (midi, notes, true);
        for (int b = 0; b < held_blocks + release_blocks; ++b)
        {
            if (b == held_blocks)
                add_chord (midi, notes, false);
            processor->processBlock (buffer, midi);
            midi.clear();
            for (int i = 0; i < host_block; ++i)
            {
                render.push_back (buffer.getSample (0, i));
                render.push_back (buffer.getSample (1, i));
            }
        }
    }
    float peak = 0.0f;
    for (float v : render)
        peak = std::max (peak, std::abs (v));
    vlmk::bench::check_peak (state, peak);
    if (! file.existsAsFile())
    {
        if (! file.getParentDirectory().createDirectory()
            || ! file.replaceWithData (render.data(), render.size() * sizeof (float)))
            state.SkipWithError (("cannot write the reference " + file.getFullPathName()).toRawUTF8());
        return;
    }
    juce::MemoryBlock stored;
    file.loadFileAsData (stored);
    if (stored.getSize() != render.size() * sizeof (float))
    {
        state.SkipWithError ("the stored reference has another length");
        return;
    }
    const auto* reference = static_cast<const float*> (stored.getData());
    float reference_peak = 0.0f, difference = 0.0f;
    for (size_t i = 0; i < render.size(); ++i)
    {
        reference_peak = std::max (reference_peak, std::abs (reference[i]));
        difference = std::max (difference, std::abs (render[i] - reference[i]));
    }
    state.counters["diff_db"] = difference > 0.0f ? 20.0 * std::log10 (difference / reference_peak) : -999.0;
}

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    const char* reference = std::getenv ("TOLVAR_RENDER_REFERENCE");
    const struct
    {
        int index;
        const char* name;
    } presets[] = { { 0, "INIT" }, { 1, "THE_TOLVAR" } };
    for (const auto& p : presets)
    {
        const std::string name (p.name);
        const int preset = p.index;
        benchmark::RegisterBenchmark (("BM_Render/" + name).c_str(), BM_Render, preset)
            ->Arg (8)->Arg (24)->Unit (benchmark::kMillisecond)->Iterations (2);
        benchmark::RegisterBenchmark (("BM_ChordStart/" + name).c_str(), BM_ChordStart, preset)
            ->Arg (8)->Arg (24)->Arg (128)->Unit (benchmark::kMillisecond)->Iterations (15);
        if (reference != nullptr)
            benchmark::RegisterBenchmark (("BM_Reference/" + name).c_str(), BM_Reference, preset,
                                          juce::File (juce::String (reference)))
                ->Arg (8)->Arg (24)->Unit (benchmark::kMillisecond)->Iterations (1);
    }
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
