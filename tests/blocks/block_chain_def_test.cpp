/*
 * Pins down how strip definitions turn block types into parameter ids, display names and
 * factories, and how the chains built from them hold their blocks. The first test checks pure
 * string rules; later ones read the shared registry from block_defs(), register an artificial type
 * on fresh definitions, compare the catalogue with fixed counts, and build chains on a test rig.
 * Expected ids are spelled out as literals, so a change in numbering, prefixing or order shows up
 * as a mismatch. Position matters: a definition's own on/off parameter sits at index 0 and block
 * parameters follow it.
 */
#include "block_rig.h"

#include "blocks/gain_block.h"
#include "blocks/phaser_offset_block.h"
#include "blocks/transpose_block.h"

#include <gtest/gtest.h>

#include <map>

namespace vlmk {
namespace {

using test::block_defs;

// Keeps registration order and duplicates, because the tests compare runs of neighbouring ids by
// index.
juce::StringArray ids_of (const BlockChainDef& def)
{
    juce::StringArray ids;
    for (const auto& p : def.params)
        ids.add (p.id);
    return ids;
}

// Returns the first match, or null for an absent id, which the tests also use to show that a type
// is not in a strip. The pointer refers into def.params, so it holds only while that array is
// unchanged.
const ParamDef* find_def (const BlockChainDef& def, const juce::String& id)
{
    for (const auto& p : def.params)
        if (p.id == id)
            return &p;
    return nullptr;
}

// A type with a table that shows the prefix and switch rules.
BlockType probe_type (int count, const juce::String& table_prefix)
{
    BlockType type;
    type.type_id = "Probe";
    type.display_name = "PROBE";
    type.short_label = "Pr";
    type.count = count;
    // "Mode" occurs twice in the table below, while "Missing" and the empty name match nothing in
    // it.
    type.switch_names = { "Mode", "Missing", "" };
    // The prefix is captured by value because the table is built when the stored function is
    // called, after probe_type has returned.
    type.param_defs = [table_prefix]
    {
        return juce::Array<ParamDef> { ParamDef ("Amt", "AMT", "Amt").with_id_prefix (table_prefix),
                                       ParamDef ("Mode", "MODE", "Mode"), ParamDef ("Mode", "MODE", "Mode 2") };
    };
    type.module_prop_defaults.set ("coeffs_L", "1 2");
    // A plain VoiceBlock takes its identity fields and parameter ids straight from the entry, so a
    // test can read back what registration worked out.
    type.make = [] (const BlockTypeEntry& e, Voice* voice, BlockHost* host)
    {
        return std::make_shared<VoiceBlock> (e.block_uid, e.instance_id, e.type_id, e.display_name, e.short_label,
                                             e.instance, e.sort_key, e.description, voice, e.power_param_id,
                                             e.generic_param_ids, e.switch_param_ids, host);
    };
    return type;
}

TEST (BlockIds, NameAndIdRules)
{
    // The index counts from 0 and the name from 1. A count of 1 leaves the name bare unless the
    // last argument forces a number, as for MidiChords.
    EXPECT_EQ (numbered_name ("GainBlock", 0, 2, false), "GainBlock_1");
    EXPECT_EQ (numbered_name ("GainBlock", 1, 2, false), "GainBlock_2");
    EXPECT_EQ (numbered_name ("TransposeBlock", 0, 1, false), "TransposeBlock");
    EXPECT_EQ (numbered_name ("MidiChords", 0, 1, true), "MidiChords_1");

    EXPECT_EQ (join_id_parts ("z02_01", "fil", "EQBlock_1", "Gain"), "z02_01_fil_EQBlock_1_Gain");
    // An empty prefix takes its underscore with it, and an empty last part empties the whole id.
    EXPECT_EQ (join_id_parts ("", "osc1", "GainBlock_1", "Gain"), "osc1_GainBlock_1_Gain");
    EXPECT_EQ (join_id_parts ("z02_01", "fil", "EQBlock_1", ""), "");

    // The 12-character rule, counted in characters.
    struct Case { const char* strip; const char* a; const char* b; const char* expected; };
    // Spaces stay only if the joined name fits: "Fil Eq 1 On" has 11 characters and is kept, "Osc
    // 1 Gain 1 On" has 15 and is closed up. Nothing is cut, so Osc1Gain1Gain still ends up with
    // 13.
    const Case cases[] = {
        { "Osc 1", "Gain 1", "Gain", "Osc1Gain1Gain" },
        { "Osc 1", "Gain 1", "On", "Osc1Gain1On" },
        { "Fil", "Eq 1", "On", "Fil Eq 1 On" },
        { "Midi", "Chord 1", "On", "MidiChord1On" },
        { "Fil", "Eq 12", "Ons", "FilEq12Ons" },      // 13: spaces go
        { "Fil", "Eq 1", "Ons", "Fil Eq 1 Ons" },     // 12: kept
        { "Fil", "\xc3\xa4q 1", "Ons", "Fil \xc3\xa4q 1 Ons" },   // 12 characters, 13 bytes
    };
    for (const auto& c : cases)
    {
        BlockChainDef def ("X", "x", juce::String::fromUTF8 (c.strip), false, false);
        EXPECT_EQ (def.display_name (juce::String::fromUTF8 (c.a), c.b), juce::String::fromUTF8 (c.expected)) << c.expected;
    }
}

TEST (BlockIds, StripDefinitions)
{
    auto& defs = block_defs();
    struct Case { BlockChainDef* def; const char* id; const char* on_id; const char* on_name; float on_default; const char* kind; bool audio; };
    // get_exp_def counts from 1 but the LFO list is indexed from 0, so argument 2 gives exp2 and
    // index 1 gives cfo2.
    const Case cases[] = {
        { defs.get_midi_def().get(), "midi", "midi_on", "Midi on", 0.0f, "ARP", false },
        { defs.get_osc_def().get(), "osc1", "osc1_chain_on", "OSC1 Chain On", 1.0f, "OSC1", true },
        { defs.get_filter_def().get(), "fil", "fil_on", "Fil on", 1.0f, "FIL", true },
        { defs.get_fx_def().get(), "fx1", "fx1_on", "Fx 1 on", 0.0f, "FX1", true },
        { defs.get_exp_def (2).get(), "exp2", "exp2_on", "Exp 2 on", 0.0f, "MOD", false },
        { defs.get_lfo_defs()[1].get(), "cfo2", "cfo2_on", "LFO 2 on", 0.0f, "MOD", false },
    };
    for (const auto& c : cases)
    {
        // Fatal, because the lines below dereference the pointer.
        ASSERT_NE (c.def, nullptr) << c.id;
        EXPECT_EQ (c.def->id, c.id);
        EXPECT_EQ (c.def->on_param_id, c.on_id);
        EXPECT_EQ (c.def->on_param_name, c.on_name);
        EXPECT_EQ (c.def->audio_strip, c.audio);
        ASSERT_GT (c.def->params.size(), 0);
        EXPECT_EQ (c.def->params[0].id, c.on_id);
        EXPECT_EQ (c.def->params[0].short_name, "ON");
        EXPECT_EQ (c.def->params[0].default01, c.on_default);
        for (const auto& p : c.def->params)
            EXPECT_EQ (p.section, c.kind) << p.id;
        // Categories are stored once per factory, repeats included, so both lists can be read with
        // the same index.
        EXPECT_EQ ((int) c.def->factories.size(), c.def->categories.size());
    }
    // Valid numbers are 1 to 3; those just outside give null.
    EXPECT_EQ (defs.get_exp_def (0), nullptr);
    EXPECT_EQ (defs.get_exp_def (4), nullptr);

    juce::StringArray finished;
    for (const auto& def : defs.get_finished_defs())
        finished.add (def->id);
    EXPECT_EQ (finished, (juce::StringArray { "midi", "osc1", "fil", "fx1", "exp1", "exp2", "exp3", "cfo1", "cfo2", "cfo3" }));
    EXPECT_EQ (defs.find_def ("fil"), defs.get_filter_def());
}

TEST (BlockIds, RegisteredTypesInTheirStrips)
{
    auto& defs = block_defs();
    const auto osc = ids_of (*defs.get_osc_def());
    const juce::StringArray gain_ids { "osc1_GainBlock_1_Gain", "osc1_GainBlock_1_Pan", "osc1_GainBlock_1_Wide",
                                       "osc1_GainBlock_1_IsOn", "osc1_GainBlock_2_Gain", "osc1_GainBlock_2_Pan",
                                       "osc1_GainBlock_2_Wide", "osc1_GainBlock_2_IsOn" };
    // Two instances of four parameters must lie side by side, with IsOn closing each one. The
    // start is at least 1 because index 0 belongs to osc1_chain_on.
    const int first = osc.indexOf ("osc1_GainBlock_1_Gain");
    ASSERT_GE (first, 1);
    for (int i = 0; i < gain_ids.size(); ++i)
        EXPECT_EQ (osc[first + i], gain_ids[i]);

    const auto& osc_def = *defs.get_osc_def();
    // "Osc 1 Gain 1 Gain" has 17 characters, so its spaces go; block_label leaves out the strip
    // and keeps its space.
    EXPECT_EQ (find_def (osc_def, "osc1_GainBlock_1_Gain")->name, "Osc1Gain1Gain");
    EXPECT_EQ (find_def (osc_def, "osc1_GainBlock_1_Gain")->block_label, "Gain 1");
    EXPECT_EQ (find_def (osc_def, "osc1_GainBlock_2_IsOn")->name, "Osc1Gain2On");
    EXPECT_EQ (find_def (osc_def, "osc1_GainBlock_2_IsOn")->default01, 1.0f);
    EXPECT_NE (find_def (*defs.get_filter_def(), "fil_GainBlock_1_Gain"), nullptr);
    EXPECT_NE (find_def (*defs.get_fx_def(), "fx1_GainBlock_2_Wide"), nullptr);

    // The transpose block: single, unnumbered; switches after the generic parameters.
    const int t = osc.indexOf ("osc1_TransposeBlock_Trans");
    ASSERT_GE (t, 0);
    const juce::StringArray transpose { "osc1_TransposeBlock_Trans", "osc1_TransposeBlock_Tune", "osc1_TransposeBlock_Oct",
                                        "osc1_TransposeBlock_is_fixed", "osc1_TransposeBlock_is_trans_q",
                                        "osc1_TransposeBlock_fixed_pitch", "osc1_TransposeBlock_IsOn" };
    for (int i = 0; i < transpose.size(); ++i)
        EXPECT_EQ (osc[t + i], transpose[i]);
    EXPECT_EQ (find_def (osc_def, "osc1_TransposeBlock_IsOn")->name, "Osc1TransOn");
    EXPECT_EQ (find_def (osc_def, "osc1_TransposeBlock_is_trans_q")->default01, 1.0f);

    // The LFO offset block: first in each LFO strip, prefixed, in the empty category.
    const auto& cfo2 = *defs.get_lfo_defs()[1];
    // Index 1 is the first place after cfo2_on, so these lines check order as well as ids. The
    // prefix is on all three, IsOn included.
    EXPECT_EQ (cfo2.params[1].id, "z03_03_cfo2_PhiOffsetAmt_Offset");
    EXPECT_EQ (cfo2.params[2].id, "z03_03_cfo2_PhiOffsetAmt_Mode");
    EXPECT_EQ (cfo2.params[3].id, "z03_03_cfo2_PhiOffsetAmt_IsOn");
    EXPECT_EQ (cfo2.categories[0], "");
    // The exp strips share the MOD section with the LFO strips but must not receive this block.
    EXPECT_EQ (find_def (*defs.get_exp_def (1), "z03_03_exp1_PhiOffsetAmt_IsOn"), nullptr);

    // Every registered parameter is a host parameter of the processor.
    test::BlockRig rig;
    for (const char* id : { "osc1_GainBlock_1_Gain", "fil_GainBlock_2_IsOn", "osc1_TransposeBlock_is_fixed",
                            "z03_03_cfo3_PhiOffsetAmt_Mode", "osc1_chain_on" })
        EXPECT_NE (rig.param (id), nullptr) << id;
}

TEST (BlockIds, RegistrationOfOneType)
{
    struct Case { const char* registration_prefix; const char* expected_amt; const char* expected_on; };
    // Amt has two candidate prefixes, the table's z03_01 and the one given at registration: the
    // table wins against z02_01 and loses to z04_03. IsOn is not in the table, so it shows the
    // registration prefix alone, or none.
    const Case cases[] = {
        { "z02_01", "z03_01_osc1_Probe_1_Amt", "z02_01_osc1_Probe_1_IsOn" },   // the greater prefix wins
        { "z04_03", "z04_03_osc1_Probe_1_Amt", "z04_03_osc1_Probe_1_IsOn" },
        { "", "z03_01_osc1_Probe_1_Amt", "osc1_Probe_1_IsOn" },
    };
    for (const auto& c : cases)
    {
        BlockChainDef def ("OSC1", "osc1", "Osc 1", true, true);
        def.set_category ("FILTER");
        // A count argument of 0 leaves the type's own count of 2 in force.
        def.register_block (probe_type (2, "z03_01"), 0, c.registration_prefix);
        // One strip switch, then three table parameters and an added IsOn for each of 2 instances,
        // makes 9. Index 4 is therefore the first instance's IsOn.
        ASSERT_EQ (def.params.size(), 1 + 2 * 4);
        EXPECT_EQ (def.params[1].id, c.expected_amt);
        EXPECT_EQ (def.params[4].id, c.expected_on);
        EXPECT_EQ (def.categories, (juce::StringArray { "FILTER", "FILTER" }));
        EXPECT_EQ (def.factories.size(), 2u);
    }

    // A switch name claims only the first table parameter of its id; absent names drop.
    BlockChainDef def ("FIL", "fil", "Fil", true, true);
    // Here the type's own count is 0 and the argument supplies the 3.
    def.register_block (probe_type (0, ""), 3);
    ASSERT_EQ (def.factories.size(), 3u);
    // Index 2 is the third instance, since instance numbers start at 1. Null arguments are enough
    // because only ids, counts and the number are read.
    auto block = def.factories[2] (nullptr, nullptr);
    EXPECT_EQ (block->instance_id, "Probe_3");
    EXPECT_EQ (block->numbered_id, "fil_Probe_3");
    EXPECT_EQ (block->instance, 3);
    // The two Mode ids are identical, so this list can't show which became the switch. The counts
    // below do: Amt and one Mode are generic, the other Mode is specific.
    EXPECT_EQ (block->get_param_ids(), (juce::StringArray { "fil_Probe_3_Amt", "fil_Probe_3_Mode", "fil_Probe_3_Mode" }));
    EXPECT_EQ (block->get_generic_count(), 2);
    EXPECT_EQ (block->get_specific_count(), 1);
    EXPECT_EQ (block->specific_param_id (0), "fil_Probe_3_Mode");
    EXPECT_EQ (def.params[1].section, "FIL");
    // "Fil Pr 1 Mode" has 13 characters, one too many to keep its spaces.
    EXPECT_EQ (def.params[2].name, "FilPr1Mode");
    // The type's single default is stored once per instance under the numbered id, which gives 3
    // entries for 3 instances.
    EXPECT_EQ (def.block_prop_defaults["fil_Probe_2_coeffs_L"].toString(), "1 2");
    EXPECT_EQ (def.block_prop_defaults.size(), 3);

    // A counted type given no instances registers nothing, not even a category.
    BlockChainDef empty ("FIL", "fil", "Fil", true, true);
    empty.register_block (probe_type (0, ""), 0);
    empty.register_block (probe_type (0, ""), -2);
    // The one parameter left is the strip's own switch.
    EXPECT_EQ (empty.params.size(), 1);
    EXPECT_EQ (empty.categories.size(), 0);
}

TEST (BlockIds, CatalogueRows)
{
    struct StripCase { const char* strip; juce::StringArray categories; int rows; };
    // Categories stand in the order of their first appearance in the catalogue, and the comparison
    // below is sensitive to that order.
    const StripCase strips[] = {
        { "midi", { "" }, 4 },
        { "osc1", { "MODULATION", "FILTER", "DISTORT", "GENERATION", "EFFECT", "UTILITY" }, 17 },
        { "fil", { "FILTER", "MODULATION", "DISTORT", "EFFECT", "OTHER" }, 16 },
        { "fx1", { "REVERBS", "DELAYS", "MOD FX", "OTHER" }, 14 },
        { "lfo", { "" }, 1 },
        { "mod", { "-", "-2", "-3" }, 6 },
    };
    juce::StringArray strip_order;
    std::map<juce::String, std::pair<juce::StringArray, int>> seen;
    juce::StringArray type_ids;
    for (const auto& row : catalogue_rows())
    {
        strip_order.addIfNotAlreadyThere (row.strip);
        // A strip met for the first time starts with an empty list and a zero count, because
        // operator[] value-initialises the pair.
        auto& entry = seen[row.strip];
        entry.first.addIfNotAlreadyThere (row.category);
        ++entry.second;
        type_ids.addIfNotAlreadyThere (row.type_id);
    }
    EXPECT_EQ (strip_order, (juce::StringArray { "midi", "osc1", "fil", "fx1", "lfo", "mod" }));
    for (const auto& s : strips)
    {
        EXPECT_EQ (seen[s.strip].first, s.categories) << s.strip;
        EXPECT_EQ (seen[s.strip].second, s.rows) << s.strip;
    }
    // A type listed in several strips counts once here: the rows above add up to 58, but only 38
    // ids differ.
    EXPECT_EQ (type_ids.size(), 38);

    struct RowCase { const char* strip; const char* type_id; int count; const char* prefix; };
    const RowCase rows[] = {
        { "osc1", "OrbMod", 2, "" }, { "fil", "RingMod", 3, "" }, { "osc1", "ResoBlock", 0, "z03_00" },
        { "fx1", "Loophole", 0, "z02_00" }, { "mod", "ModVis", 0, "z03_02" }, { "lfo", "PhiOffsetAmt", 0, "z03_03" },
    };
    for (const auto& r : rows)
    {
        bool found = false;
        // Wrapping in juce::String compares the text and not the addresses of character arrays.
        for (const auto& row : catalogue_rows())
            if (juce::String (row.strip) == r.strip && juce::String (row.type_id) == r.type_id)
            {
                found = true;
                EXPECT_EQ (row.count, r.count) << r.type_id;
                EXPECT_EQ (juce::String (row.prefix), r.prefix) << r.type_id;
            }
        EXPECT_TRUE (found) << r.type_id;
    }

    // The effects strip names the OTT before the EQ; the others after it.
    auto position = [] (const char* strip, const char* type)
    {
        // Counts rows across all strips, so only the order of two positions has a meaning.
        int i = 0;
        for (const auto& row : catalogue_rows())
        {
            if (juce::String (row.strip) == strip && juce::String (row.type_id) == type)
                return i;
            ++i;
        }
        return -1;
    };
    EXPECT_LT (position ("fx1", "OttBlock"), position ("fx1", "EQBlock"));
    EXPECT_GT (position ("fil", "OttBlock"), position ("fil", "EQBlock"));

    // Types that exist, with their count rules.
    struct TypeCase { const char* type_id; int count; bool forced; int sort_key; };
    // GainBlock gets its numbers from its count of 2; the two single types stay unnumbered because
    // nothing forces a number on them.
    const TypeCase types[] = { { "GainBlock", 2, false, 0 }, { "TransposeBlock", 1, false, -10 }, { "PhiOffsetAmt", 1, false, -10 } };
    for (const auto& t : types)
    {
        const auto* type = find_block_type (t.type_id);
        ASSERT_NE (type, nullptr) << t.type_id;
        EXPECT_EQ (type->count, t.count);
        EXPECT_EQ (type->always_number, t.forced);
        EXPECT_EQ (type->sort_key, t.sort_key);
    }
    EXPECT_EQ (find_block_type ("NoSuchBlock"), nullptr);
}

TEST (BlockIds, ChainsHoldOneBlockPerCatalogueEntry)
{
    test::BlockRig rig;
    // Declared after the rig and before the chains, so that it outlives the chains that point to
    // it and is gone before the rig's lock and undo manager.
    BlockStripState strip ("osc1", rig.lock, &rig.undo, nullptr);
    const auto& def = *block_defs().get_osc_def();
    auto first = def.make_chain (&strip, &rig.voices[0], &rig);
    auto later = def.make_chain (&strip, &rig.voices[3], &rig);
    // The first chain made for a strip becomes its reference, and making another does not replace
    // it.
    EXPECT_EQ (strip.get_reference_chain(), first);

    const auto gain = later->find_block ("GainBlock_2");
    ASSERT_NE (gain, nullptr);
    EXPECT_NE (dynamic_cast<GainBlock*> (gain.get()), nullptr);
    EXPECT_EQ (gain->voice, &rig.voices[3]);
    EXPECT_EQ (gain->numbered_id, "osc1_GainBlock_2");
    EXPECT_EQ (gain->display_name, "GAIN");
    EXPECT_EQ (gain->short_label(), "GAIN 2");
    EXPECT_EQ (gain->display_label(), "GAIN 2");
    EXPECT_EQ (later->block_id_at ((int) def.factories.size() - 1), "UTILITY");
    // Pointer comparison: the block must refer to the very parameter object the rig looks up, not
    // to an equal copy.
    EXPECT_EQ (gain->get_param (0), rig.param ("osc1_GainBlock_2_Gain").get());
    EXPECT_EQ (gain->on_param, rig.param ("osc1_GainBlock_2_IsOn"));
    EXPECT_EQ (gain->make_specific_param_id ("Pan"), "osc1_GainBlock_2_Pan");

    const auto transpose = later->find_block ("TransposeBlock");
    ASSERT_NE (transpose, nullptr);
    // A single block has instance 0, and its label carries no number.
    EXPECT_EQ (transpose->instance, 0);
    EXPECT_EQ (transpose->sort_position, -10);
    EXPECT_EQ (transpose->short_label(), "TRANS");
    EXPECT_EQ (transpose->specific_param_id (1), "osc1_TransposeBlock_is_trans_q");

    // The identity round-trips through a module tree.
    const auto key = BlockBase::from_tree (gain->make_tree());
    // short_name comes back as the plain "Gain", not as the numbered "GAIN 2" that short_label()
    // builds.
    EXPECT_EQ (key.instance_id, "GainBlock_2");
    EXPECT_EQ (key.type_id, "GainBlock");
    EXPECT_EQ (key.block_name, "GAIN");
    EXPECT_EQ (key.short_name, "Gain");
    EXPECT_EQ (key.instance, 2);
}

} // namespace
} // namespace vlmk
