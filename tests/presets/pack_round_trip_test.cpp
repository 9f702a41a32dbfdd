// Packs made from ordinary names install as they were made; damaged packs and
// installs that fail part-way leave the installed pack as it was.
#include <gtest/gtest.h>

#include "preset_files.h"
#include "temp_data_roots.h"

#include "core/file_utils.h"
#include "core/user_folders.h"
#include "presets/preset_pack.h"

#include <cstring>
#include <map>
#include <string>

using namespace vlmk;

namespace {

// Sorted with case, because the order findChildFiles returns is not fixed and two folders are
// compared list against list. Only files are listed, so an empty folder goes unnoticed here;
// snapshot() is the one that records folders.
juce::StringArray files_below (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        names.add (f.getRelativePathFrom (folder));
    names.sort (false);
    return names;
}

// The relative path below the folder, each name taken literally ("~pads" is
// no home folder).
juce::File below (const juce::File& folder, const juce::String& relative)
{
    auto file = folder;
    // Only the slash splits: "Pads; Keys/Soft: warm.tolvar" becomes "Pads; Keys" and then "Soft:
    // warm.tolvar". getChildFile would treat a part that starts with "~" as an absolute path and
    // leave the folder.
    for (const auto& part : juce::StringArray::fromTokens (relative, "/", ""))
        file = child_of (file, part);
    return file;
}

// A missing file gives an empty block, the same as an empty file, so equal contents alone don't
// prove that both files exist.
juce::MemoryBlock contents (const juce::File& f)
{
    juce::MemoryBlock data;
    f.loadFileAsData (data);
    return data;
}

// Every file below the folder with its bytes (folders as "<folder>"). The
// bytes are kept as strings: comparing empty MemoryBlocks passes a null
// pointer to memcmp.
std::map<juce::String, std::string> snapshot (const juce::File& folder)
{
    std::map<juce::String, std::string> result;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        // Folders are recorded too, so an empty folder left behind by an undone install makes two
        // snapshots differ.
        if (f.isDirectory())
        {
            result[f.getRelativePathFrom (folder)] = "<folder>";
            continue;
        }
        const auto data = contents (f);
        result[f.getRelativePathFrom (folder)] = std::string (static_cast<const char*> (data.getData()), data.getSize());
    }
    return result;
}

struct Entry
{
    juce::String path;
    juce::String text;
};

// Builds the zip in memory and replaces the file in one go, so a pack of that name from an earlier
// round is gone afterwards. Level 0 stores the text byte for byte, which lets a test find it in
// the zip; a higher level deflates it. Entries are written in the order given.
juce::File write_pack (const juce::File& file, const std::vector<Entry>& entries, int level)
{
    juce::ZipFile::Builder builder;
    // The builder takes ownership of each stream and deletes it; the last stream argument makes
    // the stream keep its own copy of the text.
    for (const auto& e : entries)
        builder.addEntry (new juce::MemoryInputStream (e.text.toRawUTF8(), e.text.getNumBytesAsUTF8(), true), level,
                          e.path, juce::Time::getCurrentTime());
    file.getParentDirectory().createDirectory();
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

} // namespace

TEST (PackRoundTrip, OrdinaryNamesInstallAsCreated)
{
    test::TempDataRoots data;
    const juce::String long_name = "A rather long preset name with forty-four c";   // 43 + 1 below
    ASSERT_EQ ((long_name + "s").length(), 44);
    // These characters are legal in file names here, but juce::File::createLegalFileName drops # ,
    // ; : @ and ^. A name put through it on the way in or out would no longer match its source.
    // The long name is used both for a file and for a folder.
    const juce::StringArray presets {
        "Lead #1.tolvar", "Bass, Sub.tolvar", "Pads; Keys/Soft: warm.tolvar", "Drums @ 120/Kick^2.tolvar",
        long_name + "s.tolvar", "~pads/Air.tolvar", long_name + "s/Deep.tolvar",
    };
    struct Case
    {
        juce::String folder;
        juce::String installed;
    };
    // Only the pack's own folder is upper-cased on install; the names below it must keep their
    // case, as the comparison with the source shows.
    const Case cases[] {
        { "Night pack", "NIGHT PACK" },
        { "Lead #1", "LEAD #1" },
        { "~pads", "~PADS" },
        { "Drums @ 120", "DRUMS @ 120" },
        { long_name + "s", (long_name + "s").toUpperCase() },
    };
    for (const auto& c : cases)
    {
        const auto source = child_of (data.root().getChildFile ("sources"), c.folder);
        for (const auto& p : presets)
            test::write_preset (below (source, p), { p, "", {} });

        // Both create_pack and install_pack report failure as text, and an empty text means
        // success. The assertion ends the test here because everything below needs the pack file.
        const auto [pack, error] = create_pack (source);
        ASSERT_EQ (error, "") << c.folder;
        EXPECT_EQ (pack.getParentDirectory(), get_rendered_wavs_folder()) << c.folder;
        EXPECT_EQ (pack.getFileName(), c.folder + ".TolvarPack") << c.folder;

        EXPECT_EQ (install_pack (pack), "") << c.folder;
        const auto installed = child_of (get_packs_folder(), c.installed);
        EXPECT_EQ (get_pack_install_folder (pack), installed) << c.folder;
        // The name lists are compared first: they catch a missing or an extra file, which the
        // comparison of the bytes for each preset could miss.
        EXPECT_EQ (files_below (installed), files_below (source)) << c.folder;
        for (const auto& p : presets)
            EXPECT_EQ (contents (below (installed, p)), contents (below (source, p))) << c.folder << " " << p;
    }
    // Taken as a path by itself, "~pads" points outside the data root, and nothing may have been
    // created there.
    EXPECT_FALSE (juce::File ("~pads").exists());
}

TEST (PackRoundTrip, ADamagedPackInstallsNothing)
{
    test::TempDataRoots data;
    const auto dir = data.root().getChildFile ("in");
    const auto installed = get_packs_folder().getChildFile ("SOUNDS");
    test::write_preset (installed.getChildFile ("a.tolvar"), { "old a", "", {} });
    test::write_preset (installed.getChildFile ("B/b.tolvar"), { "old b", "", {} });
    // One snapshot serves all the cases, since each of them must leave the folder exactly like
    // this. The folder holds older versions of two of the three entries, so a partial install
    // shows either as new text or as an extra c.tolvar.
    const auto before = snapshot (installed);

    const std::vector<Entry> entries {
        { "a.tolvar", "new a " + juce::String::repeatedString ("first entry ", 50) },
        { "B/b.tolvar", "new b " + juce::String::repeatedString ("second entry ", 50) },
        { "c.tolvar", "new c " + juce::String::repeatedString ("third entry ", 50) },
    };
    struct Case
    {
        const char* name;
        int level;
        std::function<void (juce::MemoryBlock&)> damage;
    };
    // Changes one letter inside the stored text: the fourth byte of the marker, so "third" becomes
    // "thiRd". All lengths stay right, and only a check of the content can notice it. The marker
    // must be stored uncompressed (level 0) to be found.
    auto flip_in = [] (const char* marker)
    {
        return [marker] (juce::MemoryBlock& zip)
        {
            auto* bytes = static_cast<char*> (zip.getData());
            // memmem rather than strstr, because a zip holds zero bytes that would end a string
            // search early.
            const auto* at = static_cast<char*> (memmem (bytes, zip.getSize(), marker, std::strlen (marker)));
            ASSERT_NE (at, nullptr);
            bytes[at - bytes + 3] ^= 0x20;
        };
    };
    // With the last entry damaged, the two before it are intact, so an installer that wrote each
    // file as it read it would already have replaced them. The cut-off pack loses its end, where a
    // zip keeps its directory.
    const Case cases[] {
        { "last stored entry", 0, flip_in ("third entry third") },
        { "middle stored entry", 0, flip_in ("second entry second") },
        // The first entry's compressed data starts after its 30-byte local
        // header and its name "a.tolvar".
        { "deflated data", 7, [] (juce::MemoryBlock& zip) { static_cast<char*> (zip.getData())[30 + 8 + 2] ^= 0x5a; } },
        { "cut short", 7, [] (juce::MemoryBlock& zip) { zip.setSize (zip.getSize() * 2 / 3); } },
        { "size field", 0, [] (juce::MemoryBlock& zip)
          {
              // The central record's uncompressed size of the first entry.
              auto* bytes = static_cast<juce::uint8*> (zip.getData());
              const juce::uint8 central[] { 0x50, 0x4b, 0x01, 0x02 };
              auto* at = static_cast<juce::uint8*> (memmem (bytes, zip.getSize(), central, 4));
              ASSERT_NE (at, nullptr);
              // Offset 24 is the low byte of the little-endian size. The first text has 6 + 50 *
              // 12 = 606 bytes (0x25e), so the flipped bit makes the record claim 607 while the
              // data is untouched.
              at[24] ^= 0x01;
          } },
    };
    for (const auto& c : cases)
    {
        // Written afresh for each case, so the damage of one case never adds to that of the next.
        const auto pack = write_pack (dir.getChildFile ("Sounds.TolvarPack"), entries, c.level);
        auto zip = contents (pack);
        c.damage (zip);
        ASSERT_TRUE (pack.replaceWithData (zip.getData(), zip.getSize()));

        EXPECT_NE (install_pack (pack), "") << c.name;
        EXPECT_EQ (snapshot (installed), before) << c.name;
    }

    // The same pack undamaged installs.
    const auto pack = write_pack (dir.getChildFile ("Sounds.TolvarPack"), entries, 0);
    // Shows that the refusals above came from the damage and not from the entries themselves.
    EXPECT_EQ (install_pack (pack), "");
    EXPECT_EQ (installed.getChildFile ("c.tolvar").loadFileAsString(), entries[2].text);
}

// The entry that can't be placed comes last, after one that replaces a file and one that needs a
// new folder. Undoing the install therefore has to bring back "old a" and also remove New, which
// the snapshot would show even if it were empty.
TEST (PackRoundTrip, AnInstallThatFailsPartWayRestoresTheOldFiles)
{
    test::TempDataRoots data;
    const auto installed = get_packs_folder().getChildFile ("KIT");
    installed.getChildFile ("a.tolvar").getParentDirectory().createDirectory();
    ASSERT_TRUE (installed.getChildFile ("a.tolvar").replaceWithText ("old a"));
    // A folder where the pack has its last file: that move fails.
    ASSERT_TRUE (installed.getChildFile ("z.tolvar/inside.txt").create().wasOk());
    const auto before = snapshot (installed);

    const auto pack = write_pack (data.root().getChildFile ("Kit.TolvarPack"),
                                  { { "a.tolvar", "new a" }, { "New/b.tolvar", "new b" }, { "z.tolvar", "new z" } }, 7);
    const auto error = install_pack (pack);
    // The message names the final target in the packs folder, not a path inside the pack or a work
    // folder.
    EXPECT_EQ (error, "Can't install " + installed.getChildFile ("z.tolvar").getFullPathName());
    EXPECT_EQ (snapshot (installed), before);

    // No work folder stays in the packs folder.
    for (const auto& f : get_packs_folder().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        EXPECT_FALSE (f.getFileName().startsWith (".")) << f.getFullPathName();
}
