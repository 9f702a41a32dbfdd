/*
 * Checks how a ModSrcRegistry describes, builds, numbers and repairs modulation sources, and what
 * IModSrc gives a source by default. The fixture makes its synthesiser, provider and registry anew
 * for each test. A source tree goes from create_default_tree through create_mod_src to the
 * provider, and the numbers already held there decide which number the next source gets. The order
 * of the add calls therefore matters in the numbering tests.
 */
#include "modulation/mod_src_registry.h"

#include "../state/log_capture.h"
#include "mod_src_test_synth.h"
#include "modulation/mod_src_adsr.h"
#include "modulation/mod_src_keytrack.h"
#include "params/param_spec.h"
#include "core/ids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using namespace vlmk;

juce::StringArray type_ids_of (const juce::ValueTree& tree)
{
    juce::StringArray ids;
    for (const auto& child : tree)
        ids.add (child.getProperty (type_id).toString());
    return ids;
}

// Walks the tree parent first and adds one entry for each node, the root included, so the number
// of entries equals the number of nodes.
void collect_ids (const juce::ValueTree& tree, juce::StringArray& out)
{
    out.add (get_object_id (tree));
    for (const auto& child : tree)
        collect_ids (child, out);
}

// A source with a given type name, for the naming rules.
class NamedSource : public IModSrc
{
public:
    // The index goes straight into src_index, past the registry and its numbering, so a test can
    // pair a type with whatever number it needs, -1 included.
    NamedSource (const juce::String& type, const Synth& s, int index) : IModSrc ("x", s), type_name (type)
    {
        src_index = index;
    }
    juce::String get_type_name() const override { return type_name; }
    juce::String type_name;
};

class ModSrcRegistryTest : public ::testing::Test
{
protected:
    test::ModSrcTestSynth t;
    ModSrcRegistry& registry = t.registry;
};

TEST_F (ModSrcRegistryTest, RegisteredTypesAndUnknownOnes)
{
    struct Case { const char* key; const char* type_name; bool listed; };
    for (const auto& c : { Case { "MAIN_ADSR", "MAIN_ADSR", true }, Case { "KEYTRACK", "KEYTRACK", true },
                           Case { "ADSR", "ADSR", true } })
    {
        SCOPED_TRACE (c.key);
        EXPECT_TRUE (registry.has_type (c.key));
        EXPECT_EQ (registry.get_type_name (c.key), c.type_name);
        const auto entry = registry.get_entry (c.key);
        EXPECT_EQ (entry.listed_in_strip, c.listed);
        EXPECT_EQ (entry.default_tree.getType().toString(), c.key);
        EXPECT_TRUE (static_cast<bool> (entry.factory));
    }

    // An unknown key yields a blank entry instead of a failure, and the invalid default tree is
    // how a caller can tell.
    const auto unknown = registry.get_entry ("MIDI");
    EXPECT_FALSE (registry.has_type ("MIDI"));
    EXPECT_EQ (registry.get_type_name ("MIDI"), "");
    EXPECT_FALSE (unknown.default_tree.isValid());
    EXPECT_FALSE (static_cast<bool> (unknown.factory));
    EXPECT_FALSE (unknown.listed_in_strip);
    EXPECT_FALSE (registry.create_default_tree ("MIDI").isValid());

    // A second registration of a key replaces the first.
    ModSrcTypeEntry replacement = registry.get_entry ("KEYTRACK");
    // Only type_name changes, yet the lookup by KEYTRACK still finds the entry: the key is
    // separate from the type name.
    replacement.type_name = "OTHER";
    registry.register_type (replacement);
    EXPECT_EQ (registry.get_type_name ("KEYTRACK"), "OTHER");
}

TEST_F (ModSrcRegistryTest, DefaultTreesHaveFreshIdsEverywhere)
{
    for (const char* type : { "ADSR", "MAIN_ADSR", "KEYTRACK" })
    {
        SCOPED_TRACE (type);
        juce::StringArray template_ids, first_ids, second_ids;
        collect_ids (registry.get_entry (type).default_tree, template_ids);
        const auto first = registry.create_default_tree (type);
        const auto second = registry.create_default_tree (type);
        collect_ids (first, first_ids);
        collect_ids (second, second_ids);

        ASSERT_EQ (first_ids.size(), second_ids.size());
        // The set drops duplicates, so it reaches the summed size only if no id occurs twice,
        // inside one tree or across the template and its two copies. With 8 nodes in a tree that
        // means 24 entries; one id carried over from the template would leave 23.
        std::set<juce::String> all;
        for (const auto& ids : { template_ids, first_ids, second_ids })
            for (const auto& id : ids)
            {
                EXPECT_EQ (id.length(), 32);
                EXPECT_TRUE (id.containsOnly ("0123456789abcdef"));
                all.insert (id);
            }
        EXPECT_EQ ((int) all.size(), template_ids.size() + first_ids.size() + second_ids.size());

        // Read again after two trees were made: the new ids must go on copies and leave the stored
        // template alone.
        juce::StringArray template_again;
        collect_ids (registry.get_entry (type).default_tree, template_again);
        EXPECT_EQ (template_again, template_ids);
    }

    const juce::StringArray seven { "A", "D", "S", "R", "ratio_a", "ratio_dr", "adsr_amt" };
    for (const char* type : { "ADSR", "MAIN_ADSR" })
    {
        const auto tree = registry.create_default_tree (type);
        EXPECT_EQ (type_ids_of (tree), seven);
        for (const auto& child : tree)
            EXPECT_TRUE (child.hasType (DYN_PARAM));
        // A default tree has no number yet. create_mod_src picks one when the source is built, and
        // treats a number already present as the one asked for.
        EXPECT_FALSE (tree.hasProperty (MOD_SRC_INDEX));
    }

    const auto keytrack = registry.create_default_tree ("KEYTRACK");
    // getArray points into the var that the tree holds and gives null when the property is no
    // array, so keytrack must outlive curve and the two assertions must come before the elements
    // are read.
    const auto* curve = keytrack.getProperty ("LINEAR_CURVE").getArray();
    ASSERT_NE (curve, nullptr);
    ASSERT_EQ (curve->size(), 6);
    EXPECT_EQ ((*curve)[0].toString(), "LINEAR_CURVE_ID");
    EXPECT_EQ (static_cast<int> ((*curve)[1]), 2);
    EXPECT_EQ (static_cast<double> ((*curve)[2]), 0.0);
    EXPECT_EQ (static_cast<double> ((*curve)[3]), 0.0);
    EXPECT_EQ (static_cast<double> ((*curve)[4]), 1.0);
    EXPECT_EQ (static_cast<double> ((*curve)[5]), 1.0);
}

// For a known type is_known_source_tree also changes the tree to match the template. Of two nodes
// with the same type_id the later one stays, a type_id the template lacks is removed, and missing
// ones are appended in template order. Here A, A, nonsense, S becomes A, S and then the five
// others.
TEST_F (ModSrcRegistryTest, KnownSourceTreeSyncsItsParameterNodes)
{
    juce::ValueTree tree (ADSR);
    auto a1 = add_dyn_param_node (tree, "A");
    auto a2 = add_dyn_param_node (tree, "A");
    add_dyn_param_node (tree, "nonsense");
    auto s = add_dyn_param_node (tree, "S");
    s.setProperty (value, 0.25, nullptr);

    ASSERT_TRUE (registry.is_known_source_tree (tree));
    EXPECT_EQ (type_ids_of (tree), juce::StringArray ({ "A", "S", "D", "R", "ratio_a", "ratio_dr", "adsr_amt" }));
    // ValueTree's == asks whether both handles refer to the same node, not whether contents match,
    // so this shows that the second A node itself was kept.
    EXPECT_EQ (tree.getChild (0), a2);
    EXPECT_NE (tree.getChild (0), a1);
    EXPECT_EQ (tree.getChild (1), s);
    EXPECT_EQ (static_cast<double> (tree.getChild (1).getProperty (value)), 0.25);
    for (int i = 2; i < tree.getNumChildren(); ++i)
        EXPECT_EQ (get_object_id (tree.getChild (i)).length(), 32);

    juce::ValueTree midi (MIDI);
    add_dyn_param_node (midi, "A");
    // A deep copy is needed for the comparison, since a second handle to midi would show the same
    // changes as midi.
    const auto before = midi.createCopy();
    EXPECT_FALSE (registry.is_known_source_tree (midi));
    EXPECT_TRUE (midi.isEquivalentTo (before));
}

TEST_F (ModSrcRegistryTest, CollectDynParamTypeIdsIsDepthFirstAndStopsAtParams)
{
    juce::ValueTree root ("ROOT");
    auto p = add_dyn_param_node (root, "first");
    add_dyn_param_node (p, "hidden");   // below a parameter: not visited
    juce::ValueTree group ("GROUP");
    add_dyn_param_node (group, "second");
    root.appendChild (group, nullptr);
    add_dyn_param_node (root, "third");
    EXPECT_EQ (collect_dyn_param_type_ids (root), juce::StringArray ({ "first", "second", "third" }));
    EXPECT_FALSE (assign_new_object_ids (juce::ValueTree()).isValid());
}

TEST_F (ModSrcRegistryTest, NumbersAndParameterIds)
{
    struct Case { const char* prefix; int n; const char* suffix; const char* id; };
    for (const auto& c : { Case { "ADSR", 1, "A", "ADSR_01_A" }, Case { "ADSR", 9, "A", "ADSR_09_A" },
                           Case { "ADSR", 10, "A", "ADSR_10_A" }, Case { "ADSR", 12, "R", "ADSR_12_R" } })
        EXPECT_EQ (make_numbered_param_id (c.prefix, c.n, c.suffix), c.id);
    EXPECT_EQ (append_two_digit_number ("CFO", 3), "CFO_03");

    NamedSource adsr ("ADSR", t.synth, 2);
    EXPECT_EQ (adsr.make_param_id ("adsr_amt"), "ADSR_02_adsr_amt");
}

TEST_F (ModSrcRegistryTest, DisplayKinds)
{
    struct Case { const char* type; int index; const char* shown; };
    // CFO, ADSR, EXP, KEYTRACK and MACRO show their number; the other four drop it, so MIDI with
    // index 1 is plain MIDI. CFO and STRIKE are shown under other words, and the underscore in
    // MAIN_ADSR and PB_WHEEL becomes a space.
    for (const auto& c : { Case { "CFO", 2, "LFO 2" }, Case { "ADSR", 1, "ADSR 1" }, Case { "MAIN_ADSR", -1, "MAIN ADSR" },
                           Case { "MIDI", 1, "MIDI" }, Case { "EXP", 3, "EXP 3" }, Case { "KEYTRACK", 1, "KEYTRACK 1" },
                           Case { "STRIKE", 1, "VELOCITY" }, Case { "MACRO", 4, "MACRO 4" }, Case { "PB_WHEEL", 1, "PB WHEEL" } })
    {
        NamedSource src (c.type, t.synth, c.index);
        EXPECT_EQ (src.get_display_kind(), c.shown) << c.type;
    }
}

TEST_F (ModSrcRegistryTest, NewSourcesTakeTheSmallestFreeNumber)
{
    auto k1 = registry.create_default_tree ("KEYTRACK");
    k1.setProperty (MOD_SRC_INDEX, 1, nullptr);
    auto k3 = registry.create_default_tree ("KEYTRACK");
    k3.setProperty (MOD_SRC_INDEX, 3, nullptr);

    auto fresh = registry.create_default_tree ("KEYTRACK");
    // Built from a copy, because building writes the chosen number into the tree and fresh must
    // still be unnumbered for the add below. This source is not given to the provider, so it does
    // not occupy number 1.
    auto alone = t.registry.create_mod_src (fresh.createCopy(), t.synth);
    EXPECT_EQ (alone->get_src_index(), 1);   // the provider is still empty

    t.add (k1);
    t.add (k3);
    // With 1 and 3 taken, the gap at 2 is filled before 4 is considered. The tree is passed as a
    // handle to the same node, so the number can be read from fresh afterwards.
    auto src = t.add (fresh);
    EXPECT_EQ (src->get_src_index(), 2);
    EXPECT_EQ (static_cast<int> (fresh.getProperty (MOD_SRC_INDEX)), 2);
    EXPECT_EQ (src->get_name(), get_object_id (fresh));

    // The main envelope is not numbered.
    auto main_tree = registry.create_default_tree ("MAIN_ADSR");
    auto main_src = t.add (main_tree);
    EXPECT_EQ (main_src->get_src_index(), -1);
    EXPECT_FALSE (main_tree.hasProperty (MOD_SRC_INDEX));
}

TEST_F (ModSrcRegistryTest, BuiltSourcesOutsideTheirRangeAreRenumberedOrDropped)
{
    test::LogCapture log;

    // ADSR has room for two numbers. 7 lies outside and becomes the smallest free one, 1; the next
    // tree asks for 1, finds it taken and gets 2; the third finds neither free and is dropped.
    auto wild = registry.create_default_tree ("ADSR");
    wild.setProperty (MOD_SRC_INDEX, 7, nullptr);
    auto first = t.add (wild);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->get_src_index(), 1);
    EXPECT_EQ (static_cast<int> (wild.getProperty (MOD_SRC_INDEX)), 1);
    EXPECT_TRUE (log.has ("STATIC: Mod source ADSR 7 is out of range, renumbered to 1"));

    auto repeated = registry.create_default_tree ("ADSR");
    repeated.setProperty (MOD_SRC_INDEX, 1, nullptr);
    auto second = t.add (repeated);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->get_src_index(), 2);
    EXPECT_TRUE (log.has ("STATIC: Mod source ADSR 1 is taken, renumbered to 2"));

    // Called on the registry directly, since t.add would pass the null result on to the provider.
    auto third = registry.create_mod_src (registry.create_default_tree ("ADSR"), t.synth);
    EXPECT_EQ (third, nullptr);
    EXPECT_TRUE (log.has ("STATIC: Mod source ADSR 3 has no free number, dropped"));

    EXPECT_EQ (registry.create_mod_src (juce::ValueTree (MIDI), t.synth), nullptr);
    EXPECT_TRUE (log.has ("STATIC: ERROR: ModSrcRegistry::create_mod_src unknown type=\"MIDI\" "
                          + juce::String::repeatedString ("#", 52)));
}

TEST_F (ModSrcRegistryTest, SanitizeRepairsALoadedStrip)
{
    test::LogCapture log;

    // A type whose object_id follows from its number, so the sanitizer has to correct the id along
    // with the index. No factory is set, as the repair works on trees and builds no source.
    ModSrcTypeEntry fixed;
    fixed.default_tree = juce::ValueTree ("FIXED");
    fixed.type_name = "FIXED";
    fixed.max_index = 3;
    fixed.id_for_index = [] (int n) { return "FIXED_" + juce::String (n); };
    registry.register_type (fixed);

    juce::ValueTree strip (mod_strip);
    // A void index leaves the property out, as in a source without a number. The returned handle
    // shares its node with the strip, so later checks see the repaired values.
    auto add = [&] (const char* type, const juce::var& index, const juce::String& id) {
        juce::ValueTree child (type);
        child.setProperty (object_id, id, nullptr);
        if (! index.isVoid())
            child.setProperty (MOD_SRC_INDEX, index, nullptr);
        strip.appendChild (child, nullptr);
        return child;
    };
    // Eleven sources go in and four are dropped: MIDI, the type with a control character, the
    // second MAIN_ADSR and ADSR 7. Here the first holder of a number or id keeps it, so the order
    // of these calls decides which source gives way.
    add ("MIDI", 1, "midi-id");
    add ("BAD\x01TYPE", 1, "bad-id");
    auto main1 = add ("MAIN_ADSR", {}, "main-id");
    add ("MAIN_ADSR", {}, "main-id-2");
    auto adsr1 = add ("ADSR", 1, "same-id");
    auto adsr_dup = add ("ADSR", 1, "adsr-b");
    add ("ADSR", 7, "adsr-c");
    auto key = add ("KEYTRACK", {}, "same-id");
    auto fixed3 = add ("FIXED", 3, "random-id");
    auto fixed_bad = add ("FIXED", 0, "FIXED_9");
    // This id clashes only once fixed3 has gone from random-id to FIXED_3, so the check for
    // duplicates has to look at repaired ids, not loaded ones. The source gets a new id and keeps
    // its number 5.
    auto taken = add ("KEYTRACK", 5, "FIXED_3");

    const int changes = registry.sanitize_source_trees (strip);
    EXPECT_GT (changes, 0);

    ASSERT_EQ (strip.getNumChildren(), 7);
    EXPECT_EQ (strip.getChild (0), main1);
    EXPECT_EQ (strip.getChild (1), adsr1);
    EXPECT_EQ (strip.getChild (2), adsr_dup);
    EXPECT_EQ (strip.getChild (3), key);
    EXPECT_EQ (strip.getChild (4), fixed3);
    EXPECT_EQ (strip.getChild (5), fixed_bad);
    EXPECT_EQ (strip.getChild (6), taken);

    EXPECT_EQ (static_cast<int> (adsr1.getProperty (MOD_SRC_INDEX)), 1);
    EXPECT_EQ (static_cast<int> (adsr_dup.getProperty (MOD_SRC_INDEX)), 2);
    EXPECT_EQ (static_cast<int> (key.getProperty (MOD_SRC_INDEX)), 1);
    EXPECT_EQ (static_cast<int> (taken.getProperty (MOD_SRC_INDEX)), 5);
    EXPECT_EQ (static_cast<int> (fixed_bad.getProperty (MOD_SRC_INDEX)), 1);
    EXPECT_FALSE (main1.hasProperty (MOD_SRC_INDEX));

    EXPECT_EQ (get_object_id (fixed3), "FIXED_3");
    EXPECT_EQ (get_object_id (fixed_bad), "FIXED_1");
    EXPECT_EQ (get_object_id (adsr1), "same-id");
    EXPECT_NE (get_object_id (key), "same-id");
    EXPECT_NE (get_object_id (taken), "FIXED_3");
    std::set<juce::String> ids;
    for (const auto& child : strip)
        ids.insert (get_object_id (child));
    EXPECT_EQ ((int) ids.size(), strip.getNumChildren());

    for (const char* line : { "STATIC: Mod strip: dropped source of unknown type \"MIDI\"",
                              "STATIC: Mod strip: dropped source of unknown type \"BAD\\x01TYPE\"",
                              "STATIC: Mod strip: dropped repeated source MAIN_ADSR",
                              "STATIC: Mod strip: renumbered ADSR 1 to 2",
                              "STATIC: Mod strip: dropped ADSR 7, no free number",
                              "STATIC: Mod strip: renumbered FIXED 0 to 1",
                              "STATIC: Mod strip: object_id \"random-id\" set to FIXED_3",
                              "STATIC: Mod strip: object_id \"FIXED_9\" set to FIXED_1",
                              "STATIC: Mod strip: object_id \"same-id\" of KEYTRACK renewed",
                              "STATIC: Mod strip: object_id \"FIXED_3\" of KEYTRACK renewed" })
        EXPECT_TRUE (log.has (line)) << line;

    // A repaired strip stays as it is.
    const auto repaired = strip.createCopy();
    EXPECT_EQ (registry.sanitize_source_trees (strip), 0);
    EXPECT_TRUE (strip.isEquivalentTo (repaired));
}

TEST_F (ModSrcRegistryTest, MaxVoiceValueOverPlayingVoices)
{
    NamedSource src ("ADSR", t.synth, 1);
    // Entry i belongs to voice i. The largest, 0.9, sits at voice 2, which does not play in this
    // test and must not show up in a result.
    juce::Array<float> values { -0.3f, -0.1f, 0.9f, 0.7f, 0.2f, 0.0f };
    EXPECT_EQ (src.get_max_voice_value (values), 0.0f);   // nothing plays

    t.play (0, 60);
    t.play (1, 61);
    EXPECT_EQ (src.get_max_voice_value (values), 0.0f);   // negatives never win
    t.play (3, 62);
    EXPECT_FLOAT_EQ (src.get_max_voice_value (values), 0.7f);

    // Only as many active voices as the playing count are examined.
    t.synth.playing_voices = 2;
    // Voices 0, 1 and 3 are active, but the count of 2 ends the scan after voice 1, before the 0.7
    // of voice 3 is reached.
    EXPECT_EQ (src.get_max_voice_value (values), 0.0f);
    // The true count is put back first, because end lowers it by one.
    t.synth.playing_voices = 3;
    t.end (1);   // voice 1 inactive: voices 0 and 3 are the first two
    t.synth.playing_voices = 2;
    EXPECT_FLOAT_EQ (src.get_max_voice_value (values), 0.7f);

    // A value array shorter than the voice list reads 0 beyond its end.
    juce::Array<float> short_values { 0.1f };
    EXPECT_FLOAT_EQ (src.get_max_voice_value (short_values), 0.1f);
}

TEST_F (ModSrcRegistryTest, InterfaceDefaults)
{
    // Overrides nothing but the type name, so the calls below reach the behaviour of IModSrc
    // itself.
    class Bare : public IModSrc
    {
    public:
        using IModSrc::IModSrc;
        juce::String get_type_name() const override { return "BARE"; }
    };
    auto src = std::make_shared<Bare> ("bare", t.synth);
    EXPECT_EQ (src->get_src_index(), -1);
    EXPECT_EQ (src->get_value (&t.voice (0)), 0.0f);   // no counter yet: sin (0)
    // With the source at the provider, after_block (1000) moves the sample counter to 1000. The
    // default value is the sine of counter over sample rate: 1000 / 44100 is about 0.0227, and its
    // sine is nearly the same.
    t.synth.provider->add_mod_src (src);
    t.synth.provider->after_block (1000);
    EXPECT_FLOAT_EQ (src->get_value (&t.voice (0)), std::sin (1000.0f / 44100.0f));
    EXPECT_FLOAT_EQ (src->get_mono_value(), std::sin (1000.0f / 44100.0f));
    EXPECT_FLOAT_EQ (src->get_display_value(), src->get_mono_value());
    EXPECT_TRUE (src->is_bipolar());
    EXPECT_FALSE (src->query_flag());
    EXPECT_TRUE (src->get_param_ids().isEmpty());

    const auto amt = get_param_spec ("amt");
    EXPECT_EQ (amt.id, "amt");
    EXPECT_EQ (amt.short_name, "AMT");
    EXPECT_EQ (amt.name, "Amt");
    EXPECT_TRUE (amt.is_automatable);
    EXPECT_FALSE (amt.is_host_param);
    EXPECT_EQ (amt.min, 0.0f);
    EXPECT_EQ (amt.max, 1.0f);
    EXPECT_EQ (amt.default01, 1.0f);
    EXPECT_EQ (amt.centre, 0.5f);
}

} // namespace
