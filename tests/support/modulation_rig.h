#pragma once
// The modulation system of one instance, built from its real parts without a
// model root: host parameters, voices, the parameter registry, the source
// provider and the source registry (the four source types registered), and
// the routes with their updater. Tests and benchmarks derive their fixtures
// from it.
//
//     struct Patch : test::ModulationRig
//     {
//         Patch() : ModulationRig (8, 48000.0) { add_source ("CFO"); set_sample_rate(); }
//     };

#include "bare_processor.h"
#include "core/release_pool.h"
#include "modulation/mod_src.h"
#include "modulation/mod_src_midi.h"
#include "modulation/mod_src_provider.h"
#include "modulation/mod_src_registry.h"
#include "modulation/modulation_registry.h"
#include "modulation/synth.h"
#include "params/global_params.h"
#include "params/host_layout.h"
#include "params/mod_sys.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "params/voice.h"
#include "state/undo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace vlmk::test {

// Forwards the route tree's child events, as the state does for its parts.
struct RouteEvents : juce::ValueTree::Listener
{
    explicit RouteEvents (ModulationRegistry& r) : routes (r) {}
    void valueTreeChildAdded (juce::ValueTree& p, juce::ValueTree& c) override { routes.child_added (p, c); }
    void valueTreeChildRemoved (juce::ValueTree& p, juce::ValueTree& c, int i) override { routes.child_removed (p, c, i); }
    ModulationRegistry& routes;
};

class ModulationRig
{
public:
    ModulationRig (int voice_count, double sample_rate_hz) : rate (sample_rate_hz)
    {
        define_global_params();
        host_params = std::make_unique<juce::AudioProcessorValueTreeState> (
            processor, &undo, "Sarn_Plugin", build_parameter_layout (nullptr));
        voices.resize ((size_t) voice_count);
        for (int i = 0; i < voice_count; ++i)
        {
            voices[(size_t) i] = std::make_unique<Voice>();
            voices[(size_t) i]->set_index (i);
            voices[(size_t) i]->synth = &synth;
            voice_list.add (voices[(size_t) i].get());
        }
        synth.voices = voice_list;
        synth.sample_rate = rate;
        hub->voices = &voice_list;
        params = std::make_shared<ParamRegistry> (*host_params, &undo, voice_count, hub);
        provider = std::make_shared<ModSrcProvider> (hub);
        synth.param_registry = params;
        synth.provider = provider;
        routes = std::make_unique<ModulationRegistry> (lock, &undo, hub);
        updater = std::make_unique<ModulationUpdater> (hub);
        events = std::make_unique<RouteEvents> (*routes);
        // A listener stays with the ValueTree object it was added to, so the
        // copy it watches is kept.
        route_tree = routes->get_tree();
        route_tree.addListener (events.get());

        register_cfo_mod_src (source_types);
        register_adsr_mod_src (source_types);
        register_keytrack_mod_src (source_types);
        register_expression_mod_src (source_types);
    }

    virtual ~ModulationRig()
    {
        // Routes into a source's own parameters tie the source to itself
        // through the parameter's sums; they go first.
        routes->remove_all();
        route_tree.removeListener (events.get());
        updater.reset();
        routes.reset();
        synth.provider.reset();
        provider.reset();
        synth.param_registry.reset();
        params.reset();
        // No message loop runs here to sweep the pool: what it parked (some of
        // it holding the pool itself) goes now.
        while (pool->sweep() > 0) {}
    }

    // A source of the type from its default tree, added to the provider
    // before the next one is made, so that it takes the next free number.
    std::shared_ptr<IModSrc> add_source (const char* type)
    {
        auto source = source_types.create_mod_src (source_types.create_default_tree (type), synth);
        if (source != nullptr)
            provider->add_mod_src (source);
        return source;
    }

    void set_sample_rate() { provider->set_sample_rate (rate); }

    // The nine sources of a typical patch: three LFOs, two envelopes, the
    // keytrack and three expression inputs with the setup's default kinds
    // (velocity, controller 1, pressure); then the rate. Their names.
    juce::StringArray add_nine_sources()
    {
        juce::StringArray names;
        auto add = [&] (const char* type) {
            auto s = add_source (type);
            if (s != nullptr)
                names.add (s->get_name());
            return s;
        };
        for (int i = 0; i < 3; ++i)
            add ("CFO");
        for (int i = 0; i < 2; ++i)
            add ("ADSR");
        add ("KEYTRACK");
        for (const int kind : { MidiSrcKind::VELOCITY, MidiSrcKind::CC, MidiSrcKind::PRESSURE })
            if (auto* exp = dynamic_cast<ModSrcExp*> (add ("EXP").get()))
                exp->set_kind (kind);
        set_sample_rate();
        return names;
    }

    // Every voice plays: notes from 36 `note_step` apart, one MPE channel per
    // voice with its own pressure, and the mod wheel at half.
    void play_chord (int note_step)
    {
        for (auto* v : voice_list)
        {
            const int i = v->get_index();
            v->initial_note = 36 + note_step * i;
            v->note_on_velocity = 4000 + 400 * i;
            v->midi_channel = 2 + i % 15;
            v->active = Voice::playing;
            synth.playing_voices.fetch_add (1);
            const auto pressure = juce::MidiMessage::channelPressureChange (v->midi_channel, 40 + i);
            synth.channel_tables.take (pressure.getRawData(), pressure.getRawDataSize());
            provider->note_started (v);
        }
        provider->handle_controller (1, 1, 64);
    }

    // One sub-block as the synthesiser runs it, reading every parameter of
    // `reads` globally and then for each voice, as the voices' blocks would;
    // the sum of the values read. Every voice takes part in the modulation
    // pass before the first one reads.
    float run_sub_block (const std::vector<std::shared_ptr<PluginParam>>& reads, int samples)
    {
        auto read_all = [&] (const Voice* voice)
        {
            float sum = 0.0f;
            for (const auto& p : reads)
                sum += p->get_modulated_value_for (voice);
            return sum;
        };
        provider->before_block (samples);
        params->tick_global_modulation (samples);
        float sum = read_all (nullptr);
        Voice* const* pass = voice_list.getRawDataPointer();
        provider->before_voices_block (pass, voice_list.size(), samples);
        params->tick_voices_modulation (pass, voice_list.size(), samples);
        for (auto* v : voice_list)
        {
            sum += read_all (v);
            provider->after_voice_block (v, samples);
        }
        provider->after_block (samples);
        return sum;
    }

    const double rate;
    juce::SharedResourcePointer<ReleasePool> pool;
    BareProcessor processor;
    VlmkUndoManager undo { -1 };
    std::unique_ptr<juce::AudioProcessorValueTreeState> host_params;
    std::vector<std::unique_ptr<Voice>> voices;
    juce::Array<Voice*> voice_list;
    std::shared_ptr<IModSys> hub = std::make_shared<IModSys>();
    Synth synth;
    std::shared_ptr<LockWithCounter> lock = std::make_shared<LockWithCounter>();
    std::shared_ptr<ParamRegistry> params;
    std::shared_ptr<ModSrcProvider> provider;
    ModSrcRegistry source_types { hub };
    std::unique_ptr<ModulationRegistry> routes;
    std::unique_ptr<ModulationUpdater> updater;
    std::unique_ptr<RouteEvents> events;
    juce::ValueTree route_tree;
};

} // namespace vlmk::test
