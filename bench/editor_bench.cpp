// Opening the editor as a host does, and an open editor left alone.
//
//   BM_EditorOpening   the product editor constructed for a processor
//                      (headless; the host's window is not part of the
//                      figure), then closed. Time per iteration: the
//                      construction (ms); counters: close_ms (the
//                      destruction), records (the layout script's records
//                      after macros and functions), longest_line
//                      (characters of its longest expanded record), widgets
//                      (components in the main kit)
//   BM_EditorIdle      an editor in a real window at scale 1.0 with nothing
//                      moving, for 10 s of the message loop as the
//                      Standalone runs it. Counters: open_ms (construction
//                      to the first picture in the window), cpu_pct (the
//                      process's CPU time over the 10 s, % of one core),
//                      stall_ms (the longest message-thread CPU time spent
//                      in one dispatch meanwhile), full_repaint_ms (one
//                      repaint of the whole window, painted at once),
//                      resize_ms (one step of a drag that grows the window
//                      by 8 pixels), settings_writes (writes of the
//                      settings file for a drag of 10 steps, counted until
//                      it has settled), resize_paint_ms (a step with the
//                      painting of the window it leads to), tick_calls_per_s
//                      and tick_skips_per_s (widget timer callbacks made,
//                      and passed over for widgets off screen, per second
//                      of the idle time)
//   BM_WindowIdle      what the aims of BM_EditorIdle stand on: the same
//                      10 s with an empty window of the editor's size (the
//                      framework's own refresh of a window) and with no
//                      window at all (the processor alone). Counters:
//                      window_cpu_pct, no_window_cpu_pct
//
// Without a display the editor sizes itself for a 1920 x 1080 screen, and
// the idle case is skipped. Run it on a display of 1920 x 1080 or more:
//     xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench/editor_bench
#include "bench_main.h"
#include "factory_root.h"

#include "params/settings_store.h"
#include "plugin/the_processor.h"
#include "ui/framework/layout_reader.h"
#include "ui/framework/shown_timer.h"
#include "ui/framework/ui_kit.h"
#include "ui/the_ui.h"
#include "x_errors.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace juce {
// The message loop's own step (juce_events): waits for the next event and
// dispatches it, as MessageManager::runDispatchLoop does.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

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

double cpu_seconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return static_cast<double> (t.tv_sec) + 1.0e-9 * static_cast<double> (t.tv_nsec);
}

double wall_ms_of (const std::function<void()>& step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// Runs the message loop as the Standalone does for the given time; returns
// the longest CPU time the message thread spent in one dispatch (ms).
double run_message_loop (double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    double longest = 0.0;
    while (std::chrono::steady_clock::now() < end)
    {
        const double before = cpu_seconds (CLOCK_THREAD_CPUTIME_ID);
        juce::dispatchNextMessageOnSystemQueue (false);
        longest = std::max (longest, 1000.0 * (cpu_seconds (CLOCK_THREAD_CPUTIME_ID) - before));
    }
    return longest;
}

struct Idle
{
    double cpu_pct = 0.0, stall_ms = 0.0, wall_s = 0.0;
};

// The message loop left alone: the process's CPU time (% of one core) and
// the longest dispatch.
Idle run_idle (double seconds)
{
    Idle idle;
    const double cpu_start = cpu_seconds (CLOCK_PROCESS_CPUTIME_ID);
    const auto wall_start = std::chrono::steady_clock::now();
    idle.stall_ms = run_message_loop (seconds);
    idle.wall_s = std::chrono::duration<double> (std::chrono::steady_clock::now() - wall_start).count();
    idle.cpu_pct = 100.0 * (cpu_seconds (CLOCK_PROCESS_CPUTIME_ID) - cpu_start) / idle.wall_s;
    return idle;
}

// The settings file changes its identity with each write (a whole new file
// replaces it).
juce::int64 settings_identity()
{
    return juce::PropertiesFile (make_settings_file_options()).getFile().getFileIdentifier();
}

void BM_EditorIdle (benchmark::State& state)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("no display: run under xvfb-run -a -s \"-screen 0 1920x1080x24\"");
        return;
    }
    double open_ms = 0.0, cpu_pct = 0.0, stall_ms = 0.0, repaint_ms = 0.0, resize_ms = 0.0, writes = 0.0;
    double tick_calls_per_s = 0.0, tick_skips_per_s = 0.0, resize_paint_ms = 0.0;
    for (auto _ : state)
    {
        auto& settings = fixture->processor->get_settings();
        write_setting (settings, settings_key::DEFAULT_UI_SCALE, 1.0);
        fixture->processor->last_editor_height = -1;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        open_ms = wall_ms_of ([&]
        {
            editor.reset (fixture->processor->createEditor());
            test::forgive_x_errors();
            editor->setName ("Tolvar");
            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIsResizable);
            editor->setTopLeftPosition (20, 40);
            editor->setVisible (true);
            editor->getPeer()->performAnyPendingRepaintsNow();
        });
        // Settled: shown, first paints done, the first full repaint over.
        run_message_loop (3.0);

        const auto* tick = EditorTick::get_instance();
        const auto calls_before = tick != nullptr ? tick->get_callbacks() : 0;
        const auto skips_before = tick != nullptr ? tick->get_skipped() : 0;
        const auto idle = run_idle (10.0);
        tick = EditorTick::get_instance();
        if (tick != nullptr)
        {
            tick_calls_per_s = static_cast<double> (tick->get_callbacks() - calls_before) / idle.wall_s;
            tick_skips_per_s = static_cast<double> (tick->get_skipped() - skips_before) / idle.wall_s;
        }
        stall_ms = idle.stall_ms;
        cpu_pct = idle.cpu_pct;

        auto* peer = editor->getPeer();
        std::vector<double> repaints;
        for (int i = 0; i < 5; ++i)
        {
            repaints.push_back (wall_ms_of ([&] { editor->repaint(); peer->performAnyPendingRepaintsNow(); }));
            run_message_loop (0.1);
        }
        std::sort (repaints.begin(), repaints.end());
        repaint_ms = repaints[repaints.size() / 2];

        // A drag: ten steps, each with what the loop does between two moves.
        const auto identity = settings_identity();
        int changes = 0;
        auto last_identity = identity;
        std::vector<double> steps, painted_steps;
        const auto count_change = [&]
        {
            const auto now = settings_identity();
            if (now != last_identity)
                ++changes;
            last_identity = now;
        };
        for (int i = 1; i <= 10; ++i)
        {
            const int h = editor->getHeight() + 8;
            const int w = juce::roundToInt (h * static_cast<double> (editor->getWidth()) / editor->getHeight());
            steps.push_back (wall_ms_of ([&] { editor->setSize (w, h); }));
            painted_steps.push_back (steps.back() + wall_ms_of ([&] { peer->performAnyPendingRepaintsNow(); }));
            run_message_loop (0.03);
            count_change();
        }
        for (int i = 0; i < 30; ++i)
        {
            run_message_loop (0.1);
            count_change();
        }
        std::sort (steps.begin(), steps.end());
        resize_ms = steps[steps.size() / 2];
        std::sort (painted_steps.begin(), painted_steps.end());
        resize_paint_ms = painted_steps[painted_steps.size() / 2];
        writes = changes;
        state.SetIterationTime (idle.wall_s);
        editor.reset();
    }
    state.counters["open_ms"] = open_ms;
    state.counters["cpu_pct"] = cpu_pct;
    state.counters["stall_ms"] = stall_ms;
    state.counters["full_repaint_ms"] = repaint_ms;
    state.counters["resize_ms"] = resize_ms;
    state.counters["resize_paint_ms"] = resize_paint_ms;
    state.counters["settings_writes"] = writes;
    // Widget timer callbacks made and passed over (off screen) per second.
    state.counters["tick_calls_per_s"] = tick_calls_per_s;
    state.counters["tick_skips_per_s"] = tick_skips_per_s;
}
BENCHMARK (BM_EditorIdle)->UseManualTime()->Unit (benchmark::kSecond)->Iterations (1);

void BM_WindowIdle (benchmark::State& state)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("no display: run under xvfb-run -a -s \"-screen 0 1920x1080x24\"");
        return;
    }
    double window_pct = 0.0, no_window_pct = 0.0, wall = 0.0;
    for (auto _ : state)
    {
        {
            juce::Component window;
            window.setSize (1280, 800);
            test::forgive_x_errors();
            window.addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIsResizable);
            window.setTopLeftPosition (20, 40);
            window.setVisible (true);
            run_message_loop (3.0);
            const auto idle = run_idle (10.0);
            window_pct = idle.cpu_pct;
            wall = idle.wall_s;
        }
        run_message_loop (3.0);
        no_window_pct = run_idle (10.0).cpu_pct;
        state.SetIterationTime (wall);
    }
    state.counters["window_cpu_pct"] = window_pct;
    state.counters["no_window_cpu_pct"] = no_window_pct;
}
BENCHMARK (BM_WindowIdle)->UseManualTime()->Unit (benchmark::kSecond)->Iterations (1);

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
