// The preset library's parts that every instance builds at start-up: tag
// categories, collections and the usage statistics file.
#include <gtest/gtest.h>

#include "temp_data_roots.h"

#include "core/user_folders.h"
#include "presets/preset_collection.h"
#include "presets/tag_groups.h"
#include "presets/usage_stats.h"

using namespace vlmk;

TEST (TagGroups, DropRepeatedWordsKeepingTheFirst)
{
    TagGroups tags;
    // Words are compared with their case: the second "A" is dropped and "a" stays.
    tags.add_category ("X", { "A", "B", "A", "a" });
    // A second category of the same name is neither merged nor refused, and an empty word list is
    // allowed.
    tags.add_category ("X", {});
    ASSERT_EQ (tags.categories.size(), 2);
    EXPECT_EQ (tags.categories[0].words, (juce::StringArray { "A", "B", "a" }));
    // An index past the last word gives empty text instead of failing.
    EXPECT_EQ (tags.categories[0].word (7), "");

    TagGroups builtin;
    builtin.add_builtin_categories();
    juce::StringArray names;
    for (const auto& c : builtin.categories)
        names.add (c.name);
    EXPECT_EQ (names, (juce::StringArray { "TYPE", "CHARACTER", "TIMBRE", "TONE", "MOOD", "MOTION", "SHAPE" }));
}

TEST (UsageStats, KeysAreTheFirstTwoWords)
{
    struct Case { const char* text; const char* key; };
    // The key is the first word, one space and the second word. With one word the second is empty,
    // so "Undo" keeps a trailing space. Two spaces in a row enclose an empty word, so "Add  tag"
    // gives "Add ". A tab separates too, but the key is joined with a space.
    const Case cases[] {
        { "Set module-props for Module Drive", "Set module-props" },
        { "Reset module Comb 2", "Reset module" },
        { "Undo", "Undo " },
        { "Add  tag", "Add " },
        { "Tab\tseparated words", "Tab separated" },
    };
    for (const auto& c : cases)
    {
        UsageStats stats;
        stats.count_action (c.text);
        ASSERT_EQ (stats.counts.size(), 1u) << c.text;
        EXPECT_EQ (stats.counts.begin()->first, c.key) << c.text;
    }
    UsageStats none;
    none.count_action ("");
    // Empty text adds no entry, not even one with a blank key.
    EXPECT_TRUE (none.counts.empty());
}

TEST (UsageStats, TheFileAddsUpAndAMalformedOneIsReplaced)
{
    test::TempDataRoots roots;
    const auto file = get_use_stats_file();
    UsageStats a;
    // These two differ only in case and must stay separate counts through saving and reading.
    a.count_action ("Add tag X");
    a.count_action ("add tag X");
    UsageStats b;
    b.count_action ("Add tag Y");

    struct Case { const char* name; juce::String before; int expected_add_tag; };
    // A well-formed file is added to: 5 stored plus 1 from a makes 6. In the two malformed rows
    // the old content is dropped, so just the 1 from a remains.
    const Case cases[] {
        { "no file", {}, 1 },
        { "lengths differ", "[6327822, [\"Add tag\"], []]", 1 },
        { "wrong tag", "[1, [\"Add tag\"], [5]]", 1 },
        { "earlier totals", "[6327822, [\"Add tag\"], [5]]", 6 },
    };
    for (const auto& c : cases)
    {
        // Without this the totals saved by one row would be added to the next.
        file.deleteFile();
        if (c.before.isNotEmpty())
            file.replaceWithText (c.before);
        ASSERT_TRUE (save_usage_stats (a, file)) << c.name;
        UsageStats read;
        ASSERT_TRUE (usage_stats_from_var (juce::JSON::parse (file.loadFileAsString()), read)) << c.name;
        EXPECT_EQ (read.counts.at ("Add tag"), c.expected_add_tag) << c.name;
        EXPECT_EQ (read.counts.at ("add tag"), 1) << c.name;
    }
    save_usage_stats (b, file);
    const auto text = file.loadFileAsString();
    // Upper case sorts before lower case; lines end in CR LF.
    EXPECT_LT (text.indexOf ("\"Add tag\""), text.indexOf ("\"add tag\""));
    EXPECT_TRUE (text.contains ("\r\n"));
    // With the CR LF pairs taken out, a line feed that is left would be a bare one.
    EXPECT_FALSE (text.replace ("\r\n", "").contains ("\n"));
}

TEST (PresetCollections, FilesHoldOneKeyPerLine)
{
    test::TempDataRoots roots;
    std::atomic<bool> stop { false };
    PresetCollectionGroup group (&stop);
    group.add_collection ("FAVED");
    group.add_collection ("FAVED");
    group.add_collection ("SET 1");
    // The repeated FAVED adds nothing, so SET 1 has index 1. Lookup by name minds the case and
    // gives -1 for no match; an index out of range gives null.
    EXPECT_EQ (group.size(), 2);
    EXPECT_EQ (group.find_collection ("SET 1"), 1);
    EXPECT_EQ (group.find_collection ("set 1"), -1);
    EXPECT_EQ (group.get_collection_at (5), nullptr);

    auto faved = group.get_collection ("FAVED");
    EXPECT_EQ (faved->file.getSize(), 0);
    // These paths lie outside the preset folders, so the key is the full path and not a root name
    // with colons.
    const juce::File a ("/presets/A.tolvar"), b ("/presets/B.tolvar");
    faved->set_member (a, true);
    // Setting a member that is already in must not write a second line.
    faved->set_member (a, true);
    faved->set_member (b, true);
    EXPECT_EQ (faved->file.loadFileAsString(), a.getFullPathName() + "\r\n" + b.getFullPathName());
    faved->set_member (juce::File(), true);
    EXPECT_TRUE (faved->contains (juce::File()));
    faved->set_member (a, false);
    EXPECT_FALSE (faved->contains (a));
    EXPECT_TRUE (faved->contains (b));

    // A trailing line end written outside reads as one more, empty, entry.
    faved->file.replaceWithText ("x\r\n");
    // load() replaces the keys in memory by those on disk, so A and B leave no trace.
    faved->load();
    EXPECT_EQ (faved->keys, (juce::StringArray { "x", "" }));
}
