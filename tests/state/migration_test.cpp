/*
 * Runs the steps of LoadedStateMigration on hand-built value trees and checks the trees, the
 * routes and the log lines afterwards. A juce::ValueTree is a handle to a shared node, so a test
 * keeps the handles of its sources and routes, lets a step change the tree in place and reads the
 * outcome through the same handles. FakeHost answers the questions of the steps and records what
 * they ask and log. The id tests build their strip and routes under PARTS with RandomIdState, the
 * envelope tests mostly directly under the root with OldEnvelopeState, and the last tests run the
 * whole load and the default logging.
 */
#include <gtest/gtest.h>

#include "log_capture.h"
#include "core/ids.h"
#include "state/migration.h"

#include <functional>
#include <map>

namespace vlmk {
namespace {

// The running instance: registered part types, host parameters, and a record
// of what the migration asked and logged.
struct FakeHost : LoadedStateMigration::Host
{
    // The default member initializers have run by now, so running_parts is already a valid PARTS
    // tree that can take children. No loaded tree here contains "fil", which gives the tests a
    // part that is registered but not loaded.
    FakeHost()
    {
        for (const auto* type : { "osc1", "fil", "mod_strip", "MODS" })
            running_parts.appendChild (juce::ValueTree (type), nullptr);
    }

    juce::ValueTree get_running_parts() const override { return running_parts; }

    // Records the type before anything else, so a refused part still shows up in sanitized. The
    // loaded tree comes by value but shares its node with the state, so what the repair writes is
    // seen by the migration. The repair runs even when the answer is then a refusal.
    bool sanitize_loaded_part (const juce::Identifier& type, juce::ValueTree loaded) override
    {
        sanitized.add (type.toString());
        // Calling an empty std::function throws, so it is tested first.
        if (repair_strip && type == mod_strip)
            repair_strip (loaded);
        return ! refuse.contains (type.toString());
    }

    bool has_host_param (const juce::String& param_id) const override { return host_params.count (param_id) > 0; }

    // The ids come out in the sorted order of the map. The order of added PARAM nodes that a test
    // expects rests on this.
    juce::StringArray get_host_param_ids() const override
    {
        juce::StringArray ids;
        for (const auto& [param_id, v] : host_params)
            ids.add (param_id);
        return ids;
    }

    // Looks up with find, since operator[] would insert the id and is not available on a const
    // map. An unknown id reads as 0.0.
    double get_host_param_value (const juce::String& param_id) const override
    {
        const auto it = host_params.find (param_id);
        return it == host_params.end() ? 0.0 : it->second;
    }

    void log_error (const juce::String& text) override { errors.add (text); }
    void log_line (const juce::String& text) override { lines.add (text); }

    juce::ValueTree running_parts { PARTS };
    // What the mod strip's own repair does to a loaded strip; nothing when empty.
    std::function<void (juce::ValueTree)> repair_strip;
    // Keys compare with case, so "A" is not found when the map holds "a".
    std::map<juce::String, double> host_params;
    juce::StringArray refuse, sanitized, errors, lines;
};

// A void id or index leaves the property out altogether, which is not the same as storing an empty
// one: source (MAC, {}, 1) has an index but no object_id property.
juce::ValueTree source (const juce::Identifier& type, const juce::var& source_id, const juce::var& index = {})
{
    juce::ValueTree tree (type);
    if (! source_id.isVoid())
        tree.setProperty (object_id, source_id, nullptr);
    if (! index.isVoid())
        tree.setProperty (MOD_SRC_INDEX, index, nullptr);
    return tree;
}

// The two ends are plain id texts, not links to nodes. When a source or target gets a new id, the
// route has to be rewritten or it points nowhere.
juce::ValueTree route (const juce::String& from, const juce::String& to)
{
    juce::ValueTree tree (MOD);
    tree.setProperty (mod_src_uuid, from, nullptr);
    tree.setProperty (mod_dest_uuid, to, nullptr);
    tree.setProperty (type_id, "mod_depth", nullptr);
    return tree;
}

// Carries two ids with different jobs: object_id is what a route names as its target, type_id is
// the short name from which the host parameter id is formed.
juce::ValueTree dyn_param (const juce::String& dyn_id, const juce::String& short_id, double v)
{
    juce::ValueTree tree (DYN_PARAM);
    tree.setProperty (object_id, dyn_id, nullptr);
    tree.setProperty (type_id, short_id, nullptr);
    tree.setProperty (value, v, nullptr);
    return tree;
}

// Without an id the node keeps just its value, a case that the parameter step has to remove.
juce::ValueTree param (const juce::var& param_id, double v)
{
    juce::ValueTree tree (PARAM);
    if (! param_id.isVoid())
        tree.setProperty (id, param_id, nullptr);
    tree.setProperty (value, v, nullptr);
    return tree;
}

// A state saved with random source ids: mod_strip and MODS under PARTS.
struct RandomIdState
{
    // The handles can be linked in any order, since parts stays the same node after it has joined
    // root. The children of PARTS end up as osc1, mod_strip, MODS.
    RandomIdState()
    {
        root.appendChild (parts, nullptr);
        parts.appendChild (juce::ValueTree ("osc1"), nullptr);
        parts.appendChild (strip, nullptr);
        parts.appendChild (routes, nullptr);
    }

    // Returns the handle it was given, which still refers to the node now inside the strip, so the
    // caller can check that node after the migration.
    juce::ValueTree add_source (juce::ValueTree tree) { strip.appendChild (tree, nullptr); return tree; }
    juce::ValueTree add_route (juce::ValueTree tree) { routes.appendChild (tree, nullptr); return tree; }

    juce::ValueTree root { "Sarn_Plugin" };
    juce::ValueTree parts { PARTS };
    juce::ValueTree strip { mod_strip };
    juce::ValueTree routes { MODS };
};

TEST (StateMigrationEternalIds, NumberedSourcesGetTypeAndIndex)
{
    FakeHost host;
    RandomIdState state;
    const juce::String random = "5f0c1d3e9a8b4c7d8e6f5a4b3c2d1e0f";

    struct Case { juce::Identifier type; juce::var old_id; juce::var index; juce::String expected; };
    // The new id is the type, an underscore and the index as text: CFO with index 2 gives "CFO_2",
    // the text "4" gives "MATH_4", and no index leaves nothing after the underscore. "CFO_3"
    // already starts with "CFO_" and stays, although its index is 1.
    const Case cases[] = {
        { CFO, random, 2, "CFO_2" },                   // random id
        { CFO, "CFO_3", 1, "CFO_3" },                  // only the prefix is checked
        { EXP, "exp_1", 1, "EXP_1" },                  // prefix compared with case
        { MAC, "m1", {}, "MAC_" },                     // no index
        { MATH, "abc", "4", "MATH_4" },
        { MIDI, "xyz", 7, "MIDI_7" },
        { MAIN_ADSR, "main", {}, "main" },             // not a numbered type
        { KEYTRACK, "kt", 1, "kt" },
        { juce::Identifier ("cfo"), "lower", 1, "lower" }, // type compared with case
    };

    juce::Array<juce::ValueTree> sources;
    // Keeps the handles in the order of the cases, so one index serves both lists below.
    for (const auto& c : cases)
        sources.add (state.add_source (source (c.type, c.old_id, c.index)));

    // The route names the id in upper case while the source stores it in lower case. It must still
    // be found, so route ids match without case, unlike the type prefix.
    auto to_cfo = state.add_route (route (random.toUpperCase(), "dest1"));
    auto to_main = state.add_route (route ("main", "dest2"));
    auto to_exp = state.add_route (route ("exp_1", "dest3"));

    const auto result = LoadedStateMigration::enforce_eternal_object_ids (state.root, host);
    // Comparing two ValueTree objects asks whether they are the same node, so this shows that the
    // tree was changed in place and not replaced by a copy.
    EXPECT_EQ (result, state.root);

    for (int i = 0; i < (int) std::size (cases); ++i)
        EXPECT_EQ (get_object_id (sources[i]), cases[i].expected) << i;

    EXPECT_EQ (to_cfo[mod_src_uuid].toString(), "CFO_2");
    EXPECT_EQ (to_main[mod_src_uuid].toString(), "main");
    EXPECT_EQ (to_exp[mod_src_uuid].toString(), "EXP_1");
    // Just the source end follows the renaming; the target end keeps its text.
    EXPECT_EQ (to_cfo[mod_dest_uuid].toString(), "dest1");
    // Each part that is both registered and loaded was offered to the host once.
    EXPECT_EQ (host.sanitized, juce::StringArray ("osc1", "mod_strip", "MODS"));
    EXPECT_TRUE (host.errors.isEmpty());
}

TEST (StateMigrationEternalIds, IdsMadeEqualByTheMigrationBecomeUnique)
{
    FakeHost host;
    RandomIdState state;

    // Two old sources with one index, one of them next to a source that
    // already carries that id.
    auto kept = state.add_source (source (CFO, "CFO_2", 2));
    // Type and index ask for "CFO_2", which the source before it holds. A counter from 2 is
    // appended, so this one becomes "CFO_2_2", and the next one, finding that taken too,
    // "CFO_2_3".
    auto first = state.add_source (source (CFO, "aaaa", 2));
    auto second = state.add_source (source (CFO, "bbbb", 2));
    auto other = state.add_source (source (EXP, "cccc", 1));

    auto from_kept = state.add_route (route ("CFO_2", "d1"));
    auto from_first = state.add_route (route ("aaaa", "d2"));
    // Matching by old id has to separate the two renamed sources, although both first aimed at the
    // same new id.
    auto from_second = state.add_route (route ("BBBB", "d3"));

    LoadedStateMigration::enforce_eternal_object_ids (state.root, host);

    EXPECT_EQ (get_object_id (kept), "CFO_2");
    EXPECT_EQ (get_object_id (first), "CFO_2_2");
    EXPECT_EQ (get_object_id (second), "CFO_2_3");
    EXPECT_EQ (get_object_id (other), "EXP_1");
    // The suffix goes into the id alone. The index keeps its number, so it no longer equals the
    // end of the id.
    EXPECT_EQ ((int) first[MOD_SRC_INDEX], 2);

    EXPECT_EQ (from_kept[mod_src_uuid].toString(), "CFO_2");
    EXPECT_EQ (from_first[mod_src_uuid].toString(), "CFO_2_2");
    EXPECT_EQ (from_second[mod_src_uuid].toString(), "CFO_2_3");

    // Duplicates are dropped without regard to case, the way routes are matched, so the sizes
    // agree only if no two sources could catch the same route.
    juce::StringArray ids;
    for (const auto& s : state.strip)
        ids.addIfNotAlreadyThere (get_object_id (s), true);
    EXPECT_EQ (ids.size(), state.strip.getNumChildren());

    // A second load of the result changes nothing.
    const auto before = state.root.createCopy();
    // "CFO_2_2" and "CFO_2_3" start with "CFO_" and are distinct, so a second run has nothing to
    // rename. The comparison needs the deep copy from createCopy, because a second handle would
    // change along with the tree.
    LoadedStateMigration::enforce_eternal_object_ids (state.root, host);
    EXPECT_TRUE (state.root.isEquivalentTo (before));
}

TEST (StateMigrationEternalIds, RoutesFollowTheIdsThatTheStripRepairChanged)
{
    FakeHost host;
    RandomIdState state;
    // Sources are set up in groups: one whose id the repair fixes, two sharing the id "twin", one
    // renamed twice in a row, and a pair in which one takes over the id of the other.
    auto lfo = state.add_source (source (CFO, "rnd", 2));
    auto first = state.add_source (source (KEYTRACK, "twin", 1));
    auto second = state.add_source (source (KEYTRACK, "twin", 2));
    auto macro = state.add_source (source (MAC, "old", 1));
    auto a = state.add_source (source (KEYTRACK, "id_a", 3));
    auto b = state.add_source (source (KEYTRACK, "id_b", 4));

    // Like the real repair: a fixed id by type and number, a repeated id
    // renewed, an id renewed that the migration then fixes, and two ids
    // passed along (a takes b's, b a new one).
    host.repair_strip = [&] (juce::ValueTree)
    {
        // Writes through the captured handles, which refer to the same nodes as the strip passed
        // in. This happens inside sanitize_loaded_part, so the ids the routes still use must be
        // noted before the host is asked.
        lfo.setProperty (object_id, "CFO_2", nullptr);
        second.setProperty (object_id, "renewed", nullptr);
        macro.setProperty (object_id, "interim", nullptr);
        a.setProperty (object_id, "id_b", nullptr);
        b.setProperty (object_id, "id_c", nullptr);
    };

    auto from_lfo = state.add_route (route ("RND", "d1"));
    auto from_twin = state.add_route (route ("twin", "d2"));
    // Passes two renamings: the repair turns "old" into "interim", the migration turns that into
    // "MAC_1". The route must go from the first id straight to the last.
    auto from_macro = state.add_route (route ("old", "d3"));
    auto from_a = state.add_route (route ("id_a", "d4"));
    auto from_b = state.add_route (route ("id_b", "d5"));

    LoadedStateMigration::enforce_eternal_object_ids (state.root, host);

    EXPECT_EQ (get_object_id (lfo), "CFO_2");
    EXPECT_EQ (get_object_id (first), "twin");
    EXPECT_EQ (get_object_id (macro), "MAC_1");
    EXPECT_EQ (from_lfo[mod_src_uuid].toString(), "CFO_2");
    EXPECT_EQ (from_twin[mod_src_uuid].toString(), "twin") << "the first source still carries it";
    EXPECT_EQ (from_macro[mod_src_uuid].toString(), "MAC_1");
    // Each route may be renamed once. Applying the changes one after another would turn "id_a"
    // into "id_b" and then, by the rule for b, into "id_c", and the route would end at the wrong
    // source.
    EXPECT_EQ (from_a[mod_src_uuid].toString(), "id_b");
    EXPECT_EQ (from_b[mod_src_uuid].toString(), "id_c");
}

TEST (StateMigrationEternalIds, SourcesWithoutIdDoNotCaptureRoutes)
{
    FakeHost host;
    RandomIdState state;
    // Neither source has an object_id, so both read as an empty old id before they are numbered.
    auto a = state.add_source (source (MAC, {}, 1));
    auto b = state.add_source (source (MAC, {}, 2));
    // Has the source property, but with an empty text. If an empty old id counted as a match, this
    // unbound route would be tied to one of the two sources.
    auto unbound = state.add_route (route ("", "d"));

    LoadedStateMigration::enforce_eternal_object_ids (state.root, host);
    EXPECT_EQ (get_object_id (a), "MAC_1");
    EXPECT_EQ (get_object_id (b), "MAC_2");
    EXPECT_EQ (unbound[mod_src_uuid].toString(), "");
}

TEST (StateMigrationEternalIds, OnlyRegisteredAndConsentingPartsAreTouched)
{
    {
        // A refused mod strip keeps its ids, so its routes stay too.
        FakeHost host;
        // The refusal comes from the return value of sanitize_loaded_part; the strip has then been
        // offered but must not be renumbered.
        host.refuse.add ("mod_strip");
        RandomIdState state;
        auto s = state.add_source (source (CFO, "rnd", 1));
        auto r = state.add_route (route ("rnd", "d"));
        LoadedStateMigration::enforce_eternal_object_ids (state.root, host);
        EXPECT_EQ (get_object_id (s), "rnd");
        EXPECT_EQ (r[mod_src_uuid].toString(), "rnd");
    }
    {
        // The running instance has no mod strip: nothing is renamed.
        FakeHost host;
        // Removes the type from what the host reports as running, while the loaded state still
        // contains a strip.
        host.running_parts.removeChild (host.running_parts.getChildWithName (mod_strip), nullptr);
        RandomIdState state;
        auto s = state.add_source (source (CFO, "rnd", 1));
        LoadedStateMigration::enforce_eternal_object_ids (state.root, host);
        EXPECT_EQ (get_object_id (s), "rnd");
        EXPECT_FALSE (host.sanitized.contains ("mod_strip"));
    }
    {
        // Loaded part types the instance does not have are never sanitized.
        FakeHost host;
        RandomIdState state;
        state.parts.appendChild (juce::ValueTree ("unknown_part"), nullptr);
        LoadedStateMigration::enforce_eternal_object_ids (state.root, host);
        EXPECT_FALSE (host.sanitized.contains ("unknown_part"));
        EXPECT_FALSE (host.sanitized.contains ("fil"));   // registered, but not in the load
    }
}

TEST (StateMigrationEternalIds, TreeWithoutPartsIsLoggedAndPassedOn)
{
    FakeHost host;
    juce::ValueTree root ("Sarn_Plugin");
    // Gives the root some content, so that a change to a tree without PARTS would be noticed.
    root.appendChild (param ("a", 1.0), nullptr);
    const auto before = root.createCopy();

    const auto result = LoadedStateMigration::enforce_eternal_object_ids (root, host);
    EXPECT_EQ (result, root);
    EXPECT_TRUE (root.isEquivalentTo (before));
    EXPECT_EQ (host.errors, juce::StringArray ("cant enforce eternal object ids as value tree is no valid state"));
    EXPECT_TRUE (host.sanitized.isEmpty());
}

TEST (StateMigrationParamValues, ParamNodesMatchTheHostParameters)
{
    FakeHost host;
    // "a" and "c" are also in the loaded tree, with other values; "b" and "d" are not and have to
    // be added with the values given here.
    host.host_params = { { "a", 0.5 }, { "b", 2.0 }, { "c", -3.0 }, { "d", 4.0 } };

    juce::ValueTree root ("Sarn_Plugin");
    root.appendChild (param ("gone", 1.0), nullptr);
    root.appendChild (param ("a", 0.25), nullptr);
    // Taken while "a" is the second child. Nodes before it are removed and added later, so the
    // test can tell by the handle whether the node itself was kept.
    const auto a_node = root.getChild (1);
    root.appendChild (param ({}, 7.0), nullptr);          // no id
    root.appendChild (param ("gone", 2.0), nullptr);      // unknown id, twice
    root.appendChild (juce::ValueTree (PARTS), nullptr);
    root.appendChild (param ("c", 9.0), nullptr);
    root.appendChild (param ("A", 1.0), nullptr);         // ids compare with case

    // Removes both "gone" nodes, the one without id and "A". Then it adds the ids that have no
    // node in the order of the host list: "b" goes to the front, then "d" in front of it.
    LoadedStateMigration::migrate_param_values (root, host);

    // Added nodes stand at the front, the last added first.
    juce::StringArray order;
    // PARTS has no id property, which reads as an empty text and gives "PARTS:".
    for (const auto& child : root)
        order.add (child.getType().toString() + ":" + child[id].toString());
    EXPECT_EQ (order, juce::StringArray ("PARAM:d", "PARAM:b", "PARAM:a", "PARTS:", "PARAM:c"));

    EXPECT_DOUBLE_EQ ((double) root.getChild (0)[value], 4.0);
    EXPECT_DOUBLE_EQ ((double) root.getChild (1)[value], 2.0);
    EXPECT_EQ (root.getChild (2), a_node);
    EXPECT_DOUBLE_EQ ((double) a_node[value], 0.25);
    // The loaded 9.0 wins over the -3.0 of the host; host values fill gaps and do not replace
    // loaded ones.
    EXPECT_DOUBLE_EQ ((double) root.getChild (4)[value], 9.0);
    EXPECT_TRUE (root.getChild (0)[value].isDouble());
}

// An old layout: mod strip and routes directly under the root, envelope values
// kept as DYN_PARAM nodes inside the envelope sources.
struct OldEnvelopeState
{
    // Targets start at 0.0, so a value that was moved stands out. The set is incomplete on
    // purpose: there is no node for a Q, so that id can be formed but not found.
    OldEnvelopeState()
    {
        for (const auto* param_id : { "z00_main_adsr_S", "z00_main_adsr_A", "z01_ADSR_02_D", "z01_ADSR_00_A",
                                      "z01_ADSR_01_ratio_a" })
            root.appendChild (param (param_id, 0.0), nullptr);
        root.appendChild (strip, nullptr);
        root.appendChild (routes, nullptr);
    }

    // Gives an invalid tree when no child carries the id; its properties then read as void.
    juce::ValueTree param_node (const juce::String& param_id) const
    {
        return root.getChildWithProperty (id, param_id);
    }

    juce::ValueTree root { "Sarn_Plugin" };
    juce::ValueTree strip { mod_strip };
    juce::ValueTree routes { MODS };
};

TEST (StateMigrationAdsrIds, EnvelopeValuesMoveIntoHostParameters)
{
    FakeHost host;
    OldEnvelopeState state;

    auto main = source (MAIN_ADSR, "main");
    main.appendChild (dyn_param ("dyn-s", "S", 0.25), nullptr);
    // Short names compare with case. This one and "attack" have no main envelope id, so their log
    // lines end after "Ignored DYN PARAM " with no id.
    main.appendChild (dyn_param ("dyn-s-lower", "s", 0.5), nullptr);       // not in the table
    main.appendChild (dyn_param ("dyn-x", "attack", 0.5), nullptr);
    // Fits by its type_id but is no DYN_PARAM node, so the A parameter must stay at 0.0.
    main.appendChild (juce::ValueTree ("OTHER").setProperty (type_id, "A", nullptr), nullptr);
    state.strip.appendChild (main, nullptr);

    // Index 2 is written with two digits. D becomes "z01_ADSR_02_D", which has a node; Q becomes
    // "z01_ADSR_02_Q", which has none and is ignored.
    auto adsr2 = source (ADSR, "adsr2", 2);
    adsr2.appendChild (dyn_param ("dyn-d", "D", 0.1), nullptr);
    adsr2.appendChild (dyn_param ("dyn-q", "Q", 0.7), nullptr);
    state.strip.appendChild (adsr2, nullptr);

    // Without an index the source counts as number 0, so its A value lands in "z01_ADSR_00_A".
    auto adsr_no_index = source (ADSR, "adsr?");
    adsr_no_index.appendChild (dyn_param ("dyn-a0", "A", 0.3), nullptr);
    state.strip.appendChild (adsr_no_index, nullptr);

    auto adsr1 = source (ADSR, "adsr1", 1);
    adsr1.appendChild (dyn_param ("dyn-ra", "ratio_a", 0.123456789), nullptr);
    state.strip.appendChild (adsr1, nullptr);

    auto to_s = route ("lfo", "DYN-S");         // keys compare without case
    auto to_d = route ("lfo", "dyn-d");
    auto to_q = route ("lfo", "dyn-q");
    auto to_other = route ("lfo", "cutoff");
    for (auto r : { to_s, to_d, to_q, to_other })
        state.routes.appendChild (r, nullptr);

    LoadedStateMigration::migrate_adsr_ids (state.root, host);

    EXPECT_DOUBLE_EQ ((double) state.param_node ("z00_main_adsr_S")[value], 0.25);
    EXPECT_DOUBLE_EQ ((double) state.param_node ("z00_main_adsr_A")[value], 0.0);
    // Values pass through float on their way, so 0.1 arrives as the double nearest to 0.1f. The
    // 0.25 above is exact in float and needs no cast.
    EXPECT_DOUBLE_EQ ((double) state.param_node ("z01_ADSR_02_D")[value], (double) 0.1f);
    EXPECT_DOUBLE_EQ ((double) state.param_node ("z01_ADSR_00_A")[value], (double) 0.3f);
    EXPECT_DOUBLE_EQ ((double) state.param_node ("z01_ADSR_01_ratio_a")[value], (double) 0.123456789f);

    EXPECT_EQ (to_s[mod_dest_uuid].toString(), "z00_main_adsr_S");
    EXPECT_EQ (to_d[mod_dest_uuid].toString(), "z01_ADSR_02_D");
    // Its value found no parameter, so the route keeps the old target.
    EXPECT_EQ (to_q[mod_dest_uuid].toString(), "dyn-q");
    EXPECT_EQ (to_other[mod_dest_uuid].toString(), "cutoff");

    // DYN_PARAM nodes stay where they are.
    EXPECT_EQ (main.getNumChildren(), 4);
    EXPECT_EQ (adsr2.getNumChildren(), 2);

    // The strip is worked through completely before the routes, hence all ignored lines stand
    // before the switched ones. A switched line quotes the target as the route had it, "DYN-S",
    // not as the node stores it.
    EXPECT_EQ (host.lines, juce::StringArray ({ "Ignored DYN PARAM ",
                                                "Ignored DYN PARAM ",
                                                "Ignored DYN PARAM z01_ADSR_02_Q",
                                                "Switched modulation dest_uid DYN-S to z00_main_adsr_S",
                                                "Switched modulation dest_uid dyn-d to z01_ADSR_02_D" }));
}

// Main envelope ids come from a fixed set of short names, compared with case, and others give an
// empty text. Numbered ids are put together from any short name, with the index padded to at least
// two digits: 9 gives "09", 123 stays "123". For "adsr_amt" the main id does not repeat "adsr",
// the numbered one does.
TEST (StateMigrationAdsrIds, ParamIdRules)
{
    struct Case { juce::String short_id; juce::String main_id; int index; juce::String adsr_id; };
    const Case cases[] = {
        { "A", "z00_main_adsr_A", 1, "z01_ADSR_01_A" },
        { "D", "z00_main_adsr_D", 9, "z01_ADSR_09_D" },
        { "S", "z00_main_adsr_S", 10, "z01_ADSR_10_S" },
        { "R", "z00_main_adsr_R", 0, "z01_ADSR_00_R" },
        { "ratio_a", "z00_main_adsr_ratio_a", 1, "z01_ADSR_01_ratio_a" },
        { "ratio_dr", "z00_main_adsr_ratio_dr", 3, "z01_ADSR_03_ratio_dr" },
        { "adsr_amt", "z00_main_adsr_amt", 2, "z01_ADSR_02_adsr_amt" },
        { "a", "", 123, "z01_ADSR_123_a" },
        { "RATIO_A", "", 1, "z01_ADSR_01_RATIO_A" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (LoadedStateMigration::main_adsr_param_id (c.short_id), c.main_id) << c.short_id;
        EXPECT_EQ (LoadedStateMigration::adsr_param_id (c.index, c.short_id), c.adsr_id) << c.short_id;
    }
}

TEST (StateMigrationAdsrIds, StripsUnderPartsAndInvalidValuesAreLeftAlone)
{
    FakeHost host;
    {
        RandomIdState state;
        // Offers a fitting target at the root, so the unchanged tree is due to the place of the
        // strip under PARTS and not to a lack of parameters.
        state.root.addChild (param ("z00_main_adsr_S", 0.0), 0, nullptr);
        auto main = state.add_source (source (MAIN_ADSR, "main"));
        main.appendChild (dyn_param ("dyn-s", "S", 0.25), nullptr);
        state.add_route (route ("x", "dyn-s"));
        const auto before = state.root.createCopy();
        LoadedStateMigration::migrate_adsr_ids (state.root, host);
        EXPECT_TRUE (state.root.isEquivalentTo (before));
    }
    {
        OldEnvelopeState state;
        auto main = source (MAIN_ADSR, "main");
        main.appendChild (dyn_param ("dyn-s", "S", std::numeric_limits<double>::quiet_NaN()), nullptr);
        // Finite as a double but beyond the range of float, which is the type the value passes
        // through. It is refused like the NaN.
        main.appendChild (dyn_param ("dyn-a", "A", 1.0e300), nullptr);
        state.strip.appendChild (main, nullptr);
        auto r = route ("x", "dyn-s");
        state.routes.appendChild (r, nullptr);

        LoadedStateMigration::migrate_adsr_ids (state.root, host);
        EXPECT_DOUBLE_EQ ((double) state.param_node ("z00_main_adsr_S")[value], 0.0);
        EXPECT_DOUBLE_EQ ((double) state.param_node ("z00_main_adsr_A")[value], 0.0);
        // A refused value also leaves its route alone; switching it would bind the modulation to a
        // parameter that did not get the old setting.
        EXPECT_EQ (r[mod_dest_uuid].toString(), "dyn-s");
    }
}

TEST (StateMigrationAdsrIds, StoredNumbersAreReadCheckedWhateverTheyHold)
{
    // Index and value as stored; in the XML form of a state both are text.
    struct Case { juce::var index; juce::var stored; const char* param_id; double expected; const char* line; };
    // An index that is no number counts as 0, and one out of range is clamped to the int limits,
    // so 1.0e300 forms an id with 2147483647 that has no node. A bad value is refused and leaves
    // the target at 0.0. A null param_id means that none of the three nodes may change, a null
    // line that nothing may be logged.
    const Case cases[] = {
        { "1", "0.5", "z01_ADSR_01_A", 0.5, nullptr },
        { std::numeric_limits<double>::quiet_NaN(), 0.25, "z01_ADSR_00_A", 0.25, nullptr },
        { "many", 0.25, "z01_ADSR_00_A", 0.25, nullptr },
        { 1.0e300, 0.25, nullptr, 0.0, "Ignored DYN PARAM z01_ADSR_2147483647_A" },
        { "-1e300", 0.25, nullptr, 0.0, "Ignored DYN PARAM z01_ADSR_-2147483648_A" },
        { 2, "abc", "z01_ADSR_02_A", 0.0, "Ignored DYN PARAM z01_ADSR_02_A with invalid value" },
        { 2, "1e99999999999", "z01_ADSR_02_A", 0.0, "Ignored DYN PARAM z01_ADSR_02_A with invalid value" },
    };

    for (const auto& c : cases)
    {
        // Built anew for each case, because the host collects its log lines.
        FakeHost host;
        juce::ValueTree root ("Sarn_Plugin");
        for (const auto* param_id : { "z01_ADSR_00_A", "z01_ADSR_01_A", "z01_ADSR_02_A" })
            root.appendChild (param (param_id, 0.0), nullptr);
        juce::ValueTree strip (mod_strip);
        auto adsr = source (ADSR, "adsr", c.index);
        auto dyn = dyn_param ("dyn-a", "A", 0.0);
        // Replaces the number set by dyn_param, which takes a double and could not store a text.
        dyn.setProperty (value, c.stored, nullptr);
        adsr.appendChild (dyn, nullptr);
        strip.appendChild (adsr, nullptr);
        root.appendChild (strip, nullptr);

        LoadedStateMigration::migrate_adsr_ids (root, host);

        const auto trace = c.index.toString() + " / " + c.stored.toString();
        for (const auto* param_id : { "z01_ADSR_00_A", "z01_ADSR_01_A", "z01_ADSR_02_A" })
        {
            // All three nodes are checked, so a value written to the wrong number is caught as
            // well.
            const auto expected = c.param_id != nullptr && juce::String (param_id) == c.param_id ? c.expected : 0.0;
            EXPECT_DOUBLE_EQ ((double) root.getChildWithProperty (id, param_id)[value], expected) << trace << " " << param_id;
        }
        EXPECT_EQ (host.lines, c.line != nullptr ? juce::StringArray (c.line) : juce::StringArray()) << trace;
    }
}

TEST (StateMigration, LoadRunsTheStepsInOrder)
{
    FakeHost host;
    // The host knows two of the parameters in OldEnvelopeState. The nodes for the others, and
    // "z01_unknown", have to go.
    host.host_params = { { "z00_main_adsr_S", 0.9 }, { "z00_main_adsr_A", 0.1 } };

    // Root-level strip and routes for the envelope step, PARTS for the ids.
    OldEnvelopeState state;
    state.root.appendChild (param ("z01_unknown", 0.3), nullptr);
    auto parts = juce::ValueTree (PARTS);
    auto parts_strip = juce::ValueTree (mod_strip);
    auto cfo = source (CFO, "rnd", 1);
    parts_strip.appendChild (cfo, nullptr);
    parts.appendChild (parts_strip, nullptr);
    state.root.appendChild (parts, nullptr);

    auto main = source (MAIN_ADSR, "main");
    main.appendChild (dyn_param ("dyn-s", "S", 0.25), nullptr);
    state.strip.appendChild (main, nullptr);

    for (bool eternal : { false, true })
    {
        // The migration changes the tree it is given, so each round starts from its own copy. The
        // handle cfo refers to the uncopied tree, which is why the id is read through result.
        auto root = state.root.createCopy();
        const auto result = LoadedStateMigration::migrate_loaded_state (root, host, eternal);
        EXPECT_EQ (result, root);
        EXPECT_EQ (get_object_id (result.getChildWithName (PARTS).getChildWithName (mod_strip).getChild (0)),
                   eternal ? "CFO_1" : "rnd");
        EXPECT_FALSE (result.getChildWithProperty (id, "z01_unknown").isValid());
        EXPECT_FALSE (result.getChildWithProperty (id, "z01_ADSR_02_D").isValid());
        // The 0.25 from the envelope source replaces the stored 0.0, and the 0.9 of the host does
        // not override it.
        EXPECT_DOUBLE_EQ ((double) result.getChildWithProperty (id, "z00_main_adsr_S")[value], 0.25);
    }
}

TEST (StateMigration, StaticLinesGoToTheLog)
{
    struct DefaultLogHost : FakeHost
    {
        // Names the base class explicitly to reach the default logging, which FakeHost otherwise
        // replaces by its own list.
        void log_line (const juce::String& text) override { LoadedStateMigration::Host::log_line (text); }
    };

    // Must exist before the first line is logged. Its roots member is built before the constructor
    // body starts the logger, so the file is made in the temporary folder.
    test::LogCapture log;
    DefaultLogHost host;
    OldEnvelopeState state;
    auto adsr = source (ADSR, "adsr", 2);
    adsr.appendChild (dyn_param ("dyn-d", "D", 0.5), nullptr);
    adsr.appendChild (dyn_param ("dyn-q", "Q", 0.5), nullptr);
    state.strip.appendChild (adsr, nullptr);
    state.routes.appendChild (route ("x", "dyn-d"), nullptr);

    LoadedStateMigration::migrate_adsr_ids (state.root, host);
    // Compares whole lines, so extra text before or after would fail. All captured lines are
    // printed on failure.
    EXPECT_TRUE (log.has ("STATIC: Ignored DYN PARAM z01_ADSR_02_Q")) << log.lines().joinIntoString ("\n");
    EXPECT_TRUE (log.has ("STATIC: Switched modulation dest_uid dyn-d to z01_ADSR_02_D"));
}

} // namespace
} // namespace vlmk
