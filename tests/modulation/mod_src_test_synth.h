#pragma once
// A synthesiser for modulation-source tests: the host parameters with their
// registry, the hub, a provider, a source registry with the envelope and
// keytrack types, and a few voices that tests start and stop by hand.

#include "bare_processor.h"
#include "core/release_pool.h"
#include "modulation/synth.h"
#include "params/mod_sys.h"
#include "modulation/linear_curve.h"
#include "modulation/mod_src_provider.h"
#include "modulation/mod_src_registry.h"
#include "params/global_params.h"
#include "params/host_layout.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"

#include <array>
#include <memory>

namespace vlmk::test {

// A linear curve's var from x0, y0, x1, y1, ...
inline juce::var curve_var (std::initializer_list<float> points)
{
    LinearCurveData data;
    for (auto it = points.begin(); it != points.end() && it + 1 != points.end(); it += 2)
    {
        data.xs.add (*it);
        data.ys.add (*(it + 1));
    }
    data.rebuild_table();
    return data.to_var();
}

class ModSrcTestSynth
{
public:
    static constexpr int num_voices = 6;

    ModSrcTestSynth()
    {
        define_global_params();
        host_params = std::make_unique<juce::AudioProcessorValueTreeState> (
            processor, &undo, "Sarn_Plugin", build_parameter_layout (nullptr));
        for (int i = 0; i < num_voices; ++i)
        {
            voices[(size_t) i].set_index (i);
            voices[(size_t) i].synth = &synth;
            voice_list.add (&voices[(size_t) i]);
        }
        synth.voices = voice_list;
        hub->voices = &voice_list;
        synth.param_registry = std::make_shared<ParamRegistry> (*host_params, &undo, num_voices, hub);
        synth.provider = std::make_shared<ModSrcProvider> (hub);
        register_main_adsr_mod_src (registry);
        register_keytrack_mod_src (registry);
        register_adsr_mod_src (registry);
    }

    ~ModSrcTestSynth()
    {
        synth.provider.reset();
        synth.param_registry.reset();
    }

    Voice& voice (int i) { return voices[(size_t) i]; }

    // Marks the voice playing on the note, as the synthesiser does before it
    // tells the provider.
    void play (int i, int note, int velocity14 = 8192, int channel = 1)
    {
        auto& v = voice (i);
        v.initial_note = note;
        v.note_on_velocity = velocity14;
        v.midi_channel = channel;
        if (v.active.exchange (Voice::playing) == Voice::free)
            synth.playing_voices.fetch_add (1);
    }

    void end (int i)
    {
        if (voice (i).active.exchange (Voice::free) != Voice::free)
            synth.playing_voices.fetch_sub (1);
    }

    std::shared_ptr<PluginParam> param (const juce::String& id) const { return synth.param_registry->get_param (id); }

    // Builds the source of a tree and hands it to the provider.
    std::shared_ptr<IModSrc> add (juce::ValueTree tree)
    {
        auto src = registry.create_mod_src (tree, synth);
        synth.provider->add_mod_src (src);
        return src;
    }

    juce::SharedResourcePointer<ReleasePool> pool;
    BareProcessor processor;
    juce::UndoManager undo;
    std::unique_ptr<juce::AudioProcessorValueTreeState> host_params;
    std::shared_ptr<IModSys> hub = std::make_shared<IModSys>();
    std::array<Voice, num_voices> voices;
    juce::Array<Voice*> voice_list;
    Synth synth;
    ModSrcRegistry registry { hub };
};

} // namespace vlmk::test
