#pragma once
// A synthesiser built the way a model root builds it, from the real parts:
// the processor's strip definitions with their parameters, host parameters
// and their registry, the modulation sources (the main envelope among them)
// with their provider, routes and updater, the strip parts of the
// oscillator, filter, effects and MIDI strips, the model's MIDI and effects
// chains, and TheSynth with its voices and their chains, prepared.
//
//     test::SynthRig rig;                       // 24 voices at 48 kHz
//     rig.set ("z00_main_adsr_A", 0.0f);
//     rig.play ({ note_on (1, 69) }, 4800);     // sub-blocks of 32 samples
//     auto& left = rig.left;                    // everything rendered so far
//
// Rendering runs as the model's audio path does: the expression scan, the
// MIDI strip, then the synthesiser's sub-block; output in `left`, `right`.

#include "bare_processor.h"
#include "../blocks/block_rig.h"

#include "blocks/block_chain.h"
#include "blocks/block_chain_def.h"
#include "blocks/block_host.h"
#include "blocks/block_strip_state.h"
#include "core/audio_thread.h"
#include "core/release_pool.h"
#include "engine/osc_section.h"
#include "engine/the_synth.h"
#include "engine/the_voice.h"
#include "modulation/mod_src.h"
#include "modulation/mod_src_provider.h"
#include "modulation/mod_src_registry.h"
#include "modulation/modulation_registry.h"
#include "params/global_params.h"
#include "params/host_layout.h"
#include "params/mod_sys.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "state/lock_with_counter.h"
#include "state/undo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace vlmk::test {

// A MIDI event at a sample position of the run.
struct TimedEvent
{
    int sample = 0;
    juce::MidiMessage message;
};

inline TimedEvent note_on (int channel, int note, int sample = 0, juce::uint8 velocity = 100)
{
    return { sample, juce::MidiMessage::noteOn (channel, note, velocity) };
}
inline TimedEvent note_off (int channel, int note, int sample = 0)
{
    return { sample, juce::MidiMessage::noteOff (channel, note) };
}
// Bend -1..1 as the 14-bit wheel value.
inline TimedEvent pitch_bend (int channel, float bend, int sample = 0)
{
    const int value = juce::jlimit (0, 16383, (int) std::lround (8192.0 + bend * 8192.0));
    return { sample, juce::MidiMessage::pitchWheel (channel, value) };
}

class SynthRig : public BlockHost
{
public:
    static constexpr int sub_block = 32;

    explicit SynthRig (int voice_count = 24, double rate_hz = 48000.0) : rate (rate_hz)
    {
        block_defs();
        define_global_params();
        host_params = std::make_unique<juce::AudioProcessorValueTreeState> (
            processor, &undo, "Sarn_Plugin", build_parameter_layout (nullptr));
        registry = std::make_shared<ParamRegistry> (*host_params, &undo, voice_count, hub);
        provider = std::make_shared<ModSrcProvider> (hub);
        routes = std::make_shared<ModulationRegistry> (lock, &undo, hub);
        updater = std::make_unique<ModulationUpdater> (hub);
        route_events = std::make_unique<RouteEvents> (*routes);
        route_tree = routes->get_tree();
        route_tree.addListener (route_events.get());
        register_main_adsr_mod_src (source_types);
        register_adsr_mod_src (source_types);
        register_cfo_mod_src (source_types);
        register_keytrack_mod_src (source_types);

        for (auto* s : { &osc_strip, &fil_strip, &fx_strip, &midi_strip })
            forwarders.push_back (std::make_unique<StripForwarder> (**s));
        midi_chain = block_defs().get_midi_def()->make_chain (midi_strip.get(), nullptr, this);
        fx_chain = block_defs().get_fx_def()->make_chain (fx_strip.get(), nullptr, this);

        SynthServices services;
        services.voice_count = voice_count;
        services.block_size = sub_block;
        services.param_registry = registry;
        services.provider = provider;
        services.chain_defs = &block_defs();
        services.block_host = this;
        services.osc_strip = osc_strip.get();
        services.fil_strip = fil_strip.get();
        services.midi_chain = midi_chain;
        services.fx_chain = fx_chain;
        synth = std::make_unique<TheSynth> (services);
        synth->create_voices();
        hub->voices = &synth->voices;
        synth->set_pitchbend_range (2.0f);
        synth->set_glide_range (2.0f);
        synth->set_master_tune (440.0f);

        main_adsr = add_source ("MAIN_ADSR");
        // As the model prepares: its chains, then the synthesiser.
        midi_chain->set_sample_rate (rate);
        fx_chain->set_sample_rate (rate);
        synth->prepare (rate);
        midi.ensureSize (4096);
    }

    ~SynthRig() override
    {
        routes->remove_all();
        route_tree.removeListener (route_events.get());
        synth.reset();
        midi_chain.reset();
        fx_chain.reset();
        forwarders.clear();
        updater.reset();
        routes.reset();
        provider.reset();
        registry->detach_host_parameters();
        registry.reset();
        while (pool->sweep() > 0) {}
    }

    std::shared_ptr<ParamRegistry> get_param_registry() const override { return registry; }
    VlmkUndoManager* get_undo_manager() const noexcept override { return const_cast<VlmkUndoManager*> (&undo); }

    std::shared_ptr<IModSrc> add_source (const char* type)
    {
        auto source = source_types.create_mod_src (source_types.create_default_tree (type), *synth);
        if (source != nullptr)
            provider->add_mod_src (source);
        return source;
    }

    std::shared_ptr<PluginParam> param (const juce::String& id) const { return registry->get_param (id); }
    // The parameter's plain value.
    void set (const juce::String& id, float plain) const
    {
        if (auto p = param (id))
            p->set_value (plain);
    }
    void set01 (const juce::String& id, float value01) const
    {
        if (auto p = param (id))
            p->set_value01 (value01);
    }
    // An envelope that opens at once and holds: attack 0, sustain 1.
    void open_envelope (float release_s = 0.05f) const
    {
        set ("z00_main_adsr_A", 0.0f);
        set ("z00_main_adsr_D", 0.01f);
        set ("z00_main_adsr_S", 1.0f);
        set ("z00_main_adsr_R", release_s);
        set ("z00_main_adsr_amt", 1.0f);
    }

    // Puts the strip's block of that instance id into the oscillator strip,
    // as the editor does: every voice's chain follows the strip.
    void add_osc_module (const juce::String& instance_id)
    {
        auto block = synth->first_voice_osc_chain()->find_block (instance_id);
        if (block != nullptr)
            osc_strip->add_module (block->get_key());
    }

    // The first wave generator in the oscillator strip, switched on, with
    // the wave form and unison choice indexes and its mix.
    void add_wave_generator (int wave_form = 0, int unison = 0, float mix = 1.0f)
    {
        add_osc_module ("WaveGenBlock_1");
        set01 ("osc1_WaveGenBlock_1_IsOn", 1.0f);
        set ("osc1_WaveGenBlock_1_Mix", mix);
        param ("osc1_WaveGenBlock_1_WaveForm")->select_choice (wave_form);
        param ("osc1_WaveGenBlock_1_Unison")->select_choice (unison);
    }

    // Renders `samples` samples in sub-blocks of at most `block` samples,
    // delivering each event in the sub-block that holds its position;
    // appends the output to left / right.
    void play (const std::vector<TimedEvent>& events, int samples, int block = sub_block)
    {
        const AudioThread::Scope audio;
        for (int done = 0; done < samples;)
        {
            const int n = juce::jmin (block, samples - done, sub_block);
            midi.clear();
            for (const auto& e : events)
                if (e.sample >= done && e.sample < done + n)
                    midi.addEvent (e.message, e.sample - done);
            render (n);
            done += n;
        }
    }

    // One sub-block of the current `midi`, as the model renders it into
    // its two output buffers.
    void render (int n)
    {
        synth->channel_tables.scan (midi);
        midi_chain->process_midi (midi, n);
        synth->render_block (output.left.data, output.right.data, midi, n);
        for (int i = 0; i < n; ++i)
        {
            left.push_back (output.left[i]);
            right.push_back (output.right[i]);
        }
        rendered += n;
    }

    // Room for that many more output samples, so that rendering under an
    // allocation guard does not grow the output.
    void reserve_output (int samples)
    {
        left.reserve (left.size() + (size_t) samples);
        right.reserve (right.size() + (size_t) samples);
    }

    void clear_output()
    {
        left.clear();
        right.clear();
    }

    const double rate;
    juce::SharedResourcePointer<ReleasePool> pool;
    BareProcessor processor;
    VlmkUndoManager undo { 0 };
    std::unique_ptr<juce::AudioProcessorValueTreeState> host_params;
    std::shared_ptr<IModSys> hub = std::make_shared<IModSys>();
    std::shared_ptr<LockWithCounter> lock = std::make_shared<LockWithCounter>();
    std::shared_ptr<ParamRegistry> registry;
    std::shared_ptr<ModSrcProvider> provider;
    ModSrcRegistry source_types { hub };
    std::shared_ptr<ModulationRegistry> routes;
    std::unique_ptr<ModulationUpdater> updater;

    struct RouteEvents : juce::ValueTree::Listener
    {
        explicit RouteEvents (ModulationRegistry& r) : target (r) {}
        void valueTreeChildAdded (juce::ValueTree& p, juce::ValueTree& c) override { target.child_added (p, c); }
        void valueTreeChildRemoved (juce::ValueTree& p, juce::ValueTree& c, int i) override { target.child_removed (p, c, i); }
        ModulationRegistry& target;
    };
    std::unique_ptr<RouteEvents> route_events;
    juce::ValueTree route_tree;

    std::unique_ptr<BlockStripState> osc_strip = std::make_unique<BlockStripState> ("osc1", lock, &undo, nullptr);
    std::unique_ptr<BlockStripState> fil_strip = std::make_unique<BlockStripState> ("fil", lock, &undo, nullptr);
    std::unique_ptr<BlockStripState> fx_strip = std::make_unique<BlockStripState> ("fx1", lock, &undo, nullptr);
    std::unique_ptr<BlockStripState> midi_strip = std::make_unique<BlockStripState> ("midi", lock, &undo, nullptr);
    std::vector<std::unique_ptr<StripForwarder>> forwarders;
    std::shared_ptr<BlockChain> midi_chain;
    std::shared_ptr<BlockChain> fx_chain;
    std::unique_ptr<TheSynth> synth;
    std::shared_ptr<IModSrc> main_adsr;

    juce::MidiBuffer midi;
    StereoBuffer output { sub_block };
    std::vector<float> left, right;
    int rendered = 0;
};

} // namespace vlmk::test
