#include "state/state_reduction.h"

#include "log_capture.h"
#include "core/ids.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace vlmk;

// An Identifier compares by its text, so these match Identifiers built elsewhere from the same
// string.
const juce::Identifier BLOCK_VT ("BLOCK_VT");
const juce::Identifier BLOCK_IID ("BLOCK_IID");
const juce::Identifier BLOCK_TID ("BLOCK_TID");
const juce::Identifier BLOCK_NAME ("BLOCK_NAME");
const juce::Identifier SHORT_NAME ("SHORT_NAME");
const juce::Identifier INSTANCE ("INSTANCE");
const juce::Identifier NMFSET_1 ("NMFSET_1");
const juce::Identifier NMFSET_2 ("NMFSET_2");

// Block id and type id get the same text, so a check on either property sees the same value.
juce::ValueTree module (const juce::String& iid)
{
    juce::ValueTree m (BLOCK_VT);
    m.setProperty (BLOCK_IID, iid, nullptr);
    m.setProperty (BLOCK_TID, iid, nullptr);
    return m;
}

// The extra property lets a test tell whether a strip's own properties survive when its blocks are
// cut down.
juce::ValueTree strip (const juce::String& type, std::initializer_list<const char*> iids)
{
    // The braces matter: with round ones this line would declare a function named s instead of a
    // tree.
    juce::ValueTree s { juce::Identifier (type) };
    s.setProperty ("kept_property", type, nullptr);
    for (const auto* iid : iids)
        s.appendChild (module (iid), nullptr);
    return s;
}

// An index of 0 leaves MOD_SRC_INDEX unset, so the converter then has only the type and the object
// id to go by. The empty DYN_PARAM child is there so a test can see whether children are copied
// along with the properties.
juce::ValueTree source (const juce::Identifier& type, const juce::String& oid, int index = 0)
{
    juce::ValueTree s (type);
    s.setProperty (object_id, oid, nullptr);
    if (index > 0)
        s.setProperty (MOD_SRC_INDEX, index, nullptr);
    s.appendChild (juce::ValueTree (DYN_PARAM), nullptr);
    return s;
}

juce::ValueTree route (const juce::String& src, const juce::String& dest)
{
    juce::ValueTree r (MOD);
    r.setProperty (mod_src_uuid, src, nullptr);
    r.setProperty (mod_dest_uuid, dest, nullptr);
    r.setProperty (value, 0.5, nullptr);
    return r;
}

// An invalid tree has no children and so gives an empty list, the same as a valid tree without
// children.
juce::StringArray types_of (const juce::ValueTree& tree)
{
    juce::StringArray result;
    for (const auto& child : tree)
        result.add (child.getType().toString());
    return result;
}

// A child without the property adds an empty string, so positions in the list still match child
// positions.
juce::StringArray ids_of (const juce::ValueTree& tree, const juce::Identifier& property)
{
    juce::StringArray result;
    for (const auto& child : tree)
        result.add (child[property].toString());
    return result;
}

// GoogleTest builds a new fixture for every test, so services and messages never carry over from
// one test to another. Within a test, messages is shared by all calls of convert.
class StateReductionTest : public ::testing::Test
{
protected:
    StateReductionTest()
    {
        // Availability hangs on the prefix alone: "okA" exists, while "U" and "unknown" do not.
        services.has_block = [] (const juce::String& iid) { return iid.startsWith ("ok"); };
        services.has_param = [] (const juce::String& id) { return id != "nope"; };
        // Created sources carry a "new-" id, which sets them apart from copied ones in the
        // expected lists. MIDI yields an invalid tree, meaning there is no default for that type.
        services.create_default_source_tree = [] (const juce::String& type) {
            if (type == "MIDI")
                return juce::ValueTree();
            juce::ValueTree t { juce::Identifier (type) };
            t.setProperty (object_id, "new-" + type, nullptr);
            return t;
        };
        services.default_nmf_set = [] { return juce::var ("default nmf"); };
    }

    juce::ValueTree convert (const juce::ValueTree& input)
    {
        // Tests that convert in a loop rely on this: an "Ignored" text left from an earlier case
        // would otherwise still be found by a later check.
        messages.clear();
        return convert_sarn_state (input, services, &messages);
    }

    StateReductionServices services;
    juce::StringArray messages;
};

TEST_F (StateReductionTest, KeepsKnownPartsAndReducesStrips)
{
    test::LogCapture log;

    juce::ValueTree root ("Sarn_Plugin");
    root.setProperty ("root_property", 7, nullptr);
    juce::ValueTree param (PARAM);
    param.setProperty (id, "master_gain", nullptr);
    root.appendChild (param, nullptr);

    // Each strip exercises one rule: midi has its content replaced, osc1 holds one block too many,
    // osc2 is dropped whole, fx1 mixes an unavailable block with one too many, and adsr1 keeps no
    // blocks.
    juce::ValueTree parts (PARTS);
    parts.setProperty (PATCH_NAME, "Bright", nullptr);
    parts.appendChild (strip ("midi", { "okArp", "okOther", "unknown" }), nullptr);
    parts.appendChild (strip ("osc1", { "ok1", "ok2", "ok3", "ok4" }), nullptr);
    parts.appendChild (strip ("osc2", { "ok1" }), nullptr);
    parts.appendChild (strip ("fx1", { "U", "okA", "okB", "okC", "okD" }), nullptr);
    parts.appendChild (strip ("adsr1", { "ok1" }), nullptr);
    juce::ValueTree meta ("SARN_SPECIFIC_STATE");
    meta.setProperty (NMFSET_1, "first", nullptr);
    meta.setProperty (NMFSET_2, "second", nullptr);
    meta.setProperty ("AUTHOR_NAME", "someone", nullptr);
    parts.appendChild (meta, nullptr);
    root.appendChild (parts, nullptr);
    root.appendChild (juce::ValueTree ("JUNK"), nullptr);
    // A real copy is needed, because assigning a ValueTree only shares the same data and the later
    // comparison could then never fail.
    const auto before = root.createCopy();

    const auto out = convert (root);

    EXPECT_TRUE (root.isEquivalentTo (before));   // the input is untouched
    EXPECT_EQ (out.getType().toString(), "Sarn_Plugin");
    EXPECT_EQ ((int) out["root_property"], 7);
    ASSERT_EQ (types_of (out), juce::StringArray ({ "PARAM", "PARTS" }));
    EXPECT_EQ (out.getChild (0)[id].toString(), "master_gain");

    const auto out_parts = out.getChildWithName (PARTS);
    EXPECT_EQ (out_parts[PATCH_NAME].toString(), "Bright");
    // With osc2 gone the later parts move up, so below index 2 is fx1, 3 is adsr1 and 4 is the
    // metadata.
    EXPECT_EQ (types_of (out_parts), juce::StringArray ({ "midi", "osc1", "fx1", "adsr1", "SARN_SPECIFIC_STATE" }));

    // The MIDI strip holds the four fixed blocks with only their identity.
    const auto midi = out_parts.getChild (0);
    EXPECT_EQ (midi["kept_property"].toString(), "midi");
    ASSERT_EQ (midi.getNumChildren(), 4);
    struct Fixed { const char* id; const char* name; const char* short_name; };
    const Fixed fixed[] = { { "MidiChords_1", "CHORD", "Chord" }, { "MidiArp_1", "ARP", "ARP" },
                            { "MidiScale_1", "SCALE", "Scale" }, { "MidiTransposer_1", "TRANS", "Trans" } };
    for (int i = 0; i < 4; ++i)
    {
        const auto m = midi.getChild (i);
        EXPECT_EQ (m.getType(), BLOCK_VT);
        // The exact count shows that nothing beyond the five properties checked below is set.
        EXPECT_EQ (m.getNumProperties(), 5);
        EXPECT_EQ (m[BLOCK_IID].toString(), fixed[i].id);
        EXPECT_EQ (m[BLOCK_TID].toString(), fixed[i].id);
        EXPECT_EQ (m[BLOCK_NAME].toString(), fixed[i].name);
        EXPECT_EQ (m[SHORT_NAME].toString(), fixed[i].short_name);
        // The type is checked on its own because the cast in the next check would also turn the
        // string "1" into 1.
        EXPECT_TRUE (m[INSTANCE].isInt());
        EXPECT_EQ ((int) m[INSTANCE], 1);
    }

    // The limit of three counts only available blocks: in fx1 "U" is skipped without using a
    // place, so okA, okB and okC stay and okD is the one over.
    EXPECT_EQ (ids_of (out_parts.getChild (1), BLOCK_IID), juce::StringArray ({ "ok1", "ok2", "ok3" }));
    EXPECT_EQ (ids_of (out_parts.getChild (2), BLOCK_IID), juce::StringArray ({ "okA", "okB", "okC" }));
    // The adsr1 block is available but still removed, and it is reported as one too many, while
    // the strip keeps its property.
    EXPECT_EQ (out_parts.getChild (3).getNumChildren(), 0);
    EXPECT_EQ (out_parts.getChild (3)["kept_property"].toString(), "adsr1");

    const auto out_meta = out_parts.getChild (4);
    EXPECT_EQ (out_meta[NMFSET_1].toString(), "first");
    // The second set is replaced by the service's default even though the input held "second"; the
    // first set is passed through.
    EXPECT_EQ (out_meta[NMFSET_2].toString(), "default nmf");
    EXPECT_EQ (out_meta["AUTHOR_NAME"].toString(), "someone");

    // Messages follow the order of the input parts. The midi strip gives a single message, with
    // none for its discarded blocks, not even for "unknown".
    EXPECT_EQ (messages, juce::StringArray ({ "Ensure MidiChords, Arp, Scale and Transposer are in place",
                                              "Ignored block as there are too many:ok4",
                                              "Ignored partosc2",
                                              "Ignored non-available block: U",
                                              "Ignored block as there are too many:okD",
                                              "Ignored block as there are too many:ok1" }));

    EXPECT_TRUE (log.has ("STATIC: ERROR: Reduction to Tolvare state found invalid valuetree child "
                          + juce::String::repeatedString ("#", 52)))
        << log.lines().joinIntoString ("\n");
    EXPECT_TRUE (log.has ("STATIC: Imported preset:"));
    EXPECT_TRUE (log.has ("STATIC: " + messages.joinIntoString (", ")));
}

TEST_F (StateReductionTest, RebuildsTheModStripAndKeepsRoutesBetweenKeptSources)
{
    // The sources are added out of order on purpose: EXP comes first and a3 before a1, so the
    // result cannot depend on input order.
    juce::ValueTree root ("Sarn_Plugin");
    juce::ValueTree parts (PARTS);
    juce::ValueTree mods_strip (mod_strip);
    mods_strip.appendChild (source (EXP, "EXP_2"), nullptr);
    mods_strip.appendChild (source (CFO, "CFO_1", 1), nullptr);
    mods_strip.appendChild (source (CFO, "CFO_4", 4), nullptr);
    mods_strip.appendChild (source (ADSR, "a3", 3), nullptr);
    mods_strip.appendChild (source (ADSR, "a1", 1), nullptr);
    mods_strip.appendChild (source (MAIN_ADSR, "m"), nullptr);
    mods_strip.appendChild (source (KEYTRACK, "k2", 2), nullptr);
    mods_strip.appendChild (source (MIDI, "midi-src"), nullptr);
    parts.appendChild (mods_strip, nullptr);

    juce::ValueTree routes (MODS);
    routes.setProperty (object_id, "routes", nullptr);
    // EXP_4 and ADSR_2 name no source in the input strip, and CFO_4 appears twice to show how
    // repeated routes are reported.
    for (const auto* src : { "m", "a1", "a3", "k2", "CFO_4", "CFO_4", "EXP_4", "ADSR_2", "midi-src" })
        routes.appendChild (route (src, "cutoff"), nullptr);
    // CFO_1 is a kept source, so only the unknown destination can cause this route to be dropped.
    routes.appendChild (route ("CFO_1", "nope"), nullptr);
    parts.appendChild (routes, nullptr);
    root.appendChild (parts, nullptr);

    const auto out = convert (root).getChildWithName (PARTS);

    const auto strip_out = out.getChildWithName (mod_strip);
    // The rebuilt strip has ten fixed places whatever the input holds. a3 has no place, so the
    // second ADSR is created new, and the MIDI source disappears.
    EXPECT_EQ (types_of (strip_out), juce::StringArray ({ "MAIN_ADSR", "ADSR", "ADSR", "CFO", "CFO", "CFO",
                                                          "KEYTRACK", "EXP", "EXP", "EXP" }));
    // A place is matched by number or by id: a1 fills ADSR 1 through its index of 1, while EXP_2
    // has no index and still lands in the second EXP place.
    EXPECT_EQ (ids_of (strip_out, object_id), juce::StringArray ({ "m", "a1", "new-ADSR", "CFO_1", "new-CFO",
                                                                   "new-CFO", "k2", "new-EXP", "EXP_2",
                                                                   "new-EXP" }));
    // Taken sources are deep copies with everything they had.
    EXPECT_EQ (strip_out.getChild (1).getNumChildren(), 1);
    EXPECT_EQ ((int) strip_out.getChild (1)[MOD_SRC_INDEX], 1);
    // ValueTree equality asks whether both refer to the same data, not whether the contents match,
    // so this proves a1 was copied and not shared.
    EXPECT_FALSE (strip_out.getChild (1) == mods_strip.getChild (4));

    const auto routes_out = out.getChildWithName (MODS);
    EXPECT_EQ (routes_out[object_id].toString(), "routes");
    // Routes from ids that match no input source stay, as EXP_4 and ADSR_2 show. The route from k2
    // goes although that source itself was copied into the strip.
    EXPECT_EQ (ids_of (routes_out, mod_src_uuid), juce::StringArray ({ "m", "a1", "EXP_4", "ADSR_2" }));
    EXPECT_EQ ((double) routes_out.getChild (0)[value], 0.5);

    // Ignored sources are listed in the order of their routes, and CFO_4 only once despite its two
    // routes. The ignored parameter comes after them.
    EXPECT_EQ (messages, juce::StringArray ({ "Copy from preset:MAIN_ADSR", "Copy from preset:ADSR_1",
                                              "Create missing:ADSR_2", "Copy from preset:CFO_1",
                                              "Create missing:CFO_2", "Create missing:CFO_3",
                                              "Copy keytrack from preset.", "Create missing:EXP_1",
                                              "Copy from preset:EXP_2", "Create missing:EXP_3",
                                              "Ignored modulation froma3", "Ignored modulation fromk2",
                                              "Ignored modulation fromCFO_4", "Ignored modulation frommidi-src",
                                              "Ignored modulation of paramnope" }));
}

TEST_F (StateReductionTest, EnvelopeNumbersAreReadCheckedWhateverTheyHold)
{
    // Routes from an envelope survive up to number 2; a stored number that
    // is none counts as 0, one past the int range as its end.
    struct Case { juce::var index; bool kept; };
    // Strings are read like numbers, surrounding spaces included, so " 3 " is dropped like 3. The
    // value 1.0e300 ends at the largest int, above 2, and is dropped; -1.0e300 ends at the
    // smallest and is kept. NaN and "two" count as 0 and are kept.
    const Case cases[] = {
        { 2, true }, { "2", true }, { 3, false }, { " 3 ", false }, { 1.0e300, false }, { "1e300", false },
        { -1.0e300, true }, { std::numeric_limits<double>::quiet_NaN(), true }, { "two", true },
    };
    for (const auto& c : cases)
    {
        juce::ValueTree root ("Sarn_Plugin");
        juce::ValueTree parts (PARTS);
        juce::ValueTree mods_strip (mod_strip);
        // The source is built without an index so that the next line can store a raw var, which
        // may be a string or a double that the int parameter could not carry.
        auto envelope = source (ADSR, "env");
        envelope.setProperty (MOD_SRC_INDEX, c.index, nullptr);
        mods_strip.appendChild (envelope, nullptr);
        parts.appendChild (mods_strip, nullptr);
        juce::ValueTree routes (MODS);
        routes.appendChild (route ("env", "cutoff"), nullptr);
        parts.appendChild (routes, nullptr);
        root.appendChild (parts, nullptr);

        const auto routes_out = convert (root).getChildWithName (PARTS).getChildWithName (MODS);
        EXPECT_EQ (routes_out.getNumChildren(), c.kept ? 1 : 0) << c.index.toString();
        // The route and its message must change together, so a route never vanishes silently. Only
        // this one text is looked for, as the list also reports copied and created sources.
        EXPECT_EQ (messages.contains ("Ignored modulation fromenv"), ! c.kept) << c.index.toString();
    }
}

TEST_F (StateReductionTest, EdgeInputs)
{
    struct Case
    {
        const char* what;
        juce::ValueTree input;
        juce::StringArray output_types;
    };
    juce::ValueTree only_param ("Sarn_Plugin");
    only_param.appendChild (juce::ValueTree (PARAM), nullptr);
    juce::ValueTree empty_parts ("Sarn_Plugin");
    empty_parts.appendChild (juce::ValueTree (PARTS), nullptr);

    // Neither PARTS nor its strips are invented when absent: the empty message list shows that no
    // fixed blocks or missing sources were reported as added.
    const Case cases[] = { { "no PARTS", only_param, { "PARAM" } },
                           { "empty PARTS", empty_parts, { "PARTS" } },
                           { "invalid tree", juce::ValueTree(), {} } };
    for (const auto& c : cases)
    {
        // A new capture for each case keeps the search below from finding the header line of an
        // earlier conversion.
        test::LogCapture log;
        const auto out = convert (c.input);
        EXPECT_EQ (types_of (out), c.output_types) << c.what;
        EXPECT_TRUE (messages.isEmpty()) << c.what;
        const auto lines = log.lines();
        const int at = lines.indexOf ("STATIC: Imported preset:");
        // indexOf gives -1 when the header line is absent, so this and the next check must stop
        // the test before the line after it is read.
        ASSERT_GE (at, 0) << c.what;
        ASSERT_LT (at + 1, lines.size()) << c.what;
        // The joined messages follow the header directly. With no messages only the prefix is
        // left, and trimming removes the blank that may follow it.
        EXPECT_EQ (lines[at + 1].trimEnd(), "STATIC:") << c.what;
    }
}

} // namespace
