// The LADDER and CREAM models on their own, a stereo pair in 32-sample
// sub-blocks at each host rate, set_params before every sub-block:
//
//   BM_Ladder/<rate>, BM_Cream/<rate>  cutoff and resonance at rest
//   .../<rate>_moving                   the cutoff moving every sub-block (a glide or an envelope)
//
// Counters: ns/smp, nanoseconds per host-rate sample of the pair; peak, the
// largest output of the timed runs (a silent model fails the benchmark and the program).
#include "bench_main.h"

#include "dsp/filters/analog_filters.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace vlmk;

template <typename Model>
void BM_Model (benchmark::State& state, double rate, bool moving)
{
    Model left, right;
    left.prepare (rate);
    right.prepare (rate);
    constexpr int sub = 32;
    std::vector<float> input ((size_t) sub * 64);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (float) (0.3 * std::sin (2.0 * 3.141592653589793 * 220.0 * (double) i / rate));
    float l[sub], r[sub];
    float peak = 0.0f;
    size_t offset = 0;
    int block = 0;
    auto run_block = [&] {
        std::copy_n (input.data() + offset, sub, l);
        std::copy_n (input.data() + offset, sub, r);
        offset = (offset + sub) % input.size();
        const float cutoff = moving ? 800.0f + 400.0f * (float) std::sin (0.05 * block++) : 800.0f;
        left.set_params (cutoff, 0.6f);
        right.set_params (cutoff, 0.6f);
        Model::process_pair (left, right, l, r, sub);
    };
    for (int b = 0; b < 64; ++b)   // past the first, quiet samples
        run_block();
    for (auto _ : state)
    {
        run_block();
        peak = std::max (peak, std::abs (l[0]));
        benchmark::DoNotOptimize (l[0]);
    }
    state.counters["ns/smp"] = bench::ns_per (sub);
    bench::check_peak (state, peak);
}

void BM_Ladder (benchmark::State& state, double rate, bool moving) { BM_Model<ValimakiLadder> (state, rate, moving); }
void BM_Cream (benchmark::State& state, double rate, bool moving) { BM_Model<Korg1Filter> (state, rate, moving); }

BENCHMARK_CAPTURE (BM_Ladder, 44k1, 44100.0, false);
BENCHMARK_CAPTURE (BM_Ladder, 44k1_moving, 44100.0, true);
BENCHMARK_CAPTURE (BM_Ladder, 48k, 48000.0, false);
BENCHMARK_CAPTURE (BM_Ladder, 48k_moving, 48000.0, true);
BENCHMARK_CAPTURE (BM_Ladder, 96k, 96000.0, false);
BENCHMARK_CAPTURE (BM_Ladder, 96k_moving, 96000.0, true);
BENCHMARK_CAPTURE (BM_Ladder, 192k, 192000.0, false);
BENCHMARK_CAPTURE (BM_Ladder, 192k_moving, 192000.0, true);
BENCHMARK_CAPTURE (BM_Cream, 44k1, 44100.0, false);
BENCHMARK_CAPTURE (BM_Cream, 44k1_moving, 44100.0, true);
BENCHMARK_CAPTURE (BM_Cream, 48k, 48000.0, false);
BENCHMARK_CAPTURE (BM_Cream, 48k_moving, 48000.0, true);
BENCHMARK_CAPTURE (BM_Cream, 96k, 96000.0, false);
BENCHMARK_CAPTURE (BM_Cream, 96k_moving, 96000.0, true);
BENCHMARK_CAPTURE (BM_Cream, 192k, 192000.0, false);
BENCHMARK_CAPTURE (BM_Cream, 192k_moving, 192000.0, true);

} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (vlmk::bench::silent_render_seen())
    {
        std::fprintf (stderr, "FAILED: a render that should sound was silent\n");
        return 1;
    }
    return 0;
}
