// Packs: creation from a folder and installation, including hostile packs.
#include <gtest/gtest.h>

#include "preset_files.h"
#include "temp_data_roots.h"

#include "core/user_folders.h"
#include "presets/preset_pack.h"

using namespace vlmk;

namespace {

// Builds preset packs, installs them and compares the resulting folders with what is expected.
// create_pack makes packs from a source folder, while write_pack zips up a list of entries
// directly, so an archive can hold paths and sizes chosen by the test. entry_names and files_below
// turn an archive or an installed folder into a sorted list of relative paths for comparison. The
// three tests construct TempDataRoots before they ask for the packs or output folder, and their
// checks count what is left behind as well as what was written.
juce::StringArray entry_names (const juce::File& pack)
{
    juce::ZipFile zip (pack);
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add (zip.getEntry (i)->filename);
    // Entry order in the archive depends on how it was written, so sorting makes the comparison
    // independent of it. The false keeps the sort case-sensitive.
    names.sort (false);
    return names;
}

juce::StringArray files_below (const juce::File& folder)
{
    juce::StringArray names;
    // Links to folders are not followed, so the list stays within the given folder. Paths are
    // relative to it, giving "A/x.tolvar" for a file one level down.
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        names.add (f.getRelativePathFrom (folder));
    names.sort (false);
    return names;
}

struct Entry
{
    juce::String path;
    juce::MemoryBlock data;
};

// Stores the entry paths exactly as given, with no cleaning, so an entry may be named
// "../outside.tolvar" or have an absolute path. An existing file at the target is replaced.
juce::File write_pack (const juce::File& file, const std::vector<Entry>& entries)
{
    juce::ZipFile::Builder builder;
    // The builder takes ownership of the stream, and the true makes the stream keep its own copy
    // of the data. The 7 is the compression level.
    for (const auto& e : entries)
        builder.addEntry (new juce::MemoryInputStream (e.data, true), 7, e.path, juce::Time::getCurrentTime());
    file.getParentDirectory().createDirectory();
    juce::FileOutputStream out (file);
    // A juce::FileOutputStream opens an existing file at its end. Without the rewind and truncate,
    // a new archive would be appended to the old bytes.
    out.setPosition (0);
    out.truncate();
    builder.writeToStream (out, nullptr);
    return file;
}

juce::MemoryBlock bytes (const juce::String& text)
{
    // The byte count leaves out the terminating zero, so bytes ("p") is a block of one byte.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

} // namespace

TEST (PresetPack, CreationKeepsOneFolderLevelAndReportsFailures)
{
    test::TempDataRoots data;
    const auto src = data.root().getChildFile ("My Pack");
    // The tree covers a preset at the top, one and two levels down, and one with an upper-case
    // extension, plus a text file that must stay out of the pack.
    test::write_preset (src.getChildFile ("top.tolvar"));
    test::write_preset (src.getChildFile ("A/x.tolvar"));
    test::write_preset (src.getChildFile ("A/B/y.tolvar"));
    test::write_preset (src.getChildFile ("A/Upper.TOLVAR"));
    src.getChildFile ("notes.txt").replaceWithText ("x");

    const auto [pack, error] = create_pack (src);
    ASSERT_EQ (error, "");
    EXPECT_EQ (pack, get_rendered_wavs_folder().getChildFile ("My Pack.TolvarPack"));
    // "A/B/y.tolvar" is stored as "A/y.tolvar": the first folder level survives and deeper ones
    // are folded into it. Upper.TOLVAR is packed too, although is_preset_file rejects that
    // spelling.
    EXPECT_EQ (entry_names (pack), (juce::StringArray { "A/Upper.TOLVAR", "A/x.tolvar", "A/y.tolvar", "top.tolvar" }));
    // Only the pack is left in the output folder; the source is untouched.
    EXPECT_EQ (get_rendered_wavs_folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                                 | juce::File::ignoreHiddenFiles), 1);
    // Hidden entries are counted here as well, which would reveal a hidden leftover that the count
    // above ignores.
    EXPECT_EQ (get_rendered_wavs_folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_TRUE (src.getChildFile ("A/B/y.tolvar").existsAsFile());

    // A user's folder named like the source next to the output is never touched.
    const auto users_folder = get_rendered_wavs_folder().getChildFile ("My Pack");
    users_folder.getChildFile ("keep.wav").create();
    ASSERT_EQ (create_pack (src).second, "");
    EXPECT_TRUE (users_folder.getChildFile ("keep.wav").existsAsFile());

    const auto dup = data.root().getChildFile ("Dup");
    test::write_preset (dup.getChildFile ("A/x.tolvar"));
    // Folding A/B into A gives both files the path "A/x.tolvar", so creation has to stop with an
    // error instead of dropping one of them.
    test::write_preset (dup.getChildFile ("A/B/x.tolvar"));
    const auto dup_error = create_pack (dup).second;
    EXPECT_TRUE (dup_error.startsWith ("Duplicate preset file name: ")) << dup_error;
    EXPECT_TRUE (dup_error.endsWith (juce::File::getSeparatorString() + "A" + juce::File::getSeparatorString() + "x.tolvar"));

    const auto empty = data.root().getChildFile ("Empty");
    empty.getChildFile ("a.txt").create();
    EXPECT_EQ (create_pack (empty).second, "The directory does not contain any preset.");
    EXPECT_EQ (create_pack (src.getChildFile ("top.tolvar")).second, "This is not a directory of presets.");
    // Nothing of the failed attempts stays behind.
    EXPECT_EQ (get_rendered_wavs_folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

TEST (PresetPack, InstallRoundTripOverwritesAndDropsMacFolders)
{
    test::TempDataRoots data;
    const auto src = data.root().getChildFile ("MyPack");
    test::write_preset (src.getChildFile ("A/x.tolvar"), { "new", "", {} });
    const auto pack = create_pack (src).first;
    ASSERT_TRUE (pack.existsAsFile());

    // The install folder is the pack's name in upper case, so "MyPack" goes to "MYPACK".
    const auto target = get_packs_folder().getChildFile ("MYPACK");
    // create() also makes the missing parent folders, which replaceWithText does not do.
    target.getChildFile ("A/x.tolvar").create();
    target.getChildFile ("A/x.tolvar").replaceWithText ("old");
    EXPECT_EQ (install_pack (pack), "");
    EXPECT_EQ (get_pack_install_folder (pack), target);
    EXPECT_EQ (files_below (target), (juce::StringArray { "A/x.tolvar" }));
    juce::MemoryBlock installed, original;
    target.getChildFile ("A/x.tolvar").loadFileAsData (installed);
    src.getChildFile ("A/x.tolvar").loadFileAsData (original);
    // The byte comparison proves that the "old" text was overwritten; the file list alone would
    // look the same either way.
    EXPECT_EQ (installed, original);

    const auto mac = write_pack (data.root().getChildFile ("Mac.TolvarPack"),
                                 { { "a.tolvar", bytes ("p") }, { "__MACOSX/._a.tolvar", bytes ("junk") },
                                   { "readme.txt", bytes ("r") } });
    EXPECT_EQ (install_pack (mac), "");
    // Both the __MACOSX entry and readme.txt are left out, yet the install still reports success
    // with an empty error.
    EXPECT_EQ (files_below (get_packs_folder().getChildFile ("MAC")), (juce::StringArray { "a.tolvar" }));

    const auto lower = data.root().getChildFile ("x.tolvarpack");
    lower.replaceWithText ("x");
    EXPECT_EQ (install_pack (lower), "The file '" + lower.getFullPathName() + "' is not a pack file.");
}

TEST (PresetPack, HostilePacksInstallNothing)
{
    test::TempDataRoots data;
    const auto packs = get_packs_folder();
    const auto dir = data.root().getChildFile ("in");
    const auto outside = data.root().getChildFile ("outside.tolvar");

    // Two megabytes of zeros compress to a tiny archive, so the pack file itself is small. It is
    // the unpacked size, 2 MiB against a limit of 1 MiB per entry, that must be caught.
    juce::MemoryBlock zeros (2 * 1024 * 1024, true);
    PackLimits small;
    small.max_entry_bytes = 1024 * 1024;
    small.max_total_bytes = 1536 * 1024;
    small.max_entries = 8;

    std::vector<Entry> many;
    // Nine entries are one more than the max_entries of 8.
    for (int i = 0; i < 9; ++i)
        many.push_back ({ juce::String (i) + ".tolvar", bytes ("p") });

    struct Case
    {
        const char* name;
        std::vector<Entry> entries;
    };
    // The entry lists with a bad path or size start with a valid good.tolvar, so an install that
    // wrote files as it went would leave a folder behind. "a/../../../outside.tolvar" goes one
    // level down and three up, ending two levels above the install folder.
    const Case cases[] {
        { "Up", { { "good.tolvar", bytes ("p") }, { "../outside.tolvar", bytes ("evil") } } },
        { "Deep", { { "good.tolvar", bytes ("p") }, { "a/../../../outside.tolvar", bytes ("evil") } } },
        { "Absolute", { { "good.tolvar", bytes ("p") }, { outside.getFullPathName(), bytes ("evil") } } },
        { "Back", { { "good.tolvar", bytes ("p") }, { "..\\outside.tolvar", bytes ("evil") } } },
        { "Bomb", { { "good.tolvar", bytes ("p") }, { "bomb.tolvar", zeros } } },
        { "Many", many },
    };
    for (const auto& c : cases)
    {
        const auto pack = write_pack (dir.getChildFile (juce::String (c.name) + ".TolvarPack"), c.entries);
        EXPECT_NE (install_pack (pack, small), "") << c.name;
        EXPECT_FALSE (packs.getChildFile (juce::String (c.name).toUpperCase()).exists()) << c.name;
        EXPECT_FALSE (outside.exists()) << c.name;
    }

    // Many entries that together pass the total: the first ones never land.
    const auto total = write_pack (dir.getChildFile ("Total.TolvarPack"),
                                   { { "a.tolvar", juce::MemoryBlock (800 * 1024, true) },
                                     { "b.tolvar", juce::MemoryBlock (800 * 1024, true) } });
    // Each entry is 819200 bytes and within the 1048576 allowed, but together they make 1638400,
    // above the total of 1572864.
    EXPECT_NE (install_pack (total, small), "");
    EXPECT_FALSE (packs.getChildFile ("TOTAL").exists());

    // A link entry.
    const auto real = data.root().getChildFile ("secret.txt");
    real.replaceWithText ("secret");
    const auto link = data.root().getChildFile ("linked.tolvar");
    ASSERT_TRUE (real.createSymbolicLink (link, true));
    {
        juce::ZipFile::Builder builder;
        // juce's builder stores a symbolic link as a link entry that holds the target path, not
        // the contents of secret.txt.
        builder.addFile (link, 7, "linked.tolvar");
        const auto pack = dir.getChildFile ("Link.TolvarPack");
        // The stream is flushed when the block ends, so the pack is complete on disk before
        // install_pack reads it.
        juce::FileOutputStream out (pack);
        builder.writeToStream (out, nullptr);
    }
    EXPECT_NE (install_pack (dir.getChildFile ("Link.TolvarPack")), "");
    EXPECT_FALSE (packs.getChildFile ("LINK").exists());

    // A pack named "...TolvarPack" installs into a folder of the packs folder,
    // not into its parent.
    const auto dots = write_pack (dir.getChildFile ("...TolvarPack"), { { "d.tolvar", bytes ("p") } });
    EXPECT_EQ (install_pack (dots), "");
    // Without its extension the pack's name is "..", which as a folder name would mean the parent.
    // The install uses PACK in its place.
    EXPECT_TRUE (packs.getChildFile ("PACK/d.tolvar").existsAsFile());
    EXPECT_FALSE (packs.getParentDirectory().getChildFile ("d.tolvar").exists());

    // The target folder may not be a link leading elsewhere.
    const auto elsewhere = data.root().getChildFile ("elsewhere");
    elsewhere.createDirectory();
    ASSERT_TRUE (elsewhere.createSymbolicLink (packs.getChildFile ("LINKED"), true));
    // "Linked" in upper case is LINKED, the name of the link just made in the packs folder.
    const auto linked = write_pack (dir.getChildFile ("Linked.TolvarPack"), { { "e.tolvar", bytes ("p") } });
    EXPECT_NE (install_pack (linked), "");
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // No staging folder is left in the packs folder.
    for (const auto& f : packs.findChildFiles (juce::File::findDirectories, false, "*"))
        EXPECT_FALSE (f.getFileName().startsWith (".")) << f.getFullPathName();
}
