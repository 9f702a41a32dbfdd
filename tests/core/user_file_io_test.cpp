// The one writer of user files and the safe readers: writes cut short by a
// full disk, links, pipes and folders where a file is expected, literal names.
#include <gtest/gtest.h>

#include "core/file_size_limit.h"
#include "temp_data_roots.h"

#include "core/file_utils.h"

#include <sys/stat.h>

using namespace vlmk;

namespace {

// The same size and seed give the same bytes, so a failure can be repeated, while different seeds
// tell old content from new.
juce::MemoryBlock pattern (size_t size, int seed)
{
    juce::MemoryBlock data (size);
    juce::Random random (seed);
    for (size_t i = 0; i < size; ++i)
        static_cast<char*> (data.getData())[i] = (char) random.nextInt (256);
    return data;
}

// A file that can't be loaded yields an empty block, which then differs from any non-empty pattern
// it is compared with.
juce::MemoryBlock contents (const juce::File& f)
{
    juce::MemoryBlock data;
    f.loadFileAsData (data);
    return data;
}

int count_entries (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories);
}

// Returns its argument so that a pipe can be created and named in one expression.
juce::File make_fifo (const juce::File& file)
{
    ::mkfifo (file.getFullPathName().toRawUTF8(), 0600);
    return file;
}

} // namespace

TEST (UserFileWriter, AWriteCutShortKeepsTheOldFileWhole)
{
    test::TempDataRoots data;
    const auto folder = data.root().getChildFile ("w");
    folder.createDirectory();
    const auto target = folder.getChildFile ("preset.tolvar");

    // One write under a file size limit: the bytes to save, the largest size a file may reach and
    // whether the save must succeed.
    struct Case
    {
        size_t new_size;
        rlim_t limit;
        bool saved;
    };
    // Below the buffer size the only write is the final flush; above it the
    // writes go out directly.
    const Case cases[] {
        { 10000, 0, false }, { 10000, 5000, false }, { 10000, 9999, false },
        { 20000, 10000, false }, { 20000, 16384, false }, { 20000, 19999, false }, { 40000, 30000, false },
        { 20000, 20000, true }, { 10000, 1 << 20, true },
    };
    // Each round first restores the old content, since a successful case replaces it. Old and new
    // data use different seeds, so they can be told apart even when both are 20000 bytes long.
    for (const auto& c : cases)
    {
        const auto old_data = pattern (20000, 1);
        ASSERT_TRUE (target.replaceWithData (old_data.getData(), old_data.getSize()));
        const auto new_data = pattern (c.new_size, 2);
        // The limit covers just the replacement; the old file is written before it applies. The
        // callback returns text instead of a bool so that the error message reaches the assertions
        // below.
        const auto result = test::run_with_file_size_limit (c.limit, [&]
        {
            juce::String error;
            const bool ok = replace_file_with_data (target, new_data.getData(), new_data.getSize(), &error);
            return std::string (ok ? "saved" : "failed: " + error.toStdString());
        });
        const auto where = std::to_string (c.new_size) + " bytes, limit " + std::to_string (c.limit);
        // The limit is inclusive: 20000 bytes under a limit of 20000 are saved, while 19999 is one
        // byte too few and must leave the old 20000 bytes untouched.
        if (c.saved)
        {
            EXPECT_EQ (result, "saved") << where;
            EXPECT_EQ (contents (target), new_data) << where;
        }
        else
        {
            // A search with rfind from position 0 is a prefix test, so the wording after "failed:
            // " is left open and is just printed on a mismatch.
            EXPECT_EQ (result.rfind ("failed: ", 0), 0u) << where << ": " << result;
            EXPECT_EQ (contents (target), old_data) << where;
        }
        // The target is the one entry expected. Counting files and folders alike would reveal a
        // leftover beside it after a failure as well as after a success.
        EXPECT_EQ (count_entries (folder), 1) << where << ": no temporary file stays";
    }
}

TEST (UserFileWriter, NeverReplacesWhatIsNoRegularFile)
{
    test::TempDataRoots data;
    const auto folder = data.root().getChildFile ("w");
    folder.createDirectory();
    const auto elsewhere = data.root().getChildFile ("elsewhere.txt");
    ASSERT_TRUE (elsewhere.replaceWithText ("theirs"));

    const auto link = folder.getChildFile ("link.txt");
    ASSERT_TRUE (elsewhere.createSymbolicLink (link, true));
    const auto dangling = folder.getChildFile ("dangling.txt");
    // The link's target is never created, so this is a link that exists while the path it points
    // to does not.
    ASSERT_TRUE (folder.getChildFile ("gone.txt").createSymbolicLink (dangling, true));
    const auto fifo = make_fifo (folder.getChildFile ("pipe.txt"));
    const auto sub = folder.getChildFile ("sub.txt");
    sub.createDirectory();

    // Both queries judge the path itself and don't follow links: a link to a regular file is not
    // regular, and a dangling link still exists.
    for (const auto& target : { link, dangling, fifo, sub })
    {
        EXPECT_FALSE (replace_file_with_text (target, "mine")) << target.getFileName();
        EXPECT_FALSE (is_regular_file (target)) << target.getFileName();
        EXPECT_TRUE (path_exists (target)) << target.getFileName();
    }
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (dangling.isSymbolicLink());
    // Writing through the link would have changed this file, which lies outside the folder.
    EXPECT_EQ (elsewhere.loadFileAsString(), "theirs");
    // The count covers two links, the pipe and the folder. A fifth entry would mean that a refused
    // write left something behind, or that gone.txt was created through the dangling link.
    EXPECT_EQ (count_entries (folder), 4);

    // A plain file and a new one are written, line feeds as CR LF.
    const auto plain = folder.getChildFile ("plain.txt");
    // The bare line feed gains a carriage return, while the existing CR LF pair is not doubled.
    EXPECT_TRUE (replace_file_with_text (plain, "a\nb\r\nc"));
    EXPECT_EQ (plain.loadFileAsString(), "a\r\nb\r\nc");
    EXPECT_TRUE (is_regular_file (plain));
}

TEST (UserFileReaders, ReadRegularFilesOnlyAndWithinTheirCap)
{
    test::TempDataRoots data;
    const auto folder = data.root().getChildFile ("r");
    folder.createDirectory();
    const auto file = folder.getChildFile ("a.tolvar");
    const auto bytes = pattern (1000, 3);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto link = folder.getChildFile ("link.tolvar");
    ASSERT_TRUE (file.createSymbolicLink (link, true));
    // Opening a pipe for reading would wait for a writer that never comes.
    const auto fifo = make_fifo (folder.getChildFile ("pipe.tolvar"));

    juce::MemoryBlock read;
    EXPECT_TRUE (read_regular_file (file, 1000, read));
    EXPECT_EQ (read, bytes);
    // The cap is inclusive, so 1000 bytes fit a cap of 1000 but not one of 999. A refused read
    // also empties the buffer, which still held the previous 1000 bytes.
    EXPECT_FALSE (read_regular_file (file, 999, read));
    EXPECT_EQ (read.getSize(), 0u);

    juce::int64 size = 0;
    // Reading the start accepts a larger file: it delivers the first 100 bytes and reports the
    // full size of 1000 separately.
    EXPECT_TRUE (read_regular_file_start (file, 100, read, size));
    EXPECT_EQ (read, juce::MemoryBlock (bytes.getData(), 100));
    EXPECT_EQ (size, 1000);

    juce::String text;
    // The megabyte cap is far above the 1000 bytes behind the link, so a refusal here comes from
    // the kind of path and not from its size.
    for (const auto& other : { link, fifo, folder, folder.getChildFile ("missing.tolvar") })
    {
        EXPECT_FALSE (is_regular_file (other)) << other.getFileName();
        EXPECT_FALSE (read_regular_file (other, 1 << 20, read)) << other.getFileName();
        EXPECT_FALSE (read_regular_file_start (other, 100, read, size)) << other.getFileName();
        EXPECT_FALSE (read_regular_text_file (other, 1 << 20, text)) << other.getFileName();
    }
    EXPECT_TRUE (is_regular_file (file));
}

// JUCE's getChildFile treats a name with a leading tilde as an absolute path, which would leave
// the folder. These names must stay plain children; the paths needn't exist, as only their text is
// compared.
TEST (UserFileNames, ChildOfTakesTheNameLiterally)
{
    const juce::File folder ("/data/Tolvar");
    struct Case
    {
        const char* name;
        const char* path;
    };
    const Case cases[] {
        { "~pads", "/data/Tolvar/~pads" },
        { "~", "/data/Tolvar/~" },
        { "Lead #1.tolvar", "/data/Tolvar/Lead #1.tolvar" },
        { "~root", "/data/Tolvar/~root" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (child_of (folder, c.name).getFullPathName(), juce::String (c.path)) << c.name;
    // A trailing slash on the folder must not produce a double slash in the result.
    EXPECT_EQ (child_of (juce::File ("/data/Tolvar/"), "x").getFullPathName(), "/data/Tolvar/x");
}
