/*
 * Tests the preset metadata part, a value tree whose properties hold author, notes, tags, macro
 * names and two NMF sets. Setters clean a value, open a named undo transaction where one is wanted
 * and write the property; the change of the property then emits its signal, also when it comes
 * from an undo. The static readers take a tree directly and bound what they return, since a loaded
 * tree has not passed through the setters. The last test puts the part into a whole state and
 * loads a preset blob, where values missing from the preset must read as defaults.
 */
#include <gtest/gtest.h>

#include "bare_processor.h"
#include "pump_messages.h"
#include "samples/nmf_set.h"
#include "core/ids.h"
#include "presets/preset_meta.h"
#include "state/the_state.h"

#include <algorithm>

namespace vlmk {
namespace {

// Records what the signals do: a test counts emissions in calls or collects their names in order.
struct Counter : Receiver
{
    int calls = 0;
    juce::StringArray order;
};

class ThePluginStateTest : public ::testing::Test
{
protected:
    // meta gets a pointer to undo, so undo is declared first: it is built before meta and
    // destroyed after it.
    VlmkUndoManager undo { 0 };
    ThePluginState meta { &undo };

    // Oldest first.
    juce::StringArray transactions() const
    {
        // The undo manager lists the newest transaction first, so index 0 of getUndoDescriptions()
        // in the tests below is the latest one; here the list is turned round.
        auto names = undo.getUndoDescriptions();
        std::reverse (names.begin(), names.end());
        return names;
    }
};

TEST_F (ThePluginStateTest, NewPartHoldsTheDefaultsInOrder)
{
    const auto& tree = meta.get_tree();
    EXPECT_EQ (tree.getType().toString(), "SARN_SPECIFIC_STATE");
    EXPECT_EQ (tree.getNumChildren(), 0);

    const juce::StringArray expected_order { "object_id", "AUTHOR_NAME", "NMFSET_1", "NMFSET_2",
                                             "PRESET_INFO", "TAG_LIST", "MACRO_NAMES" };
    // The count has to match before the loop, which would otherwise miss surplus properties.
    ASSERT_EQ (tree.getNumProperties(), expected_order.size());
    for (int i = 0; i < expected_order.size(); ++i)
        EXPECT_EQ (tree.getPropertyName (i).toString(), expected_order[i]);

    const auto object_id = tree.getProperty ("object_id").toString();
    EXPECT_EQ (object_id.length(), 32);
    EXPECT_TRUE (object_id.containsOnly ("0123456789abcdef"));

    EXPECT_EQ (meta.get_author_name(), "UNKNOWN HEROINE");
    EXPECT_EQ (meta.get_preset_info(), "");
    EXPECT_TRUE (meta.get_tag_list().isEmpty());
    // An empty tag list is still stored as an array, not as a void value.
    EXPECT_TRUE (tree.getProperty ("TAG_LIST").isArray());
    EXPECT_EQ (meta.get_macro_names(), (juce::StringArray { "MACRO 1", "MACRO 2", "MACRO 3", "MACRO 4" }));

    const auto default_set = NMFSet (true).to_var();
    EXPECT_EQ (meta.get_nmf_set (1), default_set);
    EXPECT_EQ (meta.get_nmf_set (2), default_set);
    EXPECT_EQ (tree.getProperty ("NMFSET_1").size(), 13);
    EXPECT_EQ (static_cast<int> (tree.getProperty ("NMFSET_1")[0]), 555666);

    EXPECT_EQ (meta.make_default_tree(), tree);   // the very tree, not a copy
    EXPECT_TRUE (transactions().isEmpty());       // defaults are not undoable
}

TEST_F (ThePluginStateTest, AuthorNameIsCleanedAndUndoable)
{
    // Characters that are not allowed go first; if nothing is left, "UNKNOWN HERO" is stored. Then
    // the text is cut and trimmed of blanks, commas and semicolons, which can leave it empty. In
    // the last row a cut at 40 characters leaves 39 x and the blank, and the trim takes the blank
    // off.
    struct Case { juce::String name; juce::String stored; };
    const Case cases[] = {
        { "", "UNKNOWN HERO" },
        { "   ", "" },                     // blanks only: kept, then trimmed
        { " , ; ", "" },
        { "/:?", "UNKNOWN HERO" },         // nothing kept
        { "\x01\x02", "UNKNOWN HERO" },
        { "Ann/a: Smith\\", "Anna Smith" },
        { "  Bob  ", "Bob" },
        { juce::String::repeatedString ("x", 39) + " " + juce::String::repeatedString ("y", 10),
          juce::String::repeatedString ("x", 39) },
    };
    for (const auto& c : cases)
    {
        meta.set_author_name (c.name, false);
        // The property is read straight from the tree, because get_author_name() applies the
        // reader's own rules on top.
        EXPECT_EQ (meta.get_tree().getProperty ("AUTHOR_NAME").toString(), c.stored) << c.name;
    }

    meta.set_author_name ("Carla", true);
    EXPECT_EQ (undo.getUndoDescriptions()[0], "Set author name.");
}

TEST_F (ThePluginStateTest, UndoingTheAuthorNameRestoresAndSignals)
{
    // Each call opens its own transaction, so one undo goes back to "First" and not to the default
    // name.
    meta.set_author_name ("First", true);
    meta.set_author_name ("Second", true);

    Counter counter;
    // Connected after both writes, so the single call counted comes from the undo.
    meta._on_author_name_changed.connect (&counter, [&] { ++counter.calls; });
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (meta.get_author_name(), "First");
    EXPECT_EQ (counter.calls, 1);
}

TEST_F (ThePluginStateTest, TagsAreAddedOnceAndRemovedEverywhere)
{
    meta.add_tag ("Bass");
    meta.add_tag ("Bass");
    meta.add_tag ("bass");
    EXPECT_EQ (meta.get_tag_list(), (juce::StringArray { "Bass", "bass" }));
    // The repeated "Bass" opened no transaction, while "bass" counts as another tag.
    EXPECT_EQ (transactions(), (juce::StringArray { "Add tag Bass to tags", "Add tag bass to tags" }));

    // Starts a fresh transaction so that the plain list write below does not join the one that
    // added "bass".
    undo.beginNewTransaction();
    // write_tag_list stores the list as given, so "Pad" can be in it twice, which add_tag would
    // not allow.
    meta.write_tag_list ({ "Pad", "Bass", "Pad" });
    const auto before = transactions().size();
    meta.remove_tag ("Lead");   // absent: nothing
    EXPECT_EQ (transactions().size(), before);

    meta.remove_tag ("Pad");
    EXPECT_EQ (meta.get_tag_list(), (juce::StringArray { "Bass" }));
    EXPECT_EQ (undo.getUndoDescriptions()[0], "Remove tag Pad from tags");
    // Both "Pad" entries go in one transaction, so a single undo step covers them.
    EXPECT_EQ (transactions().size(), before + 1);
}

TEST_F (ThePluginStateTest, RemoveTagsJoinsTheOpenTransaction)
{
    meta.write_tag_list ({ "A", "B", "C", "A" });
    undo.begin_transaction ("Edit tags");
    // Takes out both "A" entries and "C", and opens no transaction of its own: the description
    // stays "Edit tags".
    meta.remove_tags ({ "A", "C" });
    meta.remove_tags ({ "X" });   // nothing changes: nothing is written
    undo.end_transaction();

    EXPECT_EQ (meta.get_tag_list(), (juce::StringArray { "B" }));
    EXPECT_EQ (undo.getUndoDescriptions()[0], "Edit tags");
    ASSERT_TRUE (undo.undo());
    // One undo brings back the whole list, with its order and the repeated "A".
    EXPECT_EQ (meta.get_tag_list(), (juce::StringArray { "A", "B", "C", "A" }));
}

TEST_F (ThePluginStateTest, MacroNames)
{
    // The index counts from 0 but the description from 1, so index 1 is shown as M2. The name is
    // trimmed before it is stored and described.
    meta.set_macro_name (1, "  Wobble ");
    EXPECT_EQ (undo.getUndoDescriptions()[0], "Change macro-name for M2 to Wobble");

    meta.set_macro_name (5, "Far");   // past the end: appended, not padded
    EXPECT_EQ (meta.get_macro_names(), (juce::StringArray { "MACRO 1", "Wobble", "MACRO 3", "MACRO 4", "Far" }));

    const auto before = transactions().size();
    // A name that is blank after trimming is ignored before a transaction is opened, so the undo
    // list gets no empty step.
    meta.set_macro_name (0, "   ");
    EXPECT_EQ (transactions().size(), before);
    EXPECT_EQ (meta.get_macro_names()[0], "MACRO 1");

    // A negative index is ignored, unlike one past the end, which appends.
    meta.set_macro_name (-1, "Nope");
    EXPECT_EQ (meta.get_macro_names().size(), 5);
}

TEST_F (ThePluginStateTest, PresetInfoWithTheStoredTextOpensNoTransaction)
{
    meta.set_preset_info ("Warm pad.\nUse the mod wheel.");
    EXPECT_EQ (undo.getUndoDescriptions()[0], "Set Preset-Notes");
    EXPECT_EQ (meta.get_preset_info(), "Warm pad.\nUse the mod wheel.");

    // Storing the same text again must not add an undo step that changes nothing.
    const auto before = transactions().size();
    meta.set_preset_info ("Warm pad.\nUse the mod wheel.");
    EXPECT_EQ (transactions().size(), before);
}

TEST_F (ThePluginStateTest, EachMetadataPropertyEmitsItsOwnSignalOnce)
{
    Counter counter;
    auto track = [&] (Signal<>& signal, const char* name)
    {
        // name is captured by value because the lambda runs after track has returned; counter
        // outlives these calls and is captured by reference.
        signal.connect (&counter, [&counter, name] { counter.order.add (name); });
    };
    track (meta._on_author_name_changed, "author");
    track (meta._on_nmf_set_1_changed, "nmf1");
    track (meta._on_nmf_set_2_changed, "nmf2");
    track (meta._on_preset_info_changed, "info");
    track (meta._on_tag_list_changed, "tags");
    track (meta._on_macro_names_changed, "macros");

    meta.set_author_name ("Dee", false);
    meta.set_author_name ("Dee", false);   // equal value: no change
    // The setter does not check that the value is a real set; it stores the number as it is.
    meta.set_nmf_set (1, juce::var (1));
    meta.set_nmf_set (2, juce::var (2));
    meta.set_nmf_set (3, juce::var (3));   // no such slot
    meta.set_preset_info ("x");
    meta.add_tag ("t");
    meta.set_macro_name (0, "m");
    // A copied ValueTree refers to the same data, so this writes to the part's own tree. object_id
    // has no signal among those tracked, so the order below must not grow.
    juce::ValueTree (meta.get_tree()).setProperty ("object_id", "other", nullptr);

    // The repeated author, slot 3 and object_id leave no entry; the other six changes leave one
    // each, in the order they were made.
    EXPECT_EQ (counter.order, (juce::StringArray { "author", "nmf1", "nmf2", "info", "tags", "macros" }));
    EXPECT_EQ (meta.get_nmf_set (1), juce::var (1));
    EXPECT_TRUE (meta.get_nmf_set (3).isVoid());
}

TEST (ThePluginStateReaders, AbsentPropertiesReadAsDefaults)
{
    // An empty tree of the right type and an invalid tree must read alike, so callers need not
    // check for a missing part first.
    for (const auto& tree : { juce::ValueTree ("SARN_SPECIFIC_STATE"), juce::ValueTree() })
    {
        EXPECT_EQ (ThePluginState::read_author_name (tree), "UNKNOWN HEROINE");
        EXPECT_EQ (ThePluginState::read_preset_info (tree), "");
        EXPECT_TRUE (ThePluginState::read_tag_list (tree).isEmpty());
        // The reader gives no names at all here; the four MACRO names come from the default tree
        // of a new part, not from reading.
        EXPECT_TRUE (ThePluginState::read_macro_names (tree).isEmpty());
    }

    VlmkUndoManager undo { 0 };
    ThePluginState meta { &undo };
    juce::ValueTree (meta.get_tree()).removeProperty ("NMFSET_2", nullptr);
    // With its property gone, a valid slot falls back to the default set, while a slot that does
    // not exist gives void.
    EXPECT_EQ (meta.get_nmf_set (2), NMFSet (true).to_var());
}

TEST (ThePluginStateReaders, LoadedValuesAreTextOfBoundedSize)
{
    juce::ValueTree tree ("SARN_SPECIFIC_STATE");

    // A value that is not text counts as absent, so the default name is returned.
    tree.setProperty ("AUTHOR_NAME", juce::Array<juce::var> { "x" }, nullptr);
    EXPECT_EQ (ThePluginState::read_author_name (tree), "UNKNOWN HEROINE");
    // The stored name as it is, but for control characters and the bound.
    struct Case { juce::String stored; juce::String read; };
    // Reading is milder than set_author_name: blanks, slashes and colons stay, an empty name stays
    // empty, and the 105-character row is not cut to the setter's length. The first literal is
    // split because the "e" would otherwise be taken as part of the hex escape.
    const Case names[] = {
        { "Ev\x01" "e, " + juce::String::repeatedString ("z", 100), "Eve, " + juce::String::repeatedString ("z", 100) },
        { juce::String::repeatedString ("n", 300), juce::String::repeatedString ("n", ThePluginState::max_author_name_length) },
        { "", "" },
        { "   ", "   " },
        { "a/b: c", "a/b: c" },
    };
    for (const auto& c : names)
    {
        tree.setProperty ("AUTHOR_NAME", c.stored, nullptr);
        EXPECT_EQ (ThePluginState::read_author_name (tree), c.read) << c.stored;
    }

    // Line feed and tab are kept in the notes, but other control characters go, also those above
    // the ASCII range such as 0x9f.
    tree.setProperty ("PRESET_INFO", "line 1\nline\x07 2\t!" + juce::String::charToString (0x9f), nullptr);
    EXPECT_EQ (ThePluginState::read_preset_info (tree), "line 1\nline 2\t!");
    tree.setProperty ("PRESET_INFO", juce::String::repeatedString ("n", 20000), nullptr);
    EXPECT_EQ (ThePluginState::read_preset_info (tree).length(), ThePluginState::max_preset_info_length);
    tree.setProperty ("PRESET_INFO", 42, nullptr);
    // A number is not turned into "42"; it reads as empty text.
    EXPECT_EQ (ThePluginState::read_preset_info (tree), "");

    tree.setProperty ("TAG_LIST", "Bass", nullptr);   // not an array
    EXPECT_TRUE (ThePluginState::read_tag_list (tree).isEmpty());

    const auto next_line = juce::String::charToString (0x85);
    // 7, the nested array and the empty text are dropped and take no position, so "Lead" follows
    // "Bass" directly. Unlike in the notes, a line feed inside a tag is removed. The long tag is
    // cut, not dropped.
    juce::Array<juce::var> tags { "Bass", 7, juce::Array<juce::var> { "Pad" }, "", "Le\nad",
                                  juce::String::repeatedString ("t", 500), "Pi" + next_line + "ano" };
    // Adds more tags than max_tags, so the list has to be cut; the first ones are kept.
    for (int i = 0; i < 1000; ++i)
        tags.add ("tag" + juce::String (i));
    tree.setProperty ("TAG_LIST", tags, nullptr);
    const auto read_tags = ThePluginState::read_tag_list (tree);
    ASSERT_EQ (read_tags.size(), ThePluginState::max_tags);
    EXPECT_EQ (read_tags[0], "Bass");
    EXPECT_EQ (read_tags[1], "Lead");
    EXPECT_EQ (read_tags[2], juce::String::repeatedString ("t", ThePluginState::max_tag_length));
    EXPECT_EQ (read_tags[3], "Piano");
    EXPECT_EQ (read_tags[4], "tag0");

    // Positions matter for macro names: an element that is no text reads empty.
    tree.setProperty ("MACRO_NAMES", juce::Array<juce::var> { "Cutoff", 3.5, "Drive" }, nullptr);
    EXPECT_EQ (ThePluginState::read_macro_names (tree), (juce::StringArray { "Cutoff", "", "Drive" }));
}

TEST (ThePluginStateSanitize, AcceptsOnlyItsOwnType)
{
    VlmkUndoManager undo { 0 };
    ThePluginState meta { &undo };
    // The type alone decides: a part without any properties is accepted, and the readers supply
    // its defaults.
    EXPECT_TRUE (meta.sanitize (juce::ValueTree ("SARN_SPECIFIC_STATE")));
    EXPECT_FALSE (meta.sanitize (juce::ValueTree ("mod_strip")));
    EXPECT_FALSE (meta.sanitize (juce::ValueTree()));
    EXPECT_EQ (meta.get_type(), "SARN_SPECIFIC_STATE");
}

TEST (ThePluginStateLoad, LoadedPartWithoutPropertiesReadsTheDefaults)
{
    struct Processor : test::BareProcessor
    {
        // The state works on a parameter tree, which needs a processor. Its type is the same
        // "Sarn_Plugin" as the root of the blob loaded below.
        juce::AudioProcessorValueTreeState params { *this, nullptr, "Sarn_Plugin",
            { std::make_unique<juce::AudioParameterFloat> ("gain", "Gain", juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f) } };
    } processor;
    VlmkUndoManager undo { 0 };
    ThePluginState meta { &undo };
    // Takes processor.params, undo and meta from outside, so it is declared after them and
    // destroyed first.
    TheState state (0, std::make_shared<LockWithCounter>(), processor.params, &undo, nullptr);
    state.add_part (&meta);

    // These values must be gone after the load; if they survived, the preset would show tags and
    // an author it does not contain.
    meta.add_tag ("Old");
    meta.set_author_name ("Someone", true);

    Counter tags_changed;
    // Connected after add_tag, so only the load is counted.
    meta._on_tag_list_changed.connect (&tags_changed, [&] { ++tags_changed.calls; });

    // A preset whose metadata holds only notes.
    juce::ValueTree root ("Sarn_Plugin");
    juce::ValueTree parts (PARTS);
    juce::ValueTree loaded ("SARN_SPECIFIC_STATE");
    loaded.setProperty ("PRESET_INFO", "Loaded notes", nullptr);
    parts.addChild (loaded, -1, nullptr);
    root.addChild (parts, -1, nullptr);
    // read_state takes the binary form, so the tree built by hand is written to a stream first.
    juce::MemoryOutputStream blob;
    root.writeToStream (blob);
    ASSERT_TRUE (state.read_state (blob.getData(), static_cast<int> (blob.getDataSize()), false, {}));

    EXPECT_TRUE (meta.get_tag_list().isEmpty());
    EXPECT_EQ (meta.get_author_name(), "UNKNOWN HEROINE");
    EXPECT_EQ (meta.get_preset_info(), "Loaded notes");
    // The loaded part has no TAG_LIST, yet the list changed from "Old" to empty, so listeners must
    // be told, and told once.
    EXPECT_EQ (tags_changed.calls, 1);
    // Let the state's post-load hold run out before it goes.
    EXPECT_TRUE (test::pump_messages ([&] { return state.get_dirty_hold_count() == 0; }, 5000));
}

} // namespace
} // namespace vlmk
