// The cloud reverb block in the effects strip (see fx_strip_bench.h).
//
//   BM_Clouds/defaults   parameters at their defaults (6 delay stages)
//   BM_Clouds/lush_0     one delay stage
//   BM_Clouds/lush_1     twelve delay stages
//   BM_Clouds/empty      the strip without a block: the framework's share
#include "fx_strip_bench.h"

namespace {

using namespace vlmk;

const std::vector<bench::FxCase>& cases()
{
    static const std::vector<bench::FxCase> list {
        { "CloudsFx_1", "", {} },
        { "CloudsFx_1", "", { { "Lush", 0.0f } } },
        { "CloudsFx_1", "", { { "Lush", 1.0f } } },
        { "", "", {} },
    };
    return list;
}

struct CloudsFixture : bench::FxStripFixture
{
    CloudsFixture() : FxStripFixture (cases()) {}
};

CloudsFixture* fixture = nullptr;

void BM_Clouds (benchmark::State& state, int index) { bench::run_fx_case (state, *fixture, index); }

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
