// The modulation system's share of the audio thread, per 32-sample sub-block:
// 9 sources (3 LFOs, 2 envelopes, keytrack, 3 expression inputs) ticked for
// 24 playing voices, and the offsets of 200 routes (to 100 parameters)
// refreshed every 32 samples, globally and per voice. The routes, depth
// parameters and computers are the real ones (ModulationRegistry and
// ModulationUpdater); the sources are stand-ins with comparable work per
// voice and block (a sine LFO, an AnalogADSR per voice, a fixed keytrack
// value, a smoothed controller value).
//
//   BM_ModulationSubBlock   one sub-block; cpu_per_audio_s = seconds of CPU
//                           per second of audio at 48 kHz
#include "bench_main.h"
#include "bare_processor.h"
#include "engine/analog_adsr.h"
#include "engine/voice.h"
#include "model/mod_sys.h"
#include "modulation/mod_src.h"
#include "modulation/mod_src_provider.h"
#include "modulation/modulation_registry.h"
#include "plugin/param_def.h"
#include "plugin/param_registry.h"
#include "state/ids.h"
#include "state/undo.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cmath>

namespace {

using namespace vlmk;

constexpr int num_voices = 24;
constexpr int num_params = 100;
constexpr int num_routes = 200;
constexpr int sub_block = 32;
constexpr double sample_rate = 48000.0;

class BenchSource : public IModSrc
{
public:
    explicit BenchSource (const juce::String& source_name) { name = source_name; }

    float get_value (Voice* voice) override { return values.get (voice->get_index()); }
    float get_mono_value() override { return mono; }

protected:
    PerVoiceValues values { num_voices };
    float mono = 0.0f;
};

class BenchLfo : public BenchSource
{
public:
    BenchLfo (const juce::String& n, double hz) : BenchSource (n), increment (hz / sample_rate) {}

    void after_voice_block (Voice* voice, int n) override
    {
        auto& p = phases[(size_t) voice->get_index()];
        p = std::fmod (p + increment * n, 1.0);
        values.set (voice->get_index(), (float) std::sin (juce::MathConstants<double>::twoPi * p));
    }

    void after_block (int n) override
    {
        global_phase = std::fmod (global_phase + increment * n, 1.0);
        mono = (float) std::sin (juce::MathConstants<double>::twoPi * global_phase);
    }

private:
    double increment;
    double global_phase = 0.0;
    std::array<double, num_voices> phases {};
};

class BenchEnvelope : public BenchSource
{
public:
    explicit BenchEnvelope (const juce::String& n) : BenchSource (n)
    {
        for (auto& e : envelopes)
        {
            e.sample_rate = sample_rate;
            e.set_parameters (sub_block, 0.5f, 0.8f, 0.6f, 1.0f, 0.3f, 0.0001f, 1.0f);
            e.note_on();
        }
    }

    void before_voice_block (Voice* voice, int n) override
    {
        auto& e = envelopes[(size_t) voice->get_index()];
        e.advance (n);
        values.set (voice->get_index(), e.next_sample());
    }

private:
    std::array<AnalogADSR, num_voices> envelopes;
};

class BenchKeytrack : public BenchSource
{
public:
    explicit BenchKeytrack (const juce::String& n) : BenchSource (n)
    {
        for (int i = 0; i < num_voices; ++i)
            values.set (i, (float) (36 + 3 * i - 60) / 64.0f);
    }
};

class BenchExpression : public BenchSource
{
public:
    explicit BenchExpression (const juce::String& n) : BenchSource (n) {}

    void before_block (int) override
    {
        smoothed += 0.1f * (target - smoothed);
        mono = smoothed;
        target = target > 0.5f ? 0.2f : 0.8f;
    }

    void before_voice_block (Voice* voice, int) override { values.set (voice->get_index(), smoothed); }

private:
    float target = 0.8f;
    float smoothed = 0.0f;
};

// Forwards the route tree's child events, as the state does for its parts.
struct RouteEvents : juce::ValueTree::Listener
{
    explicit RouteEvents (ModulationRegistry& r) : routes (r) {}
    void valueTreeChildAdded (juce::ValueTree& p, juce::ValueTree& c) override { routes.child_added (p, c); }
    void valueTreeChildRemoved (juce::ValueTree& p, juce::ValueTree& c, int i) override { routes.child_removed (p, c, i); }
    ModulationRegistry& routes;
};

struct Fixture
{
    Fixture()
    {
        ParamDef def ("bench_mod_target", "TGT", "Bench Target");
        def.is_host_param = false;
        def.register_global();

        host_params = std::make_unique<juce::AudioProcessorValueTreeState> (
            processor, &undo, "Sarn_Plugin", juce::AudioProcessorValueTreeState::ParameterLayout());
        for (int i = 0; i < num_voices; ++i)
        {
            voices[(size_t) i].set_index (i);
            voice_list.add (&voices[(size_t) i]);
        }
        hub->voices = &voice_list;
        params = std::make_unique<ParamRegistry> (*host_params, &undo, num_voices, hub);
        provider = std::make_unique<ModSrcProvider> (hub);
        routes = std::make_unique<ModulationRegistry> (lock, &undo, hub);
        updater = std::make_unique<ModulationUpdater> (hub);
        events = std::make_unique<RouteEvents> (*routes);
        juce::ValueTree (routes->get_tree()).addListener (events.get());

        juce::StringArray names;
        auto add = [&] (std::shared_ptr<IModSrc> s) {
            names.add (s->get_name());
            provider->add_mod_src (s);
        };
        add (std::make_shared<BenchLfo> ("CFO_1", 0.7));
        add (std::make_shared<BenchLfo> ("CFO_2", 3.1));
        add (std::make_shared<BenchLfo> ("CFO_3", 11.0));
        add (std::make_shared<BenchEnvelope> ("adsr_1"));
        add (std::make_shared<BenchEnvelope> ("adsr_2"));
        add (std::make_shared<BenchKeytrack> ("keytrack_1"));
        add (std::make_shared<BenchExpression> ("EXP_1"));
        add (std::make_shared<BenchExpression> ("EXP_2"));
        add (std::make_shared<BenchExpression> ("EXP_3"));

        juce::ValueTree targets ("BENCH");
        for (int i = 0; i < num_params; ++i)
            add_dyn_param_node (targets, "bench_mod_target");
        params->child_added ({}, targets);

        for (int r = 0; r < num_routes; ++r)
        {
            const auto dest = get_object_id (targets.getChild (r % num_params));
            routes->add_modulation (names[(r * 7 + r / num_params) % names.size()], dest,
                                    0.1f + 0.004f * (float) r, false);
        }
        jassert (params->get_modulated_params().size() == num_params);
    }

    ~Fixture()
    {
        juce::ValueTree (routes->get_tree()).removeListener (events.get());
        updater.reset();
        routes.reset();
    }

    void sub_block_pass()
    {
        provider->before_block (sub_block);
        params->tick_global_modulation (sub_block);
        for (auto* v : voice_list)
        {
            provider->before_voice_block (v, sub_block);
            params->tick_voice_modulation (v, sub_block);
            provider->after_voice_block (v, sub_block);
        }
        provider->after_block (sub_block);
    }

    juce::SharedResourcePointer<ReleasePool> pool;
    test::BareProcessor processor;
    VlmkUndoManager undo { -1 };
    std::unique_ptr<juce::AudioProcessorValueTreeState> host_params;
    std::array<Voice, num_voices> voices;
    juce::Array<Voice*> voice_list;
    std::shared_ptr<IModSys> hub = std::make_shared<IModSys>();
    std::shared_ptr<LockWithCounter> lock = std::make_shared<LockWithCounter>();
    std::unique_ptr<ParamRegistry> params;
    std::unique_ptr<ModSrcProvider> provider;
    std::unique_ptr<ModulationRegistry> routes;
    std::unique_ptr<ModulationUpdater> updater;
    std::unique_ptr<RouteEvents> events;
};

// Made in main, after the framework is up, and destroyed before it goes down.
Fixture* current_fixture = nullptr;

void BM_ModulationSubBlock (benchmark::State& state)
{
    auto& f = *current_fixture;
    for (auto _ : state)
        f.sub_block_pass();
    // Sub-blocks per second of audio at 48 kHz.
    state.counters["cpu_per_audio_s"] = benchmark::Counter (
        sub_block / sample_rate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel ("9 sources, 24 voices, 200 routes to 100 params, refresh every 32 samples");
}
BENCHMARK (BM_ModulationSubBlock)->Unit (benchmark::kMicrosecond);

} // namespace

int main (int argc, char** argv)
{
    return vlmk::bench::run_with_fixture (argc, argv, current_fixture);
}
