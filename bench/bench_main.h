#pragma once
// The main of a benchmark program: JUCE initialised, one fixture built before
// the benchmarks run and torn down after them.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vlmk::bench {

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
    return 0;
}

} // namespace vlmk::bench
