// The longest sub-block of an effect block around a switch, an insertion
// and a chain reset, in the effects strip in 32-sample sub-blocks on a tone.
//
//   BM_Switch/<block>/<rate>   on, 0.3 s; off, 0.1 s; on again, 0.5 s
//   BM_Insert/<block>/<rate>   inserted, 0.3 s; removed, 0.05 s; inserted again, 0.5 s
//   BM_Reset/<block>/<rate>    0.3 s; a chain reset asked for off the audio thread, 0.5 s
//   BM_Steady/<block>/<rate>   0.3 s; 0.5 s more without an event: the block's own worst
//
// Only the chain's audio calls are timed, each on its own, from the first
// event on, in the thread's CPU time (so that another process taking the
// core does not count). Counters: worst_us (the longest sub-block, median
// over the iterations), worst_max_us (the longest of all), budget%
// (worst_us as a share of the sub-block's duration) and peak (the output's
// peak: a silent render fails).
#include "bench_main.h"
#include "../tests/blocks/block_rig.h"

#include "core/audio_thread.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using namespace vlmk;

constexpr int sub = 32;

double thread_micros() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1.0e6 + (double) t.tv_nsec * 1.0e-3;
}

struct Rig
{
    explicit Rig (double rate_) : rate (rate_)
    {
        rig.set01 ("fx1_on", 1.0f);
        chain->set_sample_rate (rate);
    }

    void insert (const juce::String& iid)
    {
        chain->insert_block (iid, chain->active_count());
        block = chain->find_block (iid).get();
        block->on_param->set_value01 (1.0f);
    }

    // Seconds of the tone through the chain; with `timed`, the longest call
    // so far is kept.
    void play (double seconds, bool timed)
    {
        const AudioThread::Scope audio;
        const int blocks = (int) (seconds * rate) / sub;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < sub; ++i)
            {
                const float x = (float) (0.4 * std::sin (2.0 * 3.141592653589793 * 220.0 * (samples + i) / rate));
                buffer.left[i] = buffer.right[i] = x;
            }
            samples += sub;
            const double start = thread_micros();
            chain->process (buffer, sub, 1.0f);
            const double end = thread_micros();
            if (timed)
                worst = std::max (worst, end - start);
            for (int i = 0; i < sub; ++i)
                peak = std::max (peak, std::max (std::abs (buffer.left[i]), std::abs (buffer.right[i])));
        }
    }

    double rate;
    test::BlockRig rig;
    BlockStripState strip { "fx1", rig.lock, &rig.undo, nullptr };
    std::shared_ptr<BlockChain> chain = test::block_defs().get_fx_def()->make_chain (&strip, nullptr, &rig);
    VoiceBlock* block = nullptr;
    StereoBuffer buffer { sub };
    int samples = 0;
    double worst = 0.0;
    float peak = 0.0f;
};

enum class Event { switch_off_on, insert, reset, none };

void run (benchmark::State& state, const char* iid, double rate, Event event)
{
    std::vector<double> worst;
    float peak = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto rig = std::make_unique<Rig> (rate);
        rig->insert (iid);
        rig->play (0.3, false);
        state.ResumeTiming();
        switch (event)
        {
            case Event::switch_off_on:
                rig->block->on_param->set_value01 (0.0f);
                rig->play (0.1, true);
                rig->block->on_param->set_value01 (1.0f);
                break;
            case Event::insert:
                rig->chain->remove_block (0);
                rig->play (0.05, true);
                rig->insert (iid);
                break;
            case Event::reset:
                rig->chain->reset();
                break;
            case Event::none:
                break;
        }
        rig->play (0.5, true);
        state.PauseTiming();
        worst.push_back (rig->worst);
        peak = std::max (peak, rig->peak);
        rig.reset();
        state.ResumeTiming();
    }
    if (! (peak > 0.0f))
    {
        state.SkipWithError ("silent render");
        return;
    }
    std::sort (worst.begin(), worst.end());
    const double median = worst[worst.size() / 2];
    state.counters["worst_us"] = median;
    state.counters["worst_max_us"] = worst.back();
    state.counters["budget%"] = 100.0 * median / (1.0e6 * sub / rate);
    state.counters["peak"] = peak;
}

const char* const blocks[] = { "CloudsFx_1", "DelayFx_1", "Loophole_1", "GrainFx_1", "ShimmerFx_1",
                               "PhaserFx_1", "ReverbFx_1", "ChorusFx_1", "OttBlock_1", "J60Chorus_1" };

void register_all()
{
    const std::pair<const char*, Event> events[] = { { "BM_Switch", Event::switch_off_on },
                                                     { "BM_Insert", Event::insert },
                                                     { "BM_Reset", Event::reset },
                                                     { "BM_Steady", Event::none } };
    for (const auto& [name, event] : events)
        for (const char* iid : blocks)
            for (const double rate : { 48000.0, 192000.0 })
            {
                const auto label = std::string (name) + "/" + iid + "/" + std::to_string ((int) (rate / 1000.0)) + "k";
                benchmark::RegisterBenchmark (label.c_str(), [iid, rate, event = event] (benchmark::State& s) { run (s, iid, rate, event); })
                    ->Iterations (5)
                    ->Unit (benchmark::kMillisecond);
            }
}

struct Fixture
{
    Fixture() { test::block_defs(); }
};

Fixture* fixture = nullptr;

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    register_all();
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
