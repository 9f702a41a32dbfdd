// Preset records: the quick metadata reader, the full fallback, descriptions,
// tree files and the array form of named values.
#include <gtest/gtest.h>

#include "preset_files.h"
#include "temp_data_roots.h"

#include "core/to_string.h"
#include "core/user_folders.h"
#include "presets/preset_info.h"
#include "presets/preset_roots.h"
#include "state/bounded_reader.h"

using namespace vlmk;

// Each preset is written with the quick root properties, the metadata part or both, and the record
// must come out alike whichever source was used.
TEST (PresetInfo, QuickPathAndFullLoadGiveTheRecord)
{
    test::TempDataRoots data;
    const auto folder = get_factory_folder().getChildFile ("Bass");

    // author is the expected value: the record holds author, preset name and subfolder in upper
    // case, while notes and tags keep the stored case.
    struct Case
    {
        const char* file;
        test::PresetSpec spec;
        const char* author;
    };
    // The two flags that end each spec are quick_properties and metadata_part. With true, false
    // the metadata part is missing, so the root properties must be enough; with false, true the
    // reader has to fall back to the full load.
    const Case cases[] {
        { "quick.tolvar", { "ann", "low notes", { "BASS", "dark" }, true, false }, "ANN" },
        { "full.tolvar", { "bob", "low notes", { "BASS", "dark" }, false, true }, "BOB" },
        // The quick path reads the stored text, not the metadata part.
        { "both.tolvar", { "cy", "low notes", { "BASS", "dark" }, true, true }, "CY" },
    };
    for (const auto& c : cases)
    {
        const auto file = test::write_preset (folder.getChildFile (c.file), c.spec);
        const auto p = read_preset_info (file);
        // The checks below dereference p.info, so an empty record stops the test here.
        ASSERT_FALSE (p.is_empty()) << c.file;
        EXPECT_EQ (p.info->name, juce::File (c.file).getFileNameWithoutExtension().toUpperCase());
        EXPECT_EQ (p.info->author, c.author);
        EXPECT_EQ (p.info->pack, "FACTORY");
        EXPECT_EQ (p.info->subfolder, "BASS");
        EXPECT_EQ (p.info->notes, "low notes");
        EXPECT_EQ (p.info->tags, (juce::StringArray { "BASS", "dark" }));
        EXPECT_EQ (p.info->key, make_preset_key (file));
        EXPECT_EQ (p.info->file, file);
    }

    // Without author anywhere the full path gives the state's default.
    test::PresetSpec no_author { {}, {}, {}, false, true };
    auto tree = test::make_preset_tree (no_author);
    // A spec without author still writes an empty AUTHOR_NAME, so the property itself has to go.
    // ValueTree objects are handles to shared data, so removing it through the looked-up child
    // changes tree as well.
    tree.getChildWithName ("PARTS").getChildWithName ("SARN_SPECIFIC_STATE").removeProperty ("AUTHOR_NAME", nullptr);
    const auto anon = folder.getChildFile ("anon.tolvar");
    ASSERT_TRUE (save_tree_file (tree, anon));
    EXPECT_EQ (read_preset_info (anon).info->author, "UNKNOWN HEROINE");
}

TEST (PresetInfo, QuickReaderKeepsOnlyTheKeysAndNeedsAllOfThem)
{
    test::TempDataRoots data;
    const auto dir = data.root();
    const juce::StringArray keys { "Q_TAGS", "Q_NOTES", "Q_AUTHOR" };

    const auto good = test::write_preset (dir.getChildFile ("good.tolvar"), { "a", "n", { "T" } });
    const auto map = read_tree_root_properties (good, keys);
    // The root also carries OTHER and BETWEEN, one before the keys and one among them; neither may
    // end up in the map.
    ASSERT_EQ (map.size(), 3u);
    EXPECT_EQ (map.at ("Q_AUTHOR").toString(), "a");
    EXPECT_EQ (map.at ("Q_NOTES").toString(), "n");

    struct Case { const char* name; juce::ValueTree tree; };
    // Two properties for three keys: too few to hold them all.
    juce::ValueTree two ("Sarn_Plugin");
    two.setProperty ("Q_TAGS", juce::Array<juce::var>(), nullptr);
    two.setProperty ("Q_NOTES", "", nullptr);
    // Four properties pass a check by count, but just one of them is a wanted key.
    juce::ValueTree others ("Sarn_Plugin");
    for (auto* n : { "A", "B", "C", "Q_TAGS" })
        others.setProperty (n, 1, nullptr);
    const Case cases[] { { "fewer.tolvar", two }, { "missing.tolvar", others } };
    for (const auto& c : cases)
    {
        const auto f = dir.getChildFile (c.name);
        ASSERT_TRUE (save_tree_file (c.tree, f));
        // A partial match gives an empty map, not the keys that were found, so a caller can take a
        // non-empty map as complete.
        EXPECT_TRUE (read_tree_root_properties (f, keys).empty()) << c.name;
    }

    // An empty type name ends the read.
    const auto empty_type = dir.getChildFile ("empty_type.tolvar");
    const juce::uint8 bytes[] { 0, 3, 0 };
    empty_type.replaceWithData (bytes, sizeof (bytes));
    EXPECT_TRUE (read_tree_root_properties (empty_type, keys).empty());

    // A property value larger than the first read still comes through.
    test::PresetSpec big { "a", juce::String::repeatedString ("n", 200000), {} };
    // Q_NOTES is written before Q_AUTHOR, so the author is reached only after the whole
    // 200000-character value has been read.
    const auto large = test::write_preset (dir.getChildFile ("large.tolvar"), big);
    EXPECT_EQ (read_tree_root_properties (large, keys).size(), 3u);
}

// Each file fails at a different point: root type, PARTS child, metadata part, tree format, a
// symbolic link, or no file at all. The caller gets the same empty record for all of them and no
// exception.
TEST (PresetInfo, UnreadableFilesGiveTheEmptyRecord)
{
    test::TempDataRoots data;
    const auto dir = get_user_presets_folder();

    juce::ValueTree wrong_root ("Other");
    wrong_root.appendChild (juce::ValueTree ("PARTS"), nullptr);
    ASSERT_TRUE (save_tree_file (wrong_root, dir.getChildFile ("wrong.tolvar")));
    ASSERT_TRUE (save_tree_file (juce::ValueTree ("Sarn_Plugin"), dir.getChildFile ("noparts.tolvar")));
    ASSERT_TRUE (save_tree_file (test::make_preset_tree ({ "a", "", {}, false, false }), dir.getChildFile ("nometa.tolvar")));
    dir.getChildFile ("garbage.tolvar").replaceWithText ("not a tree at all");
    // A count far beyond the data must not be trusted.
    const juce::uint8 hostile[] { 'S', 0, 0x84, 0xff, 0xff, 0xff, 0x7f };
    dir.getChildFile ("hostile.tolvar").replaceWithData (hostile, sizeof (hostile));
    // The link's target is a complete preset outside the user folder, so following the link would
    // give a filled record; the empty one shows that the link itself is refused.
    const auto real = test::write_preset (data.root().getChildFile ("real.tolvar"));
    ASSERT_TRUE (real.createSymbolicLink (dir.getChildFile ("link.tolvar"), true));

    for (auto* name : { "wrong.tolvar", "noparts.tolvar", "nometa.tolvar", "garbage.tolvar", "hostile.tolvar",
                        "link.tolvar", "absent.tolvar" })
        EXPECT_TRUE (read_preset_info (dir.getChildFile (name)).is_empty()) << name;
    EXPECT_TRUE (read_preset_info (juce::File()).is_empty());

    // ok starts as true, so the check for false passes only if load_tree_file writes it.
    bool ok = true;
    juce::String error;
    EXPECT_FALSE (load_tree_file (dir.getChildFile ("wrong.tolvar"), "Sarn_Plugin", ok, error).isValid());
    EXPECT_FALSE (ok);
    EXPECT_EQ (error, "Wrong file format: " + dir.getChildFile ("wrong.tolvar").getFullPathName());
    // The same error string is reused, so each call has to replace the text of the one before. The
    // prefix tells the causes apart: a readable tree of another type, data that is no tree, and a
    // missing file.
    load_tree_file (dir.getChildFile ("garbage.tolvar"), "Sarn_Plugin", ok, error);
    EXPECT_TRUE (error.startsWith ("Corrupt file format: "));
    load_tree_file (dir.getChildFile ("absent.tolvar"), "Sarn_Plugin", ok, error);
    EXPECT_TRUE (error.startsWith ("File does not exist: "));
}

TEST (PresetInfo, Descriptions)
{
    // The subfolder <NO SUBDIRS> drops the " - sub" part, and an empty author drops the "(by ...)"
    // part.
    struct Case { const char* pack; const char* sub; const char* author; const char* text; };
    const Case cases[] {
        { "FACTORY", "BASS", "SOMEONE", "FACTORY - BASS:   WARM PAD.tolvar (by SOMEONE)" },
        { "NIGHT", "<NO SUBDIRS>", "", "NIGHT:   WARM PAD.tolvar" },
    };
    for (const auto& c : cases)
    {
        // The name is given in upper case and the file in mixed case; the description shows the
        // name, not the file's own spelling.
        const auto p = PresetInfo::make ("WARM PAD", juce::File ("/p/Warm Pad.tolvar"), c.pack, c.sub, c.author, {}, {});
        EXPECT_EQ (PresetInfo::get_description (p), c.text);
    }
    EXPECT_TRUE (PresetInfo::make_empty().is_empty());
    // The empty record still has an info object, so its fields can be read without a null check.
    EXPECT_TRUE (PresetInfo::make_empty().info->key.isEmpty());
}

TEST (PresetInfo, NamedValuesToVarAndBack)
{
    juce::NamedValueSet set;
    set.set ("b", 2);
    set.set ("a", "x");
    // Names and values alternate in one flat array in the set's own order, so two entries give
    // four elements and "b", set first, comes first.
    const auto v = named_value_set_to_var (set);
    ASSERT_TRUE (v.isArray());
    EXPECT_EQ (v.size(), 4);
    EXPECT_EQ (v[0].toString(), "b");

    // An odd number of elements or a value that is no array fails as a whole. A pair whose name is
    // not text is skipped without failing, so { 1, 2, "a", 3 } gives one entry. An empty array is
    // a valid empty set.
    struct Case { juce::var in; bool ok; int size; };
    const Case cases[] {
        { v, true, 2 },
        { juce::Array<juce::var> { 1, 2, 3 }, false, 0 },
        { juce::Array<juce::var> { 1, 2, "a", 3 }, true, 1 },
        { juce::Array<juce::var> { "a", 1, "a", 3 }, true, 1 },
        { juce::var (5), false, 0 },
        { juce::Array<juce::var>(), true, 0 },
    };
    for (const auto& c : cases)
    {
        // ok starts as the opposite of the expected result, so a call that leaves it alone fails
        // the row.
        bool ok = ! c.ok;
        const auto out = named_value_set_from_var (c.in, ok);
        EXPECT_EQ (ok, c.ok) << to_string (c.in);
        EXPECT_EQ (out.size(), c.size) << to_string (c.in);
    }
    bool ok = false;
    // The first array gives 3 because the pair 1, 2 is skipped; the second because the later value
    // of a repeated name wins.
    EXPECT_EQ ((int) named_value_set_from_var (juce::Array<juce::var> { 1, 2, "a", 3 }, ok)["a"], 3);
    EXPECT_EQ ((int) named_value_set_from_var (juce::Array<juce::var> { "a", 1, "a", 3 }, ok)["a"], 3);
}

TEST (PresetInfo, TreeFilesReplaceWholeAndKeepTheOldOnFailure)
{
    test::TempDataRoots data;
    const auto file = data.root().getChildFile ("t.tolvar");
    // The old content is 30000 characters, far longer than the new tree, so bytes left over from
    // it would show in the comparison.
    file.replaceWithText (juce::String::repeatedString ("old", 10000));
    juce::ValueTree tree ("Sarn_Plugin");
    tree.setProperty ("x", 1, nullptr);
    ASSERT_TRUE (save_tree_file (tree, file));
    // The file must hold exactly what writeToStream gives, with no header or compression around
    // it.
    juce::MemoryOutputStream expected;
    tree.writeToStream (expected);
    juce::MemoryBlock on_disk;
    file.loadFileAsData (on_disk);
    EXPECT_EQ (on_disk, expected.getMemoryBlock());

    // A writer that fails leaves the file as it was and says so.
    EXPECT_FALSE (replace_file_with (file, [] (juce::OutputStream& out) { out.writeText ("partial", false, false, nullptr); return false; }));
    on_disk.reset();
    file.loadFileAsData (on_disk);
    EXPECT_EQ (on_disk, expected.getMemoryBlock());
    // A folder in the way is not replaced.
    EXPECT_FALSE (save_tree_file (tree, data.root()));
    EXPECT_TRUE (data.root().isDirectory());
    // No temporary file is left behind.
    EXPECT_EQ (data.root().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}
