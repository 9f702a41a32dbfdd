/*
 * Drives the parameter registry through host parameters, dynamic parameters and the refreshing of
 * modulation. The fixture sets up a bare processor, its host parameter tree and a hub with four
 * voices, and then builds the registry on top of them. Dynamic parameters come and go as the tests
 * call child_added and child_removed with the subtree concerned. A route is stored in the
 * parameter's modulation first and then made known to the registry, whose tick and update calls
 * refresh the offsets. Two tests hold on to parameters, and one also to the state and the
 * registry, after the owners of the host parameters have gone.
 */
#include "fixed_depth.h"
#include "bare_processor.h"
#include "model/test_model.h"
#include "params/param_registry.h"

#include "allocation_guard.h"
#include "params/voice.h"
#include "params/mod_sys.h"
#include "modulation/mod_src.h"
#include "params/global_params.h"
#include "params/host_layout.h"
#include "core/ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace vlmk;
using TestProcessor = vlmk::test::BareProcessor;

// Counts how often the offsets are recomputed from it.
class CountingSource : public IModSrc
{
public:
    float value = 0.5f;
    // The cadence test only asks whether a counter grew during a tick, so it does not depend on
    // how many reads one refresh makes.
    int voice_reads = 0;
    int mono_reads = 0;
    float get_value (Voice*) override { ++voice_reads; return value; }
    float get_mono_value() override { ++mono_reads; return value; }
    // Not counted: the cadence test tells a global refresh by its mono reads.
    float get_display_value() override { return value; }
};

// Builds a new registry with its surroundings for each test, while the dynamic parameter
// definitions are registered once for the suite.
class ParamRegistryTest : public ::testing::Test
{
protected:
    static constexpr int num_voices = 4;

    // Dynamic parameters are defined by specs that are no host parameters
    // (as the modulation sources define theirs).
    static void SetUpTestSuite()
    {
        // Registration is global, and the test framework calls this function once before the first
        // test of the suite, so the names are not registered again for each test.
        for (const char* name : { "tpr_A", "tpr_D", "tpr_S", "tpr_R" })
        {
            auto def = ParamDef (name, name, name);
            def.is_host_param = false;
            def.register_global();
        }
        auto skewed = ParamDef ("tpr_skewed", "SKW", "tpr_skewed");
        skewed.is_host_param = false;
        // The centre of 1000 lies far below the linear middle of the range, (20 + 20000) / 2 =
        // 10010, so a read that converted without the skew would show.
        skewed.with_range (20.0f, 20000.0f).with_centre (1000.0f).register_global();
    }

    ParamRegistryTest()
    {
        define_global_params();
        host_params = std::make_unique<juce::AudioProcessorValueTreeState> (
            processor, &undo, "Sarn_Plugin", build_parameter_layout (nullptr));
        for (int i = 0; i < num_voices; ++i)
        {
            // The index matches the position in voice_list, so both ways of naming a voice agree.
            voices[(size_t) i].set_index (i);
            voice_list.add (&voices[(size_t) i]);
        }
        // The hub gets its voices before the registry is built with it. It points at the fixture's
        // own list, which is declared earlier than the hub and outlives it.
        hub->voices = &voice_list;
        registry = std::make_unique<ParamRegistry> (*host_params, &undo, num_voices, hub);
    }

    // Collects the ids from the processor and not from the registry, which makes them an
    // independent list to check against. A parameter without an id fails the cast and is left out.
    juce::StringArray layout_ids() const
    {
        juce::StringArray ids;
        for (auto* p : processor.getParameters())
            if (auto* with_id = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
                ids.add (with_id->getParameterID());
        return ids;
    }

    // Gives the parameter one route from the source with depth 1.
    void route (const std::shared_ptr<PluginParam>& p)
    {
        ModValueOffsetComputer::Sources s { source };
        ModValueOffsetComputer::Depths d { std::make_shared<test::FixedDepth>() };
        // The computer is stored first, so the parameter already has its source when the registry
        // lists it as modulated.
        p->get_modulation().store (std::make_shared<const ModValueOffsetComputer> (s, d));
        registry->add_modulated_param (p);
    }

    // Counterpart of route: a computer without routes replaces the old one, and refresh_modulation
    // then lets the registry take the parameter off its list.
    void unroute (const std::shared_ptr<PluginParam>& p)
    {
        p->get_modulation().store (std::make_shared<const ModValueOffsetComputer>());
        registry->refresh_modulation (p);
    }

    // Members are destroyed from the last to the first. The registry therefore goes before the
    // host parameter tree, the tree before the processor it was built on, and the pool pointer at
    // the very end.
    juce::SharedResourcePointer<ReleasePool> pool;
    TestProcessor processor;
    juce::UndoManager undo;
    std::unique_ptr<juce::AudioProcessorValueTreeState> host_params;
    std::array<Voice, num_voices> voices;
    juce::Array<Voice*> voice_list;
    std::shared_ptr<IModSys> hub = std::make_shared<IModSys>();
    std::shared_ptr<CountingSource> source = std::make_shared<CountingSource>();
    std::unique_ptr<ParamRegistry> registry;
};

TEST_F (ParamRegistryTest, RegistersEveryHostParameterInIdOrder)
{
    auto expected = layout_ids();
    // Without this check an empty layout would let the comparison and the loop below pass without
    // testing anything.
    ASSERT_GT (expected.size(), 0);
    // The registry lists its ids in string order, whatever order the layout has, so the expected
    // list is sorted the same way.
    std::sort (expected.begin(), expected.end(), [] (const juce::String& a, const juce::String& b) { return a < b; });
    EXPECT_EQ (registry->get_host_param_ids(), expected);

    for (const auto& id : expected)
    {
        auto p = registry->get_param (id);
        ASSERT_NE (p, nullptr) << id;
        EXPECT_EQ (p->get_float_value().registry_key, id);
        EXPECT_TRUE (p->get_spec().is_host_param);
        // The cast to a reference throws if the value object has another type, which fails the
        // test. The comparison is by address: the registry must wrap the very parameter that the
        // tree holds.
        EXPECT_EQ (dynamic_cast<HostParameter&> (p->get_float_value()).get_parameter(),
                   host_params->getParameter (id));
    }

    EXPECT_EQ (registry->get_param ("no_such_param"), nullptr);
    EXPECT_FALSE (registry->has_param ("no_such_param"));
    EXPECT_TRUE (registry->has_param ("master_gain"));
    EXPECT_EQ (registry->get_undo_manager(), &undo);
}

TEST_F (ParamRegistryTest, HubSlotFollowsTheRegistry)
{
    EXPECT_EQ (hub->param_registry, registry.get());
    // The hub is shared and outlives the registry here, so the registry has to clear the hub's
    // pointer to itself as it goes.
    registry.reset();
    EXPECT_EQ (hub->param_registry, nullptr);
}

TEST_F (ParamRegistryTest, ParametersOutlivingTheProcessorLetGoOfTheHostParameters)
{
    std::shared_ptr<PluginParam> kept;   // as the release pool may keep it
    {
        TestProcessor other;
        juce::AudioProcessorValueTreeState tree (other, nullptr, "Sarn_Plugin", build_parameter_layout (nullptr));
        // Built without an undo manager and without a hub, both of which the registry has to
        // accept.
        ParamRegistry r (tree, nullptr, 2, nullptr);
        kept = r.get_param ("master_gain");
        ASSERT_NE (kept, nullptr);
    }   // registry, then the processor with its parameters

    // The value object lives on with the kept parameter, but its pointer to the host parameter has
    // been cleared, and reads fall back to 0.
    auto& value = dynamic_cast<HostParameter&> (kept->get_float_value());
    EXPECT_EQ (value.get_parameter(), nullptr);
    EXPECT_EQ (kept->get_value(), 0.0f);
    kept.reset();   // touches no freed parameter
}

// Plain and unmodulated reads load the stored value without asking the value
// object, and cache what it converts to: whatever path changes the value (an
// edit, the host with or without telling listeners, a state load, undo), the
// very next read shows it, bit for bit as the value object itself reads it.
TEST_F (ParamRegistryTest, PlainReadsShowEveryChangeAtTheNextRead)
{
    juce::ValueTree holder ("HOLDER");
    auto node = add_dyn_param_node (holder, "tpr_skewed");
    // The tests announce the subtree by hand. The parent is an invalid tree here, as only the
    // added subtree matters.
    registry->child_added ({}, holder);
    const auto dyn = registry->get_param (get_object_id (node));
    const auto host = registry->get_param ("master_gain");
    auto* host_parameter = dynamic_cast<juce::AudioParameterFloat*> (host_params->getParameter ("master_gain"));
    ASSERT_NE (dyn, nullptr);
    ASSERT_NE (host, nullptr);
    ASSERT_NE (host_parameter, nullptr);

    // The value object's reads and the range's own conversion of them.
    auto expect_reads = [this] (const PluginParam& p, const juce::String& what)
    {
        const auto& value = p.get_float_value();
        const auto& range = value.get_range();
        const float plain = value.get_value();
        // A plain value within the range is just snapped. One outside it, such as 30000 with a
        // range that ends at 20000, is instead converted from its normalised value limited to
        // 0..1, so the expected result stays within the range.
        const float expected = plain >= range.start && plain <= range.end
                             ? range.snapToLegalValue (plain)
                             : range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, value.get_value01())));
        EXPECT_EQ (p.get_value(), plain) << what;
        EXPECT_EQ (p.get_value01(), value.get_value01()) << what;
        EXPECT_EQ (p.get_modulated_value(), expected) << what;
        // Nothing is routed here, so a read for a voice and a read for no voice have to give the
        // same value as the plain one.
        EXPECT_EQ (p.get_modulated_value_for (&voices[1]), expected) << what;
        EXPECT_EQ (p.get_modulated_value_for (nullptr), expected) << what;
    };

    struct Case
    {
        const char* what;
        PluginParam* param;
        std::function<void()> change;
    };
    // The order matters: undo takes back the edit to 5000 just before it, and redo brings that
    // edit back. The new transaction keeps the edit separate, so undo reverts nothing else. The
    // silent host change goes through the base class, where setValue is public; it tells no
    // listeners, so a cache that waited for a notification would stay stale.
    const Case cases[] = {
        { "host: notifying", host.get(), [&] { host_parameter->setValueNotifyingHost (0.3f); } },
        { "host: silent", host.get(), [&] { static_cast<juce::AudioProcessorParameter*> (host_parameter)->setValue (0.7f); } },
        { "host: edit", host.get(), [&] { host->set_value01 (0.1f); } },
        { "host: default", host.get(), [&] { host->reset_to_default(); } },
        { "tree: edit", dyn.get(), [&] { undo.beginNewTransaction(); dyn->set_value (5000.0f); } },
        { "tree: undo", dyn.get(), [&] { undo.undo(); } },
        { "tree: redo", dyn.get(), [&] { undo.redo(); } },
        { "tree: load", dyn.get(), [&] { node.setProperty (vlmk::value, 123.0, nullptr); } },
        { "tree: async", dyn.get(), [&] { dyn->get_float_value().set_value01_async (0.9f); } },
        { "tree: above the range", dyn.get(), [&] { node.setProperty (vlmk::value, 30000.0, nullptr); } },
        { "tree: below the range", dyn.get(), [&] { node.setProperty (vlmk::value, 1.0, nullptr); } },
    };
    for (const auto& c : cases)
    {
        // Reads before the change fill the caches.
        expect_reads (*c.param, juce::String (c.what) + " (before)");
        // Each change has to move the value away from what it was. Otherwise a stale cache would
        // give the right answer by chance.
        const float before = c.param->get_value();
        c.change();
        EXPECT_NE (c.param->get_value(), before) << c.what;
        expect_reads (*c.param, c.what);
    }
}

// The state, the registry and a parameter held beyond the model, let go of
// before or after the processor (which owns the host parameters) goes. Under
// ASan this also proves that nothing reaches a freed host parameter.
TEST (ParamRegistryLifetime, HeldBeyondTheModelInEitherOrder)
{
    // This test does not use the fixture, so it has to define the global parameters itself.
    define_global_params();
    struct Case { const char* name; bool processor_goes_first; };
    for (const auto& c : { Case { "processor stays", false }, Case { "processor goes first", true } })
    {
        // Declared before the processor and the model, so it still exists when they are destroyed.
        VlmkUndoManager undo { 0 };
        auto processor = std::make_unique<TestProcessor>();
        ProcessorServices services;
        services.undo_manager = &undo;
        auto model = std::make_shared<test::TestModel> (*processor, services);
        model->as_xml = false;

        auto state = model->get_state();
        auto registry = model->get_param_registry();
        auto gain = registry->get_param ("master_gain");
        ASSERT_NE (gain, nullptr);
        gain->set_value01 (0.25f);
        state->set_patch_name ("Held", false);

        // Drops the test's hold on the model while state, registry and gain are still held. In the
        // first case the processor stays until the end of the loop body, after these three have
        // been let go.
        model.reset();
        if (c.processor_goes_first)
            processor.reset();

        // What is held still answers, without host parameters.
        EXPECT_EQ (dynamic_cast<HostParameter&> (gain->get_float_value()).get_parameter(), nullptr) << c.name;
        // Gain was set to 0.25 before, so the 0 shows that the link to the host parameter is cut
        // even when the processor is still there.
        EXPECT_EQ (gain->get_value(), 0.0f) << c.name;
        // With the host parameters gone, neither this edit nor the reset after it has one to write
        // to. Both calls must still return normally.
        gain->set_value01 (0.75f);
        registry->reset_host_params_except ({});
        EXPECT_EQ (state->get_patch_name(), "Held") << c.name;
        EXPECT_EQ (state->get_parts().getParent().getType().toString(), "Sarn_Plugin") << c.name;

        // The blob carries the PARAM nodes as last written, and loads back.
        juce::MemoryBlock blob;
        state->write_state (blob, false);
        const auto written = juce::ValueTree::readFromData (blob.getData(), blob.getSize());
        EXPECT_TRUE (written.getChildWithProperty (id, "master_gain").isValid()) << c.name;
        // Changes the name after writing, so that reading "Held" again proves the blob was really
        // loaded.
        state->set_patch_name ("Other", false);
        EXPECT_TRUE (state->read_state (blob.getData(), (int) blob.getSize(), false, {})) << c.name;
        EXPECT_EQ (state->get_patch_name(), "Held") << c.name;

        // The processor's undo history no longer hears from the state.
        undo.clearUndoHistory();
        state->set_patch_name ("Later", true);
        EXPECT_FALSE (undo.canUndo()) << c.name;

        // Handles pending messages until the state reports no more dirty holds, with a limit on
        // the wait, before the last references are dropped.
        test::pump_messages ([&] { return state->get_dirty_hold_count() == 0; }, 3000);
        state.reset();
        registry.reset();
        gain.reset();
    }
}

TEST_F (ParamRegistryTest, HostParametersStayWhenANodeCarriesTheirKey)
{
    // Loaded data may hold a DYN_PARAM whose object_id is a host parameter's id.
    const auto gain = registry->get_param ("master_gain");
    juce::ValueTree source_tree ("ADSR");
    // The node is of type tpr_A but carries the key of an existing host parameter, so adding it
    // collides with that entry.
    add_dyn_param_node (source_tree, "tpr_A").setProperty (object_id, "master_gain", nullptr);

    registry->child_added ({}, source_tree);
    EXPECT_EQ (registry->get_param ("master_gain"), gain);
    // Removing the node must not take the host parameter with it, although their keys are the
    // same.
    registry->child_removed ({}, source_tree, 0);
    EXPECT_EQ (registry->get_param ("master_gain"), gain);
    EXPECT_TRUE (registry->get_host_param_ids().contains ("master_gain"));
}

TEST_F (ParamRegistryTest, DefaultsAndResetOfHostParameters)
{
    auto gain = registry->get_param ("master_gain");
    auto fade = registry->get_param ("osc_mix");
    ASSERT_TRUE (gain && fade);

    EXPECT_EQ (registry->get_param_default_value ("master_gain"), gain->get_float_value().get_default_value());
    EXPECT_EQ (registry->get_param_default_value ("no_such_param"), 0.0f);

    // Both parameters are moved to 0.9 first, so that a reset and an untouched value can be told
    // apart.
    gain->set_value01 (0.9f);
    fade->set_value01 (0.9f);
    // A loaded state that carries "osc_mix" keeps it; "master_gain" goes back to its default.
    registry->reset_host_params_except ({ "osc_mix" });
    EXPECT_NEAR (gain->get_value01(), gain->get_float_value().get_default_value01(), 1e-6f);
    EXPECT_NEAR (fade->get_value01(), 0.9f, 1e-6f);
}

TEST_F (ParamRegistryTest, DynamicParametersFollowTheirNodes)
{
    // The nodes sit at three depths, source_tree, inner and deeper, so that both adding and
    // removing have to walk the whole subtree.
    juce::ValueTree source_tree ("ADSR");
    auto a = add_dyn_param_node (source_tree, "tpr_A");
    juce::ValueTree inner ("INNER");
    auto a2 = add_dyn_param_node (inner, "tpr_A");   // same type_id, own parameter
    juce::ValueTree deeper ("DEEPER");
    auto d = add_dyn_param_node (deeper, "tpr_D");
    inner.appendChild (deeper, nullptr);
    source_tree.appendChild (inner, nullptr);
    // Without an object_id there is no key to register the node under, so it gets no parameter.
    // The lookup of tpr_S further down returns null for that reason.
    auto no_id = juce::ValueTree (DYN_PARAM).setProperty (type_id, "tpr_S", nullptr);
    source_tree.appendChild (no_id, nullptr);

    juce::ValueTree strip ("mod_strip");
    strip.appendChild (source_tree, nullptr);
    registry->child_added (strip, source_tree);

    auto pa = registry->get_param (get_object_id (a));
    auto pa2 = registry->get_param (get_object_id (a2));
    auto pd = registry->get_param (get_object_id (d));
    ASSERT_TRUE (pa && pa2 && pd);
    EXPECT_NE (pa, pa2);
    EXPECT_EQ (pa->get_spec().id, "tpr_A");
    EXPECT_EQ (pd->get_float_value().registry_key, get_object_id (d));
    EXPECT_FALSE (pa->get_spec().is_host_param);
    EXPECT_FALSE (registry->get_host_param_ids().contains (get_object_id (a)));

    // Added again while registered: the existing parameter stays.
    registry->child_added (source_tree, inner);
    EXPECT_EQ (registry->get_param (get_object_id (a2)), pa2);

    // get_or_create_param: a host id wins over a DYN_PARAM child of that type.
    add_dyn_param_node (source_tree, "master_gain");
    registry->child_added (strip, source_tree);
    EXPECT_EQ (registry->get_or_create_param (source_tree, "master_gain"), registry->get_param ("master_gain"));
    // The same type gives pa for source_tree and pa2 for inner: the lookup uses the node directly
    // under the tree it is given, not one from a nested tree.
    EXPECT_EQ (registry->get_or_create_param (source_tree, "tpr_A"), pa);
    EXPECT_EQ (registry->get_or_create_param (inner, "tpr_A"), pa2);
    EXPECT_EQ (registry->get_or_create_param (source_tree, "tpr_S"), nullptr);   // no object_id
    // No node of this type exists in the tree. Despite the method's name, nothing is created for
    // it, and the result is null.
    EXPECT_EQ (registry->get_or_create_param (source_tree, "tpr_R"), nullptr);

    // The subtree is taken out of its parent before the registry hears of it, so the registry has
    // to find the keys in the removed subtree itself.
    strip.removeChild (source_tree, nullptr);
    registry->child_removed (strip, source_tree, 0);
    EXPECT_FALSE (registry->has_param (get_object_id (a)));
    EXPECT_FALSE (registry->has_param (get_object_id (a2)));
    EXPECT_FALSE (registry->has_param (get_object_id (d)));
    EXPECT_TRUE (registry->has_param ("master_gain"));
}

TEST_F (ParamRegistryTest, AddedSubtreeIsPublishedOnce)
{
    juce::ValueTree big ("PRESET");
    constexpr int count = 300;
    for (int i = 0; i < count; ++i)
        add_dyn_param_node (big, "tpr_S");

    // Each new parameter parks its empty offset computer; one more entry is the
    // one new map.
    const int before = pool->get_num_entries();
    registry->child_added ({}, big);
    // For 300 nodes this is 300 computers and one map, 301 entries. Publishing a new map for each
    // parameter would give 600.
    EXPECT_EQ (pool->get_num_entries() - before, count + 1);

    const int before_removal = pool->get_num_entries();
    registry->child_removed ({}, big, 0);
    // Removal replaces the map once for the whole subtree, where a separate step for each
    // parameter would add 300 entries.
    EXPECT_EQ (pool->get_num_entries() - before_removal, 1);
}

// The first tick refreshes and sets a count of 32, from which each tick takes its block length;
// the next refresh comes once the count is at 0 or below. With blocks of 8 it runs 24, 16, 8, 0,
// so the fifth tick refreshes again.
TEST_F (ParamRegistryTest, RefreshCadence)
{
    auto p = registry->get_param ("osc_mix");
    route (p);

    struct Case { int sub_block; std::vector<bool> refreshes; };
    const Case cases[] = {
        { 32, { true, true, true, true } },
        { 20, { true, false, true, false, true } },   // 32 - 20 = 12, 12 - 20 = -8
        { 8, { true, false, false, false, true, false } },
        { 1, { true, false } },
    };
    for (const auto& c : cases)
    {
        // The old registry is destroyed before the new one is built. A direct assignment would
        // build the new one first, and the old one would then clear the hub slot on its way out.
        registry = nullptr;
        registry = std::make_unique<ParamRegistry> (*host_params, &undo, num_voices, hub);
        // Looked up again and routed anew, because the earlier p came from the registry that has
        // just been dropped.
        p = registry->get_param ("osc_mix");
        route (p);

        int n = 0;
        for (bool expected : c.refreshes)
        {
            const int mono_before = source->mono_reads;
            const int voice_before = source->voice_reads;
            // The global offsets and the voice are ticked with the same block length and have to
            // refresh in step, though their reads are counted separately.
            registry->tick_global_modulation (c.sub_block);
            registry->tick_voice_modulation (&voices[1], c.sub_block);
            EXPECT_EQ (source->mono_reads > mono_before, expected) << c.sub_block << " block " << n;
            EXPECT_EQ (source->voice_reads > voice_before, expected) << c.sub_block << " block " << n;
            ++n;
        }
    }
}

TEST_F (ParamRegistryTest, RemovingTheLastRouteZeroesOffsetsAndUnlists)
{
    auto p = registry->get_param ("osc_mix");
    route (p);
    route (p);   // listed once
    EXPECT_EQ (registry->get_modulated_params().size(), 1);

    source->value = 0.25f;
    // Refreshes regardless of the countdown, so 0.25 * 1.0 is in place for the mono offset and the
    // voices before the route is taken away.
    registry->update_global_modulation();
    for (auto& v : voices)
        registry->update_voice_modulation (&v);
    EXPECT_EQ (p->get_modulation().get_mono_offset(), 0.25f);
    EXPECT_EQ (p->get_modulation().get_voice_offset (&voices[3]), 0.25f);

    unroute (p);
    // No tick runs between taking the route away and these reads, so the offsets have to be 0 at
    // once and not after the next refresh.
    EXPECT_EQ (p->get_modulation().get_mono_offset(), 0.0f);
    EXPECT_EQ (p->get_modulation().get_display_offset(), 0.0f);
    for (auto& v : voices)
        EXPECT_EQ (p->get_modulation().get_voice_offset (&v), 0.0f);
    EXPECT_TRUE (registry->get_modulated_params().isEmpty());
    EXPECT_FALSE (p->has_modulation());
}

TEST_F (ParamRegistryTest, ClearAllModulation)
{
    auto a = registry->get_param ("osc_mix");
    auto b = registry->get_param ("master_gain");
    // With two routed parameters, a loop that skipped entries while the list shrinks would leave
    // one of them modulated.
    route (a);
    route (b);
    registry->clear_all_modulation();
    EXPECT_FALSE (a->has_modulation());
    EXPECT_FALSE (b->has_modulation());
}

TEST_F (ParamRegistryTest, AudioThreadPathAllocatesNothing)
{
    // The lookups and the filling of the list happen before the guard, since they may allocate.
    const auto ids = registry->get_host_param_ids();
    juce::Array<std::shared_ptr<PluginParam>> params;
    for (const auto& id : ids)
        params.add (registry->get_param (id));
    // Every second parameter gets a route, so the guarded loop reads both modulated and
    // unmodulated ones.
    for (int i = 0; i < params.size(); i += 2)
        route (params[i]);

    test::AllocationGuard guard;
    float sum = 0.0f;
    for (int block = 0; block < 8; ++block)
    {
        // A block of 32 uses up the whole count, so both ticks refresh in each of the eight
        // blocks.
        registry->tick_global_modulation (32);
        for (auto& v : voices)
        {
            registry->tick_voice_modulation (&v, 32);
            for (const auto& p : params)
                sum += p->get_modulated_value_for (&v);
        }
    }
    // The refresh that ignores the countdown is held to the same rule, so it runs before the guard
    // is disarmed.
    registry->update_voice_modulation (&voices[0]);
    guard.disarm();

    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
    // Uses the sum, so that the reads in the loop have a result that matters, and catches a NaN or
    // an infinity in one of them.
    EXPECT_TRUE (std::isfinite (sum));
}

} // namespace
