/*
 * Checks how modulation routes stored as tree nodes become summed offsets on parameters, from the
 * edit call down to the audio-side read. The fixture wires a parameter registry, a source
 * provider, a route registry and an updater through one shared hub, and forwards tree events to
 * them by hand. A test adds a source node, adds a route, calls the refresh and then compares the
 * offsets with sums worked out from the fake source's values. Offsets follow a new route or depth
 * only after a refresh, while removing a parameter's last route must zero them at once. The last
 * test swaps the hand-made event forwarding for the real state object and loads a whole new state
 * into it.
 */
#include "modulation/modulation_registry.h"

#include "allocation_guard.h"
#include "bare_processor.h"
#include "params/voice.h"
#include "../state/log_capture.h"
#include "params/mod_sys.h"
#include "modulation/mod_src.h"
#include "modulation/mod_src_provider.h"
#include "params/float_value.h"
#include "params/global_params.h"
#include "params/host_layout.h"
#include "params/param_registry.h"
#include "core/ids.h"
#include "state/the_state.h"
#include "state/undo.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace vlmk;

// Sizes the fake sources' value arrays, the voice arrays and the parameter registry alike, so a
// voice index below this number is valid in each of them.
constexpr int num_voices = 24;

juce::StringArray strings (std::initializer_list<juce::String> list)
{
    juce::StringArray result;
    for (const auto& s : list)
        result.add (s);
    return result;
}

// Returns whatever a test has stored in it. The per-voice, mono and display values are
// independent, so a mix-up between the three read paths shows as a wrong sum.
class FakeSource : public IModSrc
{
public:
    explicit FakeSource (const juce::String& source_name)
    {
        name = source_name;
        // Ends up in the name shown for the source: the first test expects "LFO 2" although the
        // source is called lfo_a, so this number and that expectation change together.
        src_index = 2;
    }

    std::array<float, num_voices> per_voice {};
    float mono = 0.0f;
    float display = 0.0f;

    // The voice is dereferenced unchecked and its index goes straight into the array, so callers
    // need a real voice with an index from 0 to 23.
    float get_value (Voice* voice) override { return per_voice[(size_t) voice->get_index()]; }
    float get_mono_value() override { return mono; }
    float get_display_value() override { return display; }
    juce::String get_type_name() const override { return "CFO"; }
};

// Routes the state tree's child events to listeners the way the state does.
class TreeEvents : private juce::ValueTree::Listener
{
public:
    // A ValueTree listener also hears about changes in nested nodes, so one registration at the
    // root covers the strip and the route list.
    explicit TreeEvents (juce::ValueTree r) : root (std::move (r)) { root.addListener (this); }
    ~TreeEvents() override { root.removeListener (this); }

    // Raw pointers, called in list order. The owner has to keep them valid for as long as tree
    // events can arrive.
    std::vector<TheState::Listener*> listeners;

private:
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override
    {
        // A whole section being attached under PARTS is not passed on; listeners are told only
        // about children added elsewhere, such as a source in the strip or a route in the list.
        if (parent.getType() == PARTS)
            return;
        for (auto* l : listeners)
            if (l->is_interested_in (parent))
                l->child_added (parent, child);
    }

    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override
    {
        for (auto* l : listeners)
            if (l->is_interested_in (parent))
                l->child_removed (parent, child, index);
    }

    // JUCE ties a listener to the ValueTree object it was added to, not to the shared data behind
    // it, so this handle has to be kept as a member.
    juce::ValueTree root;
};

// Builds and drops the running sources as the model does for the mod strip.
class SourceFollower : public TheState::Listener
{
public:
    SourceFollower (ModSrcProvider& p) : TheState::Listener ("mod_strip"), provider (p) {}

    // Each added node gets a brand-new fake source named after the node's object id. When undo
    // brings a node back, its source therefore starts with all values at zero, and a test has to
    // set them again.
    void child_added (const juce::ValueTree& parent, const juce::ValueTree& child) override
    {
        if (parent.getType() == mod_strip)
            provider.add_mod_src (std::make_shared<FakeSource> (get_object_id (child)));
    }

    void child_removed (const juce::ValueTree& parent, const juce::ValueTree& child, int) override
    {
        if (parent.getType() == mod_strip)
            provider.remove_mod_src (get_object_id (child));
    }

    ModSrcProvider& provider;
};

// Deriving from Receiver lets the fixture connect its own lambdas to the registry's signals and
// drop them all with disconnect_all().
class ModulationRegistryTest : public ::testing::Test, public Receiver
{
protected:
    ModulationRegistryTest()
    {
        define_global_params();
        host_params = std::make_unique<juce::AudioProcessorValueTreeState> (processor, &undo, "Sarn_Plugin",
                                                                             build_parameter_layout (nullptr));
        for (int i = 0; i < num_voices; ++i)
        {
            voices[(size_t) i].set_index (i);
            voice_list.add (&voices[(size_t) i]);
        }
        // The hub gets a pointer to the fixture's own array, not a copy, so the voices and the
        // array must outlive whatever reads them through the hub. Both are declared before the
        // registries and are thus destroyed after them.
        hub->voices = &voice_list;
        params = std::make_unique<ParamRegistry> (*host_params, &undo, num_voices, hub);
        provider = std::make_unique<ModSrcProvider> (hub);
        follower = std::make_unique<SourceFollower> (*provider);
        routes = std::make_unique<ModulationRegistry> (lock, &undo, hub);
        updater = std::make_unique<ModulationUpdater> (hub);

        // This is another handle to the same tree, so the parts appended to it below land in the
        // plugin's state.
        auto root = host_params->state;
        juce::ValueTree parts (PARTS);
        parts.appendChild (strip, nullptr);
        parts.appendChild (routes->make_default_tree(), nullptr);
        root.appendChild (parts, nullptr);
        // Created only after the sections are in place, so building the tree sends no child events
        // to the listeners.
        events = std::make_unique<TreeEvents> (root);
        events->listeners = { params.get(), follower.get(), routes.get() };

        // Both signals are logged as "source>parameter", which lets the tests compare the exact
        // order and number of notifications.
        routes->_on_modulation_added.connect (this, [this] (juce::String s, juce::String d) { added.add (s + ">" + d); });
        routes->_on_modulation_removed.connect (this, [this] (juce::String s, juce::String d) { removed.add (s + ">" + d); });

        // The tests use whichever three host parameters come first, so the layout must define at
        // least three.
        const auto ids = params->get_host_param_ids();
        p_id = ids[0];
        q_id = ids[1];
        r_id = ids[2];
    }

    ~ModulationRegistryTest() override
    {
        // The signals are cut first, so nothing done during teardown can reach the lambdas. The
        // event forwarder goes next because it holds raw pointers to the listeners. The updater
        // and the registry follow while the provider, the parameters and the hub still exist.
        disconnect_all();
        events.reset();
        updater.reset();
        routes.reset();
    }

    // A source in the strip, as the editor adds one.
    std::shared_ptr<FakeSource> add_source (const juce::String& source_name)
    {
        auto tree = juce::ValueTree (CFO);
        tree.setProperty (object_id, source_name, nullptr);
        // The child event runs inside appendChild, so the follower has registered the source by
        // the time the next line looks it up. With no undo manager passed, adding the source is
        // not an undo step.
        strip.appendChild (tree, nullptr);
        return std::dynamic_pointer_cast<FakeSource> (provider->get_mod_src (source_name));
    }

    std::shared_ptr<PluginParam> param (const juce::String& key) { return params->get_param (key); }

    bool is_listed (const juce::String& key) { return params->get_modulated_params().contains (param (key)); }

    // One audio-side refresh of every voice and the voice-less offsets.
    void run_audio()
    {
        // Voice-less offsets and per-voice offsets are refreshed by separate calls, so a test that
        // reads both needs both.
        params->update_global_modulation();
        for (auto* v : voice_list)
            params->update_voice_modulation (v);
    }

    // Writes a route node straight into the tree, past add_modulation() and the undo history. This
    // is how a test gets two nodes with the same source and destination.
    juce::ValueTree add_route_node (const juce::String& src, const juce::String& dest, double depth)
    {
        auto node = make_tree_with_object_id (MOD);
        node.setProperty (mod_src_uuid, src, nullptr);
        node.setProperty (mod_dest_uuid, dest, nullptr);
        node.setProperty (value, depth, nullptr);
        // Copying a ValueTree copies only the handle, so the temporary is a writable view of the
        // registry's own node and the child really lands there.
        juce::ValueTree (routes->get_tree()).appendChild (node, nullptr);
        return node;
    }

    // Declared first and so destroyed last, which keeps the shared pool alive until the other
    // members are gone.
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
    // The handle stays connected to the node after it has been appended to the parts, so changing
    // it here changes the live tree.
    juce::ValueTree strip { mod_strip };
    std::unique_ptr<SourceFollower> follower;
    std::unique_ptr<TreeEvents> events;
    juce::StringArray added, removed;
    juce::String p_id, q_id, r_id;
};

TEST_F (ModulationRegistryTest, SumsSeveralRoutesPerVoiceAndWithoutVoice)
{
    auto a = add_source ("lfo_a");
    auto b = add_source ("lfo_b");
    ASSERT_TRUE (a != nullptr && b != nullptr);
    for (int i = 0; i < num_voices; ++i)
    {
        // The values fall from 1.0 at voice 0 to -0.15 at voice 23, while the second source cycles
        // through 0, 0.5 and 1.0, so neighbouring voices get different sums and a swapped voice is
        // noticed.
        a->per_voice[(size_t) i] = 1.0f - 0.05f * (float) i;
        b->per_voice[(size_t) i] = 0.5f * (float) (i % 3);
    }
    a->mono = 0.4f;
    a->display = -0.2f;
    b->mono = 1.0f;
    b->display = 0.6f;

    routes->add_modulation ("lfo_a", p_id, 0.5f, true);
    routes->add_modulation ("lfo_b", p_id, -0.25f, true);
    routes->add_modulation ("lfo_a", q_id, 1.0f, false);
    EXPECT_EQ (added, strings ({ "lfo_a>" + p_id, "lfo_b>" + p_id, "lfo_a>" + q_id }));
    EXPECT_TRUE (routes->has_modulation ("lfo_b", p_id));
    EXPECT_TRUE (routes->has_modulation_from ("lfo_a"));
    EXPECT_FALSE (routes->has_modulation_from ("other"));
    EXPECT_TRUE (is_listed (p_id) && is_listed (q_id));

    const auto node = routes->get_tree().getChild (0);
    EXPECT_EQ (node.getType(), MOD);
    EXPECT_EQ (node[mod_src_uuid].toString(), "lfo_a");
    EXPECT_EQ (node["type_id"].toString(), "mod_depth");
    // The depth is passed as a float but has to be stored as a double.
    EXPECT_TRUE (node[value].isDouble());

    run_audio();
    auto& pm = param (p_id)->get_modulation();
    for (int i = 0; i < num_voices; ++i)
    {
        // For voice 4 the sources give 0.8 and 0.5, so the sum is 0.5 * 0.8 - 0.25 * 0.5 = 0.275.
        const double expected = 0.5 * a->per_voice[(size_t) i] - 0.25 * b->per_voice[(size_t) i];
        EXPECT_NEAR (pm.get_voice_offset (&voices[(size_t) i]), expected, 1e-6) << i;
        EXPECT_NEAR (param (q_id)->get_modulation().get_voice_offset (&voices[(size_t) i]), a->per_voice[(size_t) i], 1e-6);
    }
    // Mono gives 0.2 - 0.25 = -0.05 and display gives -0.1 - 0.15 = -0.25. The two differ, so
    // neither can stand in for the other.
    EXPECT_NEAR (pm.get_mono_offset(), 0.5 * 0.4 - 0.25 * 1.0, 1e-6);
    EXPECT_NEAR (pm.get_display_offset(), 0.5 * -0.2 - 0.25 * 0.6, 1e-6);
    EXPECT_EQ (param (r_id)->get_modulation().get_mono_offset(), 0.0f);

    // A depth change shows at the next refresh, without a new route.
    routes->get_modulation ("lfo_b", p_id)->depth->set_value01 (0.5f);   // depth 0
    run_audio();
    // With the second route at depth 0 only the first is left: 0.5 * 0.4 = 0.2. The 0.5 passed
    // above is a position in the depth range of -1 to 1, whose middle is 0.
    EXPECT_NEAR (pm.get_mono_offset(), 0.2, 1e-6);

    // The listings.
    const auto info = routes->get_modulation_info ("lfo_a", q_id);
    EXPECT_EQ (info.source_name, "LFO 2");
    EXPECT_EQ (info.param, param (q_id));
    EXPECT_EQ (routes->get_modulations().size(), 3);
    const auto targets = routes->get_targets_of_src ("lfo_a");
    ASSERT_EQ (targets.size(), 2);
    for (const auto& t : targets)
        EXPECT_EQ (t.name, param (t.destination_id)->get_spec().name);

    // Asking for a route that does not exist gives an empty description and a null parameter, not
    // a failure, so callers have to check for that.
    const auto none = routes->get_modulation_info ("lfo_b", q_id);
    EXPECT_TRUE (none.source_id.isEmpty() && none.source_name.isEmpty() && none.param == nullptr);
    EXPECT_FALSE (routes->create_mod_value_offset_computer (r_id)->has_sources());
}

// A route is refused before anything is written: no node, no binding and no signal, just one error
// in the log.
TEST_F (ModulationRegistryTest, UnknownSourceAddsNothing)
{
    test::LogCapture log;
    routes->add_modulation ("ghost", p_id, 0.5f, true);
    EXPECT_EQ (routes->get_tree().getNumChildren(), 0);
    EXPECT_EQ (routes->get_num_modulations(), 0);
    EXPECT_TRUE (added.isEmpty());
    EXPECT_TRUE (log.has ("STATIC: ERROR: ModulationRegistry wants to create modulation for non-existing ModSrc=ghost "
                          + juce::String::repeatedString ("#", 52)));
}

// Finite depths are clamped to -1..1, but NaN and infinity both become 0. Infinity is not treated
// as a very large depth, which would give 1.
TEST_F (ModulationRegistryTest, DepthsAreLimited)
{
    add_source ("lfo_a");
    struct Case { float depth; double stored; };
    const Case cases[] = { { 0.25f, 0.25 }, { 3.0f, 1.0 }, { -7.0f, -1.0 },
                           { std::numeric_limits<float>::quiet_NaN(), 0.0 },
                           { std::numeric_limits<float>::infinity(), 0.0 } };
    for (const auto& c : cases)
    {
        routes->add_modulation ("lfo_a", p_id, c.depth, false);
        // The same route is added on every pass. The last child is the node just written, whether
        // or not nodes from earlier passes are still there.
        const auto last = routes->get_tree().getChild (routes->get_tree().getNumChildren() - 1);
        EXPECT_EQ ((double) last[value], c.stored) << c.depth;
    }
}

TEST_F (ModulationRegistryTest, UndoAndRedoOfRouteChanges)
{
    auto a = add_source ("lfo_a");
    a->per_voice.fill (1.0f);
    a->mono = 1.0f;
    // Starts from an empty history, so the single undo below can only be the route that is added
    // next.
    undo.clearUndoHistory();

    routes->add_modulation ("lfo_a", p_id, 0.5f, true);
    EXPECT_EQ (undo.getUndoDescription(), "Add modulation : lfo_a " + p_id);
    run_audio();
    // Source value 1.0 times depth 0.5 is exact in floating point, so plain equality is enough
    // here and below.
    ASSERT_EQ (param (p_id)->get_modulation().get_voice_offset (&voices[3]), 0.5f);

    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (routes->get_tree().getNumChildren(), 0);
    EXPECT_FALSE (routes->has_modulation ("lfo_a", p_id));
    EXPECT_EQ (removed, strings ({ "lfo_a>" + p_id }));
    // No stale offset: 0 at once, before any audio refresh...
    auto& pm = param (p_id)->get_modulation();
    // No refresh has run since the undo, so this zero has to come from the removal itself.
    // Otherwise a parameter would keep its last offset until audio ran again.
    EXPECT_EQ (pm.get_voice_offset (&voices[3]), 0.0f);
    EXPECT_EQ (pm.get_mono_offset(), 0.0f);
    EXPECT_EQ (pm.get_display_offset(), 0.0f);
    // ...and the parameter leaves the list without waiting for audio.
    EXPECT_EQ (updater->release_cleared_params(), 0);
    EXPECT_FALSE (is_listed (p_id));
    EXPECT_TRUE (pm.audio_has_seen_latest());
    run_audio();
    EXPECT_EQ (pm.get_voice_offset (&voices[3]), 0.0f);

    ASSERT_TRUE (undo.redo());
    EXPECT_TRUE (routes->has_modulation ("lfo_a", p_id));
    EXPECT_TRUE (is_listed (p_id));
    // Redo restores the binding but not the sum; the offset is back only once this refresh has
    // run.
    run_audio();
    EXPECT_EQ (pm.get_voice_offset (&voices[3]), 0.5f);

    // Removal is one undo step too, also when nothing matches.
    routes->remove_modulation ("lfo_a", p_id);
    EXPECT_EQ (undo.getUndoDescription(), "Remove Modulation for " + p_id);
    EXPECT_FALSE (routes->has_modulation ("lfo_a", p_id));
    ASSERT_TRUE (undo.undo());
    EXPECT_TRUE (routes->has_modulation ("lfo_a", p_id));
    // The depth comes back with the restored node, so the same 0.5 is expected without adding the
    // route again.
    run_audio();
    EXPECT_EQ (pm.get_voice_offset (&voices[3]), 0.5f);
}

TEST_F (ModulationRegistryTest, RemovingEveryRouteOfAParameter)
{
    for (const auto* n : { "s1", "s2", "s3" })
    {
        // The returned pointer is a temporary; the provider keeps the source alive after this
        // line.
        add_source (n)->mono = 1.0f;
        routes->add_modulation (n, p_id, 0.25f, false);
    }
    routes->add_modulation ("s1", q_id, 0.25f, false);
    run_audio();
    ASSERT_FLOAT_EQ (param (p_id)->get_modulation().get_mono_offset(), 0.75f);

    // Takes out the three routes to this parameter, with one signal each in the order they were
    // added. The route from s1 to the other parameter shares a source with them and must stay,
    // which leaves one node.
    routes->remove_modulations_of_param (p_id);
    EXPECT_EQ (removed, strings ({ "s1>" + p_id, "s2>" + p_id, "s3>" + p_id }));
    EXPECT_EQ (routes->get_tree().getNumChildren(), 1);
    EXPECT_EQ (param (p_id)->get_modulation().get_mono_offset(), 0.0f);
    EXPECT_TRUE (routes->has_modulation ("s1", q_id));

    routes->remove_all();
    EXPECT_EQ (routes->get_num_modulations(), 0);
    EXPECT_EQ (routes->get_tree().getNumChildren(), 0);
}

// Several nodes may name the same source and destination, but they count as one route and only one
// node's depth is in force. The removal signal belongs to the route, so it is sent only when the
// last such node goes.
TEST_F (ModulationRegistryTest, ARemovedDuplicateKeepsTheRouteSummed)
{
    add_source ("lfo_a")->mono = 1.0f;
    const auto first = add_route_node ("lfo_a", p_id, 0.25);
    const auto second = add_route_node ("lfo_a", p_id, 0.75);
    EXPECT_EQ (routes->get_num_modulations(), 1);
    run_audio();
    // The depths do not add up: two nodes with 0.25 and 0.75 give 0.75, not 1.0.
    EXPECT_FLOAT_EQ (param (p_id)->get_modulation().get_mono_offset(), 0.75f);   // the last added

    // This is the node in force, so the registry has to fall back to the remaining one and its
    // depth of 0.25. Dropping the route instead would leave a node in the tree that has no effect.
    juce::ValueTree (routes->get_tree()).removeChild (second, nullptr);
    EXPECT_TRUE (routes->has_modulation ("lfo_a", p_id));
    EXPECT_TRUE (removed.isEmpty());
    run_audio();
    EXPECT_FLOAT_EQ (param (p_id)->get_modulation().get_mono_offset(), 0.25f);

    // Removing a duplicate that is not the bound one changes nothing.
    add_route_node ("lfo_a", p_id, -0.5);
    // The node with -0.5 was added last and is in force, so removing the older one must leave the
    // sum at -0.5.
    juce::ValueTree (routes->get_tree()).removeChild (first, nullptr);
    run_audio();
    EXPECT_FLOAT_EQ (param (p_id)->get_modulation().get_mono_offset(), -0.5f);

    juce::ValueTree (routes->get_tree()).removeAllChildren (nullptr);
    EXPECT_FALSE (routes->has_modulation ("lfo_a", p_id));
    // Three nodes have been removed in this test, yet just one signal is expected, for the last of
    // them.
    EXPECT_EQ (removed, strings ({ "lfo_a>" + p_id }));
    EXPECT_EQ (param (p_id)->get_modulation().get_mono_offset(), 0.0f);
}

TEST_F (ModulationRegistryTest, RoutesOfARemovedSourceGoWithIt)
{
    add_source ("lfo_a")->mono = 1.0f;
    add_source ("lfo_b")->mono = 1.0f;
    routes->add_modulation ("lfo_a", p_id, 0.5f, false);
    routes->add_modulation ("lfo_b", p_id, 0.25f, false);
    run_audio();
    undo.clearUndoHistory();

    // The removal of the source and of its routes has to fall into one transaction, so that a
    // single undo below restores both.
    undo.begin_transaction ("Remove ModSrc");
    strip.removeChild (strip.getChildWithProperty (object_id, "lfo_a"), &undo);
    undo.end_transaction();
    EXPECT_FALSE (routes->has_modulation ("lfo_a", p_id));
    EXPECT_TRUE (routes->has_modulation ("lfo_b", p_id));
    run_audio();
    // Only the second route is left: 1.0 * 0.25.
    EXPECT_FLOAT_EQ (param (p_id)->get_modulation().get_mono_offset(), 0.25f);

    // One undo step brings back the source and its route, summed again.
    ASSERT_TRUE (undo.undo());
    EXPECT_TRUE (provider->has_mod_src ("lfo_a"));
    EXPECT_TRUE (routes->has_modulation ("lfo_a", p_id));
    // The follower built a new source when the node came back, with mono at 0. The value has to be
    // set on that new object, so it is looked up again.
    std::dynamic_pointer_cast<FakeSource> (provider->get_mod_src ("lfo_a"))->mono = 1.0f;
    run_audio();
    // Both routes count again: 0.5 + 0.25 = 0.75.
    EXPECT_FLOAT_EQ (param (p_id)->get_modulation().get_mono_offset(), 0.75f);
}

// Repairs happen in the given tree itself. Nodes that cannot be a route are dropped, bad depths
// are corrected, and a tree of the wrong type is refused with false. None of the sources named
// here exist in the provider, so a missing source is no reason to drop a route at this stage.
TEST_F (ModulationRegistryTest, SanitizeRepairsLoadedRoutes)
{
    juce::ValueTree loaded (MODS);
    // A void source or depth leaves the property off altogether, which is a different case from an
    // empty or unusable value.
    auto make = [&] (const juce::var& src, const juce::String& dest, const juce::var& depth) {
        juce::ValueTree r (MOD);
        if (! src.isVoid())
            r.setProperty (mod_src_uuid, src, nullptr);
        r.setProperty (mod_dest_uuid, dest, nullptr);
        if (! depth.isVoid())
            r.setProperty (value, depth, nullptr);
        loaded.appendChild (r, nullptr);
    };
    make ("a", p_id, 0.5);                                        // kept
    make ("b", "no_such_param", 0.5);                             // unknown parameter
    make (juce::var(), p_id, 0.5);                                // no source
    make ("c", p_id, std::numeric_limits<double>::quiet_NaN());  // depth 0
    make ("d", p_id, 4.0);                                        // depth 1
    make ("e", p_id, "garbage");                                  // depth 0
    make ("f", q_id, juce::var());                                // no depth: left to the binding
    loaded.appendChild (juce::ValueTree ("JUNK"), nullptr);

    EXPECT_FALSE (routes->sanitize (juce::ValueTree ("NOT_MODS")));
    ASSERT_TRUE (routes->sanitize (loaded));
    juce::StringArray sources;
    for (const auto& r : loaded)
        sources.add (r[mod_src_uuid].toString());
    // Three of the eight children are gone and the others keep their order, so the indexes below
    // have shifted: "c" was child 3 and is now child 1.
    EXPECT_EQ (sources, juce::StringArray ({ "a", "c", "d", "e", "f" }));
    EXPECT_EQ ((double) loaded.getChild (0)[value], 0.5);
    EXPECT_EQ ((double) loaded.getChild (1)[value], 0.0);
    EXPECT_EQ ((double) loaded.getChild (2)[value], 1.0);
    EXPECT_EQ ((double) loaded.getChild (3)[value], 0.0);
    // A missing depth is not filled in with a default here, unlike the text and NaN depths, which
    // become 0.
    EXPECT_FALSE (loaded.getChild (4).hasProperty (value));
}

TEST_F (ModulationRegistryTest, KeyHashAndMapGrowth)
{
    // Slots lie in range, equal keys share one, and the source and the
    // destination each spread keys over the slots.
    const ModKeyHash hash;
    for (const int slots : { 1, 7, 101, 202 })
    {
        std::set<int> by_destination, by_source;
        // Twice as many keys as slots are tried, and they must hit at least half of the slots.
        // With 101 slots that is 202 keys on 50 or more different slots, so a hash that ignored
        // the source or the destination would fail.
        for (int i = 0; i < 2 * slots; ++i)
        {
            const ModKey key { "lfo_a", "dest" + juce::String (i) };
            const int slot = hash.generateHash (key, slots);
            EXPECT_GE (slot, 0);
            EXPECT_LT (slot, slots);
            // The same text is put together afresh, so the hash has to depend on the characters
            // and not on which string object holds them.
            EXPECT_EQ (hash.generateHash ({ juce::String ("lfo_") + "a", "dest" + juce::String (i) }, slots), slot);
            by_destination.insert (slot);
            by_source.insert (hash.generateHash ({ "src" + juce::String (i), "cutoff" }, slots));
        }
        EXPECT_GE ((int) by_destination.size(), slots / 2) << slots;
        EXPECT_GE ((int) by_source.size(), slots / 2) << slots;
    }

    // A second registry without an updater, so that unknown parameters are fine.
    auto other_hub = std::make_shared<IModSys>();
    // Both registries share the fixture's provider, so a source added to the fixture's strip is
    // known to this one as well.
    other_hub->provider = provider.get();
    ModulationRegistry other (lock, nullptr, other_hub);
    add_source ("lfo_a");
    juce::ValueTree parts (PARTS);
    parts.appendChild (other.make_default_tree(), nullptr);
    // Declared after the registry and so destroyed before it, which means no event can reach a
    // registry that is already gone.
    TreeEvents other_events (parts);
    other_events.listeners = { &other };

    EXPECT_EQ (other.get_num_slots(), 101);
    for (int i = 0; i < 151; ++i)
        other.add_modulation ("lfo_a", "dest" + juce::String (i), 0.1f, false);
    // The table grows once there are more than one and a half entries per slot. For 101 slots the
    // limit is 151.5, so 151 routes still fit and the 152nd doubles the table to 202.
    EXPECT_EQ (other.get_num_slots(), 101);
    other.add_modulation ("lfo_a", "dest151", 0.1f, false);
    EXPECT_EQ (other.get_num_slots(), 202);
    // A key's slot depends on the table size, so every route has to be found again after the
    // growth, including those stored before it.
    for (int i = 0; i < 152; ++i)
        EXPECT_TRUE (other.has_modulation ("lfo_a", "dest" + juce::String (i))) << i;
}

TEST_F (ModulationRegistryTest, AudioThreadEntryPointsDoNotAllocate)
{
    auto a = add_source ("lfo_a");
    auto b = add_source ("lfo_b");
    a->per_voice.fill (0.5f);
    b->mono = 1.0f;
    routes->add_modulation ("lfo_a", p_id, 1.0f, false);
    routes->add_modulation ("lfo_b", p_id, 0.5f, false);
    routes->add_modulation ("lfo_b", q_id, 0.5f, false);
    run_audio();
    // A newer computer and a cleared parameter wait for the audio side.
    routes->add_modulation ("lfo_a", q_id, 0.5f, false);
    routes->remove_modulation ("lfo_b", r_id);
    routes->remove_modulations_of_param (p_id);

    // The parameters are looked up before the guard starts, so that only the audio-side calls in
    // the loop are counted.
    const auto p = param (p_id);
    const auto q = param (q_id);
    test::AllocationGuard guard;
    float sum = 0.0f;
    for (int block = 0; block < 4; ++block)
    {
        params->tick_global_modulation (32);
        for (auto* v : voice_list)
        {
            params->tick_voice_modulation (v, 32);
            sum += p->get_modulated_value_for (v);
        }
        sum += q->get_modulated_value() + q->get_value_with_local_offset();
    }
    // Counting stops before the checks, because the test framework may allocate memory itself.
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0u);
    // Frees count too: when the audio side moves on to a newer computer, it must not be the one
    // that deletes the old one.
    EXPECT_EQ (guard.frees(), 0u);
    EXPECT_TRUE (std::isfinite (sum));
}

// The main thread adds and removes one route 40 times while another thread keeps refreshing. It
// checks that each new depth reaches the audio side and that old sums do not come back after a
// removal.
TEST_F (ModulationRegistryTest, RoutesComeAndGoWhileAudioRuns)
{
    auto a = add_source ("lfo_a");
    a->per_voice.fill (1.0f);
    a->mono = 1.0f;
    auto& pm = param (p_id)->get_modulation();

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        test::AllocationGuard guard;
        while (! stop)
        {
            params->tick_global_modulation (32);
            for (auto* v : voice_list)
                params->tick_voice_modulation (v, 32);
        }
        guard.disarm();
        EXPECT_EQ (guard.allocations(), 0u);
        EXPECT_EQ (guard.frees(), 0u);
    });

    // Polls until the mono offset and one voice's offset both show the value, since the audio
    // thread updates them in separate calls. It gives up after five seconds, so a lost update
    // fails the test and does not hang it.
    auto audio_shows = [&] (float expected)
    {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        while (std::chrono::steady_clock::now() < give_up)
        {
            if (std::abs (pm.get_mono_offset() - expected) < 1e-6f && std::abs (pm.get_voice_offset (&voices[5]) - expected) < 1e-6f)
                return true;
            std::this_thread::yield();
        }
        return false;
    };

    for (int k = 1; k <= 40; ++k)
    {
        const float depth = 0.02f * (float) k;
        routes->add_modulation ("lfo_a", p_id, depth, false);
        // A new first route starts from zero, never from the last route's sums.
        const float first = pm.get_mono_offset();
        // The audio thread may or may not have run since the route was added, so both 0 and the
        // new depth are right. At k = 2 that allows 0 or 0.04, but not the 0.02 of the round
        // before.
        EXPECT_TRUE (first == 0.0f || std::abs (first - depth) < 1e-6f) << first << " at " << depth;
        ASSERT_TRUE (audio_shows (depth)) << depth;

        routes->remove_modulation ("lfo_a", p_id);
        EXPECT_FALSE (is_listed (p_id));
        // Has to hold while the audio thread is still running, so a refresh that began with the
        // old route must not bring its sum back.
        EXPECT_EQ (pm.get_mono_offset(), 0.0f);
        EXPECT_EQ (pm.get_voice_offset (&voices[5]), 0.0f);
    }
    stop = true;
    audio.join();
}

// The routes as a part of the real state: a loaded state replaces them.
TEST (ModulationRegistryStateTest, LoadingAStateReplacesTheRoutes)
{
    juce::SharedResourcePointer<ReleasePool> pool;
    test::BareProcessor processor;
    VlmkUndoManager undo { -1 };
    define_global_params();
    juce::AudioProcessorValueTreeState host_params (processor, &undo, "Sarn_Plugin", build_parameter_layout (nullptr));
    std::array<Voice, num_voices> voices;
    juce::Array<Voice*> voice_list;
    for (int i = 0; i < num_voices; ++i)
    {
        voices[(size_t) i].set_index (i);
        voice_list.add (&voices[(size_t) i]);
    }
    auto hub = std::make_shared<IModSys>();
    hub->voices = &voice_list;
    auto lock = std::make_shared<LockWithCounter>();
    auto params = std::make_shared<ParamRegistry> (host_params, &undo, num_voices, hub);
    ModSrcProvider provider (hub);
    ModulationRegistry routes (lock, &undo, hub);
    ModulationUpdater updater (hub);
    TheState state (0, lock, host_params, &undo, params);
    state.add_listener (params.get());
    // From here the state object delivers the tree events that the fixture's forwarder supplies in
    // the other tests.
    state.add_part (&routes);

    auto a = std::make_shared<FakeSource> ("lfo_a");
    auto b = std::make_shared<FakeSource> ("lfo_b");
    a->mono = 1.0f;
    b->mono = 0.5f;
    // There is no strip follower in this test, so the sources go to the provider directly and are
    // not touched by loading the state.
    provider.add_mod_src (a);
    provider.add_mod_src (b);
    const auto ids = params->get_host_param_ids();
    const auto p = params->get_param (ids[0]);
    const auto q = params->get_param (ids[1]);

    routes.add_modulation ("lfo_a", ids[0], 0.5f, false);
    params->update_global_modulation();
    ASSERT_FLOAT_EQ (p->get_modulation().get_mono_offset(), 0.5f);

    // The new state: one route to q with an out-of-range depth, one to a
    // parameter nobody knows, and one that is not a route at all.
    auto loaded = host_params.state.createCopy();
    auto loaded_routes = loaded.getChildWithName (PARTS).getChildWithName (MODS);
    ASSERT_TRUE (loaded_routes.isValid());
    loaded_routes.removeAllChildren (nullptr);
    auto route_node = [] (const char* src, const juce::String& dest, double depth) {
        auto node = make_tree_with_object_id (MOD);
        node.setProperty (mod_src_uuid, src, nullptr);
        node.setProperty (mod_dest_uuid, dest, nullptr);
        node.setProperty (value, depth, nullptr);
        return node;
    };
    loaded_routes.appendChild (route_node ("lfo_b", ids[1], 7.0), nullptr);
    loaded_routes.appendChild (route_node ("lfo_a", "no_such_param", 0.5), nullptr);
    loaded_routes.appendChild (juce::ValueTree ("JUNK"), nullptr);

    state.set_plugin_state (loaded, "switch sound", {}, false);

    EXPECT_FALSE (routes.has_modulation ("lfo_a", ids[0]));
    EXPECT_TRUE (routes.has_modulation ("lfo_b", ids[1]));
    EXPECT_EQ (routes.get_num_modulations(), 1);
    EXPECT_EQ (routes.get_tree().getNumChildren(), 1);
    // The depth of 7.0 is limited to 1.0 during loading, and the two unusable nodes are gone from
    // the tree as well as from the registry.
    EXPECT_EQ ((double) routes.get_tree().getChild (0)[value], 1.0);
    // The old route's parameter reads zero before any refresh, just as after a single removal.
    EXPECT_EQ (p->get_modulation().get_mono_offset(), 0.0f);

    params->update_global_modulation();
    for (auto* v : voice_list)
        params->update_voice_modulation (v);
    // The loaded route gives 0.5 from the source times the limited depth of 1.0. An unlimited
    // depth would give 3.5.
    EXPECT_FLOAT_EQ (q->get_modulation().get_mono_offset(), 0.5f);
    EXPECT_EQ (updater.release_cleared_params(), 0);
    EXPECT_FALSE (params->get_modulated_params().contains (p));
    EXPECT_TRUE (params->get_modulated_params().contains (q));
}

} // namespace
