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
#include "bench_main.h"
#include "../tests/blocks/block_rig.h"
#include "../tests/blocks/swing_modulation.h"

#include "core/audio_thread.h"
#include "dsp/resonator/modal_bank.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace vlmk;

constexpr int sub_block = 32;
constexpr double rate = 48000.0;

struct Case
{
    bool with_block;
    bool modulated;
    int stored_modes;   // 0: the default bank
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> list {
        { true, false, 0 },
        { true, true, 0 },
        { true, false, 32 },
        { false, false, 0 },
    };
    return list;
}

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

struct Strip
{
    Strip (const Case& c, const std::shared_ptr<test::SwingSource>& source)
        : rig_owner (std::make_unique<test::BlockRig>()), rig (*rig_owner),
          state ("fil", rig.lock, &rig.undo, nullptr),
          chain (test::block_defs().get_filter_def()->make_chain (&state, &rig.voices[0], &rig))
    {
        auto tree = state.make_default_tree();
        for (const auto& entry : test::block_defs().get_filter_def()->block_prop_defaults)
            tree.setProperty (entry.name, entry.value, nullptr);
        chain->set_sample_rate (rate);
        if (! c.with_block)
            return;
        chain->insert_block ("ResoBlock_1", 0);
        auto block = chain->find_block ("ResoBlock_1");
        rig.param ("z03_00_fil_ResoBlock_1_Amt")->set_value (0.7f);
        rig.param ("z03_00_fil_ResoBlock_1_Reso")->set_value (0.6f);
        if (c.stored_modes > 0)
        {
            block->set_property ("coeffs_L", stored_bank (c.stored_modes));
            block->set_property ("coeffs_R", stored_bank (c.stored_modes));
        }
        if (c.modulated)
            test::route_generic_params (*block, source, 0.2f, *rig.registry);
    }

    ~Strip()
    {
        rig.registry->clear_all_modulation();
        chain.reset();
    }

    std::unique_ptr<test::BlockRig> rig_owner;
    test::BlockRig& rig;
    BlockStripState state;
    test::StripForwarder forwarder { state };
    std::shared_ptr<BlockChain> chain;
};

struct Fixture
{
    Fixture()
    {
        juce::Random random (3);
        for (int i = 0; i < sub_block * 64; ++i)
            input.push_back ((float) (0.3 * std::sin (2.0 * 3.141592653589793 * 220.0 * i / rate)) + (random.nextFloat() - 0.5f) * 0.05f);
        for (const auto& c : cases())
            strips.push_back (std::make_unique<Strip> (c, source));
        const juce::ScopedNoDenormals no_denormals;
        const AudioThread::Scope audio;
        for (auto& strip : strips)
        {
            strip->chain->note_started (220.0f);
            for (int b = 0; b < 100; ++b)
                strip->chain->process (buffer, sub_block, 1.0f);
        }
    }

    ~Fixture() { strips.clear(); }

    std::shared_ptr<test::SwingSource> source = std::make_shared<test::SwingSource>();
    std::vector<float> input;
    StereoBuffer buffer { sub_block };
    std::vector<std::unique_ptr<Strip>> strips;
};

Fixture* fixture = nullptr;

void BM_Reso (benchmark::State& state, int index)
{
    auto& f = *fixture;
    auto& strip = *f.strips[(size_t) index];
    auto& chain = *strip.chain;
    Voice* voice = &strip.rig.voices[0];
    const bool modulated = cases()[(size_t) index].modulated;
    int offset = 0;
    const juce::ScopedNoDenormals no_denormals;
    const AudioThread::Scope audio;
    for (auto _ : state)
    {
        std::copy_n (f.input.data() + offset, sub_block, f.buffer.left.data);
        std::copy_n (f.input.data() + offset, sub_block, f.buffer.right.data);
        offset = (offset + sub_block) % (int) f.input.size();
        if (modulated)
        {
            f.source->step (0.01f);
            strip.rig.registry->tick_voice_modulation (voice, sub_block);
        }
        chain.process (f.buffer, sub_block, 1.0f);
        benchmark::DoNotOptimize (f.buffer.left.data[0]);
    }
    state.counters["ns/smp"] = benchmark::Counter ((double) sub_block, benchmark::Counter::kIsIterationInvariantRate
                                                                           | benchmark::Counter::kInvert);
}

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
    state.counters["ns/smp"] = benchmark::Counter ((double) sub_block, benchmark::Counter::kIsIterationInvariantRate
                                                                           | benchmark::Counter::kInvert);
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
