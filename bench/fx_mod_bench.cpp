// The chorus, phaser, reverb and Juno-60 chorus blocks in the effects strip
// at 48 kHz in 32-sample sub-blocks: each block alone in the strip, switched
// on, the chain run once per sub-block on a fresh stretch of a two-tone
// signal (so the effects never fall silent and skip their engines).
//
//   BM_Block/<type>          parameters at their defaults
//   BM_Block/chorus_thick    the chorus with all 20 voices
//   BM_Block/juno_<mode>     the Juno-60 chorus in each mode
//   BM_Block/empty           the strip without a block: the framework's share
//
// Counter ns/smp: nanoseconds per sample (one stereo frame).
#include "strip_bench.h"

namespace {

using namespace vlmk;

const std::vector<bench::StripCase>& cases()
{
    static const std::vector<bench::StripCase> list {
        { "ChorusFx_1", {}, false },
        { "ChorusFx_1", { { "Thick", 1.0f } }, false },
        { "PhaserFx_1", {}, false },
        { "ReverbFx_1", {}, false },
        { "J60Chorus_1", { { "Mode", 0.0f } }, false },
        { "J60Chorus_1", { { "Mode", 1.0f } }, false },
        { "J60Chorus_1", { { "Mode", 2.0f } }, false },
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
                          .note_start = false },
                        cases())
    {
    }
};

Fixture* fixture = nullptr;

void BM_Block (benchmark::State& state, int index) { bench::run_strip_case (state, *fixture, index); }

BENCHMARK_CAPTURE (BM_Block, chorus, 0);
BENCHMARK_CAPTURE (BM_Block, chorus_thick, 1);
BENCHMARK_CAPTURE (BM_Block, phaser, 2);
BENCHMARK_CAPTURE (BM_Block, reverb, 3);
BENCHMARK_CAPTURE (BM_Block, juno_mode_1, 4);
BENCHMARK_CAPTURE (BM_Block, juno_mode_2, 5);
BENCHMARK_CAPTURE (BM_Block, juno_mode_1_2, 6);
BENCHMARK_CAPTURE (BM_Block, empty, 7);

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
