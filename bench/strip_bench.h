#pragma once
// Blocks in one strip at 48 kHz in 32-sample sub-blocks: each case alone in
// a strip of its own rig, switched on, the chain run once per sub-block on a
// fresh 32-sample stretch of the input (by default a sine). A case without a
// block measures the framework's share.
//
//     const std::vector<bench::StripCase> cases { { "AnalogFil_1", { { "Type", 1.0f } }, false }, ... };
//     bench::StripFixture* fixture = nullptr;      // built by run_with_fixture
//     void BM_Block (benchmark::State& s, int i) { bench::run_strip_case (s, *fixture, i); }
//
// A voice's strip by default; a StripSetup names the effects strip ("fx1",
// switched on, run without a voice), another input or warm-up.
//
// Counters: ns/smp, nanoseconds per sample of the strip; peak, of 64 more
// sub-blocks after the timed run (a silent strip fails the program).
#include "bench_main.h"
#include "../tests/blocks/block_rig.h"
#include "../tests/blocks/swing_modulation.h"

#include "core/audio_thread.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vlmk::bench {

struct StripCase
{
    using Values = std::vector<std::pair<const char*, float>>;
    const char* iid;   // empty: no block
    Values values;     // plain values, choices by index
    bool modulated;    // every generic parameter routed to a source that moves each sub-block
    std::function<void (VoiceBlock&)> prepare = {};   // after the values, before the routing
};

// 0.3 of a low tone with 0.1 of a high one: keeps effects from falling
// silent and skipping their engines.
inline std::function<float (int)> two_tones (double low_hz, double high_hz)
{
    return [low_hz, high_hz] (int i)
    {
        return (float) (0.3 * std::sin (2.0 * 3.141592653589793 * low_hz * i / 48000.0)
                        + 0.1 * std::sin (2.0 * 3.141592653589793 * high_hz * i / 48000.0));
    };
}

// How the strip is built and brought into its running state.
struct StripSetup
{
    const char* strip_id;
    SynthChainDefs::DefPtr def;
    std::function<float (int)> input = [] (int i) { return (float) (0.4 * std::sin (2.0 * 3.141592653589793 * 220.0 * i / 48000.0)); };
    bool with_voice = true;          // the chain of voice 0, else of no voice (the effects strip)
    bool note_start = true;          // a note started before the warm-up
    int warm_blocks = 100;
    bool warm_on_input = false;      // the warm-up fed with the input, else with what the buffer holds
    bool module_properties = false;  // the definition's module-property keys in the tree, its changes delivered to the strip
    bool no_denormals = false;       // warm-up and runs with denormals flushed
};

class StripFixture
{
public:
    static constexpr int sub_block = 32;
    static constexpr double rate = 48000.0;

    StripFixture (const char* strip_id, const SynthChainDefs::DefPtr& def, const std::vector<StripCase>& list)
        : StripFixture (StripSetup { strip_id, def }, list)
    {
    }

    StripFixture (const StripSetup& how, const std::vector<StripCase>& list) : setup (how), case_list (list)
    {
        for (int i = 0; i < sub_block * 64; ++i)
            input.push_back (setup.input (i));
        for (const auto& c : case_list)
            strips.push_back (std::make_unique<Strip> (setup, c, source));
        std::optional<juce::ScopedNoDenormals> no_denormals;
        if (setup.no_denormals)
            no_denormals.emplace();
        const AudioThread::Scope audio;
        for (auto& strip : strips)
        {
            if (setup.note_start)
                strip->chain->note_started (220.0f);
            for (int b = 0; b < setup.warm_blocks; ++b)
            {
                if (setup.warm_on_input)
                {
                    const int offset = (b * sub_block) % (int) input.size();
                    std::copy_n (input.data() + offset, sub_block, buffer.left.data);
                    std::copy_n (input.data() + offset, sub_block, buffer.right.data);
                }
                strip->chain->process (buffer, sub_block, 1.0f);
            }
        }
    }

    ~StripFixture() { strips.clear(); }

    // Each case in a rig of its own, so that no two share a parameter.
    struct Strip
    {
        Strip (const StripSetup& setup, const StripCase& c, const std::shared_ptr<test::SwingSource>& source)
            : rig_owner (std::make_unique<test::BlockRig>()), rig (*rig_owner),
              state (setup.strip_id, rig.lock, &rig.undo, nullptr),
              forwarder (setup.module_properties ? std::make_unique<test::StripForwarder> (state) : nullptr),
              chain (setup.def->make_chain (&state, setup.with_voice ? &rig.voices[0] : nullptr, &rig))
        {
            const juce::String strip_id (setup.strip_id);
            if (strip_id == "fx1")
                rig.set01 ("fx1_on", 1.0f);
            if (setup.module_properties)
            {
                auto tree = state.make_default_tree();
                for (const auto& entry : setup.def->block_prop_defaults)
                    tree.setProperty (entry.name, entry.value, nullptr);
            }
            chain->set_sample_rate (rate);
            if (juce::String (c.iid).isEmpty())
                return;
            for (const auto& [leaf, value] : c.values)
                param (strip_id, c.iid, leaf)->set_value (value);
            chain->insert_block (c.iid, 0);
            auto block = chain->find_block (c.iid);
            if (c.prepare)
                c.prepare (*block);
            if (c.modulated)
                test::route_generic_params (*block, source, 0.2f, *rig.registry);
        }

        // The parameter by its leaf, whichever id prefix the strip gave it.
        std::shared_ptr<PluginParam> param (const juce::String& strip_id, const juce::String& iid, const char* leaf) const
        {
            for (const char* prefix : { "", "z02_00_", "z02_01_", "z03_00_", "z03_01_", "z04_03_", "z06_02_" })
                if (auto p = rig.param (juce::String (prefix) + strip_id + "_" + iid + "_" + leaf))
                    return p;
            jassertfalse;
            return nullptr;
        }

        ~Strip()
        {
            rig.registry->clear_all_modulation();
            chain.reset();
        }

        std::unique_ptr<test::BlockRig> rig_owner;
        test::BlockRig& rig;
        BlockStripState state;
        std::unique_ptr<test::StripForwarder> forwarder;
        std::shared_ptr<BlockChain> chain;
    };

    const StripSetup setup;
    const std::vector<StripCase> case_list;
    std::shared_ptr<test::SwingSource> source = std::make_shared<test::SwingSource>();
    std::vector<float> input;
    StereoBuffer buffer { sub_block };
    std::vector<std::unique_ptr<Strip>> strips;
};

inline void run_strip_case (benchmark::State& state, StripFixture& f, int index)
{
    auto& strip = *f.strips[(size_t) index];
    auto& chain = *strip.chain;
    Voice* voice = &strip.rig.voices[0];
    const bool modulated = f.case_list[(size_t) index].modulated;
    constexpr int sub_block = StripFixture::sub_block;
    int offset = 0;
    std::optional<juce::ScopedNoDenormals> no_denormals;
    if (f.setup.no_denormals)
        no_denormals.emplace();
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
    state.counters["ns/smp"] = ns_per (sub_block);

    // The peak of a further 64 sub-blocks, untimed: longer than a cycle of
    // the input, so that a block that pulses once per cycle is seen.
    float peak = 0.0f;
    for (int b = 0; b < 64; ++b)
    {
        std::copy_n (f.input.data() + offset, sub_block, f.buffer.left.data);
        std::copy_n (f.input.data() + offset, sub_block, f.buffer.right.data);
        offset = (offset + sub_block) % (int) f.input.size();
        chain.process (f.buffer, sub_block, 1.0f);
        for (int i = 0; i < sub_block; ++i)
            peak = std::max ({ peak, std::abs (f.buffer.left.data[i]), std::abs (f.buffer.right.data[i]) });
    }
    check_peak (state, peak);
}

} // namespace vlmk::bench
