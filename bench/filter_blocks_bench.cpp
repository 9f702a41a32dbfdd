// The filter and distortion blocks, one voice at 48 kHz in 32-sample
// sub-blocks: each block alone in a voice's filter strip, switched on, the
// chain run once per sub-block on a fresh 32-sample stretch of a sine.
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
        { "AnalogFil_1", { { "Cutoff", 800.0f }, { "Reso", 0.6f }, { "Type", 0.0f } }, false },
        { "AnalogFil_1", { { "Cutoff", 800.0f }, { "Reso", 0.6f }, { "Type", 1.0f } }, false },
        { "AnalogFil_1", { { "Cutoff", 800.0f }, { "Reso", 0.6f }, { "Type", 2.0f } }, false },
        { "AnalogFil_1", { { "Cutoff", 800.0f }, { "Reso", 0.6f }, { "Type", 3.0f } }, false },
        { "AnalogFil_1", { { "Cutoff", 800.0f }, { "Reso", 0.6f }, { "Type", 4.0f } }, false },
        { "AnalogFil_1", { { "Cutoff", 800.0f }, { "Reso", 0.6f }, { "Type", 5.0f } }, false },
        { "AnalogFil_1", { { "Cutoff", 800.0f }, { "Reso", 0.6f }, { "Type", 4.0f } }, true },
        { "MultiFil_1", { { "Cutoff", 800.0f }, { "Reso", 0.5f }, { "Mode", 1.0f }, { "Routing", 0.0f } }, false },
        { "MultiFil_1", { { "Cutoff", 800.0f }, { "Reso", 0.5f }, { "Mode", 1.0f }, { "Routing", 1.0f } }, false },
        { "MultiFil_1", { { "Cutoff", 800.0f }, { "Reso", 0.5f }, { "Mode", 1.0f }, { "Routing", 1.0f } }, true },
        { "CombFil_1", { { "Amt", 0.5f }, { "FB", 0.6f }, { "Mode", 0.0f } }, false },
        { "CombFil_1", { { "Amt", 0.5f }, { "FB", 0.6f }, { "Mode", 1.0f } }, false },
        { "CombFil_1", { { "Amt", 0.5f }, { "FB", 0.6f }, { "Mode", 0.0f } }, true },
        { "AsymDrive_1", { { "Drive", 4.0f }, { "Asym", 0.2f } }, false },
        { "AsymDrive_1", { { "Drive", 4.0f }, { "Asym", 0.2f } }, true },
        { "Saturate_1", { { "Drive", 10.0f }, { "Wet", 0.8f }, { "Type", 2.0f } }, false },
        { "Saturate_1", { { "Drive", 10.0f }, { "Wet", 0.8f }, { "Type", 2.0f } }, true },
        { "CrushBlock_1", { { "Wet", 0.8f }, { "Amplitude", 0.5f }, { "Phase", 0.5f } }, false },
        { "CrushBlock_1", { { "Wet", 0.8f }, { "Amplitude", 0.5f }, { "Phase", 0.5f } }, true },
        { "", {}, false },
    };
    return list;
}

struct Fixture : bench::StripFixture
{
    Fixture() : StripFixture ("fil", test::block_defs().get_filter_def(), cases()) {}
};

Fixture* fixture = nullptr;

void BM_Block (benchmark::State& state, int index) { bench::run_strip_case (state, *fixture, index); }

BENCHMARK_CAPTURE (BM_Block, analog_simple, 0);
BENCHMARK_CAPTURE (BM_Block, analog_ladder, 1);
BENCHMARK_CAPTURE (BM_Block, analog_dirty, 2);
BENCHMARK_CAPTURE (BM_Block, analog_dirty_b, 3);
BENCHMARK_CAPTURE (BM_Block, analog_acid, 4);
BENCHMARK_CAPTURE (BM_Block, analog_cream, 5);
BENCHMARK_CAPTURE (BM_Block, analog_acid_modulated, 6);
BENCHMARK_CAPTURE (BM_Block, multi_single, 7);
BENCHMARK_CAPTURE (BM_Block, multi_parallel, 8);
BENCHMARK_CAPTURE (BM_Block, multi_parallel_modulated, 9);
BENCHMARK_CAPTURE (BM_Block, comb_classic, 10);
BENCHMARK_CAPTURE (BM_Block, comb_physis, 11);
BENCHMARK_CAPTURE (BM_Block, comb_classic_modulated, 12);
BENCHMARK_CAPTURE (BM_Block, asym_drive, 13);
BENCHMARK_CAPTURE (BM_Block, asym_drive_modulated, 14);
BENCHMARK_CAPTURE (BM_Block, saturate_soft, 15);
BENCHMARK_CAPTURE (BM_Block, saturate_soft_modulated, 16);
BENCHMARK_CAPTURE (BM_Block, crush, 17);
BENCHMARK_CAPTURE (BM_Block, crush_modulated, 18);
BENCHMARK_CAPTURE (BM_Block, empty, 19);

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
