// Arbitrary bytes as a host blob (binary and XML form) into the model core,
// and as a setup file into Setup. Nothing may crash, leak, assert or grow
// without bound.
//
// The model is wired the way the model root wires it: the parameter registry
// listens to the state, the block strips (with their chains), the mod strip
// (with its sanitizers, bound to live sources), the preset metadata and the
// routes are the state's parts, and half of the inputs pass through the
// reduction. So every sanitizer, the reduction, and the curve and MSEG
// readers of the sources built from a loaded strip see the fuzzed trees.

#include "bare_processor.h"

#include "core/release_pool.h"
#include "modulation/synth.h"
#include "model/model.h"
#include "modulation/mod_src_adsr.h"
#include "modulation/mod_src_midi.h"
#include "modulation/mod_src_provider.h"
#include "modulation/mod_src_registry.h"
#include "modulation/linear_curve.h"
#include "modulation/modulation_registry.h"
#include "params/global_params.h"
#include "params/param_registry.h"
#include "samples/nmf_set.h"
#include "blocks/block_chain.h"
#include "blocks/block_strip_state.h"
#include "core/ids.h"
#include "modulation/mod_strip_state.h"
#include "presets/preset_meta.h"
#include "state/setup.h"
#include "state/state_reduction.h"
#include "state/the_state.h"
#include "state/undo.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

// The framework's own step of its dispatch loop: one pending message, or
// false at once when there is none.
namespace juce { bool dispatchNextMessageOnSystemQueue (bool return_if_no_pending_messages); }

namespace {

using namespace vlmk;

class FuzzModel : public Model,
                  public ModSourceServices
{
public:
    using Model::Model;

    void prepare (double) override {}
    void reset() override {}
    void request_stop() override {}
    bool state_as_xml() override { return as_xml; }

    std::shared_ptr<IModStrip> get_mod_source_strip (const juce::String&) const override { return nullptr; }
    std::shared_ptr<TheSetup> get_synth_setup() const override { return synth_setup; }

    bool as_xml = false;
    std::shared_ptr<TheSetup> synth_setup;
};

// A block strip, its chain and the blocks the chain offers (instance id,
// catalogue position).
struct Strip
{
    using Blocks = std::initializer_list<std::pair<const char*, int>>;

    Strip (const juce::String& type, Blocks blocks,
           const std::shared_ptr<LockWithCounter>& lock, VlmkUndoManager* undo,
           const std::shared_ptr<ModulationRegistry>& routes)
        : state (type, lock, undo, routes), chain (std::make_shared<BlockChain> (&state, nullptr))
    {
        for (const auto& [iid, sort_key] : blocks)
        {
            const juce::String instance_id (iid);
            chain->add_block (std::make_shared<VoiceBlock> (type + "_" + instance_id, instance_id,
                                                            instance_id.upToFirstOccurrenceOf ("_", false, false), sort_key),
                              instance_id);
        }
        state.set_reference_chain (chain);
    }

    BlockStripState state;
    std::shared_ptr<BlockChain> chain;
};

struct Harness
{
    Harness()
    {
        define_global_params();
        services.undo_manager = &undo;
        model = std::make_shared<FuzzModel> (processor, services);
        model->synth_setup = the_setup;

        auto state = model->get_state();
        auto lock = model->get_model_lock();
        auto routes = model->get_modulation_registry();
        auto registry = model->get_mod_src_registry();

        register_main_adsr_mod_src (*registry);
        register_expression_mod_src (*registry);
        register_cfo_mod_src (*registry);
        register_keytrack_mod_src (*registry);
        register_adsr_mod_src (*registry);

        auto add_strip = [&] (const char* type, Strip::Blocks blocks)
        { strips.push_back (std::make_unique<Strip> (type, blocks, lock, &undo, routes)); };
        add_strip ("midi", { { "MidiChords_1", 1 }, { "MidiArp_1", 2 }, { "MidiScale_1", 3 }, { "MidiTransposer_1", 4 } });
        add_strip ("osc1", { { "Noise_1", 1 }, { "Sub_1", 2 } });
        add_strip ("fil", { { "Ladder_1", 1 }, { "Comb_1", 3 }, { "Comb_2", 3 } });
        add_strip ("fx1", { { "Drive_1", 1 }, { "Reverb_1", 5 }, { "Delay_1", 7 } });

        auto strip = model->get_mod_strip();
        strip->add_sanitizer (std::make_unique<MainAdsrSanitizer>());
        strip->add_sanitizer (std::make_unique<ModSrcExpSanitizer>());

        state->add_listener (model->get_param_registry().get());
        for (auto& s : strips)
            state->add_part (&s->state);
        state->add_part (strip.get());
        state->add_part (&meta);
        state->add_part (routes.get());

        synth.model = model.get();
        synth.provider = model->get_mod_src_provider();
        synth.param_registry = model->get_param_registry();
        Model::connect_mod_strip (&synth, model->get_mod_src_provider().get(), registry.get(), strip.get());

        state->set_setup_access (setup);
        state->set_instance_values_access (instance_values);
        instance_values->init_value ("PolyCap", 8);

        reduction.has_block = [this] (const juce::String& iid)
        {
            for (auto& s : strips)
                if (s->chain->find_block (iid) != nullptr)
                    return true;
            return false;
        };
        reduction.has_param = [params = model->get_param_registry()] (const juce::String& id)
        { return params->get_param (id) != nullptr; };
        reduction.create_default_source_tree = [registry] (const juce::String& type)
        { return registry->create_default_tree (type); };
        reduction.default_nmf_set = [] { return NMFSet (true).to_var(); };

        // On a memory file system where there is one: a run rewrites it.
        const juce::File memory_folder ("/dev/shm");
        setup_file = (memory_folder.isDirectory() ? memory_folder
                                                  : juce::File::getSpecialLocation (juce::File::tempDirectory))
                         .getNonexistentChildFile ("tolvar_fuzz", ".synsetup", false);
    }

    ~Harness()
    {
        if (model != nullptr)
            model->get_state()->state_converter = nullptr;
        setup_file.deleteFile();
    }

    void use_reduction (bool on)
    {
        auto state = model->get_state();
        if (on)
            state->state_converter = [this] (juce::ValueTree tree) { return convert_sarn_state (tree, reduction); };
        else
            state->state_converter = nullptr;
    }

    juce::SharedResourcePointer<ReleasePool> pool;
    test::BareProcessor processor;
    VlmkUndoManager undo { 0 };
    ProcessorServices services;
    std::shared_ptr<Setup> setup = std::make_shared<Setup> (TheSetup::type_name);
    std::shared_ptr<TheSetup> the_setup = std::make_shared<TheSetup> (setup);
    std::shared_ptr<Setup> instance_values = std::make_shared<Setup> ("SarnInstanceVals");
    // Outlives the model: the sources the model's provider holds refer to it.
    Synth synth;
    std::shared_ptr<FuzzModel> model;
    std::vector<std::unique_ptr<Strip>> strips;
    ThePluginState meta { &undo };
    StateReductionServices reduction;
    juce::File setup_file;
};

// Writes the seed corpus: host blobs of a state with sources, routes,
// curves, block modules, metadata and a setup, in both forms, and a blob
// with what the reduction and the sanitizers remove or repair.
void write_seeds (Harness& h, const juce::File& folder)
{
    folder.createDirectory();
    auto state = h.model->get_state();
    auto strip = h.model->get_mod_strip();
    auto routes = h.model->get_modulation_registry();

    strip->apply_sanitizers();
    const auto cfo = get_object_id (strip->add_mod_src ("CFO"));
    const auto adsr = get_object_id (strip->add_mod_src ("ADSR"));
    const auto keytrack = get_object_id (strip->add_mod_src ("KEYTRACK"));
    routes->add_modulation (cfo, "master_gain", 0.5f, false);
    routes->add_modulation (adsr, "legato_time", -0.25f, false);
    routes->add_modulation (keytrack, "master_gain", 1.0f, false);

    auto add_module = [&h] (int strip_index, const char* iid)
    {
        const juce::String id (iid);
        const auto type = id.upToFirstOccurrenceOf ("_", false, false);
        h.strips[(size_t) strip_index]->state.add_module ({ id, type, type.toUpperCase(), type, 1 });
    };
    add_module (0, "MidiArp_1");
    add_module (1, "Sub_1");
    add_module (2, "Comb_1");
    add_module (2, "Comb_2");
    add_module (3, "Drive_1");
    add_module (3, "Delay_1");

    h.meta.set_author_name ("Seed", false);
    h.meta.add_tag ("Bass");
    h.meta.set_macro_name (0, "Wobble");
    state->set_patch_name ("Seed", false);

    LinearCurveData curve;
    curve.xs = { 0.0f, 0.3f, 1.0f };
    curve.ys = { 0.0f, 0.7f, 1.0f };
    curve.rebuild_table();
    h.setup->set_value ("E1Curve", curve.to_var());
    h.model->get_host_parameters().getParameter ("master_gain")->setValueNotifyingHost (0.8f);

    // Seeds keep a few of the parameters: small inputs make fast runs.
    const juce::StringArray kept_params { "master_gain", "legato_time", "mono_mode", "osc1_gain" };
    auto write_binary = [&folder] (const juce::ValueTree& tree, const char* name)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        folder.getChildFile (name).replaceWithData (out.getData(), out.getDataSize());
    };

    juce::MemoryBlock blob;
    h.model->as_xml = true;
    h.model->get_state_information (blob);
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize())))
    {
        for (auto* node = xml->getFirstChildElement(); node != nullptr;)
        {
            auto* next = node->getNextElement();
            if (node->hasTagName ("PARAM") && ! kept_params.contains (node->getStringAttribute ("id")))
                xml->removeChildElement (node, true);
            node = next;
        }
        juce::MemoryBlock xml_blob;
        juce::AudioProcessor::copyXmlToBinary (*xml, xml_blob);
        folder.getChildFile ("model_state.xml").replaceWithData (xml_blob.getData(), xml_blob.getSize());
    }

    h.model->as_xml = false;
    h.model->get_state_information (blob);
    auto tree = juce::ValueTree::readFromData (blob.getData(), blob.getSize());
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (const auto node = tree.getChild (i); node.hasType (PARAM) && ! kept_params.contains (node[id].toString()))
            tree.removeChild (i, nullptr);
    write_binary (tree, "model_state.bin");

    // What a foreign or damaged preset brings: an unknown part, a module no
    // chain has, a source of an unknown type, a repeated source number, a
    // route to an unknown parameter and an MSEG and a curve out of range.
    auto parts = tree.getChildWithName (PARTS);
    parts.appendChild (juce::ValueTree ("unknown_part"), nullptr);
    parts.getChildWithName ("fx1").appendChild (BlockKey::make_tree ({ "Phaser_1", "Phaser", "PHASER", "Phs", 1 }), nullptr);
    auto sources = parts.getChildWithName ("mod_strip");
    sources.appendChild (make_tree_with_object_id ("LFO_OLD"), nullptr);
    for (const auto& source : sources)
        if (source.hasType ("CFO"))
        {
            auto copy = source.createCopy();
            copy.setProperty ("MSEG", juce::Array<juce::var> { 1, 2.5, -1.0, 7 }, nullptr);
            sources.appendChild (copy, nullptr);
            break;
        }
    for (auto source : sources)
        if (source.hasType ("KEYTRACK"))
            source.setProperty ("LINEAR_CURVE", juce::Array<juce::var> { "LINEAR_CURVE_ID", 2, -1.0, 2.0, 3.0, 0.5 }, nullptr);
    auto route = make_tree_with_object_id (MOD);
    route.setProperty (mod_src_uuid, cfo, nullptr);
    route.setProperty (mod_dest_uuid, "no_such_param", nullptr);
    route.setProperty (value, 3.0, nullptr);
    parts.getChildWithName (MODS).appendChild (route, nullptr);
    write_binary (tree, "foreign_preset.bin");
}

// The framework is started once and shut down at exit, after the harness:
// nothing of it is left alive when its singletons are checked.
juce::ScopedJuceInitialiser_GUI* framework = nullptr;
Harness* harness = nullptr;

void shut_down()
{
    delete harness;
    harness = nullptr;
    delete framework;
    framework = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    // The model lives from input to input and keeps timers, pooled names and
    // released objects for a while, so after most inputs more was allocated
    // than freed; the fuzzer's leak check after each input then rescans the
    // heap again and again for nothing. It is off unless the command line
    // turns it on (a later flag wins); leaks are still found when the
    // process ends, after shut_down has taken everything apart.
    static std::vector<char*> args;
    static char no_leak_check_per_input[] = "-detect_leaks=0";
    args.assign (*argv, *argv + *argc);
    args.insert (args.begin() + (args.empty() ? 0 : 1), no_leak_check_per_input);
    args.push_back (nullptr);
    *argc = static_cast<int> (args.size()) - 1;
    *argv = args.data();

    framework = new juce::ScopedJuceInitialiser_GUI();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    harness = new Harness();
    std::atexit (shut_down);

    // TOLVAR_WRITE_STATE_SEEDS=<folder>: writes the seed corpus and ends.
    if (const auto* seeds = std::getenv ("TOLVAR_WRITE_STATE_SEEDS"))
    {
        write_seeds (*harness, juce::File::getCurrentWorkingDirectory().getChildFile (seeds));
        std::exit (0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& h = *harness;
    const auto length = static_cast<int> (juce::jmin<std::size_t> (size, 1u << 30));
    auto state = h.model->get_state();
    state->eternal_object_ids = (size % 2) == 0;
    h.use_reduction ((size / 2) % 2 == 0);

    for (const bool as_xml : { false, true })
    {
        h.model->as_xml = as_xml;
        h.model->set_state_information (data, length);
    }

    // Runs the posted post-load callbacks (without waiting for more) and
    // keeps the history bounded.
    while (juce::dispatchNextMessageOnSystemQueue (true))
        ;
    h.undo.clearUndoHistory();

    // Rewritten in place without a sync: the framework's writers sync or
    // rename, which costs more than all the rest of a run.
    if (auto* file = std::fopen (h.setup_file.getFullPathName().toRawUTF8(), "wb"))
    {
        if (size > 0)
            std::fwrite (data, 1, size, file);
        std::fclose (file);
    }
    h.setup->load_from_file (h.setup_file);

    // Names read from the input are pooled; dropping the unused ones keeps
    // the pool (and each run's cost) from growing with the run count.
    juce::StringPool::getGlobalPool().garbageCollect();
    return 0;
}
