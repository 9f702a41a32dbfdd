// The cloud reverb block in the effects strip at 48 kHz in 32-sample
// sub-blocks, alone in the strip, switched on, on a two-tone signal.
//
//   BM_Clouds/defaults   parameters at their defaults (6 delay stages)
//   BM_Clouds/lush_0     one delay stage
//   BM_Clouds/lush_1     twelve delay stages
//   BM_Clouds/empty      the strip without a block: the framework's share
//
// Counter ns/smp: nanoseconds per sample of the strip.
#include "strip_bench.h"

namespace {

using namespace vlmk;

const std::vector<bench::StripCase>& cases()
{
    static const std::vector<bench::StripCase> list {
        { "CloudsFx_1", { { "IsOn", 1.0f } }, false },
        { "CloudsFx_1", { { "IsOn", 1.0f }, { "Lush", 0.0f } }, false },
        { "CloudsFx_1", { { "IsOn", 1.0f }, { "Lush", 1.0f } }, false },
        { "", {}, false },
    };
    return list;
}

struct Fixture : bench::StripFixture
{
    Fixture()
        : StripFixture ({ .strip_id = "fx1",
                          .def = test::block_defs().get_fx_def(),
                          .input = bench::two_tones (220.0, 1870.0),
                          .with_voice = false,
                          .note_start = false,
                          .warm_on_input = true },
                        cases())
    {
    }
};

Fixture* fixture = nullptr;

void BM_Clouds (benchmark::State& state, int index) { bench::run_strip_case (state, *fixture, index); }

BENCHMARK_CAPTURE (BM_Clouds, defaults, 0);
BENCHMARK_CAPTURE (BM_Clouds, lush_0, 1);
BENCHMARK_CAPTURE (BM_Clouds, lush_1, 2);
BENCHMARK_CAPTURE (BM_Clouds, empty, 3);

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
