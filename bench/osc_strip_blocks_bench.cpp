// The oscillator-strip modulation blocks, one voice at 48 kHz in 32-sample
// sub-blocks: each block alone in a voice's oscillator strip, switched on,
// the chain run once per sub-block on a fresh 32-sample stretch of a sine.
//
//   BM_Block/<type>            parameters at rest (values read once per sub-block)
//   BM_Block/<type>_modulated  every generic parameter routed to a source that
//                              moves each sub-block (the voice's refresh included)
//   BM_Block/empty             the strip without a block: the framework's share
//
// Counter ns/smp: nanoseconds per sample of the voice.
#include "strip_bench.h"

namespace {

using namespace vlmk;

const std::vector<bench::StripCase>& cases()
{
    static const std::vector<bench::StripCase> list {
        { "CarrierMod_1", { { "Amt", 2.0f }, { "Freq", 4.0f }, { "Spread", 0.25f } }, false },
        { "CarrierMod_1", { { "Amt", 2.0f }, { "Freq", 4.0f }, { "Spread", 0.25f } }, true },
        { "AmpMod_1", { { "Amt", 0.7f }, { "Ratio", 0.5f } }, false },
        { "AmpMod_1", { { "Amt", 0.7f }, { "Ratio", 0.5f } }, true },
        { "RingMod_1", { { "Amt", 0.8f }, { "Ratio", 1.0f }, { "Mode", 0.0f } }, false },
        { "RingMod_1", { { "Amt", 0.8f }, { "Ratio", 1.0f }, { "Mode", 1.0f } }, false },
        { "RingMod_1", { { "Amt", 0.8f }, { "Ratio", 1.0f }, { "Mode", 0.0f } }, true },
        { "OrbMod_1", { { "Amt", 0.5f }, { "Ratio", 0.25f }, { "Mode", 0.0f } }, false },
        { "OrbMod_1", { { "Amt", 0.5f }, { "Ratio", 0.25f }, { "Mode", 1.0f } }, false },
        { "OrbMod_1", { { "Amt", 0.5f }, { "Ratio", 0.25f }, { "Mode", 2.0f } }, false },
        { "OrbMod_1", { { "Amt", 0.5f }, { "Ratio", 0.25f }, { "Mode", 0.0f } }, true },
        { "", {}, false },
    };
    return list;
}

struct Fixture : bench::StripFixture
{
    Fixture() : StripFixture ("osc1", test::block_defs().get_osc_def(), cases()) {}
};

Fixture* fixture = nullptr;

void BM_Block (benchmark::State& state, int index) { bench::run_strip_case (state, *fixture, index); }

BENCHMARK_CAPTURE (BM_Block, fm, 0);
BENCHMARK_CAPTURE (BM_Block, fm_modulated, 1);
BENCHMARK_CAPTURE (BM_Block, am, 2);
BENCHMARK_CAPTURE (BM_Block, am_modulated, 3);
BENCHMARK_CAPTURE (BM_Block, ring, 4);
BENCHMARK_CAPTURE (BM_Block, bell, 5);
BENCHMARK_CAPTURE (BM_Block, ring_modulated, 6);
BENCHMARK_CAPTURE (BM_Block, orbit_parabel, 7);
BENCHMARK_CAPTURE (BM_Block, orbit_circle, 8);
BENCHMARK_CAPTURE (BM_Block, orbit_ellipse, 9);
BENCHMARK_CAPTURE (BM_Block, orbit_parabel_modulated, 10);
BENCHMARK_CAPTURE (BM_Block, empty, 11);

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
