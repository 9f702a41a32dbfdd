/*
 * Wires a synthesiser, its voices and a model together so that a modulation source can be run
 * against strips that record what they are told. A test stores a strip with add_strip, the model
 * hands it out again by id, and the counters in the strip then show which calls arrived. The rig
 * owns all the parts, while the synthesiser refers to the model and voices by plain pointers.
 */
#pragma once
// A synthesiser with 24 voices on a test model that offers modulation strips
// and a synth setup, for the tests of the sources with a strip.

#include "model/test_model.h"

#include "modulation/synth.h"
#include "modulation/mod_src_midi.h"
#include "modulation/mod_src_output.h"
#include "params/param_registry.h"
#include "state/setup.h"

#include <map>
#include <memory>
#include <vector>

namespace vlmk::test {

// A strip that doubles every value (when `doubling`) and counts the events.
class FakeModStrip : public IModStrip
{
public:
    // Counts the call whether or not it doubles: 0.3 comes back as 0.6 with doubling on and as 0.3
    // without.
    float process_mod_value (Voice*, float v) override
    {
        ++processed;
        return doubling ? 2.0f * v : v;
    }
    void mod_note_started (Voice*) override { ++notes_started; }
    void mod_note_stopped (Voice*) override { ++notes_stopped; }
    void before_block (Voice*, int) override { ++blocks_before; }
    void after_block (Voice*, int) override { ++blocks_after; }
    void call_block_hook() override {}
    void set_bipolar (bool b) override { bipolar = b; }
    void set_sample_rate (double r) override { sample_rate = r; }
    void attach_mod_src (IModSrc* source) override
    {
        // The source is recorded before the hook runs, so a hook that looks at attached already
        // finds it there. The pointers are not owned.
        attached.push_back (source);
        if (on_attach)
            on_attach (source);
    }
    void remove_all_modules() override { ++removed; }

    bool doubling = false;
    int notes_started = 0, notes_stopped = 0, blocks_before = 0, blocks_after = 0, removed = 0, processed = 0;
    bool bipolar = false;
    // A negative start value shows that set_sample_rate has not been called yet.
    double sample_rate = -1.0;
    std::vector<IModSrc*> attached;
    std::function<void (IModSrc*)> on_attach;
};

class SourceTestModel : public TestModel, public ModSourceServices
{
public:
    using TestModel::TestModel;

    // An id without a strip gives null, not a new strip.
    std::shared_ptr<IModStrip> get_mod_source_strip (const juce::String& strip_id) const override
    {
        const auto it = strips.find (strip_id);
        return it != strips.end() ? it->second : nullptr;
    }
    std::shared_ptr<TheSetup> get_synth_setup() const override { return setup; }

    std::map<juce::String, std::shared_ptr<IModStrip>> strips;
    std::shared_ptr<TheSetup> setup;
};

struct SourceRig
{
    explicit SourceRig (double sample_rate = 48000.0)
    {
        define_global_params();
        playhead = std::make_shared<Playhead> (&processor);
        // The services are filled in before the model, which receives them in its constructor.
        services.undo_manager = &undo;
        services.playhead = playhead;
        model = std::make_shared<SourceTestModel> (processor, services);
        model->setup = std::make_shared<TheSetup> (std::make_shared<Setup> (TheSetup::type_name));

        for (int i = 0; i < Synth::default_voice_count; ++i)
        {
            // Each voice has its own allocation, so its address stays valid for synth.voices while
            // the vector grows.
            voices.push_back (std::make_unique<Voice>());
            voices.back()->set_index (i);
            voices.back()->synth = &synth;
            synth.voices.add (voices.back().get());
        }
        synth.sample_rate = sample_rate;
        synth.param_registry = model->get_param_registry();
        synth.model = model.get();
    }

    std::shared_ptr<FakeModStrip> add_strip (const juce::String& id)
    {
        auto strip = std::make_shared<FakeModStrip>();
        model->strips[id] = strip;
        return strip;
    }

    // Marks a voice as playing a note on the channel.
    Voice* play (int index, int channel = 1)
    {
        // Call this once for a voice: the playing count goes up on each call, even if the voice
        // was already playing. The index must be below the voice count, as it is not checked.
        auto* v = voices[(size_t) index].get();
        v->midi_channel = channel;
        v->active = Voice::playing;
        ++synth.playing_voices;
        return v;
    }

    std::shared_ptr<PluginParam> param (const juce::String& id) const { return model->get_param (id); }

    TempDataRoots roots;
    BareProcessor processor;
    VlmkUndoManager undo { 0 };
    std::shared_ptr<Playhead> playhead;
    ProcessorServices services;
    std::shared_ptr<SourceTestModel> model;
    Synth synth;
    std::vector<std::unique_ptr<Voice>> voices;
};

} // namespace vlmk::test
