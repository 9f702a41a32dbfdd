// Block presets: the stored form, the ".bps" files of a block type and the
// checks on what a file holds.
#include <gtest/gtest.h>

#include "../blocks/block_rig.h"
#include "temp_data_roots.h"

#include "blocks/block_chain_def.h"
#include "core/user_folders.h"
#include "presets/block_preset_set.h"

using namespace vlmk;

namespace {

juce::String some_type_id()
{
    return block_types().front().type_id;
}

BlockPreset preset (const juce::String& name, double gain)
{
    juce::NamedValueSet params, props;
    params.set ("gain", gain);
    props.set ("mode", "wide");
    return { name, params, props };
}

} // namespace

TEST (BlockPresets, StoredFormRoundTripAndBadValues)
{
    const auto p = preset ("WIDE", 0.5);
    const auto v = block_preset_to_var (p);
    ASSERT_EQ (v.size(), 4);
    EXPECT_EQ ((int) v[0], 11278379);
    const auto back = block_preset_from_var (v);
    EXPECT_EQ (back.name, "WIDE");
    EXPECT_TRUE (same_values (back, p));
    EXPECT_FALSE (same_values (back, preset ("WIDE", 0.6)));
    EXPECT_TRUE (same_values (preset ("A", 1), preset ("B", 1)));

    const juce::var bad[] {
        juce::var (3), juce::Array<juce::var> { 11278379, "x", juce::Array<juce::var>() },
        juce::Array<juce::var> { 1, "x", juce::Array<juce::var>(), juce::Array<juce::var>() },
        juce::Array<juce::var> { 11278379, 5, juce::Array<juce::var>(), juce::Array<juce::var>() },
        juce::Array<juce::var> { 11278379, "x", 4, juce::Array<juce::var>() },
        juce::Array<juce::var> { 11278379, "x", juce::Array<juce::var>(), juce::Array<juce::var> { "odd" } },
    };
    for (const auto& b : bad)
        EXPECT_FALSE (block_preset_from_var (b).is_valid()) << juce::JSON::toString (b, true);
}

TEST (BlockPresets, FilesOfABlockType)
{
    test::TempDataRoots data;
    const auto type = some_type_id();
    BlockPresetSet set (type);
    EXPECT_EQ (set.user_file(), get_user_block_preset_file (type));
    set.add_user_preset (preset ("ONE", 0.1));
    set.add_user_preset (preset ("TWO", 0.2));
    set.add_user_preset (preset ("ONE", 0.3));   // replaced in place
    set.add_user_preset (preset ("", 0.3));      // invalid: ignored
    EXPECT_EQ (set.get_user_names(), (juce::StringArray { "ONE", "TWO" }));

    const auto text = set.user_file().loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").contains ("\n"));
    const auto parsed = juce::JSON::parse (text);
    EXPECT_EQ ((int) parsed[0], 38123123);
    EXPECT_EQ (parsed[1].toString(), type);

    BlockPresetSet again (type);
    EXPECT_EQ (again.get_user_names(), (juce::StringArray { "ONE", "TWO" }));
    EXPECT_EQ (again.index_of_user (preset ("X", 0.2)), 1);
    EXPECT_EQ (again.index_of_user (preset ("X", 0.9)), -1);

    // A factory file: magic written as a double is accepted; a bad entry is
    // skipped in names and positions.
    const auto factory = get_shared_block_preset_file (type);
    const auto good = juce::JSON::toString (block_preset_to_var (preset ("F", 0.2)), true);
    factory.replaceWithText ("[38123123.0, \"" + type + "\", [\"BAD\", 1, \"F\", " + good + "]]");
    again.reload();
    EXPECT_EQ (again.get_factory_names(), (juce::StringArray { "F" }));
    EXPECT_EQ (again.index_of_factory (preset ("X", 0.2)), 0);

    // Another type's file, a wrong magic or a malformed file leave the set as it was.
    const char* bad_files[] { "[38123123, \"other\", []]", "[1, \"TYPE\", []]", "{ \"a\": 1 }", "[38123123, \"TYPE\"]",
                              "[38123123, \"TYPE\", [1, 2, 3]]", "not json" };
    for (const auto* content : bad_files)
    {
        factory.replaceWithText (juce::String (content).replace ("TYPE", type));
        again.reload();
        EXPECT_EQ (again.get_factory_names(), (juce::StringArray { "F" })) << content;
    }
}

TEST (BlockPresets, OnlyCatalogueTypeIdsNameFiles)
{
    test::TempDataRoots data;
    for (const auto* id : { "../../escape", "no_such_block", "" })
    {
        BlockPresetSet set (id);
        EXPECT_EQ (set.user_file(), juce::File()) << id;
        set.add_user_preset (preset ("ONE", 0.1));
        EXPECT_FALSE (set.save_user_file()) << id;
    }
    EXPECT_FALSE (data.root().getChildFile ("escape.bps").exists());
    EXPECT_FALSE (data.user().getChildFile ("escape.bps").exists());
}

TEST (BlockPresets, SaveFromABlockAndLoadBack)
{
    test::TempDataRoots data;
    test::BlockRig rig;
    BlockStripState strip { "fx1", rig.lock, &rig.undo, nullptr };
    auto chain = test::block_defs().get_fx_def()->make_chain (&strip, &rig.voices[1], &rig);
    chain->insert_block ("GainBlock_1", 0);
    auto block = chain->find_block ("GainBlock_1");
    ASSERT_NE (block, nullptr);
    auto gain = rig.param ("fx1_GainBlock_1_Gain");
    gain->set_value (-6.0f);

    BlockPresetSet set (block->type_id);
    const auto base = block->get_key().block_name.toUpperCase();
    EXPECT_EQ (set.make_unique_name (*block), base);
    set.save_from_block (*block, base);
    EXPECT_EQ (set.make_unique_name (*block), base + " 2");
    EXPECT_EQ (set.index_of_user (block->create_block_preset ("any")), 0);

    gain->set_value (0.0f);
    set.load_user_preset (*block, "MISSING");
    EXPECT_NEAR (gain->get_value(), 0.0f, 1e-3);
    set.load_user_preset (*block, base);
    EXPECT_NEAR (gain->get_value(), -6.0f, 1e-3);
}
