// The delay, looper, grain and shimmer blocks in the effects strip at 48 kHz in
// 32-sample sub-blocks: each block alone in the strip, switched on, the
// chain run once per sub-block on a fresh stretch of a two-tone signal.
//
//   BM_Block/<case>   see the table below
//   BM_Block/empty    the strip without a block: the framework's share
//
// Counter ns/smp: nanoseconds per sample of the strip.
#include "strip_bench.h"

namespace {

using namespace vlmk;

const std::vector<bench::StripCase>& cases()
{
    static const std::vector<bench::StripCase> list {
        { "DelayFx_1", { { "IsOn", 1.0f }, { "Feedback", 0.6f } }, false },
        { "DelayFx_1", { { "IsOn", 1.0f }, { "Feedback", 0.6f }, { "PingPong", 1.0f } }, false },
        { "Loophole_1", { { "IsOn", 1.0f } }, false },
        { "Loophole_1", { { "IsOn", 1.0f }, { "Dense", 1.0f }, { "Reverse", 1.0f } }, false },
        { "GrainFx_1", { { "IsOn", 1.0f } }, false },
        { "GrainFx_1", { { "IsOn", 1.0f }, { "Calm", 1.0f } }, false },
        { "ShimmerFx_1", { { "IsOn", 1.0f } }, false },
        { "ShimmerFx_1", { { "IsOn", 1.0f }, { "Shift", 12.0f }, { "Size", 1.0f }, { "Dark", 19000.0f } }, false },
        { "", {}, false },
    };
    return list;
}

// A few seconds in, so loops, echoes, grains and tails are all running.
struct Fixture : bench::StripFixture
{
    Fixture()
        : StripFixture ({ .strip_id = "fx1",
                          .def = test::block_defs().get_fx_def(),
                          .input = bench::two_tones (110.0, 3300.0),
                          .with_voice = false,
                          .note_start = false,
                          .warm_blocks = (int) (rate * 3.0) / sub_block,
                          .warm_on_input = true },
                        cases())
    {
    }
};

Fixture* fixture = nullptr;

void BM_Block (benchmark::State& state, int index) { bench::run_strip_case (state, *fixture, index); }

BENCHMARK_CAPTURE (BM_Block, delay, 0);
BENCHMARK_CAPTURE (BM_Block, delay_ping_pong, 1);
BENCHMARK_CAPTURE (BM_Block, loophole, 2);
BENCHMARK_CAPTURE (BM_Block, loophole_dense_reverse, 3);
BENCHMARK_CAPTURE (BM_Block, grains, 4);
BENCHMARK_CAPTURE (BM_Block, grains_calm, 5);
BENCHMARK_CAPTURE (BM_Block, shimmer, 6);
BENCHMARK_CAPTURE (BM_Block, shimmer_octave_dark, 7);
BENCHMARK_CAPTURE (BM_Block, empty, 8);

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
