// The EQ, smart EQ, multiband compressor and diffuser blocks in the effects
// strip at 48 kHz in 32-sample sub-blocks: each block alone in the strip,
// switched on, the chain run once per sub-block on a fresh stretch of a
// two-tone signal.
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
        { "EQBlock_1", { { "IsOn", 1.0f }, { "band1", 0.5f }, { "band2", -0.3f }, { "band3", 0.25f } }, false },
        { "MagicEq_1", { { "IsOn", 1.0f } }, false },
        { "OttBlock_1", { { "IsOn", 1.0f }, { "band2", 0.6f } }, false },
        { "OttBlock_1", { { "IsOn", 1.0f }, { "band1", -0.5f }, { "band2", 0.6f }, { "band3", 0.4f }, { "use_low", 1.0f },
                          { "use_high", 1.0f } }, false },
        { "Diffuser_1", { { "IsOn", 1.0f }, { "Wet", 0.6f }, { "Sugar", 0.5f } }, false },
        { "", {}, false },
    };
    return list;
}

struct Fixture : bench::StripFixture
{
    Fixture()
        : StripFixture ({ .strip_id = "fx1",
                          .def = test::block_defs().get_fx_def(),
                          .input = bench::two_tones (110.0, 3300.0),
                          .warm_blocks = 200 },
                        cases())
    {
    }
};

Fixture* fixture = nullptr;

void BM_Block (benchmark::State& state, int index) { bench::run_strip_case (state, *fixture, index); }

BENCHMARK_CAPTURE (BM_Block, eq, 0);
BENCHMARK_CAPTURE (BM_Block, smart_eq, 1);
BENCHMARK_CAPTURE (BM_Block, ott_main_only, 2);
BENCHMARK_CAPTURE (BM_Block, ott_three_bands, 3);
BENCHMARK_CAPTURE (BM_Block, diffuser, 4);
BENCHMARK_CAPTURE (BM_Block, empty, 5);

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
