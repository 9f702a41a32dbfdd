#pragma once
// The main of a benchmark program: JUCE initialised, one fixture built before
// the benchmarks run and torn down after them.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdio>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace vlmk::bench {

// A second thread that only waits, alive from before the fixture until the
// program ends. A host process always runs several threads, so its shared
// pointers count references with atomic operations; in a process with one
// thread the standard library may skip them and flatter the figures.
//
//     int main (int argc, char** argv)
//     {
//         const vlmk::bench::IdleSecondThread idle_thread;
//         return vlmk::bench::run_with_fixture (argc, argv, current_fixture);
//     }
class IdleSecondThread
{
public:
    IdleSecondThread()
        : thread ([this]
          {
              std::unique_lock<std::mutex> lock (mutex);
              wake.wait (lock, [this] { return stopping; });
          })
    {
    }

    ~IdleSecondThread()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        wake.notify_one();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;   // last: starts once the members it uses exist
};

// The counter that turns an iteration's time into nanoseconds per sample,
// for iterations of `samples` samples each:
//     state.counters["ns/smp"] = vlmk::bench::ns_per (32.0);
inline benchmark::Counter ns_per (double samples)
{
    return benchmark::Counter (samples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Set once a render that should sound came out silent (or not finite): the
// program then ends with a failure.
inline std::atomic<bool>& silent_render_seen()
{
    static std::atomic<bool> seen { false };
    return seen;
}

// Prints a render's peak as the counter "peak". A render that should sound
// and stays below -100 dBFS, or is not finite, fails the benchmark and the
// program: a speed figure of silence measures nothing.
//
//     vlmk::bench::check_peak (state, peak);            // after the loop
//     vlmk::bench::check_peak (state, peak, false);     // silent on purpose: printed only
inline void check_peak (benchmark::State& state, float peak, bool should_sound = true)
{
    state.counters["peak"] = peak;
    if (! should_sound)
        return;
    if (std::isfinite (peak) && peak > 1.0e-5f)
        return;
    silent_render_seen() = true;
    char message[96];
    std::snprintf (message, sizeof (message), "the render is %s: peak %.3g",
                   std::isfinite (peak) ? "silent" : "not finite", (double) peak);
    state.SkipWithError (message);
}

template <typename Fixture>
int run_with_fixture (int argc, char** argv, Fixture*& current)
{
    juce::ScopedJuceInitialiser_GUI juce_init;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    auto fixture = std::make_unique<Fixture>();
    current = fixture.get();
    benchmark::RunSpecifiedBenchmarks();
    current = nullptr;
    fixture.reset();

    benchmark::Shutdown();
    if (silent_render_seen())
    {
        std::fprintf (stderr, "FAILED: a render that should sound was silent\n");
        return 1;
    }
    return 0;
}

} // namespace vlmk::bench
