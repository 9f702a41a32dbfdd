// The library's files on disk as users' disks really are: full disks that cut
// writes short, collection files that are links, pipes named like presets.
#include <gtest/gtest.h>

#include "core/file_size_limit.h"
#include "preset_files.h"
#include "temp_data_roots.h"

#include "core/user_folders.h"
#include "params/settings_store.h"
#include "presets/all_presets.h"
#include "presets/preset_collection.h"
#include "presets/usage_stats.h"

#include <sys/stat.h>

using namespace vlmk;

namespace {

// Saves and loads user files under bad disk conditions: writes that hit a size limit, collection
// files that are symbolic links, and named pipes in place of regular files. The tests compare
// contents or file kind before and after, since a save that reports failure must also leave the
// old file as it was. contents, many_lines and make_fifo prepare and read these files, and
// TempDataRoots comes first in each test so that the folder getters can be used for the setup.
juce::MemoryBlock contents (const juce::File& f)
{
    juce::MemoryBlock data;
    f.loadFileAsData (data);
    return data;
}

// Joins numbered lines with CRLF and no line end after the last. With "USER:KEY " and 100 the text
// is 1288 bytes, above the 1000-byte limit used below.
juce::String many_lines (const juce::String& prefix, int count)
{
    juce::StringArray lines;
    for (int i = 0; i < count; ++i)
        lines.add (prefix + juce::String (i));
    return lines.joinIntoString ("\r\n");
}

// Opening a pipe for reading normally blocks until a writer appears, so code that opens one of
// these would hang the test instead of failing it.
juce::File make_fifo (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    ::mkfifo (file.getFullPathName().toRawUTF8(), 0600);
    return file;
}

} // namespace

TEST (UserFiles, WritesCutShortLeaveEveryOldFileAsItWas)
{
    test::TempDataRoots data;

    // The usage lambda captures stats by reference, so stats must outlive the cases. It adds to a
    // copy, which leaves the original counts alone for the second save.
    UsageStats stats;
    for (int i = 0; i < 50; ++i)
        stats.count_action ("Edit thing" + juce::String (i));

    struct Case
    {
        const char* name;
        juce::File file;
        juce::String old_text;
        // Runs twice per case, first under the size limit and then without it, so each save adds
        // or writes something that makes the new contents differ from the old.
        std::function<bool()> save;
    };
    const Case cases[] {
        { "collection", get_collections_folder().getChildFile ("FAVED.txt"), many_lines ("USER:KEY ", 100), []
          {
              PresetCollection faved ("FAVED");
              faved.load();
              faved.keys.add ("USER:NEW.tolvar");
              return faved.save();
          } },
        { "usage counts", get_use_stats_file(), juce::JSON::toString (usage_stats_to_var (stats)), [&stats]
          {
              UsageStats more = stats;
              more.count_action ("Another edit");
              return save_usage_stats (more);
          } },
        { "settings", make_settings_file_options().getDefaultFile(),
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PROPERTIES>\r\n  <VALUE name=\"USER_PATCH_DIRS\" val=\""
              + juce::String::repeatedString ("x", 2000) + "\"/>\r\n</PROPERTIES>\r\n", []
          {
              juce::PropertiesFile settings (make_settings_file_options());
              write_setting (settings, settings_key::SHOW_TOOLTIPS, false);
              // The value in memory could read false even if nothing reached the disk, so the file
              // is read back as well.
              return settings.getBoolValue (settings_key::SHOW_TOOLTIPS, true) == false
                     && make_settings_file_options().getDefaultFile().loadFileAsString().contains ("SHOW_TOOLTIPS");
          } },
        { "preset tree", get_user_presets_folder().getChildFile ("Tree.tolvar"), juce::String::repeatedString ("t", 3000), []
          {
              auto tree = test::make_preset_tree ({ "someone", juce::String::repeatedString ("n", 2000), {} });
              return save_tree_file (tree, get_user_presets_folder().getChildFile ("Tree.tolvar"));
          } },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.file.getParentDirectory().createDirectory().wasOk()) << c.name;
        ASSERT_TRUE (c.file.replaceWithText (c.old_text)) << c.name;
        const auto old_data = contents (c.file);
        // Each new file is longer than the limit.
        const auto result = test::run_with_file_size_limit (1000, [&] { return std::string (c.save() ? "saved" : "failed"); });
        // The failure has to be reported to the caller; an unchanged file with a success result
        // would hide the lost data.
        EXPECT_EQ (result, "failed") << c.name;
        EXPECT_EQ (contents (c.file), old_data) << c.name;
        // Without the limit the same write goes through.
        EXPECT_TRUE (c.save()) << c.name;
        EXPECT_NE (contents (c.file), old_data) << c.name;
    }
}

TEST (UserFiles, ALinkedCollectionIsNeverReplaced)
{
    test::TempDataRoots data;
    const auto preset = test::write_preset (get_user_presets_folder().getChildFile ("Lead.tolvar"));
    const auto elsewhere = data.root().getChildFile ("synced/faved.txt");
    elsewhere.getParentDirectory().createDirectory();
    ASSERT_TRUE (elsewhere.replaceWithText ("USER:A.tolvar\r\nUSER:B.tolvar"));
    const auto file = get_collections_folder().getChildFile ("FAVED.txt");
    ASSERT_TRUE (elsewhere.createSymbolicLink (file, true));
    const auto fifo = make_fifo (get_collections_folder().getChildFile ("SET 1.txt"));

    for (const juce::String name : { "FAVED", "SET 1" })
    {
        PresetCollection collection (name);
        EXPECT_FALSE (collection.contains (preset)) << name;
        // The three ways of adding or toggling a member are tried before save(), so none of them
        // may write through the link or into the pipe.
        collection.set_member (preset, true);
        collection.toggle_member (preset);
        collection.add_all ({ preset.getFullPathName() });
        EXPECT_FALSE (collection.save()) << name;
        // The link and the pipe both leave readable false, in step with save() refusing.
        EXPECT_FALSE (collection.readable) << name;
    }
    EXPECT_TRUE (file.isSymbolicLink());
    // The link surviving is not enough: its target must also keep its exact text, without a key
    // for Lead.tolvar.
    EXPECT_EQ (elsewhere.loadFileAsString(), "USER:A.tolvar\r\nUSER:B.tolvar");
    EXPECT_FALSE (is_regular_file (fifo));
    EXPECT_TRUE (path_exists (fifo));

    // The group creates missing files only; a link or pipe stays.
    std::atomic<bool> stop { false };
    {
        // stop is declared outside the block, so it outlives the group that was given its address.
        // The group is destroyed before the files are checked.
        PresetCollectionGroup group (&stop);
        group.add_collection ("FAVED");
        group.add_collection ("SET 1");
        // SET 2 has no file yet, so this is the one the group is expected to create.
        group.add_collection ("SET 2");
        group.remove_preset (preset);
    }
    EXPECT_TRUE (file.isSymbolicLink());
    EXPECT_EQ (elsewhere.loadFileAsString(), "USER:A.tolvar\r\nUSER:B.tolvar");
    EXPECT_FALSE (is_regular_file (fifo));
    EXPECT_TRUE (is_regular_file (get_collections_folder().getChildFile ("SET 2.txt")));
}

TEST (UserFiles, PipesNamedLikeUserFilesAreSkippedWithoutWaiting)
{
    test::TempDataRoots data;
    const auto good = test::write_preset (get_user_presets_folder().getChildFile ("Good.tolvar"));
    const auto pipe = make_fifo (get_user_presets_folder().getChildFile ("Pipe.tolvar"));
    const auto stats_pipe = make_fifo (get_user_product_folder().getChildFile ("use_stats.txt"));
    // Confirms that the pipe sits at the path the statistics really use; otherwise the save checks
    // below would prove nothing.
    ASSERT_EQ (get_use_stats_file(), stats_pipe);

    EXPECT_FALSE (is_preset_file (pipe));
    EXPECT_TRUE (read_preset_info (pipe).is_empty());
    EXPECT_TRUE (read_tree_root_properties (pipe, { "Q_TAGS" }).empty());
    // Starts as true, so the false expected afterwards must have been set by load_tree_file.
    bool ok = true;
    juce::String error;
    load_tree_file (pipe, "Sarn_Plugin", ok, error);
    EXPECT_FALSE (ok);

    // The index built at start-up lists the preset and passes the pipe.
    std::atomic<bool> stop { false };
    AllPresets all (&stop);
    ASSERT_EQ (all.get_presets().size(), 1);
    EXPECT_EQ (all.get_presets()[0].info->file, good);

    UsageStats stats;
    stats.count_action ("Edit once");
    // Saving must neither write into the pipe nor swap it for a regular file, which the next two
    // checks confirm.
    EXPECT_FALSE (save_usage_stats (stats));
    EXPECT_FALSE (is_regular_file (stats_pipe));
    EXPECT_TRUE (path_exists (stats_pipe));
}
