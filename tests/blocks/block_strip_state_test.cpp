/*
 * Checks how a strip's module tree, the block chain that follows it and the modulation routes stay
 * in step through edits, undo and loading. An edit on BlockStripState changes the tree, the
 * forwarder reports the change back to the strip, and the chain publishes a new sequence; the
 * tests compare the ids at both ends of that path. Blocks are fakes with known order keys, so
 * every expected position follows from those keys. Sanitizing is tested on separate loaded trees,
 * and FxSequence also on its own, without strip or chain.
 */
#include <gtest/gtest.h>

#include "../state/log_capture.h"
#include "modulation/modulation_registry.h"
#include "blocks/block_chain.h"
#include "blocks/block_rig.h"
#include "blocks/block_strip_state.h"
#include "core/ids.h"

#include <limits>

namespace vlmk {
namespace {

// A block with two parameters that counts its resets to defaults.
class FakeBlock : public VoiceBlock
{
public:
    // The type is the text before the first underscore, so "EqA_1" has type "EqA". The key alone
    // sets the block's place in the order; equal keys may stand either way round.
    FakeBlock (const juce::String& iid, int key)
        : VoiceBlock ("fx1_" + iid, iid, iid.upToFirstOccurrenceOf ("_", false, false), key) {}

    void store_properties() override { ++stored; }
    // These ids are what add_route uses as destinations, so removing Reverb_1 has to drop the
    // routes to Reverb_1_gain and Reverb_1_mix.
    juce::StringArray get_param_ids() const override { return { instance_id + "_gain", instance_id + "_mix" }; }

    int stored = 0;
};

using Forwarder = test::StripForwarder;

// Builds a full key from the id alone: "Drive_1" gives type "Drive", name "Drive_1 NAME", short
// name "Drive_1 SHORT" and instance 1.
BlockKey key_of (const juce::String& iid)
{
    return { iid, iid.upToFirstOccurrenceOf ("_", false, false), iid + " NAME", iid + " SHORT", 1 };
}

juce::StringArray ids_of (const juce::ValueTree& strip)
{
    juce::StringArray ids;
    for (const auto& module : strip)
        ids.add (module[BlockKey::BLOCK_IID].toString());
    return ids;
}

juce::StringArray ids_of (const FxSequence& sequence)
{
    juce::StringArray ids;
    for (auto* block : sequence.blocks)
        ids.add (block->instance_id);
    return ids;
}

// Holds one strip with its forwarder, chain, routes and log. The five blocks are known to the
// chain from the start, but none is in the strip until a test adds it.
class BlockStripStateTest : public ::testing::Test
{
protected:
    BlockStripStateTest()
    {
        // Catalogue order: Drive 1, EqA and EqB 3 (equal keys), Reverb 5, Delay 7.
        for (auto [iid, key] : { std::pair { "Drive_1", 1 }, { "EqA_1", 3 }, { "EqB_1", 3 }, { "Reverb_1", 5 }, { "Delay_1", 7 } })
        {
            // The map and the chain share each fake, so a test can read the counters and flags of
            // the very block the chain uses.
            auto block = std::make_shared<FakeBlock> (iid, key);
            blocks[iid] = block;
            chain->add_block (block, iid);
        }
        // The strip takes positions and known ids from this chain; without it modules are simply
        // appended, as WithoutAReferenceChainModulesAreAppended shows.
        strip.set_reference_chain (chain);
    }

    void add_route (const juce::String& destination)
    {
        juce::ValueTree route (MOD);
        route.setProperty (mod_src_uuid, "lfo", nullptr);
        route.setProperty (mod_dest_uuid, destination, nullptr);
        route.setProperty (value, 0.5, nullptr);
        // A ValueTree copy refers to the same data, so the temporary adds to the registry's own
        // tree. No undo manager is passed, so an undo in a test cannot take the added route away.
        juce::ValueTree (routes->get_tree()).addChild (route, -1, nullptr);
    }

    juce::StringArray route_targets() const
    {
        juce::StringArray targets;
        for (const auto& route : routes->get_tree())
            targets.add (route[mod_dest_uuid].toString());
        return targets;
    }

    juce::StringArray sequence_ids() const { return ids_of (*chain->latest_sequence()); }

    // Declaration order matters: the strip takes the lock, undo manager and routes, and the
    // forwarder and chain refer to the strip. Destruction runs in reverse, so the forwarder stops
    // listening while the strip still exists.
    test::LogCapture log;
    std::shared_ptr<LockWithCounter> lock = std::make_shared<LockWithCounter>();
    VlmkUndoManager undo { 0 };
    std::shared_ptr<ModulationRegistry> routes = std::make_shared<ModulationRegistry> (lock, &undo, nullptr);
    BlockStripState strip { "fx1", lock, &undo, routes };
    Forwarder forwarder { strip };
    std::shared_ptr<BlockChain> chain = std::make_shared<BlockChain> (&strip, nullptr);
    std::map<juce::String, std::shared_ptr<FakeBlock>> blocks;
};

TEST_F (BlockStripStateTest, StripTreeAndModuleTrees)
{
    const auto& tree = strip.get_tree();
    EXPECT_EQ (tree.getType().toString(), "fx1");
    EXPECT_EQ (get_object_id (tree).length(), 32);
    EXPECT_EQ (tree.getNumChildren(), 0);
    // ValueTree equality means the same underlying node, so the default tree is the strip's own
    // tree and not a fresh copy.
    EXPECT_EQ (strip.make_default_tree(), tree);
    EXPECT_EQ (strip.get_type(), "fx1");

    const auto module = BlockKey::make_tree ({ "GainBlock_2", "GainBlock", "GAIN", "Gain", 2 });
    EXPECT_EQ (module.getType().toString(), "BLOCK_VT");
    const juce::StringArray order { "BLOCK_IID", "BLOCK_TID", "BLOCK_NAME", "SHORT_NAME", "INSTANCE" };
    ASSERT_EQ (module.getNumProperties(), order.size());
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ (module.getPropertyName (i).toString(), order[i]);

    const auto read = BlockKey::from_tree (module);
    EXPECT_EQ (read.instance_id, "GainBlock_2");
    EXPECT_EQ (read.short_name, "Gain");
    EXPECT_EQ (read.instance, 2);

    // Missing properties fall back step by step: the id to "INVALID", the type to the id, the
    // short name to the block name and the instance to 0.
    juce::ValueTree sparse ("BLOCK_VT");
    auto defaults = BlockKey::from_tree (sparse);
    EXPECT_EQ (defaults.instance_id, "INVALID");
    sparse.setProperty ("BLOCK_IID", "X_1", nullptr);
    sparse.setProperty ("BLOCK_NAME", "EX", nullptr);
    defaults = BlockKey::from_tree (sparse);
    EXPECT_EQ (defaults.type_id, "X_1");
    EXPECT_EQ (defaults.block_name, "EX");
    EXPECT_EQ (defaults.short_name, "EX");
    EXPECT_EQ (defaults.instance, 0);

    // A loaded number, also as the text of an XML state.
    struct Case { juce::var stored; int instance; };
    // Finite numbers are clamped to plus or minus 1000000000 before they become an int, so 2^40
    // gives 1000000000, and fractions are cut, so 3.9 gives 3. NaN, infinity and text that is no
    // number give 0. Text holding a number follows the same limits.
    const Case cases[] = {
        { 1.0e300, 1000000000 }, { -1.0e300, -1000000000 }, { std::numeric_limits<double>::quiet_NaN(), 0 },
        { std::numeric_limits<double>::infinity(), 0 }, { juce::int64 (1) << 40, 1000000000 }, { 3.9, 3 },
        { "7", 7 }, { "1e300", 1000000000 }, { "99999999999999999999", 1000000000 }, { "seven", 0 },
        { true, 1 },
    };
    for (const auto& c : cases)
    {
        sparse.setProperty ("INSTANCE", c.stored, nullptr);
        EXPECT_EQ (BlockKey::from_tree (sparse).instance, c.instance) << c.stored.toString();
    }
}

TEST_F (BlockStripStateTest, ModulesGoToTheirCatalogueSlotAndTheChainFollows)
{
    // The keys arrive as 5, 1, 3, 3, 7. Drive goes before Reverb, EqB between them, EqA behind its
    // equal EqB, and Delay at the end.
    strip.add_module (key_of ("Reverb_1"));
    strip.add_module (key_of ("Drive_1"));
    strip.add_module (key_of ("EqB_1"));
    strip.add_module (key_of ("EqA_1"));   // equal key: after EqB
    strip.add_module (key_of ("Delay_1"));

    const juce::StringArray expected { "Drive_1", "EqB_1", "EqA_1", "Reverb_1", "Delay_1" };
    EXPECT_EQ (ids_of (strip.get_tree()), expected);
    EXPECT_EQ (sequence_ids(), expected);
    EXPECT_TRUE (chain->latest_sequence()->is_sorted());
    EXPECT_EQ (blocks["Drive_1"]->stored, 1);
    EXPECT_TRUE (blocks["Drive_1"]->in_use);
    EXPECT_TRUE (log.has ("STATIC: Add Module EqA_1 to fx1"));
    EXPECT_EQ (strip.module_at (0)[BlockKey::BLOCK_NAME].toString(), "Drive_1 NAME");
    EXPECT_FALSE (strip.module_at (5).isValid());
    EXPECT_FALSE (strip.module_at (-1).isValid());
}

TEST_F (BlockStripStateTest, UnknownOrPresentBlockIsRefused)
{
    // A refused add returns an invalid tree and leaves the strip unchanged, whether the id is
    // unknown or already present.
    EXPECT_FALSE (strip.add_module (key_of ("Nope_1")).isValid());
    EXPECT_EQ (strip.get_tree().getNumChildren(), 0);
    EXPECT_TRUE (log.lines().joinIntoString ("\n").contains ("ERROR: Can't add pedal Nope_1"));

    EXPECT_TRUE (strip.add_module (key_of ("Drive_1")).isValid());
    EXPECT_FALSE (strip.add_module (key_of ("Drive_1")).isValid());
    EXPECT_EQ (ids_of (strip.get_tree()), (juce::StringArray { "Drive_1" }));
    EXPECT_EQ (sequence_ids(), (juce::StringArray { "Drive_1" }));
}

TEST (BlockStripStateAlone, WithoutAReferenceChainModulesAreAppended)
{
    auto lock = std::make_shared<LockWithCounter>();
    BlockStripState strip ("midi", lock, nullptr, nullptr);
    strip.add_module (key_of ("Zeta_1"));
    strip.add_module (key_of ("Alpha_1"));
    EXPECT_EQ (ids_of (strip.get_tree()), (juce::StringArray { "Zeta_1", "Alpha_1" }));
    // No edit may leave the lock held.
    EXPECT_EQ (lock->get_holder_count(), 0);
}

TEST_F (BlockStripStateTest, RemovingAModuleDropsItsRoutesInTheSameTransaction)
{
    strip.add_module (key_of ("Drive_1"));
    strip.add_module (key_of ("Reverb_1"));
    add_route ("Reverb_1_gain");
    add_route ("Drive_1_mix");
    add_route ("Reverb_1_mix");

    // Index 1 is Reverb_1, as its key 5 sorts behind Drive's 1.
    strip.remove_module (strip.module_at (1), true);
    EXPECT_EQ (ids_of (strip.get_tree()), (juce::StringArray { "Drive_1" }));
    EXPECT_EQ (sequence_ids(), (juce::StringArray { "Drive_1" }));
    EXPECT_FALSE (blocks["Reverb_1"]->in_use);
    EXPECT_EQ (route_targets(), (juce::StringArray { "Drive_1_mix" }));
    EXPECT_EQ (undo.getUndoDescriptions()[0], "Remove Module Reverb_1 from fx1");

    // One undo brings back both the module and its two routes, which shows that they were removed
    // in one transaction. The restored child passes through the forwarder, so the chain's sequence
    // follows as well.
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (ids_of (strip.get_tree()), (juce::StringArray { "Drive_1", "Reverb_1" }));
    EXPECT_EQ (sequence_ids(), (juce::StringArray { "Drive_1", "Reverb_1" }));
    EXPECT_EQ (route_targets().size(), 3);

    // Not a child, or past the end: nothing.
    const auto transactions = undo.getUndoDescriptions().size();
    // This tree has the same content as a module in the strip but is another node; removal goes by
    // identity, not by id.
    strip.remove_module (BlockKey::make_tree (key_of ("Drive_1")), true);
    strip.remove_module_at (2);
    EXPECT_EQ (undo.getUndoDescriptions().size(), transactions);
    EXPECT_EQ (strip.get_tree().getNumChildren(), 2);
}

TEST_F (BlockStripStateTest, SwapsOnlyWhereTheOrderAllows)
{
    for (auto* iid : { "Drive_1", "EqA_1", "EqB_1", "Reverb_1" })
        strip.add_module (key_of (iid));

    // An unchanged number of descriptions shows that a refused swap opens no transaction, so the
    // user gets no empty undo step.
    const auto transactions = undo.getUndoDescriptions().size();
    strip.swap_modules (0, 1, true);    // keys 1 and 3
    strip.swap_modules (2, 4, true);    // out of range
    strip.swap_modules (-1, 0, true);
    EXPECT_EQ (undo.getUndoDescriptions().size(), transactions);
    EXPECT_EQ (ids_of (strip.get_tree()), (juce::StringArray { "Drive_1", "EqA_1", "EqB_1", "Reverb_1" }));

    strip.swap_modules (1, 2, true);    // equal keys
    EXPECT_EQ (undo.getUndoDescriptions()[0], "Swap Modules 1 and 2 in fx1");
    EXPECT_EQ (ids_of (strip.get_tree()), (juce::StringArray { "Drive_1", "EqB_1", "EqA_1", "Reverb_1" }));
    EXPECT_EQ (sequence_ids(), ids_of (strip.get_tree()));
}

TEST_F (BlockStripStateTest, RemoveAllModulesEmptiesStripChainAndRoutes)
{
    for (auto* iid : { "Drive_1", "Reverb_1", "Delay_1" })
        strip.add_module (key_of (iid));
    add_route ("Delay_1_gain");
    add_route ("Drive_1_gain");
    add_route ("cutoff");

    // The call starts at the chain, yet the strip's tree and the routes to its blocks must be
    // emptied too. The route to "cutoff" names no block of the strip and stays.
    chain->clear_strip();
    EXPECT_EQ (strip.get_tree().getNumChildren(), 0);
    EXPECT_EQ (chain->active_count(), 0);
    EXPECT_EQ (route_targets(), (juce::StringArray { "cutoff" }));
    EXPECT_EQ (lock->get_holder_count(), 0);
}

TEST_F (BlockStripStateTest, OnlyPropertiesOfTheStripTreeAreReEmitted)
{
    strip.add_module (key_of ("Drive_1"));

    struct Names : Receiver { juce::StringArray strip, block; } names;
    strip._on_property_changed.connect (&names, [&] (juce::String n) { names.strip.add (n); });
    blocks["Drive_1"]->_on_property_changed.connect (&names, [&] (juce::String n) { names.block.add (n); });

    // The forwarder passes on only changes of the strip tree itself, so a property set on a module
    // reaches neither list.
    strip.module_at (0).setProperty ("INSTANCE", 4, nullptr);
    // The strip signals the full name, while the block gets it without its own "fx1_Drive_1_"
    // prefix, as "Curve". The Reverb_1 property below must not reach the Drive block.
    juce::ValueTree (strip.get_tree()).setProperty ("fx1_Drive_1_Curve", 2, nullptr);
    juce::ValueTree (strip.get_tree()).setProperty ("fx1_Reverb_1_Size", 1, nullptr);

    EXPECT_EQ (names.strip, (juce::StringArray { "fx1_Drive_1_Curve", "fx1_Reverb_1_Size" }));
    EXPECT_EQ (names.block, (juce::StringArray { "Curve" }));
}

//==============================================================================
juce::ValueTree loaded_strip (const juce::String& type, std::initializer_list<const char*> iids)
{
    // Children are added exactly as listed, past the checks of add_module, so the tree can hold
    // wrong orders, unknown ids and duplicates.
    juce::ValueTree loaded (type);
    for (auto* iid : iids)
        loaded.addChild (BlockKey::make_tree (key_of (iid)), -1, nullptr);
    return loaded;
}

TEST_F (BlockStripStateTest, SanitizeRefusesAnotherStripType)
{
    // A type mismatch returns false before anything is changed, so the module is still there.
    auto loaded = loaded_strip ("fil", { "Drive_1" });
    EXPECT_FALSE (strip.sanitize (loaded));
    EXPECT_EQ (loaded.getNumChildren(), 1);
}

TEST_F (BlockStripStateTest, SanitizeRepairsTheOrderOfALoadedStrip)
{
    struct Case
    {
        std::initializer_list<const char*> loaded;
        juce::StringArray expected;
        juce::StringArray lines;
    };
    // In the first case the keys are 5, 3, 7: EqA is out of place, is taken out and goes back
    // before Reverb. In the third they are 1, 3, 5, 3, and the late EqA lands ahead of EqB,
    // whereas add_module puts a new block behind its equals.
    const Case cases[] = {
        { { "Reverb_1", "EqA_1", "Delay_1" }, { "EqA_1", "Reverb_1", "Delay_1" },
          { "Removed pedal with wrong sorting order: EqA_1", "Inserted pedal with wrong sorting order: EqA_1" } },
        // Equal keys keep their order; a misplaced one goes before the whole group.
        { { "EqB_1", "EqA_1", "Reverb_1" }, { "EqB_1", "EqA_1", "Reverb_1" }, {} },
        { { "Drive_1", "EqB_1", "Reverb_1", "EqA_1" }, { "Drive_1", "EqA_1", "EqB_1", "Reverb_1" },
          { "Removed pedal with wrong sorting order: EqA_1", "Inserted pedal with wrong sorting order: EqA_1" } },
        { { "Drive_1", "Gone_1", "Reverb_1" }, { "Drive_1", "Reverb_1" }, { "Removed unavailable pedal: Gone_1" } },
        { { "Drive_1", "Reverb_1", "Drive_1" }, { "Drive_1", "Reverb_1" }, { "Removed duplicate pedal: Drive_1" } },
    };

    for (const auto& c : cases)
    {
        // The log keeps growing over the cases, so only lines added after this point belong to the
        // current one.
        const auto earlier = log.lines().size();
        auto loaded = loaded_strip ("fx1", c.loaded);
        EXPECT_TRUE (strip.sanitize (loaded));
        EXPECT_EQ (ids_of (loaded), c.expected);

        juce::StringArray errors;
        const auto lines = log.lines();
        // Each error is cut to its message: the prefix goes, and so does everything from the last
        // " #" on.
        for (int i = earlier; i < lines.size(); ++i)
            if (const auto& line = lines[i]; line.startsWith ("STATIC: ERROR: "))
                errors.add (line.fromFirstOccurrenceOf ("ERROR: ", false, false).upToLastOccurrenceOf (" #", false, false));
        EXPECT_EQ (errors, c.lines) << ids_of (loaded).joinIntoString (",");
    }
}

TEST_F (BlockStripStateTest, SanitizeDropsChildrenThatAreNoModules)
{
    auto loaded = loaded_strip ("fx1", { "Drive_1" });
    juce::ValueTree stray ("PARAM");
    // The id belongs to a known block, so only the node type "PARAM" can be the reason for
    // dropping this child.
    stray.setProperty ("BLOCK_IID", "Reverb_1", nullptr);
    loaded.addChild (stray, -1, nullptr);
    EXPECT_TRUE (strip.sanitize (loaded));
    EXPECT_EQ (ids_of (loaded), (juce::StringArray { "Drive_1" }));
}

//==============================================================================
TEST (FxSequence, OrderQueries)
{
    FakeBlock a ("A_1", 1), b1 ("B_1", 3), b2 ("B_2", 3), c ("C_1", 5);
    FxSequence sequence;
    sequence.blocks.addArray ({ &a, &b1, &b2, &c });

    // Positions outside the sequence answer with keys far below and far above the blocks' own, so
    // a neighbour can be compared at either end.
    EXPECT_EQ (sequence.key_at (-1), -1000000);
    EXPECT_EQ (sequence.key_at (4), 10000000);
    EXPECT_EQ (sequence.insert_position (0), 0);
    // With keys 1, 3, 3, 5 a new key 3 goes behind both equals, at 3; key 4 lands at the same
    // place, before the 5.
    EXPECT_EQ (sequence.insert_position (3), 3);
    EXPECT_EQ (sequence.insert_position (4), 3);
    EXPECT_EQ (sequence.insert_position (10000000), 5);

    EXPECT_TRUE (sequence.can_swap (1, 2));
    EXPECT_TRUE (sequence.can_swap (2, 1));
    EXPECT_FALSE (sequence.can_swap (1, 1));
    EXPECT_FALSE (sequence.can_swap (0, 1));
    EXPECT_FALSE (sequence.can_swap (2, 3));

    const auto refused = sequence.insert (1, &c);   // key 5 before key 3
    EXPECT_EQ (refused->version, 1);
    EXPECT_EQ (refused->size(), 4);
    EXPECT_FALSE (c.in_use);
    // swap exchanges the blocks without asking can_swap, here keys 1 and 5, so the caller must
    // check first.
    const auto swapped = sequence.swap (0, 3);
    EXPECT_EQ (swapped->at (3), &a);
    EXPECT_EQ (sequence.at (0), &a);   // the source never changes
}

TEST_F (BlockStripStateTest, ChainRefusesInsertsItCannotHonour)
{
    chain->insert_block ("Nope_1", 0);
    // The chain is empty, so 0 is the only position it accepts. Neither refused insert starts the
    // reset countdown; the accepted one below sets it to 16.
    chain->insert_block ("Drive_1", 3);   // past the size
    EXPECT_EQ (chain->active_count(), 0);
    EXPECT_EQ (chain->get_reset_countdown(), 0);

    const auto text = log.lines().joinIntoString ("\n");
    EXPECT_TRUE (text.contains ("ERROR: Can't add block Nope_1 as it is unknown."));
    EXPECT_TRUE (text.contains ("ERROR: Can't insert block Drive_1 at invalid pos 3"));

    chain->insert_block ("Drive_1", 0);
    EXPECT_EQ (chain->get_reset_countdown(), 16);
    EXPECT_EQ (chain->active_block_index ("Drive_1"), 0);
    EXPECT_EQ (chain->active_block_index ("Delay_1"), -1);
    EXPECT_FALSE (chain->is_switched_on());   // no switch: always on, yet not "switched on"
    EXPECT_EQ (chain->strip_type(), "fx1");
}

} // namespace
} // namespace vlmk
