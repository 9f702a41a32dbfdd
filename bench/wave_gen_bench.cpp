// The wave generator's cost for one voice at 48 kHz in 32-sample sub-blocks:
// the block in its voice's oscillator strip, run the way the voice runs it.
//
//   BM_WaveGenChain/u/w/s/hz  the strip with one generator: u = Unison index
//                          (0: one pair, 4: five voices), w = WaveForm index,
//                          s = PM in percent (the phase bend of sine and
//                          triangle), hz the note (the low notes read the
//                          longest tables)
//   BM_UnisonBank/u/w/s/hz the oscillator bank alone (no parameter reads, no mix)
//
// Counters: ns per voice sample (ns/smp), peak (of the last sub-block; a
// silent render fails the program).
#include "bench_main.h"
#include "../tests/blocks/block_rig.h"

#include "blocks/wave_gen_block.h"
#include "core/audio_thread.h"
#include "dsp/oscillators/unison_osc.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace vlmk;

constexpr int sub_block = 32;
constexpr double rate = 48000.0;

struct Fixture
{
    Fixture()
    {
        rig.set01 ("osc1_chain_on", 1.0f);
        chain->set_sample_rate (rate);
        chain->insert_block ("WaveGenBlock_1", 0);
        rig.param ("osc1_WaveGenBlock_1_Mix")->set_value (1.0f);
        rig.param ("osc1_WaveGenBlock_1_Detune")->set_value (0.3f);
        rig.param ("osc1_WaveGenBlock_1_Spread")->set_value (0.5f);
        bank.set_sample_rate (rate);
    }

    void configure (int unison, int wave, int pm_percent, float hz)
    {
        const float pm = (float) pm_percent / 100.0f;
        rig.param ("osc1_WaveGenBlock_1_PM")->set_value (pm);
        rig.param ("osc1_WaveGenBlock_1_Unison")->set_value ((float) unison);
        rig.param ("osc1_WaveGenBlock_1_WaveForm")->set_value ((float) wave);
        const AudioThread::Scope audio;
        chain->note_started (hz);
        for (int b = 0; b < 100; ++b)   // ramps and fades settle
            chain->process (buffer, sub_block, 1.0f);

        bank.set_mode (wave, true);
        bank.set_voice_count (unison + 1);
        bank.set_frequency (hz);
        bank.set_detune (0.3f);
        bank.set_spread (0.5f);
        bank.set_shape (pm);
        bank.restart_phases (false);
    }

    test::BlockRig rig;
    BlockStripState strip { "osc1", rig.lock, &rig.undo, nullptr };
    std::shared_ptr<BlockChain> chain = test::block_defs().get_osc_def()->make_chain (&strip, &rig.voices[0], &rig);
    StereoBuffer buffer { sub_block };
    UnisonOscBank bank;
};

Fixture* fixture = nullptr;

// ns/smp, and the peak of the last rendered sub-block (a silent one fails).
void report (benchmark::State& state, const StereoBuffer& buffer)
{
    state.counters["ns/smp"] = vlmk::bench::ns_per (sub_block);
    float peak = 0.0f;
    for (int i = 0; i < sub_block; ++i)
        peak = std::max ({ peak, std::abs (buffer.left[i]), std::abs (buffer.right[i]) });
    vlmk::bench::check_peak (state, peak);
}

void BM_WaveGenChain (benchmark::State& state)
{
    fixture->configure ((int) state.range (0), (int) state.range (1), (int) state.range (2), (float) state.range (3));
    auto& buffer = fixture->buffer;
    const AudioThread::Scope audio;
    for (auto _ : state)
    {
        buffer.clear (sub_block);
        fixture->chain->process (buffer, sub_block, 1.0f);
        benchmark::DoNotOptimize (buffer.left.data[0]);
    }
    report (state, buffer);
}

void BM_UnisonBank (benchmark::State& state)
{
    fixture->configure ((int) state.range (0), (int) state.range (1), (int) state.range (2), (float) state.range (3));
    auto& buffer = fixture->buffer;
    for (auto _ : state)
    {
        buffer.clear (sub_block);
        fixture->bank.render (buffer.left.data, buffer.right.data, sub_block);
        benchmark::DoNotOptimize (buffer.left.data[0]);
    }
    report (state, buffer);
}

// At 220 Hz: saw with one pair and with five voices; the other waves with
// one pair, sine and triangle also bent. The saw's pair also at 55 and
// 1760 Hz.
void wave_cases (benchmark::internal::Benchmark* b)
{
    b->Args ({ 0, UnisonOsc::saw, 0, 220 })->Args ({ 4, UnisonOsc::saw, 0, 220 });
    for (const int wave : { UnisonOsc::pulse, UnisonOsc::sine, UnisonOsc::triangle, UnisonOsc::noise })
        b->Args ({ 0, wave, 0, 220 });
    b->Args ({ 0, UnisonOsc::sine, 50, 220 })->Args ({ 0, UnisonOsc::triangle, 50, 220 });
    b->Args ({ 0, UnisonOsc::saw, 0, 55 })->Args ({ 0, UnisonOsc::saw, 0, 1760 });
}

BENCHMARK (BM_WaveGenChain)->Apply (wave_cases);
BENCHMARK (BM_UnisonBank)->Apply (wave_cases);

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
