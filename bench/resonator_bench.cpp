// The resonator block, one voice at 48 kHz in 32-sample sub-blocks, alone in
// a voice's filter strip, the chain run once per sub-block on a fresh
// 32-sample stretch of a sine with noise.
//
//   BM_Reso/overtones            the default 16-mode bank on both channels
//   BM_Reso/overtones_modulated  every parameter moving each sub-block ("Reso"
//                                keeps its ramp busy: coefficients every 16 samples)
//   BM_Reso/modes32              a stored 32-mode fingerprint
//   BM_Reso/empty                the strip without a block
//   BM_Bank/<n>                  one ModalBank of n modes alone, per channel
//
// Counter ns/smp: nanoseconds per sample of the voice (both channels).
#include "strip_bench.h"

#include "dsp/resonator/modal_bank.h"

namespace {

using namespace vlmk;

constexpr int sub_block = bench::StripFixture::sub_block;
constexpr double rate = bench::StripFixture::rate;

juce::var stored_bank (int modes)
{
    juce::Array<juce::var> items { ModalBank::format_tag, modes, "bench" };
    for (int k = 0; k < modes; ++k)
    {
        items.add (1.0 + k * 1.37);
        items.add (1.0 / (1.0 + k));
    }
    return items;
}

const std::vector<bench::StripCase>& cases()
{
    const bench::StripCase::Values values { { "Amt", 0.7f }, { "Reso", 0.6f } };
    static const std::vector<bench::StripCase> list {
        { "ResoBlock_1", values, false },
        { "ResoBlock_1", values, true },
        { "ResoBlock_1", values, false,
          [] (VoiceBlock& block)
          {
              block.set_property ("coeffs_L", stored_bank (32));
              block.set_property ("coeffs_R", stored_bank (32));
          } },
        { "", {}, false },
    };
    return list;
}

struct Fixture : bench::StripFixture
{
    Fixture()
        : StripFixture ({ .strip_id = "fil",
                          .def = test::block_defs().get_filter_def(),
                          .input = [random = juce::Random (3)] (int i) mutable
                          {
                              return (float) (0.3 * std::sin (2.0 * 3.141592653589793 * 220.0 * i / rate))
                                     + (random.nextFloat() - 0.5f) * 0.05f;
                          },
                          .module_properties = true,
                          .no_denormals = true },
                        cases())
    {
    }
};

Fixture* fixture = nullptr;

void BM_Reso (benchmark::State& state, int index) { bench::run_strip_case (state, *fixture, index); }

void BM_Bank (benchmark::State& state)
{
    const int modes = (int) state.range (0);
    auto bank = ModalBank::from_var (stored_bank (modes));
    bank->prepare (rate);
    std::vector<float> block ((size_t) sub_block);
    const auto& input = fixture->input;
    int offset = 0;
    const juce::ScopedNoDenormals no_denormals;
    for (auto _ : state)
    {
        std::copy_n (input.data() + offset, sub_block, block.data());
        offset = (offset + sub_block) % (int) input.size();
        bank->set_params (220.0f, 0.6f, 0.0f, 1.0f);
        bank->process (block.data(), sub_block);
        benchmark::DoNotOptimize (block[0]);
    }
    state.counters["ns/smp"] = bench::ns_per (sub_block);
}

BENCHMARK_CAPTURE (BM_Reso, overtones, 0);
BENCHMARK_CAPTURE (BM_Reso, overtones_modulated, 1);
BENCHMARK_CAPTURE (BM_Reso, modes32, 2);
BENCHMARK_CAPTURE (BM_Reso, empty, 3);
BENCHMARK (BM_Bank)->Arg (16)->Arg (32);

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
