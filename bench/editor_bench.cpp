// Opening the editor as a host does: the product editor constructed for a
// processor (headless; the host's window is not part of the figure), then
// closed.
//
//   BM_EditorOpening   time per iteration: the construction (ms); counters:
//                      close_ms (the destruction), records (the layout
//                      script's records after macros and functions),
//                      longest_line (characters of its longest expanded
//                      record), widgets (components in the main kit)
//
// Without a display the editor sizes itself for a 1920 x 1080 screen.
#include "bench_main.h"
#include "factory_root.h"

#include "plugin/the_processor.h"
#include "ui/framework/layout_reader.h"
#include "ui/framework/ui_kit.h"
#include "ui/the_ui.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

using namespace vlmk;

struct Fixture
{
    Fixture() : processor (std::make_unique<TheProcessor>()) { processor->prepareToPlay (48000.0, 512); }
    ~Fixture() { processor.reset(); }

    bench::FactoryRoot root;   // first: the processor loads its presets
    std::unique_ptr<TheProcessor> processor;
};

Fixture* fixture = nullptr;

void BM_EditorOpening (benchmark::State& state)
{
    using clock = std::chrono::steady_clock;
    double close_ms = 0.0;
    int records = 0, longest_line = 0, widgets = 0;
    for (auto _ : state)
    {
        const auto start = clock::now();
        std::unique_ptr<juce::AudioProcessorEditor> editor (fixture->processor->createEditor());
        const auto opened = clock::now();
        state.SetIterationTime (std::chrono::duration<double> (opened - start).count());

        auto& ui = dynamic_cast<TheUi&> (*editor);
        const auto& lines = ui.layout_reader->get_lines();
        records = lines.size();
        longest_line = 0;
        for (const auto& line : lines)
            longest_line = std::max (longest_line, line.text.length());
        widgets = ui.main_kit->get_ids().size();

        const auto closing = clock::now();
        editor.reset();
        close_ms += std::chrono::duration<double, std::milli> (clock::now() - closing).count();
    }
    state.counters["close_ms"] = close_ms / (double) state.iterations();
    state.counters["records"] = records;
    state.counters["longest_line"] = longest_line;
    state.counters["widgets"] = widgets;
}
BENCHMARK (BM_EditorOpening)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (20);

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
