/*
 * Exercises a Model through a rig that supplies its undo manager, settings, playhead and folders.
 * The first tests run on the test thread, which is also the message thread, and check the wiring,
 * the defaults and host state saved to a blob and loaded back. The next ones load blobs that hold
 * an LFO and a route from it, through a rig that wires a Synth, the mod strip and the routes by
 * hand. The last ones call the state functions from a second thread; outside a validation host,
 * whether the test thread pumps messages or blocks decides between a call that is answered and one
 * that times out.
 */
#include "test_model.h"

#include "state/log_capture.h"

#include "pump_messages.h"

#include "core/linkable.h"
#include "core/release_pool.h"
#include "state/lock_with_counter.h"
#include "modulation/synth.h"
#include "modulation/mod_src_cfo.h"
#include "modulation/mod_src_provider.h"
#include "modulation/mod_src_registry.h"
#include "modulation/modulation_registry.h"
#include "modulation/mod_strip_state.h"
#include "params/param_registry.h"
#include "samples/nmf_set.h"
#include "core/ids.h"
#include "state/state_reduction.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace vlmk;
using vlmk::test::ModelRig;
using vlmk::test::state_of;

// The patch name stored in a binary host blob.
juce::String patch_name_in (const juce::MemoryBlock& block)
{
    // Reads the binary form only. Bytes that do not parse give an invalid tree, whose children and
    // properties read as empty, so a bad blob shows up as an empty name in the caller's comparison
    // rather than as a crash here.
    const auto tree = juce::ValueTree::readFromData (block.getData(), block.getSize());
    return tree.getChildWithName (PARTS).getProperty (PATCH_NAME).toString();
}

// Goes through the host parameter as a host's automation would. The value is the normalised one, 0
// to 1, and master_gain() reads back on the same scale, so tests can compare the two without
// knowing the parameter's own range.
void set_master_gain (Model& model, float normalised)
{
    model.get_host_parameters().getParameter ("master_gain")->setValueNotifyingHost (normalised);
}

float master_gain (Model& model)
{
    return model.get_host_parameters().getParameter ("master_gain")->getValue();
}

//==============================================================================
TEST (ModelTest, BuildsItsPartsAndEntersThemInTheHub)
{
    ModelRig rig;
    auto& model = *rig.model;
    auto hub = model.get_hub();

    // These are assertions that stop the test, because the lines below dereference the same
    // pointers.
    ASSERT_NE (model.get_param_registry(), nullptr);
    ASSERT_NE (model.get_state(), nullptr);
    ASSERT_NE (model.get_model_lock(), nullptr);
    ASSERT_NE (model.get_fx_registry(), nullptr);
    ASSERT_NE (model.get_mod_strip(), nullptr);
    // The hub's entries are compared by address: an entry pointing to a second object of the right
    // type would fail too.
    EXPECT_EQ (hub->registry, model.get_mod_src_registry().get());
    EXPECT_EQ (hub->modulation_registry, model.get_modulation_registry().get());
    EXPECT_EQ (hub->provider, model.get_mod_src_provider().get());
    EXPECT_EQ (hub->mod_strip_state, model.get_mod_strip().get());
    EXPECT_EQ (hub->param_registry, model.get_param_registry().get());
    EXPECT_EQ (hub->modulation_updater, model.get_modulation_updater().get());
    EXPECT_EQ (model.get_mod_strip()->get_tree().getType().toString(), "mod_strip");
    // The voice list is the model root's to set, once the synthesiser exists.
    EXPECT_EQ (hub->voices, nullptr);

    EXPECT_TRUE (model.get_fx_registry()->names.isEmpty());
    EXPECT_EQ (model.get_fx_registry()->trees.size(), 0);

    // The host parameter tree is the root of the state; the state hangs PARTS below it.
    const auto root = model.get_host_parameters().state;
    EXPECT_EQ (root.getType().toString(), "Sarn_Plugin");
    EXPECT_TRUE (root.getChildWithName (PARTS).isValid());
    // State and model have to share one lock object; with a lock each, holding the model's would
    // not keep out code that takes the state's.
    EXPECT_EQ (model.get_state()->get_model_lock(), model.get_model_lock());

    EXPECT_EQ (model.get_sub_block_size(), 32);
    EXPECT_EQ (model.get_voice_count(), 24);
    EXPECT_EQ (model.get_undo_manager(), &rig.undo);
    EXPECT_EQ (model.get_param_registry()->get_voice_count(), 24);
}

TEST (ModelTest, OutputBuffersHoldOneZeroedSubBlockEach)
{
    ModelRig rig;
    auto& model = *rig.model;
    auto* const* channels = model.get_output_channels();
    EXPECT_EQ (channels[0], model.get_left_output());
    EXPECT_EQ (channels[1], model.get_right_output());
    EXPECT_NE (channels[0], channels[1]);
    // Covers exactly one sub-block per channel, 32 samples at the default size checked in the test
    // before. Reading further would assume a longer buffer than the test's name promises.
    for (int i = 0; i < model.get_sub_block_size(); ++i)
    {
        EXPECT_EQ (channels[0][i], 0.0f);
        EXPECT_EQ (channels[1][i], 0.0f);
    }
}

TEST (ModelTest, ParametersAreFoundByIdAndFormatThemselves)
{
    ModelRig rig;
    auto& model = *rig.model;

    auto gain = model.get_param ("master_gain");
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain, model.get_param_registry()->get_param ("master_gain"));
    EXPECT_EQ (model.get_param ("no_such_param"), nullptr);

    // A known parameter without a formatter, an unknown id and an empty id give the same empty
    // text, so a caller cannot tell them apart by the result.
    for (const char* id : { "master_gain", "no_such_param", "" })
        EXPECT_TRUE (model.value_to_string (id, 0.25f).isEmpty()) << id;

    // Without a formatter the host parameter writes its own number.
    auto* host = model.get_host_parameters().getParameter ("master_gain");
    ASSERT_NE (host, nullptr);
    EXPECT_FALSE (host->getText (0.5f, 64).isEmpty());
}

TEST (ModelTest, SettingsAndTempoComeFromTheProcessorServices)
{
    ModelRig rig;
    auto& model = *rig.model;
    EXPECT_EQ (model.get_settings(), rig.settings.get());

    EXPECT_FALSE (model.get_bool_setting ("SOME_FLAG"));
    rig.settings->setValue ("SOME_FLAG", true);
    EXPECT_TRUE (model.get_bool_setting ("SOME_FLAG"));
    EXPECT_TRUE (model.get_bool_setting ("some_flag")) << "settings keys ignore case";

    EXPECT_EQ (model.get_bpm(), 120.0);
    rig.playhead->bpm.store (97.5);
    // 97.5 has an exact binary form, so the tempo can be compared for equality instead of within a
    // tolerance.
    EXPECT_EQ (model.get_bpm(), 97.5);
    EXPECT_EQ (model.get_playhead(), rig.playhead);

    // This rig has no playhead, and the tempo still reads 120. The flag set above went into the
    // first rig's settings and must not show here.
    ModelRig bare (false);
    EXPECT_FALSE (bare.model->get_bool_setting ("SOME_FLAG"));
    EXPECT_EQ (bare.model->get_bpm(), 120.0);
    EXPECT_EQ (bare.model->get_playhead(), nullptr);
}

TEST (ModelTest, StateFormFollowsStateAsXml)
{
    struct Case
    {
        bool as_xml;
    };
    for (const auto c : { Case { true }, Case { false } })
    {
        ModelRig rig;
        auto& model = *rig.model;
        model.as_xml = c.as_xml;
        const auto block = state_of (model);
        // JUCE's XML blob begins with a four-byte mark and a four-byte length. More than eight
        // bytes therefore means that there is content behind the header, and that the four
        // characters read below lie inside the block.
        ASSERT_GT (block.getSize(), 8u);

        if (c.as_xml)
        {
            EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (block.getData()), 4), "VC2!");
            auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
            ASSERT_NE (xml, nullptr);
            EXPECT_TRUE (xml->hasTagName ("Sarn_Plugin"));
        }
        else
        {
            const auto tree = juce::ValueTree::readFromData (block.getData(), block.getSize());
            EXPECT_EQ (tree.getType().toString(), "Sarn_Plugin");
            EXPECT_TRUE (tree.getChildWithName (PARTS).isValid());
        }
    }
}

TEST (ModelTest, HostStateRoundTripsInBothForms)
{
    for (const bool as_xml : { true, false })
    {
        ModelRig rig;
        auto& model = *rig.model;
        model.as_xml = as_xml;
        auto state = model.get_state();

        set_master_gain (model, 0.2f);
        state->set_patch_name ("Alpha", false);
        const auto saved = state_of (model);

        // Both values are moved well away from the saved ones, so a load that did nothing fails:
        // the gain has to come back from 0.9 to 0.2 and the name from Beta to Alpha.
        set_master_gain (model, 0.9f);
        state->set_patch_name ("Beta", false);

        model.set_state_information (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (state->get_patch_name(), "Alpha") << as_xml;
        // The gain gets a tolerance because it may be converted to the parameter's own range and
        // back, and in the XML form it also passes through text.
        EXPECT_NEAR (master_gain (model), 0.2f, 1.0e-3f) << as_xml;
    }
}

TEST (ModelTest, HostLoadForgetsThePresetFileLoadedLast)
{
    ModelRig rig;
    auto& model = *rig.model;
    auto state = model.get_state();
    const auto saved = state_of (model);

    // Assigning the path is enough, no such file is written. The host load has to reset it to an
    // empty File, since the running state no longer comes from that preset.
    state->last_preset_file = rig.roots.user().getChildFile ("Lead.tolvar");
    model.set_state_information (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (state->last_preset_file, juce::File());
}

TEST (ModelTest, RefusedHostStateLeavesTheRunningStateAsItWas)
{
    ModelRig rig;
    auto& model = *rig.model;
    auto state = model.get_state();
    state->set_patch_name ("Keep", false);
    set_master_gain (model, 0.7f);
    const auto preset_file = rig.roots.user().getChildFile ("Keep.tolvar");
    state->last_preset_file = preset_file;
    const auto before = state_of (model);

    juce::MemoryBlock noise (256);
    // The fixed seed gives the same 256 bytes on every run, so a failure can be repeated.
    juce::Random random (7);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);
    juce::MemoryBlock no_parts;
    {
        // The stream sets the block's final size when it is destroyed, hence the inner scope. The
        // tree is well formed and has the right root type, so it parses and can be refused only
        // for its missing PARTS child.
        juce::MemoryOutputStream out (no_parts, false);
        juce::ValueTree ("Sarn_Plugin").writeToStream (out);
    }

    struct Case
    {
        const char* name;
        const void* data;
        int size;
        bool as_xml;
    };
    // The first three cases are refused on pointer or size alone: a null pointer with a plausible
    // size of 16, then a valid pointer with sizes 0 and -4. The other three have a valid pointer
    // and size and must fail on their content, in the form that as_xml selects.
    const Case cases[] = {
        { "null", nullptr, 16, true },
        { "empty", noise.getData(), 0, true },
        { "negative size", noise.getData(), -4, false },
        { "noise as xml", noise.getData(), (int) noise.getSize(), true },
        { "noise as stream", noise.getData(), (int) noise.getSize(), false },
        { "tree without PARTS", no_parts.getData(), (int) no_parts.getSize(), false },
    };
    for (const auto& c : cases)
    {
        model.as_xml = c.as_xml;
        model.set_state_information (c.data, c.size);
        EXPECT_EQ (state->get_patch_name(), "Keep") << c.name;
        EXPECT_NEAR (master_gain (model), 0.7f, 1.0e-6f) << c.name;
        EXPECT_EQ (state->last_preset_file, preset_file) << c.name;
        // Whole blobs are compared byte for byte, so the form has to be the one that `before` was
        // written in, whichever form the case used. This also catches changes outside the three
        // values checked above.
        model.as_xml = true;
        EXPECT_EQ (state_of (model), before) << c.name;
    }
}

TEST (ModelTest, StateOutlivesTheModelWhileSomeoneHoldsIt)
{
    ModelRig rig;
    auto state = rig.model->get_state();
    state->set_patch_name ("Held", false);
    rig.model.reset();

    // The state still follows its root, the host parameter tree.
    EXPECT_EQ (state->get_patch_name(), "Held");
    // A ValueTree child does not keep its parent alive. That the parent's type can still be read
    // shows that something other than the destroyed model holds the root.
    EXPECT_EQ (state->get_parts().getParent().getType().toString(), "Sarn_Plugin");
    EXPECT_EQ (state->set_patch_name ("Later", false), "Later");
    EXPECT_EQ (state->get_patch_name(), "Later");
    state.reset();
}

// Lists the names in the provider's own order, so comparing two lists checks the order as well as
// the contents.
juce::StringArray source_names (const ModSrcProvider& provider)
{
    juce::StringArray names;
    for (const auto& source : *provider.get_mod_srcs())
        names.add (source->get_name());
    return names;
}

TEST (ModelTest, ConnectedModStripKeepsOneLiveSourcePerChild)
{
    ModelRig rig;
    auto& model = *rig.model;
    auto registry = model.get_mod_src_registry();
    auto provider = model.get_mod_src_provider();
    auto strip = model.get_mod_strip();
    model.get_state()->add_part (strip.get());

    ModSrcTypeEntry entry;
    entry.default_tree = juce::ValueTree ("TSRC");
    entry.type_name = "TEST";
    entry.numbered = false;
    // The name handed to the factory is the child's object id, which is why the expectations below
    // compare source names with the ids of the trees.
    entry.factory = [] (juce::ValueTree, juce::String name, const Synth& owner) { return new IModSrc (name, owner); };
    registry->register_type (entry);

    Synth synth;
    juce::ValueTree trees[4];
    for (auto& t : trees)
        t = make_tree_with_object_id ("TSRC");
    auto strip_tree = strip->get_tree();
    // Two children go in before the strip is connected and two after. The first pair shows that
    // connecting builds sources for what is already there, the second that later changes to the
    // tree are followed.
    strip_tree.appendChild (trees[0], nullptr);
    strip_tree.appendChild (trees[1], nullptr);
    EXPECT_EQ (provider->get_mod_srcs()->size(), 0);

    Model::connect_mod_strip (&synth, provider.get(), registry.get(), strip.get());
    EXPECT_EQ (source_names (*provider), juce::StringArray (get_object_id (trees[0]), get_object_id (trees[1])));

    strip_tree.appendChild (trees[2], nullptr);
    // Inserted at the front of the tree, yet its source is expected last: the provider keeps the
    // order in which sources were made, not the order of the children.
    strip_tree.addChild (trees[3], 0, nullptr);
    EXPECT_EQ (source_names (*provider),
               juce::StringArray (get_object_id (trees[0]), get_object_id (trees[1]), get_object_id (trees[2]),
                                  get_object_id (trees[3])));

    strip_tree.removeChild (trees[1], nullptr);
    EXPECT_EQ (source_names (*provider),
               juce::StringArray (get_object_id (trees[0]), get_object_id (trees[2]), get_object_id (trees[3])));
    for (const auto& source : *provider->get_mod_srcs())
        EXPECT_EQ (source->get_synth(), &synth);
}

TEST (ModelTest, ModelLockIsReentrantAndCountsItsHolds)
{
    LockWithCounter lock;
    EXPECT_EQ (lock.get_holder_count(), 0);
    {
        const LockWithCounter::ScopedLock outer (lock);
        EXPECT_EQ (lock.get_holder_count(), 1);
        {
            // The same thread takes the lock again while holding it; a lock that is not reentrant
            // would hang here. The count follows the nesting: 0, 1, 2, 1, 0.
            const LockWithCounter::ScopedLock inner (lock);
            EXPECT_EQ (lock.get_holder_count(), 2);
        }
        EXPECT_EQ (lock.get_holder_count(), 1);
    }
    EXPECT_EQ (lock.get_holder_count(), 0);
}

//==============================================================================
// An old saved state: the mod strip and the routes as the model root wires
// them, the LFO type registered, the fixed source ids switched on.
struct ModStripLoadRig
{
    // The LFO type is registered and the synth gets its registry, model and sample rate before the
    // strip is connected, because from then on a child added to the strip creates a source with
    // this synth as its owner.
    explicit ModStripLoadRig (bool with_reduction)
    {
        auto& model = *rig->model;
        register_cfo_mod_src (*model.get_mod_src_registry());
        synth.param_registry = model.get_param_registry();
        synth.model = &model;
        synth.sample_rate = 48000.0;

        auto state = model.get_state();
        state->eternal_object_ids = true;
        state->add_part (model.get_mod_strip().get());
        state->add_part (model.get_modulation_registry().get());
        if (with_reduction)
        {
            // The converter is stored in the state, so it captures shared pointers to the two
            // registries instead of references to this rig, and they stay valid for as long as the
            // state can call it.
            state->state_converter = [registry = model.get_mod_src_registry(),
                                      params = model.get_param_registry()] (juce::ValueTree tree)
            {
                StateReductionServices services;
                // No block exists as far as the reduction is told, while parameters are looked up
                // in the real registry, so a route to master_gain finds its destination.
                services.has_block = [] (const juce::String&) { return false; };
                services.has_param = [params] (const juce::String& param_id) { return params->has_param (param_id); };
                services.create_default_source_tree = [registry] (const juce::String& type)
                { return registry->create_default_tree (type); };
                services.default_nmf_set = [] { return NMFSet (true).to_var(); };
                return convert_sarn_state (tree, services);
            };
        }
        Model::connect_mod_strip (&synth, model.get_mod_src_provider().get(), model.get_mod_src_registry().get(),
                                  model.get_mod_strip().get());
    }

    // The host blob of the running state with one more LFO and a route from it.
    juce::MemoryBlock blob_with_lfo (const juce::String& lfo_id, const juce::var& index, const juce::String& route_from,
                                     const juce::String& destination, bool as_xml)
    {
        // A deep copy: the LFO and the route are added to the blob alone, and the running state
        // first meets them when the blob is loaded.
        auto saved = rig->model->get_host_parameters().state.createCopy();
        auto parts = saved.getChildWithName (PARTS);
        auto lfo = ModSrcCFO::make_mseg_tree();
        lfo.setProperty (object_id, lfo_id, nullptr);
        lfo.setProperty (MOD_SRC_INDEX, index, nullptr);
        parts.getChildWithName (mod_strip).appendChild (lfo, nullptr);

        auto route = make_tree_with_object_id (MOD);
        route.setProperty (mod_src_uuid, route_from, nullptr);
        route.setProperty (mod_dest_uuid, destination, nullptr);
        route.setProperty (value, 0.5, nullptr);
        parts.getChildWithName (MODS).appendChild (route, nullptr);

        juce::MemoryBlock block;
        if (as_xml)
        {
            juce::AudioProcessor::copyXmlToBinary (*saved.createXml(), block);
        }
        else
        {
            // The stream ends with this branch, which gives the block its final size before it is
            // returned.
            juce::MemoryOutputStream out (block, false);
            saved.writeToStream (out);
        }
        return block;
    }

    juce::StringArray source_ids() const
    {
        juce::StringArray ids;
        for (const auto& source : rig->model->get_mod_strip()->get_tree())
            ids.add (get_object_id (source));
        return ids;
    }

    // The sources outlive the model in the release pool, which sweeps on
    // its timer; no message loop runs after the test, so sweep here.
    ~ModStripLoadRig()
    {
        synth.param_registry.reset();   // goes with the model, before its processor
        synth.model = nullptr;
        rig.reset();
        // Sweeps until a pass returns 0, since an object let go in one pass may have been the last
        // holder of another. The rig is reset first so that its own references are gone by then.
        while (pool->sweep() > 0)
        {
        }
    }

    // Declared first and so destroyed last: the pool is still there while the rig and the synth
    // go.
    juce::SharedResourcePointer<ReleasePool> pool;
    Synth synth;
    std::unique_ptr<ModelRig> rig = std::make_unique<ModelRig>();
};

TEST (ModelStateLoadTest, RouteFromAnOldRandomLfoIdFollowsTheLfoToItsFixedId)
{
    // A stored number the LFO cannot keep is replaced by the first free one;
    // in the XML form every number is stored as text.
    struct Case { juce::var index; bool as_xml; bool with_reduction; const char* fixed_id; };
    // The number 2 is kept although 1 is free, which gives CFO_2, and the text "3" counts as a
    // number even in the binary form. 1.0e300 does not fit an integer and -7 is negative, so both
    // fall back to the first free number, 1.
    const Case cases[] = {
        { 2, false, false, "CFO_2" },       { 2, false, true, "CFO_2" },
        { 2, true, false, "CFO_2" },        { 2, true, true, "CFO_2" },
        { "3", false, true, "CFO_3" },      { 1.0e300, false, true, "CFO_1" },
        { 1.0e300, true, false, "CFO_1" },  { -7, false, false, "CFO_1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index.toString() + (c.as_xml ? ", xml" : ", binary") + (c.with_reduction ? ", reduced" : ""));
        ModStripLoadRig load (c.with_reduction);
        auto& model = *load.rig->model;
        model.as_xml = c.as_xml;
        const juce::String destination ("master_gain");
        const auto old_id = juce::Uuid().toString();

        // The LFO stores its id in lower case and the route names it in upper case, so the route
        // is found only if ids are matched without regard to case.
        const auto blob = load.blob_with_lfo (old_id, c.index, old_id.toUpperCase(), destination, c.as_xml);
        model.set_state_information (blob.getData(), (int) blob.getSize());

        EXPECT_TRUE (load.source_ids().contains (c.fixed_id)) << load.source_ids().joinIntoString (" ");
        EXPECT_FALSE (load.source_ids().contains (old_id, true));
        EXPECT_NE (model.get_mod_src_provider()->get_mod_src (c.fixed_id), nullptr);

        auto routes = model.get_modulation_registry();
        // Exactly one route must remain: a lost one would leave nothing to read below, and a
        // second would add the modulation twice.
        ASSERT_EQ (routes->get_tree().getNumChildren(), 1);
        EXPECT_EQ (routes->get_tree().getChild (0)[mod_src_uuid].toString(), juce::String (c.fixed_id));
        EXPECT_TRUE (routes->has_modulation (c.fixed_id, destination));

        // The route is summed into the parameter's offsets.
        const auto computer = routes->create_mod_value_offset_computer (destination);
        ASSERT_NE (computer, nullptr);
        EXPECT_EQ (computer->get_num_routes(), 1);
        EXPECT_TRUE (model.get_param_registry()->get_modulated_params().contains (model.get_param (destination)));
    }
}

TEST (ModelStateLoadTest, LfoRoutedToItsOwnParameterGoesWithTheModel)
{
    // Only a weak pointer leaves the inner scope. The shared pointer `source` is declared after
    // the rig and so is released before the rig's destructor sweeps the pool; otherwise the test
    // itself would keep the LFO alive.
    std::weak_ptr<IModSrc> lfo;
    {
        ModStripLoadRig load (false);
        auto& model = *load.rig->model;
        model.as_xml = false;
        const auto blob = load.blob_with_lfo ("CFO_1", 1, "CFO_1", "master_gain", false);
        model.set_state_information (blob.getData(), (int) blob.getSize());

        const auto source = model.get_mod_src_provider()->get_mod_src ("CFO_1");
        ASSERT_NE (source, nullptr);
        const auto own_params = source->get_param_ids();
        ASSERT_FALSE (own_params.isEmpty());
        // The source's value then depends on a parameter that depends on the source.
        model.get_modulation_registry()->add_modulation ("CFO_1", own_params[0], 0.5f, false);
        ASSERT_TRUE (model.get_modulation_registry()->has_modulation ("CFO_1", own_params[0]));
        lfo = source;
    }
    EXPECT_TRUE (lfo.expired());
}

//==============================================================================
// State calls from a host thread while the test thread runs the message loop.

// The blob of the state named `saved`; the running state is then named `running`.
juce::MemoryBlock blob_then_rename (Model& model, const juce::String& saved, const juce::String& running)
{
    // Leaves the running name different from the saved one, so a test can tell a load that took
    // place from one that did not.
    model.get_state()->set_patch_name (saved, false);
    auto blob = state_of (model);
    model.get_state()->set_patch_name (running, false);
    return blob;
}

TEST (ModelHostThreadTest, SetterReturnsOnceAppliedAndGetterSeesTheNewState)
{
    ModelRig rig;
    auto& model = *rig.model;
    model.as_xml = false;
    auto state = model.get_state();

    set_master_gain (model, 0.3f);
    const auto alpha = blob_then_rename (model, "Alpha", "Beta");
    set_master_gain (model, 0.8f);

    Receiver recorder;
    std::atomic<bool> loaded { false };
    std::atomic<bool> loaded_on_message_thread { false };
    state->_on_state_loaded.connect (&recorder, [&]
    {
        // The thread is noted before `loaded` is set, so whoever sees `loaded` as true also sees
        // the matching answer.
        loaded_on_message_thread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        loaded = true;
    });

    std::atomic<bool> loaded_when_setter_returned { false };
    std::atomic<bool> finished { false };
    juce::MemoryBlock seen_by_host;
    std::thread host ([&]
    {
        juce::MemoryBlock blob (alpha);
        model.set_state_information (blob.getData(), (int) blob.getSize());
        // Wiped as soon as the setter returns, as a host may reuse its buffer. If the model still
        // read from it later, the name and gain checked below would not be those of Alpha.
        blob.fillWith (0);
        loaded_when_setter_returned = loaded.load();
        model.get_state_information (seen_by_host);
        finished = true;
    });
    // Pumps until the getter has returned too, not just until the load is done, because the getter
    // also needs this thread to answer. Joining first would block the very thread that the host
    // thread waits for.
    EXPECT_TRUE (vlmk::test::pump_messages ([&] { return finished.load(); }, 10000));
    host.join();

    EXPECT_TRUE (loaded_when_setter_returned);
    EXPECT_TRUE (loaded_on_message_thread);
    EXPECT_EQ (patch_name_in (seen_by_host), "Alpha");
    EXPECT_EQ (state->get_patch_name(), "Alpha");
    EXPECT_NEAR (master_gain (model), 0.3f, 1.0e-3f);
}

TEST (ModelHostThreadTest, ALoadTheMessageThreadDoesNotTakeInTimeNeverLands)
{
    ModelRig rig;
    auto& model = *rig.model;
    model.as_xml = false;
    auto state = model.get_state();
    const auto alpha = blob_then_rename (model, "Alpha", "Beta");
    vlmk::test::LogCapture capture;

    // The message thread is busy (joining): the host thread gives up waiting
    // and its buffer is gone. The load never happens, so nothing lands later
    // on notes the host plays after the call.
    std::thread host ([&]
    {
        auto blob = std::make_unique<juce::MemoryBlock> (alpha);
        model.set_state_information (blob->getData(), (int) blob->getSize());
        blob->fillWith (0);
        blob.reset();
    });
    host.join();
    // Gives anything still queued its chance to run; a late load would change the name from Beta
    // to Alpha here.
    vlmk::test::pump_for (200);
    EXPECT_EQ (state->get_patch_name(), "Beta");
    // The text is matched literally, including the 1000 ms, so a change to the wait or the wording
    // has to be made here as well.
    EXPECT_TRUE (capture.lines().joinIntoString ("\n").contains (
        "0: ERROR - host state not loaded: the message thread did not take it within 1000 ms"))
        << capture.lines().joinIntoString ("\n");
}

TEST (ModelHostThreadTest, ValidationHostWithoutEditorLoadsOnTheCallingThread)
{
    ModelRig rig;
    auto& model = *rig.model;
    model.as_xml = false;
    auto state = model.get_state();
    state->is_validation_host = true;
    const auto alpha = blob_then_rename (model, "Alpha", "Beta");

    // No message loop runs while the host thread works.
    std::thread host ([&] { model.set_state_information (alpha.getData(), (int) alpha.getSize()); });
    host.join();
    EXPECT_EQ (state->get_patch_name(), "Alpha");
}

// What a host thread sees of a getter while this (the message) thread does
// not dispatch for longer than the getter waits; the busy work runs meanwhile.
struct BusyGetter
{
    juce::MemoryBlock blob;
    bool before_save_off_the_message_thread = false;
    bool undo_changed = false;
    bool dirty_changed = false;
};

BusyGetter get_while_the_message_thread_is_busy (ModelRig& rig, const std::function<void()>& busy_work)
{
    auto& model = *rig.model;
    auto state = model.get_state();
    BusyGetter result;

    Receiver recorder;
    std::atomic<bool> foreign_before_save { false };
    state->_on_before_save.connect (&recorder, [&]
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            foreign_before_save = true;
    });

    const bool dirty_before = state->is_dirty();
    // Takes both the number of actions and the list of descriptions: an action added to the open
    // transaction changes the first, a new named transaction the second.
    const auto undo_footprint = [&rig]
    {
        return std::make_pair (rig.undo.getNumActionsInCurrentTransaction(), rig.undo.getUndoDescriptions());
    };
    const auto undo_before = undo_footprint();
    std::atomic<bool> returned { false };
    std::thread host ([&]
    {
        model.get_state_information (result.blob);
        returned = true;
    });
    // Ten times the getter's own wait, so a slow machine does not end the loop early, while a
    // getter that hangs does not keep it spinning.
    const auto give_up = juce::Time::getMillisecondCounter() + 10 * Model::state_call_wait_ms;
    while (! returned && juce::Time::getMillisecondCounter() < give_up)
    {
        busy_work();
        // Sleeping does not dispatch messages, so whatever the getter posted stays in the queue
        // until the caller pumps.
        juce::Thread::sleep (1);
    }
    host.join();

    // The results are collected after the join; before it the host thread may still be writing the
    // blob.
    result.before_save_off_the_message_thread = foreign_before_save;
    result.undo_changed = undo_footprint() != undo_before;
    result.dirty_changed = state->is_dirty() != dirty_before;
    return result;
}

TEST (ModelHostThreadTest, GetterThatTimesOutReturnsTheLastPublishedStateAndLeavesTheRestAlone)
{
    ModelRig rig;
    auto& model = *rig.model;
    model.as_xml = false;
    auto state = model.get_state();

    // Written on the message thread: "Saved" is the state the host last got.
    state->set_patch_name ("Saved", false);
    const auto saved = state_of (model);
    state->set_patch_name ("Unsaved", false);
    set_master_gain (model, 0.6f);
    // Starts clean, so a getter that marked the state as dirty would show in dirty_changed.
    state->set_dirty (false);

    const auto seen = get_while_the_message_thread_is_busy (rig, [] {});
    EXPECT_EQ (seen.blob, saved);
    EXPECT_FALSE (seen.before_save_off_the_message_thread);
    EXPECT_FALSE (seen.undo_changed);
    EXPECT_FALSE (seen.dirty_changed);

    // The posted write still runs when the message thread gets to it, and
    // what it wrote is what the next getter that times out returns.
    vlmk::test::pump_for (100);
    // This getter times out as well, so "Unsaved" comes from the write that the first getter
    // posted and the pump above carried out.
    const auto later = get_while_the_message_thread_is_busy (rig, [] {});
    EXPECT_EQ (patch_name_in (later.blob), "Unsaved");
}

TEST (ModelHostThreadTest, GetterThatTimesOutAfterALoadReturnsTheLoadedState)
{
    ModelRig rig;
    auto& model = *rig.model;
    model.as_xml = false;
    auto state = model.get_state();
    const auto alpha = blob_then_rename (model, "Alpha", "Beta");
    std::thread host ([&] { model.set_state_information (alpha.getData(), (int) alpha.getSize()); });
    EXPECT_TRUE (vlmk::test::pump_messages ([&] { return state->get_patch_name() == "Alpha"; }));
    // The load ran in a message on this thread, so once the name reads Alpha the host thread needs
    // no more pumping and can be joined.
    host.join();
    // Changes the running state without writing it out. The getter below must therefore return
    // Alpha, the state as loaded, and not this newer name.
    state->set_patch_name ("Edited after the load", false);

    EXPECT_EQ (patch_name_in (get_while_the_message_thread_is_busy (rig, [] {}).blob), "Alpha");
}

TEST (ModelHostThreadTest, GetterThatTimesOutBeforeAnyStateWasPublishedReturnsNothing)
{
    ModelRig rig;
    rig.model->as_xml = false;
    vlmk::test::LogCapture capture;

    // Nothing before this may ask the model for its state: a single state_of() call would publish
    // one, and the getter would return that instead of an empty blob.
    EXPECT_EQ (get_while_the_message_thread_is_busy (rig, [] {}).blob.getSize(), 0u);
    EXPECT_TRUE (capture.lines().joinIntoString ("\n").contains (
        "0: ERROR - getStateInformation: the message thread did not answer and no state was written yet"))
        << capture.lines().joinIntoString ("\n");
}

TEST (ModelHostThreadTest, PostedLoadDoesNothingOnceTheModelIsGone)
{
    ModelRig rig;
    rig.model->as_xml = false;
    const auto blob = state_of (*rig.model);
    // Held weakly so that the test does not extend the state's life; expired() below then shows
    // that the waiting load does not either.
    std::weak_ptr<TheState> state = rig.model->get_state();

    std::thread host ([&] { rig.model->set_state_information (blob.getData(), (int) blob.getSize()); });
    // The join has to come before the reset, because the thread uses the model through the rig. It
    // also blocks this thread, so the load is not taken, and the pump at the end runs what is left
    // in the queue with the model gone.
    host.join();

    rig.model.reset();
    EXPECT_TRUE (state.expired());
    vlmk::test::pump_for (50);
}

} // namespace
