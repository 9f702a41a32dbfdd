// Creating instances as a host opening a project does: one process creates
// 16 product processors one after another (each constructed, then prepared
// at 48 kHz with 512-sample blocks), then destroys them.
//
//   BM_Instances    counters: the 1st, 2nd and 16th instance's creation time
//                   (ms, construction + prepare) and the resident memory each
//                   one added (MB), and the time to destroy all 16
//   BM_InstancesWithLibrary   the same with 5,000 presets in the user presets
//                   folder, as a musician's library holds
//   BM_InstancesThroughTheBundle   the same figures for instances of the
//                   built Tolvar.vst3, created by a host program through the
//                   framework's VST3 hosting on its own thread (not the
//                   plug-in's message thread), in a fresh data root, the
//                   module loaded with the first; also the slowest and the
//                   largest of the 16
//
// The allocator keeps what one benchmark's instances freed for the next:
// run one at a time (--benchmark_filter) for its memory figures.
#include "bench_main.h"
#include "resident_memory.h"

#include "core/user_folders.h"
#include "model/factory_presets.h"
#include "platform/data_roots.h"
#include "plugin/the_processor.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace vlmk;
using test::resident_mb;

constexpr int instances = 16;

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

void run_instances (benchmark::State& state)
{
    std::vector<double> create_ms, added_mb;
    double destroy_ms = 0.0;
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<TheProcessor>> held;
        create_ms.clear();
        added_mb.clear();
        for (int i = 0; i < instances; ++i)
        {
            const double before = resident_mb();
            const auto start = std::chrono::steady_clock::now();
            auto processor = std::make_unique<TheProcessor>();
            processor->prepareToPlay (48000.0, 512);
            const auto end = std::chrono::steady_clock::now();
            create_ms.push_back (std::chrono::duration<double, std::milli> (end - start).count());
            added_mb.push_back (resident_mb() - before);
            held.push_back (std::move (processor));
        }
        const auto start = std::chrono::steady_clock::now();
        held.clear();
        destroy_ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms_1st"] = create_ms[0];
    state.counters["ms_2nd"] = create_ms[1];
    state.counters["ms_16th"] = create_ms[instances - 1];
    state.counters["MB_1st"] = added_mb[0];
    state.counters["MB_2nd"] = added_mb[1];
    state.counters["MB_16th"] = added_mb[instances - 1];
    state.counters["ms_destroy_all"] = destroy_ms;
}

void BM_Instances (benchmark::State& state)
{
    run_instances (state);
}

void BM_InstancesWithLibrary (benchmark::State& state)
{
    constexpr int library_size = 5000;
    const auto library = get_user_presets_folder().getChildFile ("LIBRARY");
    const auto source = get_init_preset_file();
    for (int i = 0; i < library_size; ++i)
    {
        const auto folder = library.getChildFile ("SUB " + juce::String (i % 25));
        folder.createDirectory();
        source.copyFileTo (folder.getChildFile ("Preset " + juce::String (i) + ".tolvar"));
    }
    run_instances (state);
    library.deleteRecursively();
}

void BM_InstancesThroughTheBundle (benchmark::State& state)
{
   #ifdef TOLVAR_BUNDLE_INSTANCES
    std::vector<double> create_ms, added_mb;
    for (auto _ : state)
    {
        // The host is a process of its own: it loads the bundle's copy of the
        // framework beside its own, as a host does.
        juce::ChildProcess host;
        if (! host.start (juce::StringArray { TOLVAR_BUNDLE_INSTANCES, juce::String (instances) },
                          juce::ChildProcess::wantStdOut))
        {
            state.SkipWithError ("the bundle host program did not start");
            return;
        }
        create_ms.clear();
        added_mb.clear();
        for (const auto& line : juce::StringArray::fromLines (host.readAllProcessOutput()))
        {
            const auto tokens = juce::StringArray::fromTokens (line, " ", "");
            if (tokens.size() == 4 && tokens[0] == "instance")
            {
                create_ms.push_back (tokens[2].getDoubleValue());
                added_mb.push_back (tokens[3].getDoubleValue());
            }
        }
        if (host.getExitCode() != 0 || (int) create_ms.size() != instances)
        {
            state.SkipWithError ("the bundle host program made no instances of the bundle");
            return;
        }
    }
    state.counters["ms_1st"] = create_ms[0];
    state.counters["ms_2nd"] = create_ms[1];
    state.counters["ms_16th"] = create_ms[instances - 1];
    state.counters["ms_slowest"] = *std::max_element (create_ms.begin(), create_ms.end());
    state.counters["MB_1st"] = added_mb[0];
    state.counters["MB_2nd"] = added_mb[1];
    state.counters["MB_16th"] = added_mb[instances - 1];
    state.counters["MB_largest"] = *std::max_element (added_mb.begin(), added_mb.end());
   #else
    state.SkipWithError ("built without the programs that load the bundle (TOLVAR_HOST_TESTS=OFF)");
   #endif
}

BENCHMARK (BM_Instances)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (BM_InstancesWithLibrary)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (BM_InstancesThroughTheBundle)->Unit (benchmark::kMillisecond)->Iterations (1);

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
